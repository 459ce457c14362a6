// The model behind Zonewiz's controls: one value per control, read from a
// TZ string and written back as one.
#pragma once
#include <string>

namespace zvx::zonewiz {

enum Direction { west = 0, east = 1 };  // west: hours behind universal time

struct ZoneOffset {
  int hours = 0, minutes = 0, seconds = 0;
  int direction = west;
};

struct ZoneRule {
  int week = 0;     // 0-3 the 1st to 4th, 4 the last
  int weekday = 0;  // 0 Sunday - 6 Saturday
  int month = 0;    // 0 January - 11 December
  int hours = 2, minutes = 0, seconds = 0;
};

struct TzSettings {
  std::string standard_name;
  ZoneOffset standard;
  ZoneRule standard_rule;  // when standard time begins
  std::string daylight_name;
  ZoneOffset daylight;
  ZoneRule daylight_rule;  // when daylight saving time begins
};

// The string the window starts from when TZ is not set.
inline constexpr const char* default_tz = "???0???,M3.5.0/2:0:0,M10.5.0/2:0:0";

// Reads a TZ string. A value naming a zone file ("Europe/Paris",
// ":Europe/Paris") is read from that zone's rule string. Never fails: what
// cannot be read keeps its preset.
TzSettings parse_tz(const std::string& tz);

// Writes the settings as a POSIX TZ string: rules in the full Mm.w.d form,
// names that are not all letters quoted in "<>", and no daylight offset or
// rules when the daylight name is empty.
std::string format_tz(const TzSettings& settings);

}  // namespace zvx::zonewiz
