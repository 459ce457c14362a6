// The arithmetic of the analogue clock, apart from the window: where the
// dial, its marks and the hands go for a client size and a time, and how long
// the tick thread waits.
#pragma once
#include <cstdint>
#include <string>

namespace zvx::dialface {

struct ClockGeometry {
  std::int32_t centre_x = 0, centre_y = 0;
  std::uint32_t radius = 0;  // below 256: the dial's radius divided by scale
  std::uint32_t scale = 1;   // the arc scale that brings radius back to size
};

// A line from the centre: its length in radius units (multiplied by scale on
// the screen) and its angle in degrees, anticlockwise from 3 o'clock, 0-359.
struct Ray {
  std::uint32_t length = 0;
  std::int32_t angle = 0;
};

ClockGeometry clock_geometry(std::int32_t client_width, std::int32_t client_height);

Ray second_hand(const ClockGeometry& g, int second, bool anticlockwise);
Ray minute_hand(const ClockGeometry& g, int minute, bool anticlockwise);
Ray hour_hand(const ClockGeometry& g, int hour, int minute, bool anticlockwise);

// The marks every 6 degrees; those on the hours (every 30) are longer.
std::uint32_t mark_start(const ClockGeometry& g, int angle);
std::uint32_t mark_end(const ClockGeometry& g);

// The screen point at the end of a ray (rounded to the nearest pixel).
struct Point {
  std::int32_t x = 0, y = 0;
};
Point ray_end(const ClockGeometry& g, const Ray& ray);

// How long the tick thread waits after a pass that began in `hundredths` of
// the current second, so that the next pass starts about 8 ms into the next
// second. Values outside 0-99 are taken as 99.
std::uint32_t tick_wait_milliseconds(int hundredths);

// The clock's title in the window list: "Analogue clock", and " - " and the
// title given with /N, cut to 63 bytes in all (never inside a character).
std::string switch_title(const std::string& title);

}  // namespace zvx::dialface
