// The window core under a second thread and out-of-order destruction:
// drawing while the window is resized, a space that outlives its window, a
// window that outlives its queue.
#include "platform/pmwin.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <functional>
#include <thread>

namespace zvx {
namespace {

class CoreTest : public ::testing::Test {
protected:
  void SetUp() override {
    ::setenv("ZVX_PM_BACKEND", "headless", 1);
    hab = WinInitialize(0);
    ASSERT_NE(hab, 0u);
    hmq = WinCreateMsgQueue(hab, 0);
    ASSERT_NE(hmq, 0u);
  }
  void TearDown() override {
    if (hmq) WinDestroyMsgQueue(hmq);
    WinTerminate(hab);
  }
  HWND frame(LONG cx = 200, LONG cy = 150) {
    return WinCreateWindow(HWND_DESKTOP, WC_STATIC, "", WS_VISIBLE | SS_FGNDRECT, 0, 0, cx, cy, 0,
                           HWND_TOP, 1, nullptr, nullptr);
  }
  HAB hab = 0;
  HMQ hmq = 0;
};

TEST_F(CoreTest, DrawingFromASecondThreadWhileTheWindowIsResized) {
  HWND w = frame();
  ASSERT_NE(w, 0u);
  std::atomic<bool> stop = false;
  std::atomic<int> drawn = 0;
  std::thread painter([&] {
    HAB h = WinInitialize(0);
    while (!stop) {
      HPS hps = WinGetPS(w);
      GpiSetColor(hps, CLR_RED);
      for (LONG i = 0; i < 200; i += 40) {
        POINTL from{0, i}, to{300, 300 - i};
        GpiMove(hps, &from);
        GpiLine(hps, &to);
      }
      RECTL all{0, 0, 4000, 4000};
      WinFillRect(hps, &all, CLR_BLUE);
      WinReleasePS(hps);
      ++drawn;
    }
    WinTerminate(h);
  });
  // Grow and shrink until the painter has drawn a good number of times
  // across the changes (the pixels are reallocated on each).
  for (int i = 0; drawn < 40 || i < 60; ++i)
    WinSetWindowPos(w, 0, 0, 0, 20 + (i * 37) % 300, 20 + (i * 53) % 200, SWP_SIZE);
  stop = true;
  painter.join();
  WinDestroyWindow(w);
}

TEST_F(CoreTest, ASpaceThatOutlivesItsWindowFailsCleanly) {
  HWND top = frame();
  HWND child = WinCreateWindow(top, WC_STATIC, "", WS_VISIBLE, 10, 10, 50, 50, top, HWND_TOP, 2,
                               nullptr, nullptr);
  HPS on_top = WinGetPS(top);
  HPS on_child = WinGetPS(child);
  POINTL p{5, 5};
  ASSERT_TRUE(GpiMove(on_child, &p));
  WinDestroyWindow(child);
  // The child's space draws no more, though its pixels (the parent's) live.
  EXPECT_FALSE(GpiLine(on_child, &p));
  EXPECT_TRUE(GpiLine(on_top, &p));
  WinDestroyWindow(top);
  RECTL r{0, 0, 10, 10};
  EXPECT_FALSE(GpiLine(on_top, &p));
  EXPECT_FALSE(WinFillRect(on_top, &r, CLR_RED));
  EXPECT_FALSE(GpiBox(on_top, DRO_FILL, &p, 0, 0));
  WinReleasePS(on_child);
  WinReleasePS(on_top);
}

// A window created while the queue's windows are being destroyed is left
// behind by the queue; it must forget the queue rather than point at it.
MRESULT spawns_on_destroy(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  if (msg == WM_DESTROY) {
    WinCreateWindow(HWND_OBJECT, WC_STATIC, "orphan", 0, 0, 0, 1, 1, 0, HWND_TOP,
                                  77, nullptr, nullptr);
  }
  return WinDefWindowProc(hwnd, msg, mp1, mp2);
}

TEST_F(CoreTest, AWindowThatOutlivesItsQueueNoLongerPointsAtIt) {
  ASSERT_TRUE(WinRegisterClass(hab, "Spawner", spawns_on_destroy, 0, 0));
  HWND parent = WinCreateWindow(HWND_OBJECT, "Spawner", "", 0, 0, 0, 1, 1, 0, HWND_TOP, 1, nullptr,
                                nullptr);
  ASSERT_NE(parent, 0u);
  HWND orphan = 0;
  // Find the orphan afterwards through its identifier under the object window.
  ASSERT_TRUE(WinDestroyMsgQueue(hmq));
  hmq = 0;
  orphan = WinWindowFromID(HWND_OBJECT, 77);
  ASSERT_NE(orphan, 0u);
  {
    EXPECT_EQ(WinQueryWindowULong(orphan, QWL_HMQ), 0u);
    EXPECT_FALSE(WinPostMsg(orphan, WM_USER, nullptr, nullptr));
    WinDestroyWindow(orphan);
  }
  hmq = WinCreateMsgQueue(hab, 0);
}

// Every call on a handle that names no window fails the same way: the
// call's failure value and PMERR_INVALID_HWND as the last error.
TEST_F(CoreTest, EveryCallOnABadHandleReportsInvalidHwnd) {
  const HWND bad = 0x7FFF1234;
  SWP swp;
  RECTL r;
  struct Case {
    const char* call;
    std::function<bool()> failed;
  } cases[] = {
      {"WinPostMsg", [&] { return !WinPostMsg(bad, WM_USER, nullptr, nullptr); }},
      {"WinSendMsg", [&] { return WinSendMsg(bad, WM_USER, nullptr, nullptr) == nullptr; }},
      {"WinDestroyWindow", [&] { return !WinDestroyWindow(bad); }},
      {"WinSubclassWindow", [&] { return !WinSubclassWindow(bad, WinDefWindowProc); }},
      {"WinQueryWindowULong", [&] { return WinQueryWindowULong(bad, QWL_STYLE) == 0; }},
      {"WinSetWindowULong", [&] { return !WinSetWindowULong(bad, QWL_STYLE, 0); }},
      {"WinQueryWindowUShort", [&] { return WinQueryWindowUShort(bad, 0) == 0; }},
      {"WinSetWindowUShort", [&] { return !WinSetWindowUShort(bad, 0, 0); }},
      {"WinQueryWindowPtr", [&] { return WinQueryWindowPtr(bad, 0) == nullptr; }},
      {"WinSetWindowPtr", [&] { return !WinSetWindowPtr(bad, 0, nullptr); }},
      {"WinSetParent", [&] { return !WinSetParent(bad, HWND_DESKTOP, false); }},
      {"WinSetOwner", [&] { return !WinSetOwner(bad, 0); }},
      {"WinQueryWindowPos", [&] { return !WinQueryWindowPos(bad, &swp); }},
      {"WinSetWindowPos", [&] { return !WinSetWindowPos(bad, 0, 0, 0, 1, 1, SWP_SIZE); }},
      {"WinQueryWindowRect", [&] { return !WinQueryWindowRect(bad, &r); }},
      {"WinSetWindowText", [&] { return !WinSetWindowText(bad, "x"); }},
      {"WinProcessDlg", [&] { return WinProcessDlg(bad) == DID_ERROR; }},
      {"WinDismissDlg", [&] { return !WinDismissDlg(bad, 1); }},
  };
  for (const Case& c : cases) {
    WinGetLastError(hab);
    EXPECT_TRUE(c.failed()) << c.call;
    EXPECT_EQ(WinGetLastError(hab), PMERR_INVALID_HWND) << c.call;
  }
}

}  // namespace
}  // namespace zvx
