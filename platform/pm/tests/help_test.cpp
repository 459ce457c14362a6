// The help manager: libraries (well-formed and malformed), finding them,
// instances, F1 through the help tables, the viewer and its keys.
#include "platform/pm/dialogs/template.h"
#include "platform/pm/help/library.h"
#include "platform/pmharness.h"
#include "platform/pmhelp.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>

namespace zvx {
namespace {

namespace fs = std::filesystem;

// The text exercises the format: a "#" line may precede the header, the lines of a paragraph are
// joined with a blank, an empty line ends the paragraph, and a leading "@@" stands for one "@".
// Panel 3004 has no text, which is allowed.
const char* kLibrary = R"(# the calculator's help
ZVXHELP 1
@panel 3002 Extended help
@name calc_ext
The calculator writes
the variable.

@@ marks nothing here.
@panel 3003 The name field
Type the name.
@panel 3004 A long panel
)";

TEST(HelpLibrary, Parses) {
  pm::HelpLibrary lib;
  std::string error;
  ASSERT_TRUE(pm::parse_help_library(kLibrary, lib, error)) << error;
  ASSERT_EQ(lib.panels.size(), 3u);
  EXPECT_EQ(lib.panels[0].id, 3002);
  EXPECT_EQ(lib.panels[0].name, "calc_ext");
  EXPECT_EQ(lib.panels[0].title, "Extended help");
  EXPECT_EQ(lib.panels[0].paragraphs,
            (std::vector<std::string>{"The calculator writes the variable.", "@ marks nothing here."}));
  EXPECT_TRUE(lib.panels[2].paragraphs.empty());
}

TEST(HelpLibrary, MalformedIsReportedWithItsLine) {
  struct Case {
    // A std::string, because the last case holds a NUL that would end a C string early. Its length
    // of 25 is 10 + 11 bytes for the first two lines plus "nul" and the NUL itself.
    std::string text;
    const char* error;
  } cases[] = {
      {"", "line 1: not a help library"},
      {"HELP 2\n", "line 1: not a help library"},
      {"ZVXHELP 1\ntext\n", "line 2: text before the first @panel"},
      {"ZVXHELP 1\n@panel x Title\n", "line 2: a panel number from 1 to 65534 expected"},
      {"ZVXHELP 1\n@panel 70000 Title\n", "line 2: a panel number"},
      {"ZVXHELP 1\n@panel 5\n", "line 2: panel 5 has no title"},
      {"ZVXHELP 1\n@panel 5 A\n@panel 5 B\n", "line 3: panel 5 is defined twice"},
      {"ZVXHELP 1\n@panel 5 A\n@picture x\n", "line 3: unknown directive @picture"},
      {"ZVXHELP 1\n@name x\n", "line 2: @name outside a panel"},
      {"ZVXHELP 1\n@panel 5 A\nbad \xff byte\n", "line 3: not UTF-8 text"},
      {std::string("ZVXHELP 1\n@panel 5 A\nnul\0here\n", 25), "line 3: NUL byte in the file"},
  };
  for (const Case& c : cases) {
    pm::HelpLibrary lib;
    std::string error;
    EXPECT_FALSE(pm::parse_help_library(c.text, lib, error)) << c.text;
    // rfind from position 0 is a prefix test, so a case may give only the start of the message, as
    // the one with panel 70000 does.
    EXPECT_EQ(error.rfind(c.error, 0), 0u) << c.text << " -> " << error;
    // A failed parse hands back no panels, even where panel 5 had been read before the bad line.
    EXPECT_TRUE(lib.panels.empty());
  }
}

// Help table 5 maps window 3100 to subtable 1101 and to extended help panel 3002. The subtable
// maps control 10 to panel 3003.
const char* kResources = R"(
HELPTABLE 5 { HELPITEM 3100 1101 3002 }
HELPSUBTABLE 1101 { HELPSUBITEM 10 3003 }
)";
// The dialog number 3100 is the key into the help table. Field 10 has a subtable entry and button
// 11 has none, which gives the F1 test both outcomes.
const char* kForm = R"(DIALOG 3100 "Calc" 8 9 200 120 FS_DLGBORDER FCF_TITLEBAR FCF_SYSMENU WS_VISIBLE {
  ENTRYFIELD 10 "" 10 60 100 8 WS_TABSTOP
  PUSHBUTTON 11 "Push" 10 10 40 14 WS_TABSTOP
})";

