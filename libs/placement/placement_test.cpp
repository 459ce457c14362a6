/*
 * Tests the placement record byte by byte and in both directions, the fitting to a screen of 1024
 * by 768, and the keeping of placements in a profile. The profile test uses files in a scratch
 * folder and follows one frame window from its creation through a move to its destruction.
 */
#include "placement/placement.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/pmharness.h"
#include "platform/profile.h"
#include "support/scratch.h"

namespace zvx {
namespace {

SWP position(LONG x, LONG y, LONG cx, LONG cy, ULONG fl = 0) {
  SWP p;
  p.fl = fl, p.x = x, p.y = y, p.cx = cx, p.cy = cy;
  return p;
}

TEST(Placement, RecordRoundTrip) {
  SWP p = position(-20, 30, 400, 300, SWP_SHOW | SWP_MINIMIZE);
  // A handle with its top bit set and a negative x show that the words keep all 32 bits.
  p.hwndInsertBehind = 3, p.hwnd = 0x80000001u, p.ulReserved2 = 7;
  const std::string record = encode_placement(p);
  ASSERT_EQ(record.size(), placement_record_size);
  // Flags 8 without the minimised flag, then cy 300 (0x012c) and cx 400 (0x0190), each low byte
  // first.
  EXPECT_EQ(record.substr(0, 12), std::string("\x08\0\0\0\x2c\x01\0\0\x90\x01\0\0", 12));
  const std::optional<SWP> back = decode_placement(record);
  ASSERT_TRUE(back);
  EXPECT_EQ(back->fl, SWP_SHOW) << "a minimised window is kept as it will be restored";
  EXPECT_EQ(back->x, -20);
  EXPECT_EQ(back->y, 30);
  EXPECT_EQ(back->cx, 400);
  EXPECT_EQ(back->cy, 300);
  EXPECT_EQ(back->hwnd, 0x80000001u);
  EXPECT_EQ(back->ulReserved2, 7u);
}

TEST(Placement, CorruptRecordsAreNone) {
  const std::string good = encode_placement(position(1, 2, 3, 4));
  // Besides wrong lengths and sizes, the 36 bytes of FF have the right length but decode to a
  // width and height of -1.
  const std::string cases[] = {"", good.substr(0, 35), good + "x", encode_placement(position(1, 2, 0, 4)),
                               encode_placement(position(1, 2, 3, -4)), std::string(36, '\xFF')};
  for (const std::string& c : cases) EXPECT_FALSE(decode_placement(c)) << c.size();
}

TEST(Placement, FitOnScreen) {
  // The fourth row is wider than the screen, so cx becomes 1024 and 0 is the only x left; the last
  // uses the limits of a signed 32-bit number.
  struct Case {
    SWP in;
    LONG x, y, cx, cy;
  } cases[] = {
      {position(10, 20, 300, 200), 10, 20, 300, 200},
      {position(-50, -10, 300, 200), 0, 0, 300, 200},
      {position(900, 700, 300, 200), 724, 568, 300, 200},
      {position(5000, -5000, 2000, 100), 0, 0, 1024, 100},
      {position(-2147483647 - 1, 2147483647, 1, 1), 0, 767, 1, 1},
  };
  for (const Case& c : cases) {
    const SWP p = fit_on_screen(c.in, 1024, 768);
    EXPECT_EQ(p.x, c.x);
    EXPECT_EQ(p.y, c.y);
    EXPECT_EQ(p.cx, c.cx);
    EXPECT_EQ(p.cy, c.cy);
  }
}

TEST(Placement, KeptPerKey) {
  test::ScratchDir dir;
  // Redirected before the session and the first read, so the test uses its own profile files.
  ASSERT_EQ(os::reset_process_profiles(dir.path() + "/user.ini", dir.path() + "/system.ini"), os::NO_ERROR);
  harness::Session session;
  ASSERT_TRUE(session.ok());
  const HWND frame = WinCreateWindow(HWND_DESKTOP, WC_FRAME, "t", 0, 40, 50, 300, 200, 0, HWND_TOP, 1, nullptr, nullptr);
  ASSERT_NE(frame, 0u);
  EXPECT_FALSE(read_placement("App:Position", "a"));
  ASSERT_TRUE(write_placement("App:Position", "a", frame));
  WinSetWindowPos(frame, 0, 60, 70, 320, 220, SWP_MOVE | SWP_SIZE);
  ASSERT_TRUE(write_placement("App:Position", "b", frame));
  const std::optional<SWP> a = read_placement("App:Position", "a"), b = read_placement("App:Position", "b");
  ASSERT_TRUE(a && b);
  EXPECT_EQ(a->x, 40);
  EXPECT_EQ(a->cx, 300);
  EXPECT_EQ(b->x, 60);
  EXPECT_EQ(b->cx, 320);
  // A corrupt entry reads as none.
  ASSERT_EQ(os::process_profile(os::ProfileKind::user).write("App:Position", "c", "garbage"), os::NO_ERROR);
  EXPECT_FALSE(read_placement("App:Position", "c"));
  WinDestroyWindow(frame);
  EXPECT_FALSE(write_placement("App:Position", "a", frame)) << "a window that is gone is not written";
  // The failed write left the entry as it was.
  EXPECT_EQ(read_placement("App:Position", "a")->x, 40);
}

}  // namespace
}  // namespace zvx
