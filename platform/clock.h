// The system clock and the zone files.
//
// The clock runs on universal time. Tests fix "now" with the environment
// variable ZVX_FAKE_NOW: when it holds a decimal count of seconds since
// 1970-01-01 00:00:00 UTC (an optional "-" allowed), current_time returns
// that count instead of reading the clock. It is read only here.
#pragma once
#include <cstdint>
#include <string>

#include "platform/errors.h"

namespace zvx::os {

// Seconds since 1970-01-01 00:00:00 UTC.
APIRET current_time(std::int64_t& seconds);

// The rule string at the end of the compiled zone file named `zone`
// ("Europe/Paris") under /usr/share/zoneinfo. Names that are symbolic links
// ("US/Eastern", "UTC", "posix/Europe/Paris") are resolved and accepted when
// the file they lead to lies inside that folder; absolute names, ".."
// components and links that lead out of the folder are not. The zones under
// right/ hold no rule string (their clocks count leap seconds, which the
// system clock does not): they take the rule of the same zone outside
// right/, so their offsets are the real ones. False when the name is not
// acceptable or names no zone file with a rule string.
bool zone_rule_string(const std::string& zone, std::string& rule);

}  // namespace zvx::os
