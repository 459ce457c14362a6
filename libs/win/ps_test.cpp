// Presentation spaces (how each gets and gives back its handle, bevelled
// edges by pixel probes) and the message boxes of numbered messages.
#include "win/application.h"
#include "win/controls.h"
#include "win/msgbox.h"
#include "win/ps.h"
#include "win/recording.h"
#include "win/window.h"

#include "platform/messages.h"
#include "platform/pmharness.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>

#include "support/scratch.h"

namespace zvx {
namespace {

// Gives each test a visible 60 by 60 static window, with `window` attached to the raw handle `h`.
// A failed assertion in SetUp keeps the test body from running.
class PSTest : public ::testing::Test {
protected:
  void SetUp() override {
    h = WinCreateWindow(HWND_DESKTOP, WC_STATIC, "", WS_VISIBLE, 0, 0, 60, 60, 0, HWND_TOP, 1, nullptr, nullptr);
    ASSERT_NE(h, 0u);
    ASSERT_TRUE(window.Attach(h, 1));
  }
  // Declared before `window`, so it is constructed first and destroyed last; SetUp creates the
  // native window only after both exist.
  GuiApplication app;
  GuiWindow window;
  HWND h = 0;
};

// A handle that has been given back draws nothing.
bool usable(HPS hps) { return GpiSetColor(hps, CLR_RED); }

// Draws each bevel type on a plain background and reads back single pixels: one in the middle of
// each edge, one inside and one just outside the right edge.
TEST_F(PSTest, BevelTypesByPixelProbes) {
  const LONG light = WinQuerySysColor(HWND_DESKTOP, SYSCLR_BUTTONLIGHT, 0);
  const LONG dark = WinQuerySysColor(HWND_DESKTOP, SYSCLR_BUTTONDARK, 0);
  // With equal colours the probes could not tell a raised edge from a sunken one.
  ASSERT_NE(light, dark);
  struct Row {
    GuiPS::BevelType type;
    LONG left_top, right_bottom;
  } rows[] = {{GuiPS::sunken, dark, light}, {GuiPS::raised, light, dark}, {GuiPS::flat, light, light}};
  for (const Row& row : rows) {
    GuiWindowPS ps(window);
    ASSERT_NE(ps._get_handle(), 0u);
    // Switches the space to RGB mode, so that the system colours, the literals below and the
    // values read back are all plain RGB numbers.
    GpiCreateLogColorTable(ps._get_handle(), 0, LCOLF_RGB, 0, 0, nullptr);
    ps.FillRect({0, 0, 60, 60}, 0x123456);
    // A colour that neither the background nor the expected edges use, so the check after the
    // bevel shows that the old colour really came back.
    ps._set_draw_colour(0x00FF00);
    EXPECT_EQ(ps.DrawBevelledRect({10, 10, 40, 40}, row.type), 1u);
    EXPECT_EQ(ps._get_draw_colour(), 0x00FF00) << "the draw colour is restored";
    auto pel = [&](LONG x, LONG y) {
      POINTL p{x, y};
      return GpiQueryPel(ps._get_handle(), &p);
    };
    SCOPED_TRACE(row.type);
    EXPECT_EQ(pel(10, 25), row.left_top);      // left edge
    // The top edge lies at 39, not 40, because the upper bound of the rectangle is exclusive; the
    // right edge follows the same rule.
    EXPECT_EQ(pel(25, 39), row.left_top);      // top edge
    EXPECT_EQ(pel(39, 25), row.right_bottom);  // right edge
    EXPECT_EQ(pel(25, 10), row.right_bottom);  // bottom edge
    EXPECT_EQ(pel(25, 25), 0x123456) << "the inside is left alone";
    EXPECT_EQ(pel(40, 25), 0x123456) << "the right edge is inside the rectangle";
  }
}

// A bevelled window paints its face and the edge of its border; a tool bar
// is raised and a status field sunken.
TEST_F(PSTest, BevelledWindowsDrawTheirBorder) {
  const LONG light = WinQuerySysColor(HWND_DESKTOP, SYSCLR_BUTTONLIGHT, 0);
  const LONG dark = WinQuerySysColor(HWND_DESKTOP, SYSCLR_BUTTONDARK, 0);
  const LONG face = WinQuerySysColor(HWND_DESKTOP, SYSCLR_BUTTONMIDDLE, 0);
  GuiToolBar tool_bar;
  GuiStatusField status_field;
  GuiBevelled plain;
  // Each row pairs a creation call with the object it creates, so one loop can check all three
  // border types through their common base GuiBevelled.
  struct Row {
    const char* what;
    std::function<BOOL()> create;
    GuiBevelled& window;
    LONG left_top, right_bottom;
  } rows[] = {
      {"flat", [&] { return plain.Create("", &window, 0, 0, 40, 30, &window, nullptr, 7, nullptr, GuiBevelled::flat); },
       plain, light, light},
      {"status field (sunken)",
       [&] { return status_field.Create("", &window, 0, 0, 40, 30, &window, nullptr, 8, nullptr); }, status_field,
       dark, light},
      {"tool bar (raised)", [&] { return tool_bar.Create("", &window, 0, 0, 40, 30, &window, nullptr, 9, nullptr); },
       tool_bar, light, dark},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    ASSERT_TRUE(row.create());
    HWND b = row.window._get_handle();
    // Marks the whole window as needing paint; the update call then has it painted before the
    // pixels are read.
    WinInvalidateRect(b, nullptr, false);
    WinUpdateWindow(b);
    // A space got here is separate from the one used for painting, so it needs its own switch to
    // RGB mode before its pixels can be compared.
    HPS hps = WinGetPS(b);
    GpiCreateLogColorTable(hps, 0, LCOLF_RGB, 0, 0, nullptr);
    auto pel = [&](LONG x, LONG y) {
      POINTL p{x, y};
      return GpiQueryPel(hps, &p);
    };
    EXPECT_EQ(pel(0, 15), row.left_top);       // left edge
    EXPECT_EQ(pel(20, 29), row.left_top);      // top edge
    EXPECT_EQ(pel(39, 15), row.right_bottom);  // right edge
    EXPECT_EQ(pel(20, 0), row.right_bottom);   // bottom edge
    EXPECT_EQ(pel(20, 15), face) << "the face inside";
    WinReleasePS(hps);
    // Changing the border redraws the edge.
    row.window._set_border(GuiBevelled::raised);
    WinUpdateWindow(b);
    hps = WinGetPS(b);
    GpiCreateLogColorTable(hps, 0, LCOLF_RGB, 0, 0, nullptr);
    // For the flat and sunken rows this edge was light before, so dark proves a repaint; the tool
    // bar was already raised and stays dark.
    EXPECT_EQ(pel(39, 15), dark);
    WinReleasePS(hps);
    WinDestroyWindow(b);
  }
}

// Copies each handle out of its space and tries it again after the scope ends, which shows whether
// the destructor gave it back.
TEST_F(PSTest, EachSpaceGetsAndGivesBackItsHandle) {
  HPS kept = 0;
  {
    GuiWindowPS ps(window);
    kept = ps._get_handle();
    EXPECT_TRUE(usable(kept));
  }
  EXPECT_FALSE(usable(kept)) << "released at destruction";
  {
    GuiClippedWindowPS ps(window, nullptr, 0);
    kept = ps._get_handle();
    EXPECT_TRUE(usable(kept));
  }
  EXPECT_FALSE(usable(kept));

  // The paint space gets the update rectangle and ends the painting.
  struct Painter : GuiWindow {
    // Kept in the window object rather than in Paint, so the handle and rectangle can be examined
    // after the paint space is gone.
    HPS seen = 0;
    RECTL update{};
    MRESULT Paint() override {
      GuiPaintPS ps(*this, update);
      seen = ps._get_handle();
      return nullptr;
    }
  } painter;
  test::Recording::register_class(app._get_AnchorHandle());
  HWND p = WinCreateWindow(HWND_DESKTOP, "Recording", "", WS_VISIBLE, 0, 0, 30, 20, 0, HWND_TOP, 2, nullptr, nullptr);
  ASSERT_TRUE(painter.Attach(p, 1));
  // The whole 30 by 20 window is invalidated, which is why the update rectangle is expected to
  // reach 30 and 20.
  WinInvalidateRect(p, nullptr, false);
  WinSendMsg(p, WM_PAINT, nullptr, nullptr);
  EXPECT_NE(painter.seen, 0u);
  EXPECT_EQ(painter.update.xRight, 30);
  EXPECT_EQ(painter.update.yTop, 20);
  EXPECT_FALSE(usable(painter.seen)) << "painting ended";
  // An update region left over here would mean that the painting was begun but never ended.
  RECTL left{};
  EXPECT_FALSE(WinQueryUpdateRect(p, &left)) << "the window is valid again";

  // The owner-draw space is the record's and stays usable.
  HPS own = WinGetPS(h);
  // The owner-draw constructor is a template that reads only `hps`, so a small local record is
  // enough.
  struct Item {
    HWND hwnd;
    HPS hps;
  } item{h, own};
  { GuiOwnerDrawPS ps(item); EXPECT_EQ(ps._get_handle(), own); }
  // Still usable after the wrapper is destroyed, so the test itself must release it.
  EXPECT_TRUE(usable(own));
  WinReleasePS(own);

  // An unbound window has no space; drawing on it fails quietly.
  GuiWindow unbound;
  GuiWindowPS none(unbound);
  EXPECT_EQ(none._get_handle(), 0u);
  EXPECT_FALSE(none.LineTo(5, 5));
  EXPECT_EQ(GuiPaintPS(unbound)._get_handle(), 0u);
}

// Writes its own message files to a scratch directory and points the message lookup there, so the
// expected texts do not depend on installed files.
class MessageBoxTest : public ::testing::Test {
protected:
  void SetUp() override {
    // 3000 bytes exceed the box's limit of 2048, which forces the reader to enlarge its buffer and
    // then cut the text.
    std::string long_text(3000, 'x');
    // Message 6 has an extra line feed that must survive, message 7 an extra CR LF that must go,
    // and message 9 a CR LF inside the text.
    scratch.write("ZVX.msg", "%5\nName %1 here.\n%6\nEnds in a line feed\n\n%7\nEnds in CR LF\r\n\r\n%8\n" +
                                 long_text + "\n%9\nTwo\r\nlines\n");
    scratch.write("ZVXH.msg", "%3\nHelp for %1 and %2.\n");
    setenv("ZVX_MSGPATH", scratch.path().c_str(), 1);
    os::forget_message_files();
  }
  void TearDown() override {
    unsetenv("ZVX_MSGPATH");
    os::forget_message_files();
  }
  // Shows a box through `show`, answers it with OK and returns the box's
  // title and text.
  template <typename Show>
  std::pair<std::string, std::string> shown(Show show) {
    harness::MessageBoxSeen seen;
    // Set up before the call, because the box is shown and answered while show() is still running.
    harness::answer_next_message_box(MBID_OK, &seen);
    EXPECT_EQ(show(), MBID_OK);
    EXPECT_EQ(seen.style, ULONG(MB_OK | MB_MOVEABLE));
    app.Yield();
    return {seen.title, seen.text};
  }
  test::ScratchDir scratch;
  GuiApplication app;
};

// The first row passes "%1" as an insert, which must appear literally because inserts are not
// expanded again. The second passes more inserts than the message uses. Message 8 is cut to 2047
// bytes, leaving one for the NUL. The last four ask for messages the fixture does not write and
// get the fallback text with the number.
TEST_F(MessageBoxTest, TextsInsertsAndFallbacks) {
  struct Row {
    std::function<ULONG()> show;
    std::string text;
  } rows[] = {
      {[] { return msgbox_zvx_message(5, "ZONEWIZ Error", "%1"); }, "Name %1 here."},
      {[] { return msgbox_zvx_message(5, "ZONEWIZ Error", "one", "two", "three"); }, "Name one here."},
      {[] { return msgbox_zvx_message(6, "ZONEWIZ Error"); }, "Ends in a line feed\n"},
      {[] { return msgbox_zvx_message(7, "ZONEWIZ Error"); }, "Ends in CR LF"},
      {[] { return msgbox_zvx_message(9, "ZONEWIZ Error"); }, "Two\nlines"},
      {[] { return msgbox_zvx_message(8, "ZONEWIZ Error"); }, std::string(2047, 'x')},
      {[] { return msgbox_zvx_message(32, "ZONEWIZ Error", "a", "b"); }, "Error ZVX32!"},
      {[] { return msgbox_sys_message(8, "ZONEWIZ Error", "a"); }, "Message SYS8!"},
      {[] { return msgbox_sys_message(2, "ZONEWIZ Error", "a", "b"); }, "Message SYS2!"},
      {[] { return msgbox_zvxhelp_message(4, "ZONEWIZ Error", "a", "b"); }, "Help ZVXH4!"},
  };
  for (const Row& row : rows) {
    auto [title, text] = shown(row.show);
    EXPECT_EQ(title, "ZONEWIZ Error");
    EXPECT_EQ(text, row.text);
  }
}

TEST_F(MessageBoxTest, HelpMessageEndsWithAnEmptyLine) {
  // Capturing starts before the box is shown, so the exact comparison also proves that the message
  // text itself is not written to standard output.
  testing::internal::CaptureStdout();
  auto [title, text] = shown([] { return msgbox_zvxhelp_message(3, "Help", "this", "that"); });
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "\n");
  EXPECT_EQ(text, "Help for this and that.");
}

}  // namespace
}  // namespace zvx
