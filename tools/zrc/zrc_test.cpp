// The resource compiler as the build runs it, and templates it embedded.
#include "platform/pm/core/core.h"
#include "platform/pm/dialogs/template.h"
#include "platform/pmwin.h"
#include "support/scratch.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>

namespace zvx {
namespace {

using test::ProgramTest;

const char* kGood = "DIALOG 5 \"Look\" 0 0 100 50 FCF_TITLEBAR {\n"
                    "  CONTROL FID_CLIENT \"\" 0 0 100 50 CLASS FormClient WS_VISIBLE {\n"
                    "    DEFPUSHBUTTON DID_OK \"OK\" 10 10 40 14\n"
                    "  }\n"
                    "}\n";

class ZrcTest : public ProgramTest {};

TEST_F(ZrcTest, MalformedTemplateFailsWithFileAndLine) {
  std::string file = scratch.write("bad.zrc", "DIALOG 5 \"x\" 0 0 10 10 {\n\n  BUTTON 1 \"a\" 0 0 1 1\n}\n");
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"--", file}, {"-EMBED", scratch / "out.cpp", file}}) {
    auto r = run("zrc", args);
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find(file + "(3): error: unknown item kind 'BUTTON'"), std::string::npos) << r.err;
  }
  // No partial output is left behind.
  EXPECT_FALSE(std::ifstream(scratch / "out.cpp").good());
}

TEST_F(ZrcTest, EmbedWritesTheRegistration) {
  std::string file = scratch.write("good.zrc", kGood);
  auto r = run("zrc", {"-EMBED", scratch / "good.cpp", file});
  ASSERT_EQ(r.status, 0) << r.err;
  std::string cpp = scratch.read("good.cpp");
  EXPECT_NE(cpp.find("register_resources(kTemplate, sizeof kTemplate - 1)"), std::string::npos);
}

TEST_F(ZrcTest, RenderDrawsTheDialogToPng) {
  std::string file = scratch.write("good.zrc", kGood);
  auto r = run("zrc", {"-RENDER", "5", scratch / "look.png", file});
  ASSERT_EQ(r.status, 0) << r.err;
  pm::Surface s;
  ASSERT_EQ(pm::read_png(scratch / "look.png", s), 0u);
  EXPECT_GT(s.width, 50);
  EXPECT_GT(s.height, 20);
  // The frame's outline and the dialog background.
  EXPECT_EQ(s.at_point(0, 0), 0x000000u);
  EXPECT_EQ(s.at_point(s.width / 2, 5), 0xCCCCCCu);
  // The program's own client class is drawn by a stand-in; the default
  // button inside it shows its black outline.
  pm::DialogUnits u = pm::dialog_units();
  LONG bx = 10 * u.char_width / 4, by = 10 * u.char_height / 8;
  EXPECT_EQ(s.at_point(3 + bx, 3 + by), 0x000000u);
  // An unknown dialog or bad arguments are refused.
  EXPECT_EQ(run("zrc", {"-RENDER", "6", scratch / "x.png", file}).status, 1);
  EXPECT_EQ(run("zrc", {"-RENDER", "5"}).status, 1);
  EXPECT_EQ(run("zrc", {"--", scratch / "missing.zrc"}).status, 1);
}

// /EMBED wrote OUT.tmp with a truncating open: a user's OUT.tmp was lost and
// a symbolic link planted there had its target overwritten.
TEST_F(ZrcTest, EmbedLeavesAnExistingTmpAndItsLinkTargetAlone) {
  std::string file = scratch.write("good.zrc", kGood);
  std::string victim = scratch.write("victim", "keep");
  scratch.write("plain/out.cpp.tmp", "mine");
  scratch.mkdir("linked");
  ASSERT_EQ(::symlink(victim.c_str(), (scratch / "linked/out.cpp.tmp").c_str()), 0);
  for (const char* folder : {"plain", "linked"}) {
    auto r = run("zrc", {"-EMBED", scratch / (std::string(folder) + "/out.cpp"), file});
    ASSERT_EQ(r.status, 0) << folder << ": " << r.err;
    EXPECT_NE(scratch.read(std::string(folder) + "/out.cpp").find("register_resources(kTemplate"),
              std::string::npos);
  }
  EXPECT_EQ(scratch.read("plain/out.cpp.tmp"), "mine");
  EXPECT_EQ(scratch.read("victim"), "keep");
  struct stat st;
  ASSERT_EQ(::lstat((scratch / "linked/out.cpp.tmp").c_str(), &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode));
}