class HelpTest : public ::testing::Test {
protected:
  void SetUp() override {
    ASSERT_TRUE(session.ok());
    // A local static is initialised once per process, so the resources are registered by the first
    // test only, although SetUp runs for each. The comma expression merely supplies the value to
    // store.
    static bool once = (pm::register_resources(kResources, std::strlen(kResources)), true);
    (void)once;
    // The process number keeps test processes running at the same time out of each other's
    // folders.
    dir = fs::path(::testing::TempDir()) / ("zvx-help-" + std::to_string(::getpid()));
    fs::create_directories(dir / "other");
    std::ofstream(dir / "zvx21.hlp") << kLibrary;
    // A panel without a title is malformed, so this file can be found and opened but not read as a
    // library.
    std::ofstream(dir / "BAD.HLP") << "ZVXHELP 1\n@panel 1\n";
    // The first folder is empty, so a library is found only if the search goes on to the second.
    std::string path = (dir / "other").string() + ":" + dir.string();
    ::setenv("HELP", path.c_str(), 1);
  }
  void TearDown() override {
    ::unsetenv("HELP");
    fs::remove_all(dir);
  }
  HWND create(const char* library, ULONG* rc = nullptr) {
    HELPINIT init;
    // The low word is the number of the help table resource, 5. A high word of 0xFFFF marks the
    // value as a number and not the address of a table in memory.
    init.phtHelpTable = 0xFFFF0000u | 5;
    init.pszHelpWindowTitle = "Calc";
    init.pszHelpLibraryName = library;
    HWND h = WinCreateHelpInstance(session.hab(), &init);
    // The return code comes back in the structure, so a caller can learn why the handle is 0.
    if (rc) *rc = init.ulReturnCode;
    return h;
  }
  std::string viewer_title(HWND instance) { return WinQueryWindowString(WinQueryHelpViewer(instance)); }
  harness::Session session;
  fs::path dir;
};

TEST_F(HelpTest, InstanceNeedsItsLibrary) {
  struct Case {
    const char* name;
    bool created;
    ULONG rc;
  } cases[] = {
      {"ZVX21.HLP", true, 0},  // found in lower case, in the second folder of HELP
      {"MISSING.HLP", false, HMERR_OPEN_LIB_FILE},
      {"BAD.HLP", false, HMERR_READ_LIB_FILE},
      {"", false, HMERR_OPEN_LIB_FILE},
  };
  for (const Case& c : cases) {
    ULONG rc = 99;
    HWND h = create(c.name, &rc);
    EXPECT_EQ(h != 0, c.created) << c.name;
    EXPECT_EQ(rc, c.rc) << c.name;
    if (h) {
      EXPECT_TRUE(WinDestroyHelpInstance(h));
    }
  }
  EXPECT_FALSE(WinDestroyHelpInstance(0x1234));
}

