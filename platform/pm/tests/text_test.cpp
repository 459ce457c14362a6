// Text in controls: message boxes of several lines and of long text, static
// text that wraps, the template's FONT, entry-field alignment, and typed
// characters above U+FFFF.
#include "platform/pm/core/core.h"
#include "platform/pmharness.h"

#include <gtest/gtest.h>

#include <thread>

namespace zvx {
namespace {

class TextTest : public ::testing::Test {
protected:
  harness::Session session;
  // Columns of the window that hold ink (pixels darker than the background)
  // in the rows from y0 to y1 (window coordinates).
  static int ink_rows(HWND top, HWND w, LONG y0, LONG y1) {
    pm::Core& c = pm::core();
    std::lock_guard lk(c.lock);
    SWP swp;
    pm::Window* win = c.find(w);
    pm::Window* t = nullptr;
    POINTL o = pm::origin_in_top(c, win, &t);
    (void)swp;
    const pm::Surface& s = t->surface->pixels;
    int rows = 0;
    for (LONG y = y0; y < y1; ++y) {
      bool ink = false;
      for (LONG x = 0; x < win->cx && !ink; ++x) ink = (s.at_point(o.x + x, o.y + y) & 0xFF) < 0x60;
      rows += ink;
    }
    (void)top;
    return rows;
  }
};

TEST_F(TextTest, MessageBoxesShowEveryLineAndFitTheScreen) {
  LONG screen = WinQuerySysValue(HWND_DESKTOP, SV_CXSCREEN);
  std::string long_text;
  for (int i = 0; i < 300; ++i) long_text += "word" + std::to_string(i) + " ";
  struct Case {
    std::string text;
    std::size_t lines_at_least;
  } cases[] = {
      {"one", 1},
      {"first line\nsecond line\nthird line", 3},
      {long_text, 4},
  };
  for (const Case& c : cases) {
    harness::MessageBoxSeen seen;
    harness::answer_next_message_box(MBID_OK, &seen);
    EXPECT_EQ(WinMessageBox(HWND_DESKTOP, HWND_DESKTOP, c.text.c_str(), "Title", 0, MB_OK), MBID_OK);
    EXPECT_EQ(seen.text, c.text);
    EXPECT_LE(seen.cx, screen) << c.text.size();
    // Room for every line.
    LONG lh = pm::dialog_units().char_height;
    EXPECT_GE(seen.cy, LONG(c.lines_at_least) * lh) << c.text.size();
  }
}

TEST_F(TextTest, WordBreakStaticTextWrapsAndEveryLineIsDrawn) {
  HWND dlg = harness::load(R"(DIALOG 1 "t" 0 0 120 80 WS_VISIBLE {
  LTEXT 10 "alpha beta gamma delta epsilon zeta eta theta" 4 4 60 60 DT_WORDBREAK
  LTEXT 11 "one\ntwo\nthree" 66 4 50 60
})");
  ASSERT_NE(dlg, 0u);
  harness::pump();
  LONG lh = pm::dialog_units().char_height;
  for (ULONG id : {10u, 11u}) {
    HWND s = WinWindowFromID(dlg, id);
    SWP swp;
    WinQueryWindowPos(s, &swp);
    // Ink in the third line from the top, not only in the first.
    EXPECT_GT(ink_rows(dlg, s, swp.cy - 3 * lh, swp.cy - 2 * lh), 0) << id;
  }
  WinDestroyWindow(dlg);
}

TEST_F(TextTest, TheTemplatesFontIsUsedByItsControls) {
  HWND dlg = harness::load(R"(DIALOG 1 "t" 0 0 160 60 WS_VISIBLE {
  LTEXT 10 "Big" 4 30 150 25 FONT "24.Helv"
  LTEXT 11 "Big" 4 4 150 25
})");
  ASSERT_NE(dlg, 0u);
  HWND big = WinWindowFromID(dlg, 10), small = WinWindowFromID(dlg, 11);
  SWP swp;
  WinQueryWindowPos(big, &swp);
  EXPECT_GT(ink_rows(dlg, big, 0, swp.cy), 2 * ink_rows(dlg, small, 0, swp.cy));
  WinDestroyWindow(dlg);
}

TEST_F(TextTest, EntryFieldsHonourRightAndCentredAlignment) {
  HWND dlg = harness::load(R"(DIALOG 1 "t" 0 0 160 60 WS_VISIBLE {
  ENTRYFIELD 10 "ab" 4 40 150 10 ES_LEFT
  ENTRYFIELD 11 "ab" 4 25 150 10 ES_CENTER
  ENTRYFIELD 12 "ab" 4 10 150 10 ES_RIGHT
})");
  ASSERT_NE(dlg, 0u);
  harness::pump();
  // The first column with ink in each field.
  auto first_ink = [&](ULONG id) {
    HWND e = WinWindowFromID(dlg, id);
    pm::Core& c = pm::core();
    std::lock_guard lk(c.lock);
    pm::Window* w = c.find(e);
    pm::Window* t = nullptr;
    POINTL o = pm::origin_in_top(c, w, &t);
    for (LONG x = 0; x < w->cx; ++x)
      for (LONG y = 2; y < w->cy - 2; ++y)
        if ((t->surface->pixels.at_point(o.x + x, o.y + y) & 0xFF) < 0x60) return x;
    return LONG(-1);
  };
  LONG left = first_ink(10), centre = first_ink(11), right = first_ink(12);
  EXPECT_LT(left, 6);
  EXPECT_GT(centre, 80);
  EXPECT_GT(right, centre + 60);
  // A click still puts the cursor where the pointer is: after "a" of the
  // right-aligned text, then typing goes there.
  HWND e = WinWindowFromID(dlg, 12);
  harness::click(e, right + pm_text_width(DEFAULT_FONT_POINTS, FONT_NORMAL, "a"), -1);
  harness::type(e, "X");
  EXPECT_EQ(WinQueryWindowString(e), "aXb");
  WinDestroyWindow(dlg);
}

std::vector<char32_t> g_chars;
MRESULT recording_client(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  if (msg == WM_CHAR && !(SHORT1FROMMP(mp1) & KC_KEYUP) && (SHORT1FROMMP(mp1) & KC_CHAR))
    g_chars.push_back(CHARFROMMP(mp2));
  return WinDefDlgProc(hwnd, msg, mp1, mp2);
}

// Characters above U+FFFF were dropped: WM_CHAR could not carry them.
TEST_F(TextTest, CharactersAboveTheBasicPlaneArriveWhole) {
  HWND dlg = harness::load(R"(DIALOG 1 "t" 0 0 160 60 WS_VISIBLE {
  ENTRYFIELD 10 "" 4 40 150 10
  PUSHBUTTON 11 "b" 4 4 40 14
})", recording_client);
  ASSERT_NE(dlg, 0u);
  HWND e = WinWindowFromID(dlg, 10);
  WinSetFocus(HWND_DESKTOP, e);
  harness::type(e, "a\U0001F600\u00E9\U00010000");
  EXPECT_EQ(WinQueryWindowString(e), "a\U0001F600\u00E9\U00010000");
  // The dialog sees them whole too (the button has the focus, so the keys
  // reach the dialog's procedure).
  WinSetFocus(HWND_DESKTOP, WinWindowFromID(dlg, 11));
  g_chars.clear();
  harness::type(dlg, "\U0001F600z");
  EXPECT_EQ(g_chars, (std::vector<char32_t>{U'\U0001F600', U'z'}));
  WinDestroyWindow(dlg);
}

}  // namespace
}  // namespace zvx