// `/RENDER ID /dev/full` as root replaced the device node with a file: a
// target that is not a regular file is refused, for /EMBED too, and stays.
TEST_F(ZrcTest, OutputThatIsNotRegularFileIsRefusedAndKept) {
  std::string file = scratch.write("good.zrc", kGood);
  std::string victim = scratch.write("victim", "keep");
  ASSERT_EQ(::mkfifo((scratch / "fifo").c_str(), 0600), 0);
  scratch.mkdir("folder");
  ASSERT_EQ(::symlink(victim.c_str(), (scratch / "link").c_str()), 0);
  std::vector<std::string> targets = {"fifo", "folder", "link"};
  if (::mknod((scratch / "full").c_str(), S_IFCHR | 0600, makedev(1, 7)) == 0) targets.push_back("full");
  for (const std::string& name : targets) {
    const std::string target = scratch / name;
    struct stat before, after;
    ASSERT_EQ(::lstat(target.c_str(), &before), 0);
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"-RENDER", "5", target, file}, {"-EMBED", target, file}}) {
      auto r = run("zrc", args);
      EXPECT_EQ(r.status, 1) << name;
      EXPECT_NE(r.err.find("\"" + target + "\""), std::string::npos) << r.err;
      EXPECT_NE(r.err.find(name == "link" ? "symbolic link" : "not a regular file"), std::string::npos) << r.err;
    }
    ASSERT_EQ(::lstat(target.c_str(), &after), 0);
    EXPECT_EQ(after.st_mode, before.st_mode) << name;
    EXPECT_EQ(after.st_ino, before.st_ino) << name;
  }
  EXPECT_EQ(scratch.read("victim"), "keep");
}

// Raw errno values were reported as system codes ("Error SYS00013"), a
// folder was read as an empty template, a FIFO hung zrc, and a failed
// /RENDER did not name its file. Each now gets the system text and the name.
TEST_F(ZrcTest, FileErrorsGiveTheSystemTextAndTheName) {
  std::string good = scratch.write("good.zrc", kGood);
  std::string unreadable = scratch.write("unreadable.zrc", kGood);
  ASSERT_EQ(::chmod(unreadable.c_str(), 0), 0);
  ASSERT_EQ(::mkfifo((scratch / "fifo.zrc").c_str(), 0600), 0);
  scratch.mkdir("folder.zrc");
  struct Case {
    std::vector<std::string> args;
    std::string name, text;
  };
  std::vector<Case> cases = {
      {{"--", scratch / "missing.zrc"}, scratch / "missing.zrc", "file was not found"},
      {{"--", scratch / "folder.zrc"}, scratch / "folder.zrc", "not a regular file"},
      {{"--", scratch / "fifo.zrc"}, scratch / "fifo.zrc", "not a regular file"},
      {{"-RENDER", "5", scratch / "missing/look.png", good}, scratch / "missing/look.png",
       "path was not found"},
      {{"-EMBED", scratch / "missing/out.cpp", good}, scratch / "missing/out.cpp", "path was not found"},
  };
  if (::geteuid() != 0) cases.push_back({{"--", unreadable}, unreadable, "Access is denied"});
  for (const Case& c : cases) {
    auto r = run("zrc", c.args);
    EXPECT_EQ(r.status, 1) << c.name;
    EXPECT_NE(r.err.find(c.text), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("\"" + c.name + "\""), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find("SYS"), std::string::npos) << r.err;
  }
}

// zrc ended a usage error with status 2 and took "-?" for a file name: it
// follows the suite's frame now.
TEST_F(ZrcTest, CommandLineFollowsTheSuitesFrame) {
  std::string good = scratch.write("good.zrc", kGood);
  struct Case {
    std::vector<std::string> args;
    int status;
    const char* out;  // in standard output (help) or standard error
  } cases[] = {
      {{"-?"}, 0, "Usage: ZRC [/?]"},
      {{"/?"}, 0, "/EMBED OUT.cpp"},
      {{}, 1, "Usage: ZRC"},
      {{"-X", good}, 1, "ZRC [/?]"},
      {{"--", good, good}, 1, "ZRC [/?]"},
      {{"-EMBED"}, 1, "ZRC [/?]"},
      {{"-EMBED", scratch / "a.cpp", "-RENDER", "5", scratch / "a.png", good}, 1, "Usage: ZRC"},
  };
  for (const Case& c : cases) {
    auto r = run("zrc", c.args);
    EXPECT_EQ(r.status, c.status) << c.out;
    EXPECT_NE((c.status == 0 ? r.out : r.err).find(c.out), std::string::npos) << r.out << r.err;
  }
}

