// Calendar arithmetic, gmtime_r, timegm and mktime.
#include <algorithm>
#include <climits>

#include "rtl/errors.h"
#include "rtl/time.h"

namespace zvx {

namespace {

constexpr std::int64_t seconds_per_day = 86400;

// Rounds towards minus infinity, where the built-in division truncates: floor_div(-1, 86400) is
// -1, so the second before the epoch falls on day -1, not on day 0.
constexpr std::int64_t floor_div(std::int64_t a, std::int64_t b) {
  const std::int64_t q = a / b;
  return (a % b != 0 && ((a < 0) != (b < 0))) ? q - 1 : q;
}
constexpr std::int64_t floor_mod(std::int64_t a, std::int64_t b) { return a - floor_div(a, b) * b; }

// Leap years in [0, year), counted with floor division so that negative
// years work too.
constexpr std::int64_t leap_years_before(std::int64_t year) {
  // Adding 3, 99 and 399 rounds each quotient up, which leaves year itself out of the count. For
  // 1970: 493 - 20 + 5 = 478.
  return floor_div(year + 3, 4) - floor_div(year + 99, 100) + floor_div(year + 399, 400);
}

// Days since 1970-01-01 to a date (year, month 1-12, day).
void date_from_days(std::int64_t days, std::int64_t& year, int& month, int& day) {
  // Counts from 0000-03-01 instead, so that a leap day ends its year, and splits off eras of 400
  // years or 146097 days. Day 0 gives era 4, doe 135080, yoe 369, doy 306 and mp 10, which is 1
  // January; the year gains one because January and February close the year begun in March.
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

// Seconds of a calendar date and time at its offset, month normalised.
std::int64_t seconds_of(const tm& t) {
  std::int64_t year = static_cast<std::int64_t>(t.tm_year) + 1900;
  std::int64_t month = t.tm_mon;
  // Has to come before month is reduced. A tm_mon of -1 takes one year off and becomes 11,
  // December.
  year += floor_div(month, 12);
  month = floor_mod(month, 12);
  const std::int64_t days =
      days_before_year(year) + days_before_month[is_leap_year(year) ? 1 : 0][month] + (std::int64_t{t.tm_mday} - 1);
  // Day, hour, minute and second may lie outside their usual ranges, as they are simply added up:
  // tm_mday 0 is the last day of the month before. tm_gmtoff counts seconds east of UTC, hence the
  // subtraction.
  return days * seconds_per_day + static_cast<std::int64_t>(t.tm_hour) * 3600 + static_cast<std::int64_t>(t.tm_min) * 60 +
         t.tm_sec - t.tm_gmtoff;
}

// -1, with the error number telling it apart from the valid instant -1.
time_value unrepresentable() {
  error_number() = error_range;
  return -1;
}

}  // namespace

const int days_before_month[2][13] = {
    {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334, 365},
    {0, 31, 60, 91, 121, 152, 182, 213, 244, 274, 305, 335, 366},
};

bool is_leap_year(std::int64_t year) {
  return floor_mod(year, 4) == 0 && (floor_mod(year, 100) != 0 || floor_mod(year, 400) == 0);
}

std::int64_t days_before_year(std::int64_t year) {
  return 365 * (year - 1970) + leap_years_before(year) - leap_years_before(1970);
}

bool break_down(time_value seconds, tm& out) {
  const std::int64_t days = floor_div(seconds, seconds_per_day);
  const std::int64_t rest = seconds - days * seconds_per_day;
  std::int64_t year;
  int month, mday;
  date_from_days(days, year, month, mday);
  // Checked before out is touched, since tm_year is an int. tm_isdst and tm_gmtoff are left for
  // the caller to fill in.
  if (year - 1900 < INT_MIN || year - 1900 > INT_MAX) return false;
  out.tm_year = static_cast<int>(year - 1900);
  out.tm_mon = month - 1;
  out.tm_mday = mday;
  out.tm_yday = days_before_month[is_leap_year(year) ? 1 : 0][month - 1] + mday - 1;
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
  // Uses the tm_gmtoff passed in, so the caller must set it.
  const time_value seconds = seconds_of(*t);
  tm out;
  if (!gmtime_r(&seconds, &out)) return unrepresentable();
  *t = out;
  return seconds;
}

time_value mktime(tm* t) {
  const time_value seconds = seconds_of(*t);
  tm out;
  if (t->tm_isdst < 0) {
    if (!localtime_r(&seconds, &out)) return unrepresentable();
  } else {
    const ZoneSettings& zone = current_zone();
    // tm_isdst only selects the offset for the fields written back; the instant is already fixed
    // by the incoming tm_gmtoff. Zone offsets count west, so 18000 becomes a tm_gmtoff of -18000.
    const std::int32_t west = t->tm_isdst > 0 && zone.has_daylight() ? zone.daylight_offset : zone.standard_offset;
    if (!break_down(seconds - west, out)) return unrepresentable();
    out.tm_isdst = t->tm_isdst;
    out.tm_gmtoff = -west;
  }
  *t = out;
  return seconds;
}

namespace {

// mktime, telling a failure from the valid instant -1 by the error number
// (which is left as it was on success).
bool mktime_succeeds(tm& t, time_value& value) {
  const int saved = error_number();
  error_number() = 0;
  value = mktime(&t);
  const bool ok = value != -1 || error_number() == 0;
  if (ok) error_number() = saved;
  return ok;
}

}  // namespace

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
    // A fresh copy for each try, because mktime rewrites the fields it is given.
    tm candidate = *t;
    candidate.tm_isdst = -1;
    candidate.tm_gmtoff = offsets[i];
    time_value value = 0;
    if (mktime_succeeds(candidate, value) && candidate.tm_gmtoff == offsets[i]) {
      fit = candidate;
      result = value;
      ++fitting;
    }
  }
  // Neither offset fits a time skipped when daylight time starts, and both fit one repeated when
  // it ends. The smaller offset then decides, which gives the later instant: with 3600 and 7200,
  // 02:30 is read as 01:30 UTC, not 00:30.
  if (fitting != 1) {
    fit = *t;
    fit.tm_isdst = -1;
    fit.tm_gmtoff = count == 2 ? std::min(standard, daylight) : standard;
    if (!mktime_succeeds(fit, result)) return unrepresentable();
  }
  *t = fit;
  return result;
}

}  // namespace zvx
