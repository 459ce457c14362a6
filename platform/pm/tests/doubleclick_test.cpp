// Double clicks: sequences of presses at chosen times and places, injected
// through the headless backend on the injected clock, and the mouse
// messages each window receives.
#include "platform/pmharness.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zvx {
namespace {

std::string g_heard;

// Records "<window letter>:<message>" for every mouse button message.
MRESULT recorder(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  static const struct { ULONG msg; const char* name; } names[] = {
      {WM_BUTTON1DOWN, "down1"}, {WM_BUTTON1UP, "up1"}, {WM_BUTTON1DBLCLK, "dbl1"},
      {WM_BUTTON1CLICK, "click1"}, {WM_BUTTON2DOWN, "down2"}, {WM_BUTTON2UP, "up2"},
      {WM_BUTTON2DBLCLK, "dbl2"}, {WM_BUTTON2CLICK, "click2"}, {WM_BUTTON3DOWN, "down3"},
      {WM_BUTTON3UP, "up3"}, {WM_BUTTON3DBLCLK, "dbl3"}, {WM_BUTTON3CLICK, "click3"},
  };
  for (const auto& n : names)
    if (n.msg == msg) {
      if (!g_heard.empty()) g_heard += ' ';
      g_heard += char('A' + WinQueryWindowUShort(hwnd, QWS_ID) - 1);
      g_heard += ':';
      g_heard += n.name;
    }
  return WinDefWindowProc(hwnd, msg, mp1, mp2);
}

// One press and release at (x, y) of the top-level window, `after` ms after
// the previous click's release; window A covers x < 100, window B the rest.
struct Click {
  ULONG after;
  LONG x, y;
  int button = 1;
};

TEST(DoubleClick, PressesPairUpByTimeDistanceWindowAndButton) {
  harness::Session session;
  ASSERT_TRUE(session.ok());
  ASSERT_TRUE(WinRegisterClass(session.hab(), "ClickRecorder", recorder, 0, 0));
  HWND top = WinCreateWindow(HWND_DESKTOP, "ClickRecorder", "", WS_VISIBLE, 0, 0, 200, 100, 0,
                             HWND_TOP, 9, nullptr, nullptr);
  ASSERT_NE(top, 0u);
  for (USHORT id : {1, 2})
    ASSERT_NE(WinCreateWindow(top, "ClickRecorder", "", WS_VISIBLE, (id - 1) * 100, 0, 100, 100, top,
                              HWND_TOP, id, nullptr, nullptr),
              0u);
  EXPECT_EQ(WinQuerySysValue(HWND_DESKTOP, SV_DBLCLKTIME), 500);
  EXPECT_EQ(WinQuerySysValue(HWND_DESKTOP, SV_CXDBLCLK), 8);
  EXPECT_EQ(WinQuerySysValue(HWND_DESKTOP, SV_CYDBLCLK), 8);

  struct Case {
    const char* what;
    std::vector<Click> clicks;
    const char* expect;
  } cases[] = {
      {"two quick clicks", {{0, 50, 50}, {100, 50, 50}}, "A:down1 A:up1 A:click1 A:dbl1 A:up1"},
      {"at the double-click time", {{0, 50, 50}, {500, 50, 50}}, "A:down1 A:up1 A:click1 A:dbl1 A:up1"},
      {"too slow", {{0, 50, 50}, {501, 50, 50}}, "A:down1 A:up1 A:click1 A:down1 A:up1 A:click1"},
      {"a third click starts over",
       {{0, 50, 50}, {10, 50, 50}, {10, 50, 50}, {10, 50, 50}},
       "A:down1 A:up1 A:click1 A:dbl1 A:up1 A:down1 A:up1 A:click1 A:dbl1 A:up1"},
      {"four pixels away", {{0, 50, 50}, {10, 54, 46}}, "A:down1 A:up1 A:click1 A:dbl1 A:up1"},
      {"five pixels away", {{0, 50, 50}, {10, 50, 55}}, "A:down1 A:up1 A:click1 A:down1 A:up1 A:click1"},
      {"another window", {{0, 98, 50}, {10, 101, 50}}, "A:down1 A:up1 A:click1 B:down1 B:up1 B:click1"},
      {"another button between",
       {{0, 50, 50}, {10, 50, 50, 2}, {10, 50, 50}},
       "A:down1 A:up1 A:click1 A:down2 A:up2 A:click2 A:down1 A:up1 A:click1"},
      {"buttons 2 and 3", {{0, 150, 50, 2}, {10, 150, 50, 2}, {0, 150, 50, 3}, {10, 150, 50, 3}},
       "B:down2 B:up2 B:click2 B:dbl2 B:up2 B:down3 B:up3 B:click3 B:dbl3 B:up3"},
  };
  for (const Case& k : cases) {
    g_heard.clear();
    bool first = true;
    for (const Click& c : k.clicks) {
      // The first press of a case lies well after the previous case.
      WinInjectMouse(top, c.button, true, c.x, c.y, 0, first ? 10000 : c.after);
      WinInjectMouse(top, c.button, false, c.x, c.y, 0, 0);
      first = false;
    }
    harness::pump();
    EXPECT_EQ(g_heard, k.expect) << k.what;
  }

  // The harness's double click is one.
  g_heard.clear();
  harness::double_click(WinWindowFromID(top, 2), 10, 10, 3);
  EXPECT_EQ(g_heard, "B:down3 B:up3 B:click3 B:dbl3 B:up3");
  WinDestroyWindow(top);
}

}  // namespace
}  // namespace zvx
