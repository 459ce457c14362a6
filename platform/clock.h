// The system clock and the zone files.
//
// The clock runs on universal time. Tests fix "now" with the environment
// variable ZVX_FAKE_NOW: when it holds a decimal count of seconds since
// 1970-01-01 00:00:00 UTC (an optional "-" allowed), current_time returns
// that count instead of reading the clock. "COUNT+STEP" makes the clock
// move: each later reading is STEP seconds after the one before. It is read
// only here, once.
#pragma once
#include <cstdint>
#include <string>

#include "platform/errors.h"

namespace zvx::os {

// Seconds since 1970-01-01 00:00:00 UTC.
APIRET current_time(std::int64_t& seconds);

// Sets the system clock to a count of seconds since 1970-01-01 00:00:00 UTC.
// With the environment variable ZVX_CLOCK_FILE set (even empty), the clock
// is never touched: the time is written to that file instead, as one line
// "YYYY-MM-DD HH:MM:SS UTC". A time before 1970 or after 9999 is
// ERROR_INVALID_PARAMETER; a clock the program may not set is
// ERROR_ACCESS_DENIED.
APIRET set_system_time(std::int64_t seconds);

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

namespace zvx::os {

// Sleeps until the real-time clock reads `seconds`: the sleep is measured
// against the clock itself, so a clock step or a suspended machine ends it
// when that time has come. An interruption by a signal is not a failure.
APIRET sleep_until(std::int64_t seconds);

// Sleeps for a number of milliseconds of a clock that never steps.
APIRET sleep_for_milliseconds(std::int64_t milliseconds);

}  // namespace zvx::os
