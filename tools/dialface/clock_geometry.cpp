/*
 * Turns a client size and a time into the dial's centre, lengths and angles, in whole numbers
 * until ray_end rounds to pixels. The result of clock_geometry feeds the hand and mark functions,
 * whose lengths are fractions of the reduced radius, so scale must still be applied once, by
 * ray_end or by the drawing code. Hands reach at most 26/32 of the radius and marks begin at
 * 28/32, so redrawing a hand leaves the marks alone at ordinary sizes.
 */
#include "dialface/clock_geometry.h"

#include <algorithm>
#include <cmath>

#include "platform/utf8.h"

namespace zvx::dialface {
namespace {

// A C++ remainder keeps the sign of its dividend, so 360 is added before the second one: -30 gives
// 330 and 450 gives 90.
std::int32_t normalised(std::int32_t degrees) { return ((degrees % 360) + 360) % 360; }

}  // namespace

ClockGeometry clock_geometry(std::int32_t client_width, std::int32_t client_height) {
  ClockGeometry g;
  const std::int32_t half_width = std::max(client_width, 0) / 2, half_height = std::max(client_height, 0) / 2;
  g.centre_x = half_width;
  g.centre_y = half_height;
  g.radius = static_cast<std::uint32_t>(std::min(half_width, half_height));
  while (g.radius >= 256) g.radius /= 2, g.scale *= 2;
  return g;
}

Ray second_hand(const ClockGeometry& g, int second, bool anticlockwise) {
  return {13 * g.radius / 16, normalised(90 + (anticlockwise ? 6 * second : 360 - 6 * second))};
}

Ray minute_hand(const ClockGeometry& g, int minute, bool anticlockwise) {
  return {3 * g.radius / 4, normalised(90 + (anticlockwise ? 6 * minute : 360 - 6 * minute))};
}

Ray hour_hand(const ClockGeometry& g, int hour, int minute, bool anticlockwise) {
  // Half a degree per minute, counted back from 24 hours: 3:00 gives t = 630, and 90 + 630 = 720
  // becomes 0. An odd minute loses its half degree in the division.
  const int t = (1440 - (60 * hour + minute)) / 2;
  return {9 * g.radius / 16, normalised(90 + (anticlockwise ? 720 - t : t))};
}

std::uint32_t mark_start(const ClockGeometry& g, int angle) {
  return (angle % 30 == 0 ? 28 : 30) * g.radius / 32;
}

std::uint32_t mark_end(const ClockGeometry& g) { return 31 * g.radius / 32; }

Point ray_end(const ClockGeometry& g, const Ray& ray) {
  const double radians = ray.angle * 3.14159265358979323846 / 180;
  const double length = static_cast<double>(ray.length) * g.scale;
  return {g.centre_x + static_cast<std::int32_t>(std::lround(length * std::cos(radians))),
          g.centre_y + static_cast<std::int32_t>(std::lround(length * std::sin(radians)))};
}

std::uint32_t tick_wait_milliseconds(int hundredths) {
  if (hundredths < 0 || hundredths > 99) hundredths = 99;
  return static_cast<std::uint32_t>(1008 - 10 * hundredths);
}

std::string switch_title(const std::string& title) {
  std::string text = "Analogue clock";
  if (!title.empty()) text += " - " + title;
  os::truncate_utf8(text, 63);
  return text;
}

}  // namespace zvx::dialface
