// The spin button driven by messages, keys and the mouse, against a
// recording owner: each call's result and the notifications it caused.
#include "platform/pmharness.h"

#include <gtest/gtest.h>

#include <vector>

namespace zvx {
namespace {

// Filled by recording_owner and read by the tests. It is global because a window procedure is a
// plain function that cannot reach the fixture. SetUp and changes() empty it.
std::vector<std::pair<USHORT, USHORT>> g_heard;  // (id, notification)

MRESULT recording_owner(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  if (msg == WM_CONTROL) g_heard.push_back({SHORT1FROMMP(mp1), SHORT2FROMMP(mp1)});
  return WinDefDlgProc(hwnd, msg, mp1, mp2);
}

// Button 12 is there to take the focus away from a spin field, which is what makes typed text
// count.
const char* kForm = R"(DIALOG 1 "Spin" 0 0 160 80 WS_VISIBLE {
  SPINBUTTON 10 "" 4 50 60 12 SPBS_NUMERICONLY
  SPINBUTTON 11 "" 4 30 80 12 SPBS_READONLY
  PUSHBUTTON 12 "b" 4 4 40 14
})";

class SpinButtonTest : public ::testing::Test {
protected:
  // The list is cleared before the load, so a change reported while the dialog is built would
  // count against a test's first changes() call.
  void SetUp() override {
    g_heard.clear();
    dlg = harness::load(kForm, recording_owner);
    ASSERT_NE(dlg, 0u);
    num = WinWindowFromID(dlg, 10);
    list = WinWindowFromID(dlg, 11);
  }
  void TearDown() override { WinDestroyWindow(dlg); }
  // A query that writes nothing leaves -999, which no test expects. The buffer size of 0 asks for
  // a number, where text() passes a real size to get characters.
  LONG value(HWND spin) {
    LONG v = -999;
    WinSendMsg(spin, SPBM_QUERYVALUE, &v, MPFROM2SHORT(0, SPBQ_DONOTUPDATE));
    return v;
  }
  std::string text(HWND spin) {
    char buffer[64];
    WinSendMsg(spin, SPBM_QUERYVALUE, buffer, MPFROM2SHORT(sizeof buffer, SPBQ_DONOTUPDATE));
    return buffer;
  }
  // Counts and then empties the whole record, so a result covers only the time since the previous
  // call. Look for other notifications before calling it.
  size_t changes(USHORT id) {
    size_t n = 0;
    for (auto [i, code] : g_heard) n += i == id && code == SPBN_CHANGE;
    g_heard.clear();
    return n;
  }
  harness::Session session;
  HWND dlg = 0, num = 0, list = 0;
};

TEST_F(SpinButtonTest, NumericMessages) {
  // The rows share one control and run in order, each starting from the value the row before left.
  // For limits, mp1 is the upper and mp2 the lower. Spinning down 4 from 3 passes 2, 1, 0 and
  // wraps to 15, yet reports one change.
  struct Case {
    const char* what;
    ULONG msg;
    LONG mp1, mp2;
    LONG value;
    size_t changes;
  } cases[] = {
      {"limits 0..15", SPBM_SETLIMITS, 15, 0, 0, 0},
      {"set 7", SPBM_SETCURRENTVALUE, 7, 0, 7, 1},
      {"set 7 again: no change", SPBM_SETCURRENTVALUE, 7, 0, 7, 0},
      {"above the upper limit: clamped", SPBM_SETCURRENTVALUE, 99, 0, 15, 1},
      {"below the lower limit: clamped", SPBM_SETCURRENTVALUE, -5, 0, 0, 1},
      {"spin up 3", SPBM_SPINUP, 3, 0, 3, 1},
      {"spin down 4 wraps", SPBM_SPINDOWN, 4, 0, 15, 1},
      {"limits the wrong way round", SPBM_SETLIMITS, 2, 10, 10, 1},
      {"limits that keep the value", SPBM_SETLIMITS, 999, 1, 10, 0},
  };
  for (const Case& c : cases) {
    // The cast carries -5 as an unsigned bit pattern. The control has to read it as signed, or it
    // would clamp to 15 instead of 0.
    EXPECT_TRUE(LONGFROMMR(WinSendMsg(num, c.msg, MPFROMLONG(ULONG(c.mp1)), MPFROMLONG(ULONG(c.mp2)))))
        << c.what;
    EXPECT_EQ(value(num), c.value) << c.what;
    EXPECT_EQ(changes(10), c.changes) << c.what;
  }
  LONG upper = 0, lower = 0;
  WinSendMsg(num, SPBM_QUERYLIMITS, &upper, &lower);
  EXPECT_EQ(upper, 999);
  EXPECT_EQ(lower, 1);
  WinSendMsg(num, SPBM_SETTEXTLIMIT, MPFROMSHORT(2), nullptr);
  EXPECT_EQ(text(num), "10");
}

