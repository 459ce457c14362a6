/*
 * Checks the dial arithmetic against tables of fixed results, with no window involved. The hand
 * and mark cases use a 600 by 400 client, whose radius of 200 needs no scaling; the screen point
 * cases use 2000 by 1200, where the scale of 4 has to come back in.
 */
#include "dialface/clock_geometry.h"

#include <gtest/gtest.h>

namespace zvx::dialface {
namespace {

// The 511 and 512 wide cases sit on either side of the limit: a half width of 255 stays as it is,
// while 256 is halved to 128 with scale 2. A negative width counts as 0.
TEST(ClockGeometry, SizesAndScale) {
  struct Case {
    std::int32_t width, height;
    std::int32_t centre_x, centre_y;
    std::uint32_t radius, scale;
  } cases[] = {
      {600, 400, 300, 200, 200, 1},
      {2000, 1200, 1000, 600, 150, 4},
      {511, 513, 255, 256, 255, 1},
      {512, 513, 256, 256, 128, 2},
      {0, 0, 0, 0, 0, 1},
      {-5, 10, 0, 5, 0, 1},
  };
  for (const auto& c : cases) {
    const ClockGeometry g = clock_geometry(c.width, c.height);
    EXPECT_EQ(g.centre_x, c.centre_x) << c.width;
    EXPECT_EQ(g.centre_y, c.centre_y) << c.width;
    EXPECT_EQ(g.radius, c.radius) << c.width;
    EXPECT_EQ(g.scale, c.scale) << c.width;
  }
}

TEST(ClockGeometry, HandsAndMarks) {
  const ClockGeometry g = clock_geometry(600, 400);
  // Lengths are cut, not rounded: 13 * 200 / 16 is 162.5 and gives 162, and the short mark's 30 *
  // 200 / 32 is 187.5 and gives 187.
  EXPECT_EQ(second_hand(g, 0, false).length, 162u);
  EXPECT_EQ(minute_hand(g, 0, false).length, 150u);
  EXPECT_EQ(hour_hand(g, 0, 0, false).length, 112u);
  EXPECT_EQ(mark_start(g, 30), 175u);
  EXPECT_EQ(mark_start(g, 6), 187u);
  EXPECT_EQ(mark_end(g), 193u);
  struct Case {
    int hour, minute, second;
    bool anticlockwise;
    std::int32_t hour_angle, minute_angle, second_angle;
  } cases[] = {
      {3, 0, 0, false, 0, 90, 90},
      {3, 0, 0, true, 180, 90, 90},
      {0, 0, 15, false, 90, 90, 0},
      {0, 0, 15, true, 90, 90, 180},
      {6, 30, 45, false, 255, 270, 180},
      {12, 0, 0, false, 90, 90, 90},
      {23, 58, 59, false, 91, 102, 96},
      {9, 2, 30, true, 1, 102, 270},
  };
  // At 23:58 two minutes remain of the day, so t is 1 and the hour hand stands at 91, just short
  // of 12. At 9:02 anticlockwise, 90 + 720 - 449 = 361 wraps to 1.
  for (const auto& c : cases) {
    EXPECT_EQ(hour_hand(g, c.hour, c.minute, c.anticlockwise).angle, c.hour_angle) << c.hour << ":" << c.minute;
    EXPECT_EQ(minute_hand(g, c.minute, c.anticlockwise).angle, c.minute_angle) << c.minute;
    EXPECT_EQ(second_hand(g, c.second, c.anticlockwise).angle, c.second_angle) << c.second;
  }
}

TEST(ClockGeometry, RayEndsOnTheScreen) {
  const ClockGeometry g = clock_geometry(2000, 1200);
  const Point twelve = ray_end(g, {150, 90});
  EXPECT_EQ(twelve.x, 1000);
  EXPECT_EQ(twelve.y, 1200);
  // The reduced radius is 150, so the hand is 13 * 150 / 16 = 121 units long, and ray_end
  // multiplies that by 4.
  const Point three = ray_end(g, second_hand(g, 15, false));
  EXPECT_EQ(three.x, 1000 + 121 * 4);
  EXPECT_EQ(three.y, 600);
}

// The wait ends about 8 ms into the next second, and always within 1008 ms.
TEST(ClockGeometry, TickWait) {
  for (int h = 0; h < 100; ++h) {
    const std::uint32_t wait = tick_wait_milliseconds(h);
    EXPECT_EQ(h * 10 + wait, 1008u) << h;
    EXPECT_GE(wait, 18u);
    EXPECT_LE(wait, 1008u);
  }
  EXPECT_EQ(tick_wait_milliseconds(-1), 18u);
  EXPECT_EQ(tick_wait_milliseconds(100), 18u);
}

// The fixed part with its separator takes 17 of the 63 bytes, which leaves 46 for the title.
TEST(ClockGeometry, SwitchTitle) {
  const std::string long_title(100, 'x');
  struct Case {
    std::string title, expected;
  } cases[] = {
      {"", "Analogue clock"},
      {"Paris", "Analogue clock - Paris"},
      {long_title, "Analogue clock - " + std::string(46, 'x')},
      // 45 letters and a two-byte character that would end at byte 64.
      {std::string(45, 'x') + "\xC3\xA9", "Analogue clock - " + std::string(45, 'x')},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(switch_title(c.title), c.expected) << c.title;
    EXPECT_LE(switch_title(c.title).size(), 63u);
  }
}

}  // namespace
}  // namespace zvx::dialface