TEST_F(HelpTest, PanelsShowInTheViewer) {
  HWND help = create("ZVX21.HLP");
  ASSERT_NE(help, 0u);
  // The cases form one sequence on a single instance, and each starts from the state the previous
  // one left, so their order matters. A new title or panel numbering does not touch the panel on
  // display: the viewer still reads "Calc - Index" until panel 3002 is shown as "3002 TZ -
  // Extended help". Displaying returns 0 on success, while setting the title or the numbering
  // returns 1.
  struct Case {
    const char* what;
    ULONG msg;
    MPARAM mp1, mp2;
    ULONG rc;
    const char* title;  // of the viewer afterwards
  } cases[] = {
      {"a panel by number", HM_DISPLAY_HELP, MPFROMSHORT(3003), MPFROMLONG(HM_RESOURCEID), 0, "Calc - The name field"},
      {"a panel by name", HM_DISPLAY_HELP, MPFROMP("calc_ext"), MPFROMLONG(HM_PANELNAME), 0, "Calc - Extended help"},
      {"an unknown panel keeps the viewer", HM_DISPLAY_HELP, MPFROMSHORT(9), nullptr, HMERR_PANEL_NOT_FOUND, "Calc - Extended help"},
      {"panel 0: using help", HM_DISPLAY_HELP, MPFROMSHORT(0), nullptr, 0, "Calc - Using help"},
      {"contents", HM_HELP_CONTENTS, nullptr, nullptr, 0, "Calc - Contents"},
      {"index", HM_HELP_INDEX, nullptr, nullptr, 0, "Calc - Index"},
      {"new title", HM_SET_HELP_WINDOW_TITLE, MPFROMP("TZ"), nullptr, 1, "Calc - Index"},
      {"panel numbers shown", HM_SET_SHOW_PANEL_ID, MPFROMLONG(1), nullptr, 1, "Calc - Index"},
      {"with the number and the new title", HM_DISPLAY_HELP, MPFROMSHORT(3002), nullptr, 0, "3002 TZ - Extended help"},
      {"a library that does not load keeps the old", HM_SET_HELP_LIBRARY_NAME, MPFROMP("BAD.HLP"), nullptr, HMERR_READ_LIB_FILE, "3002 TZ - Extended help"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(LONGFROMMR(WinSendMsg(help, c.msg, c.mp1, c.mp2)), c.rc) << c.what;
    harness::pump();
    EXPECT_EQ(viewer_title(help), c.title) << c.what;
  }
  WinDestroyHelpInstance(help);
  harness::pump();
}

TEST_F(HelpTest, F1ShowsTheFocusWindowsPanelAndEscapeCloses) {
  HWND help = create("ZVX21.HLP");
  ASSERT_NE(help, 0u);
  HWND dlg = harness::load(kForm);
  ASSERT_NE(dlg, 0u);
  ASSERT_TRUE(WinAssociateHelpInstance(help, dlg));
  // Only the dialog was associated; a control finds the instance through it.
  EXPECT_EQ(WinQueryHelpInstance(WinWindowFromID(dlg, 10)), help);
  struct Case {
    USHORT focus;
    const char* title;
  } cases[] = {
      {10, "Calc - The name field"},  // from the subtable
      {11, "Calc - Extended help"},   // no entry: the window's extended help
  };
  for (const Case& c : cases) {
    WinSetFocus(HWND_DESKTOP, WinWindowFromID(dlg, c.focus));
    harness::key(dlg, VK_F1);
    HWND viewer = WinQueryHelpViewer(help);
    ASSERT_NE(viewer, 0u) << c.focus;
    EXPECT_EQ(WinQueryWindowString(viewer), c.title);
    HWND text = WinWindowFromID(viewer, FID_CLIENT);
    EXPECT_EQ(WinQueryFocus(HWND_DESKTOP), text);
    // End and then Home must bring the text back to the top. Window word 0 of the text window
    // holds the scroll position, so it reads 0 again.
    harness::key(viewer, VK_END);
    harness::key(viewer, VK_HOME);
    EXPECT_EQ(WinQueryWindowULong(text, 0), 0u);
    harness::key(viewer, VK_ESC);
    EXPECT_EQ(WinQueryHelpViewer(help), 0u);
  }
  // The extended-help system command of a menu item.
  WinPostMsg(dlg, WM_SYSCOMMAND, MPFROMSHORT(SC_HELPEXTENDED), MPFROM2SHORT(CMDSRC_MENU, 0));
  // The command was posted, not sent, so it takes effect only once the queue is pumped.
  harness::pump();
  EXPECT_EQ(viewer_title(help), "Calc - Extended help");
  // Without an association F1 does nothing.
  WinSendMsg(help, HM_DISPLAY_HELP, MPFROMSHORT(3003), nullptr);
  // The viewer has to be closed first; otherwise the final check could not tell whether F1 had
  // opened it.
  harness::key(WinQueryHelpViewer(help), VK_ESC);
  // Associating instance 0 removes the dialog's association.
  ASSERT_TRUE(WinAssociateHelpInstance(0, dlg));
  WinSetFocus(HWND_DESKTOP, WinWindowFromID(dlg, 10));
  harness::key(dlg, VK_F1);
  EXPECT_EQ(WinQueryHelpViewer(help), 0u);
  WinDestroyWindow(dlg);
  WinDestroyHelpInstance(help);
  harness::pump();
}

TEST_F(HelpTest, ViewerScrollsLongText) {
  std::string lib = "ZVXHELP 1\n@panel 7 Long\n";
  // The empty line after each entry makes 60 separate paragraphs, enough text that Down and Page
  // Down do not reach the end before the End key is tried.
  for (int i = 0; i < 60; ++i) lib += "Paragraph " + std::to_string(i) + "\n\n";
  std::ofstream(dir / "LONG.HLP") << lib;
  HWND help = create("LONG.HLP");
  ASSERT_NE(help, 0u);
  WinSendMsg(help, HM_DISPLAY_HELP, MPFROMSHORT(7), nullptr);
  harness::pump();
  HWND text = WinWindowFromID(WinQueryHelpViewer(help), FID_CLIENT);
  // Each step is compared with the position the previous one left. The upward steps only have to
  // not increase it; the check after the loop then requires Home to reach exactly 0.
  struct Step {
    USHORT vk;
    bool moves_down;
  } steps[] = {{VK_DOWN, true}, {VK_PAGEDOWN, true}, {VK_END, true}, {VK_PAGEUP, false}, {VK_HOME, false}};
  ULONG was = 0;
  for (const Step& s : steps) {
    harness::key(text, s.vk);
    ULONG now = WinQueryWindowULong(text, 0);
    EXPECT_EQ(now > was, s.moves_down) << s.vk;
    was = now;
  }
  EXPECT_EQ(was, 0u);
  WinDestroyHelpInstance(help);
  harness::pump();
}

}  // namespace
}  // namespace zvx