TEST_F(SpinButtonTest, ListMessages) {
  const char* items[] = {"Original", "OverDrive", "Dual", "Reserved", "Fifth"};
  WinSendMsg(list, SPBM_SETARRAY, items, MPFROMSHORT(5));
  EXPECT_EQ(text(list), "Original");
  // Drops whatever filling the list reported, so the next count covers the selection alone.
  changes(11);
  WinSendMsg(list, SPBM_SETCURRENTVALUE, MPFROMLONG(4), nullptr);
  EXPECT_EQ(text(list), "Fifth");
  EXPECT_EQ(value(list), 4);
  EXPECT_EQ(changes(11), 1u);
  // Unlike a number, an index out of range is ignored, not clamped.
  WinSendMsg(list, SPBM_SETCURRENTVALUE, MPFROMLONG(9), nullptr);  // past the list
  EXPECT_EQ(value(list), 4);
  EXPECT_EQ(changes(11), 0u);
  WinSendMsg(list, SPBM_SPINUP, MPFROMLONG(1), nullptr);  // wraps to the first
  EXPECT_EQ(text(list), "Original");
  LONG upper = 0, lower = -1;
  WinSendMsg(list, SPBM_QUERYLIMITS, &upper, &lower);
  EXPECT_EQ(upper, 4);
  EXPECT_EQ(lower, 0);
}

TEST_F(SpinButtonTest, KeysMouseAndTyping) {
  WinSendMsg(num, SPBM_SETLIMITS, MPFROMLONG(23), MPFROMLONG(0));
  harness::spin(num, 3);
  EXPECT_EQ(value(num), 3);
  bool arrow = false;
  // Must come before changes(10), which empties the record.
  for (auto [id, code] : g_heard) arrow |= id == 10 && code == SPBN_UPARROW;
  EXPECT_TRUE(arrow);
  // Three separate steps report three changes, where one SPBM_SPINUP by 3 reports one.
  EXPECT_EQ(changes(10), 3u);
  harness::spin(num, -4);
  EXPECT_EQ(value(num), 23);  // wrapped
  // The arrows: the upper half of the arrow column spins up.
  SWP swp;
  WinQueryWindowPos(num, &swp);
  // Window y grows upwards, so cy - 2 is near the top edge. Up from 23 wraps to 0, and the click
  // at y = 1 wraps back to 23.
  harness::click(num, swp.cx - 2, swp.cy - 2);
  EXPECT_EQ(value(num), 0);
  harness::click(num, swp.cx - 2, 1);
  EXPECT_EQ(value(num), 23);
  // Typed digits become the value when the field is left; letters are
  // refused by a numeric-only field; a number past the limits is not taken.
  harness::type(num, "1x2");
  WinSetFocus(HWND_DESKTOP, WinWindowFromID(dlg, 12));
  harness::pump();
  EXPECT_EQ(value(num), 12);
  WinSetFocus(HWND_DESKTOP, num);
  harness::type(num, "77");
  WinSetFocus(HWND_DESKTOP, WinWindowFromID(dlg, 12));
  harness::pump();
  EXPECT_EQ(value(num), 12);
  // A read-only list spin button takes no typing but spins.
  const char* items[] = {"West", "East"};
  WinSendMsg(list, SPBM_SETARRAY, items, MPFROMSHORT(2));
  harness::spin(list, 1);
  harness::type(list, "Zz");
  EXPECT_EQ(text(list), "East");
  // The window tree shows the values.
  std::string tree = harness::window_tree(dlg);
  EXPECT_NE(tree.find("10 #32 \"12\" value=12"), std::string::npos) << tree;
  // Relies on the list having been used last, which leaves the focus there.
  EXPECT_NE(tree.find("11 #32 \"East\" value=1 focus"), std::string::npos) << tree;
}

}  // namespace
}  // namespace zvx