// The resource kinds beside dialogs, malformed: each a build error with its
// line. A NUL byte passed the check (in a comment or a string) and hid the
// dialogs after it when the program loaded the text.
TEST_F(ZrcTest, MalformedResourcesFailWithTheirLine) {
  struct Case {
    std::string text;
    int line;
    const char* why;
  } cases[] = {
      {"MENU 1 {\n  MENUITEM \"~Open\" 101\n  ITEM \"x\" 2\n}\n", 3, "unknown menu item kind"},
      {"MENU 1 {\n  SUBMENU \"~File\" 100 {\n    MENUITEM \"a\" 1\n}\n", 5, "'}' missing"},
      {"MENU 1 {\n  MENUITEM \"a\" 1 MIA_BLUE\n}\n", 2, "unknown menu style"},
      {"MENU 1 {\n  MENUITEM 5 1\n}\n", 2, "item text in quotes"},
      {"ACCELTABLE 3000 {\n  VK_F3 SC_CLOSE VIRTUALKEY SYSCOMMAND\n  VK_F99 1\n}\n", 3, "unknown key"},
      {"ACCELTABLE 3000 {\n  \"ab\" 5\n}\n", 2, "one character"},
      {"ACCELTABLE 3000 {\n  VK_F3 SC_CLOSE SOMETIMES\n}\n", 2, "unknown accelerator option"},
      {"HELPTABLE 1 {\n  HELPITEM 3000 1001 3002\n  HELPITEM 3001\n}\n", 4, "subtable expected"},
      {"HELPSUBTABLE 1001 {\n  HELPITEM 3001 3003\n}\n", 2, "HELPSUBITEM expected"},
      {"POINTER 3000\n", 2, "file name in quotes"},
      {std::string("DIALOG 5 \"x\" 0 0 10 10 {\n}\n# a ") + '\0' + " here\nDIALOG 6 \"y\" 0 0 10 10 {\n}\n", 3, "NUL byte"},
      {std::string("DIALOG 5 \"x") + '\0' + "y\" 0 0 10 10 {\n}\n", 1, "NUL byte"},
  };
  for (const Case& c : cases) {
    std::string file = scratch.write("bad.zrc", c.text);
    auto r = run("zrc", {"--", file});
    EXPECT_EQ(r.status, 1) << c.text;
    std::string where = file + "(" + std::to_string(c.line) + "): error: ";
    EXPECT_NE(r.err.find(where), std::string::npos) << c.text << r.err;
    EXPECT_NE(r.err.find(c.why), std::string::npos) << c.text << r.err;
  }
}

// A NUL byte in resource text registered at run time makes every resource of
// it unavailable, rather than the part after the NUL alone.
TEST(EmbeddedTemplates, ANulByteAtLoadTimeIsAnErrorToo) {
  ::setenv("ZVX_PM_BACKEND", "headless", 1);
  HAB hab = WinInitialize(0);
  HMQ hmq = WinCreateMsgQueue(hab, 0);
  const char text[] = "DIALOG 7001 \"a\" 0 0 10 10 {\n}\n# \0\nDIALOG 7002 \"b\" 0 0 10 10 {\n}\n";
  pm::register_resources(text, sizeof text - 1);
  EXPECT_EQ(WinLoadDlg(HWND_DESKTOP, 0, WinDefDlgProc, 0, 7001, nullptr), 0u);
  EXPECT_EQ(WinLoadDlg(HWND_DESKTOP, 0, WinDefDlgProc, 0, 7002, nullptr), 0u);
  WinDestroyMsgQueue(hmq);
  WinTerminate(hab);
}

TEST(EmbeddedTemplates, LoadByNumber) {
  ::setenv("ZVX_PM_BACKEND", "headless", 1);
  HAB hab = WinInitialize(0);
  ASSERT_NE(hab, 0u);
  HMQ hmq = WinCreateMsgQueue(hab, 0);
  for (ULONG id : {3000u, 3100u}) {
    HWND dlg = WinLoadDlg(HWND_DESKTOP, 0, WinDefDlgProc, 0, id, nullptr);
    ASSERT_NE(dlg, 0u) << id;
    EXPECT_EQ(WinQueryWindowUShort(dlg, QWS_ID), id);
    WinDestroyWindow(dlg);
  }
  EXPECT_EQ(WinQueryWindowString(WinWindowFromID(
                WinLoadDlg(HWND_DESKTOP, 0, WinDefDlgProc, 0, 3000, nullptr), 3001)),
            "Built in");
  WinDestroyMsgQueue(hmq);
  WinTerminate(hab);
}

}  // namespace
}  // namespace zvx
