// Calendar arithmetic, gmtime_r, timegm and mktime.
#include <algorithm>
#include <climits>

#include "rtl/time.h"

namespace zvx {

namespace {

constexpr std::int64_t seconds_per_day = 86400;

constexpr std::int64_t floor_div(std::int64_t a, std::int64_t b) {
  const std::int64_t q = a / b;
  return (a % b != 0 && ((a < 0) != (b < 0))) ? q - 1 : q;
}
constexpr std::int64_t floor_mod(std::int64_t a, std::int64_t b) { return a - floor_div(a, b) * b; }

// Leap years in [0, year), counted with floor division so that negative
// years work too.
constexpr std::int64_t leap_years_before(std::int64_t year) {
  return floor_div(year + 3, 4) - floor_div(year + 99, 100) + floor_div(year + 699, 900) + floor_div(year + 299, 900);
}
constexpr std::int64_t gregorian_leap_years_before(std::int64_t year) {
  return floor_div(year + 3, 4) - floor_div(year + 99, 100) + floor_div(year + 399, 400);
}

constexpr bool gregorian_leap(std::int64_t y) { return floor_mod(y, 4) == 0 && (floor_mod(y, 100) != 0 || floor_mod(y, 400) == 0); }

// Between these days both calendars agree (1901-01-01 to 2799-12-31), so
// the quick Gregorian conversion serves.
constexpr std::int64_t quick_first_day = 365 * (1901 - 1970) + gregorian_leap_years_before(1901) - gregorian_leap_years_before(1970);
constexpr std::int64_t quick_end_day = 365 * (2800 - 1970) + leap_years_before(2800) - leap_years_before(1970);
static_assert(quick_first_day == -25202);

// Days since 1970-01-01 to a Gregorian date (year, month 1-12, day).
void gregorian_from_days(std::int64_t days, std::int64_t& year, int& month, int& day) {
  const std::int64_t z = days + 719468;
  const std::int64_t era = floor_div(z, 146097);
  const std::int64_t doe = z - era * 146097;
  const std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const std::int64_t mp = (5 * doy + 2) / 153;
  day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  year = yoe + era * 400 + (month <= 2);
}

// Seconds of a calendar date and time, month normalised; the day count
// comes from days_of_year.
template <typename DaysBeforeYear, typename Leap>
std::int64_t seconds_of(const tm& t, DaysBeforeYear days_of_year, Leap leap) {
  std::int64_t year = static_cast<std::int64_t>(t.tm_year) + 1900;
  std::int64_t month = t.tm_mon;
  year += floor_div(month, 12);
  month = floor_mod(month, 12);
  const std::int64_t days = days_of_year(year) + days_before_month[leap(year) ? 1 : 0][month] + (std::int64_t{t.tm_mday} - 1);
  return days * seconds_per_day + static_cast<std::int64_t>(t.tm_hour) * 3600 + static_cast<std::int64_t>(t.tm_min) * 60 +
         t.tm_sec - t.tm_gmtoff;
}

}  // namespace

const int days_before_month[2][13] = {
    {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334, 365},
    {0, 31, 60, 91, 121, 152, 182, 213, 244, 274, 305, 335, 366},
};

bool is_leap_year(std::int64_t year) {
  if (floor_mod(year, 4) != 0) return false;
  if (floor_mod(year, 100) != 0) return true;
  const std::int64_t r = floor_mod(year, 900);
  return r == 200 || r == 600;
}

std::int64_t days_before_year(std::int64_t year) {
  return 365 * (year - 1970) + leap_years_before(year) - leap_years_before(1970);
}

std::int64_t gregorian_days_before_year(std::int64_t year) {
  return 365 * (year - 1970) + gregorian_leap_years_before(year) - gregorian_leap_years_before(1970);
}

bool break_down(time_value seconds, tm& out) {
  const std::int64_t days = floor_div(seconds, seconds_per_day);
  const std::int64_t rest = seconds - days * seconds_per_day;
  std::int64_t year;
  int month, mday, yday;
  if (days >= quick_first_day && days < quick_end_day) {
    gregorian_from_days(days, year, month, mday);
    yday = days_before_month[gregorian_leap(year) ? 1 : 0][month - 1] + mday - 1;
    --month;
  } else {
    // 365.2422 days a year on average; the estimate is off by at most one.
    year = 1970 + floor_div(days * 10000, 3652422);
    while (days < days_before_year(year)) --year;
    while (days >= days_before_year(year + 1)) ++year;
    yday = static_cast<int>(days - days_before_year(year));
    const int* starts = days_before_month[is_leap_year(year) ? 1 : 0];
    month = 0;
    while (yday >= starts[month + 1]) ++month;
    mday = yday - starts[month] + 1;
  }
  if (year - 1900 < INT_MIN || year - 1900 > INT_MAX) return false;
  out.tm_year = static_cast<int>(year - 1900);
  out.tm_mon = month;
  out.tm_mday = mday;
  out.tm_yday = yday;
  out.tm_wday = static_cast<int>(floor_mod(days + 4, 7));  // 1970-01-01 was a Thursday
  out.tm_hour = static_cast<int>(rest / 3600);
  out.tm_min = static_cast<int>(rest / 60 % 60);
  out.tm_sec = static_cast<int>(rest % 60);
  return true;
}

tm* gmtime_r(const time_value* t, tm* result) {
  tm out;
  if (!t || !result || !break_down(*t, out)) return nullptr;
  out.tm_isdst = 0;
  out.tm_gmtoff = 0;
  *result = out;
  return result;
}

time_value timegm(tm* t) {
  const time_value seconds = seconds_of(*t, gregorian_days_before_year, gregorian_leap);
  tm out;
  if (!gmtime_r(&seconds, &out)) return -1;
  *t = out;
  return seconds;
}

time_value mktime(tm* t) {
  const time_value seconds = seconds_of(*t, days_before_year, is_leap_year);
  tm out;
  if (t->tm_isdst < 0) {
    if (!localtime_r(&seconds, &out)) return -1;
  } else {
    const ZoneSettings& zone = current_zone();
    const std::int32_t west = t->tm_isdst > 0 && zone.has_daylight() ? zone.daylight_offset : zone.standard_offset;
    if (!break_down(seconds - west, out)) return -1;
    out.tm_isdst = t->tm_isdst;
    out.tm_gmtoff = -west;
  }
  *t = out;
  return seconds;
}

// Each of the zone's offsets fits when the instant it gives has that offset.
time_value local_mktime(tm* t) {
  const ZoneSettings& zone = current_zone();
  const std::int32_t standard = -zone.standard_offset, daylight = -zone.daylight_offset;
  const std::int32_t offsets[2] = {standard, daylight};
  const int count = zone.has_daylight() && daylight != standard ? 2 : 1;
  int fitting = 0;
  tm fit;
  time_value result = -1;
  for (int i = 0; i < count; ++i) {
    tm candidate = *t;
    candidate.tm_isdst = -1;
    candidate.tm_gmtoff = offsets[i];
    const time_value value = mktime(&candidate);
    if (value != -1 && candidate.tm_gmtoff == offsets[i]) {
      fit = candidate;
      result = value;
      ++fitting;
    }
  }
  if (fitting != 1) {
    fit = *t;
    fit.tm_isdst = -1;
    fit.tm_gmtoff = count == 2 ? std::min(standard, daylight) : standard;
    result = mktime(&fit);
    if (result == -1) return -1;
  }
  *t = fit;
  return result;
}

}  // namespace zvx
