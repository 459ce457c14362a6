// The suite's time model: a 64-bit time value, a broken-down record that
// carries its offset from universal time, the TZ rules, and the parser and
// formatter of dates.
//
// The clock runs on universal time; local time always comes from TZ, read
// before every local conversion ("UTC0" when unset or empty). TZ is read the POSIX
// way: "std offset [dst [offset] [,start[/time],end[/time]]]", with names
// optionally quoted in "<>", the end time given in local daylight time, and
// rule times that may be negative or beyond 24 hours. A TZ naming a zone
// ("Europe/Paris", ":Europe/Paris") takes the rule string at the end of that
// zone's file.
//
// Calendar: the Gregorian one, in both directions and for every year (a
// century year is a leap year only when divisible by 400), so breaking a
// time down and converting the fields back always give the same instant.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/nls.h"

namespace zvx {

// Seconds since 1970-01-01 00:00:00 universal time.
using time_value = std::int64_t;

// The broken-down record: the nine standard fields and the offset of the
// represented time from universal time in seconds, east positive.
struct tm {
  int tm_sec = 0;
  int tm_min = 0;
  int tm_hour = 0;
  int tm_mday = 0;
  int tm_mon = 0;    // 0-11
  int tm_year = 0;   // years since 1900
  int tm_wday = 0;   // 0-6 from Sunday
  int tm_yday = 0;   // 0-365
  int tm_isdst = 0;  // negative: unknown
  std::int32_t tm_gmtoff = 0;
};

// The current time; -1 with the system code as the error number on failure.
time_value time(time_value* result);

// Break t down at the offset TZ gives (localtime_r) or at universal time
// (gmtime_r). Null when the year does not fit the record.
tm* localtime_r(const time_value* t, tm* result);
tm* gmtime_r(const time_value* t, tm* result);

// Normalises the fields, reads them as a time at the offset in tm_gmtoff and
// breaks the result down again in place: mktime in local time (tm_isdst
// negative: the TZ rules decide; 0 or positive: kept, selecting the standard
// or daylight offset), timegm in universal time. -1 when the result cannot be
// represented (the record is then unchanged and the error number is
// error_range); -1 is also the valid instant one second before 1970, so a
// caller clears the error number first to tell the two apart.
time_value mktime(tm* t);
time_value timegm(tm* t);

// mktime of fields meant as local time at the offset in force on that date,
// whatever the season of now (tm_gmtoff and tm_isdst are not read). Where
// both of the zone's offsets fit (the hour repeated when the clocks go back)
// or neither does (the hour skipped when they go forward), the smaller
// offset is used: the time after the change. Failures as for mktime.
time_value local_mktime(tm* t);

// Parses text by format; fields the format does not mention are untouched.
// Returns the position after the matched text, or null on a mismatch.
const char* strptime(const char* text, const char* format, tm* t);

// Formats t; returns the length written, or 0 when the result (with its
// terminating NUL) does not fit into size bytes.
std::size_t strftime(char* buffer, std::size_t size, const char* format, const tm* t);

// ---- Zone settings --------------------------------------------------------

struct TransitionRule {
  enum class Kind { julian, day_of_year, month_week_day };
  Kind kind = Kind::month_week_day;
  int day = 0;    // Jn: 1-365; n: 0-365; Mm.w.d: the weekday d
  int week = 1;   // 1-5, 5 = last
  int month = 1;  // 1-12
  std::int32_t time = 7200;  // local time of day in seconds
};

struct ZoneSettings {
  std::string standard_name = "UTC";
  std::string daylight_name;  // empty: daylight time never applies
  std::int32_t standard_offset = 0;  // west positive
  std::int32_t daylight_offset = -3600;
  TransitionRule start{TransitionRule::Kind::month_week_day, 0, 1, 4, 7200};
  TransitionRule end{TransitionRule::Kind::month_week_day, 0, 5, 10, 7200};
  bool has_daylight() const { return !daylight_name.empty(); }
};

// Reads a POSIX TZ string (no zone file lookup). Never fails: what cannot be
// read keeps its default, offsets are limited to 24 hours and rule times to
// 167 hours, names to 64 characters.
ZoneSettings parse_zone_string(const char* text);

// The rule string a TZ value stands for: the value itself, or the rule string
// at the end of the zone file it names ("UTC0" for a named zone that cannot
// be read, and for null).
std::string zone_rule_text(const char* tz);

// The settings of the current TZ, parsed again only when TZ changed.
const ZoneSettings& current_zone();

// The universal times at which daylight time starts and ends in a year.
void transition_times(const ZoneSettings& zone, std::int64_t year, time_value& start, time_value& end);

// ---- Calendar -------------------------------------------------------------

bool is_leap_year(std::int64_t year);
// Days of the year before each month (and the year's length at [12]), for
// common and leap years.
extern const int days_before_month[2][13];
// Days from 1970-01-01 to January 1 of year.
std::int64_t days_before_year(std::int64_t year);
// Breaks a count of seconds (already at the wanted offset) down into the
// date and time fields; false when the year does not fit the record.
bool break_down(time_value seconds, tm& out);

// ---- The time category of the locale --------------------------------------

// Names and forms that strftime and strptime use.
struct TimeLocale {
  std::string day_names[7];
  std::string short_day_names[7];
  std::string month_names[12];
  std::string short_month_names[12];
  std::string am = "AM";
  std::string pm = "PM";
  std::string date_form = "%m/%d/%y";       // %x
  std::string time_form = "%H:%M:%S";       // %X
  std::string twelve_hour_form = "%I:%M:%S %p";  // %r
};

// The "C" forms, and the forms of a country's settings: day, month and
// four-digit year in the country's order joined by its date separator; the
// time on its clock joined by its time separator.
const TimeLocale& c_time_locale();
TimeLocale make_time_locale(const os::TimeConventions& conventions);
// Makes strftime and strptime use locale (null: the "C" forms).
void use_time_locale(const TimeLocale* locale);
const TimeLocale& current_time_locale();

}  // namespace zvx
