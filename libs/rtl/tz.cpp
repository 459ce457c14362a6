// TZ: reading the zone settings, the daylight-saving decision, localtime_r
// and time.
#include <cstring>
#include <new>

#include "platform/clock.h"
#include "rtl/environ.h"
#include "rtl/errors.h"
#include "rtl/time.h"

namespace zvx {

namespace {

constexpr std::size_t max_name_length = 64;
constexpr std::int32_t max_offset_hours = 24;
constexpr std::int32_t max_rule_hours = 167;

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// A number of at most a few digits; longer runs are read but saturate.
bool read_number(const char*& p, std::int32_t& value) {
  if (!is_digit(*p)) return false;
  std::int64_t n = 0;
  while (is_digit(*p)) {
    if (n < 1000000) n = n * 10 + (*p - '0');
    ++p;
  }
  value = static_cast<std::int32_t>(n);
  return true;
}

void read_name(const char*& p, std::string& name) {
  const char* begin = p;
  const char* end;
  if (*p == '<') {
    begin = ++p;
    while (*p && *p != '>') ++p;
    end = p;
    if (*p == '>') ++p;
  } else {
    while (*p && !is_digit(*p) && *p != '+' && *p != '-' && *p != ',') ++p;
    end = p;
  }
  name.assign(begin, std::min<std::size_t>(static_cast<std::size_t>(end - begin), max_name_length));
}

// [+|-]h[:mm[:ss]] in seconds; hours above max_hours are cut to max_hours,
// minutes and seconds above 59 to 59.
bool read_time(const char*& p, std::int32_t max_hours, std::int32_t& seconds) {
  const char* start = p;
  int sign = 1;
  if (*p == '+' || *p == '-') sign = *p++ == '-' ? -1 : 1;
  std::int32_t h = 0, m = 0, s = 0;
  if (!read_number(p, h)) {
    p = start;
    return false;
  }
  if (*p == ':' && is_digit(p[1])) {
    ++p;
    read_number(p, m);
    if (*p == ':' && is_digit(p[1])) {
      ++p;
      read_number(p, s);
    }
  }
  seconds = sign * (std::min(h, max_hours) * 3600 + std::min(m, 59) * 60 + std::min(s, 59));
  return true;
}

bool read_rule(const char*& p, TransitionRule& rule) {
  TransitionRule r;
  r.time = 7200;
  std::int32_t a = 0, b = 0, c = 0;
  if (*p == 'J') {
    ++p;
    if (!read_number(p, a) || a < 1 || a > 365) return false;
    r.kind = TransitionRule::Kind::julian;
    r.day = a;
  } else if (*p == 'M') {
    ++p;
    if (!read_number(p, a) || *p != '.') return false;
    ++p;
    if (!read_number(p, b) || *p != '.') return false;
    ++p;
    if (!read_number(p, c)) return false;
    if (a < 1 || a > 12 || b < 1 || b > 5 || c > 6) return false;
    r.kind = TransitionRule::Kind::month_week_day;
    r.month = a, r.week = b, r.day = c;
  } else {
    if (!read_number(p, a) || a > 365) return false;
    r.kind = TransitionRule::Kind::day_of_year;
    r.day = a;
  }
  if (*p == '/') {
    ++p;
    if (!read_time(p, max_rule_hours, r.time)) return false;
  }
  rule = r;
  return true;
}

// The day of the year (0-365) on which a rule falls.
int rule_day(const TransitionRule& rule, std::int64_t year) {
  const bool leap = is_leap_year(year);
  switch (rule.kind) {
    case TransitionRule::Kind::julian:
      return rule.day - 1 + (leap && rule.day >= 60 ? 1 : 0);
    case TransitionRule::Kind::day_of_year:
      return rule.day;
    case TransitionRule::Kind::month_week_day:
      break;
  }
  const int* s = days_before_month[leap ? 1 : 0];
  const int first = s[rule.month - 1];
  const int length = s[rule.month] - first;
  const std::int64_t first_days = days_before_year(year) + first;
  const int first_weekday = static_cast<int>(((first_days + 4) % 7 + 7) % 7);
  int day = (rule.day - first_weekday + 7) % 7 + (rule.week - 1) * 7;
  while (day >= length) day -= 7;
  return first + day;
}

// What localtime_r needs of a year: where it starts and its transitions.
struct YearInfo {
  std::int64_t year = INT64_MIN;
  std::int64_t first_day = 0;  // days from 1970-01-01 to January 1
  int length = 365;
  time_value start = 0, end = 0;  // daylight time, universal time
};

// The settings of the last TZ read, and a table of recent years.
struct ZoneCache {
  bool valid = false;
  bool tz_set = false;
  std::string tz;
  ZoneSettings zone;
  YearInfo years[512];
};

// One per thread: localtime_r fills the year table as it goes, so threads
// that convert times at the same moment never share a slot.
thread_local ZoneCache thread_cache;

}  // namespace

std::string zone_rule_text(const char* tz) {
  if (!tz) return "UTC0";
  const bool named = *tz == ':';
  const char* text = named ? tz + 1 : tz;
  // An empty TZ is universal time, and is called so.
  if (*text == '\0') return "UTC0";
  // A zone file of that name wins, also over a rule string of the same
  // spelling ("EST5EDT", "GB-Eire"), as in the C library; the rest are rule
  // strings.
  std::string rule;
  if (os::zone_rule_string(text, rule)) return rule;
  if (named) return "UTC0";
  return text;
}

namespace {

ZoneSettings settings_for(const char* tz) { return parse_zone_string(zone_rule_text(tz).c_str()); }

const YearInfo& year_info(ZoneCache& cache, std::int64_t year) {
  YearInfo& slot = cache.years[static_cast<std::uint64_t>(year) & 511];
  if (slot.year != year) {
    slot.first_day = days_before_year(year);
    slot.length = is_leap_year(year) ? 366 : 365;
    if (cache.zone.has_daylight()) transition_times(cache.zone, year, slot.start, slot.end);
    slot.year = year;
  }
  return slot;
}

// The year holding an instant, found through the table: the estimate from
// the mean year is off by at most one.
const YearInfo& year_of(ZoneCache& cache, time_value t) {
  const std::int64_t estimate = 1970 + (t >= 0 ? t : t - 31556951) / 31556952;
  const YearInfo* y = &year_info(cache, estimate);
  if (t < y->first_day * 86400) return year_info(cache, estimate - 1);
  if (t >= (y->first_day + y->length) * 86400) return year_info(cache, estimate + 1);
  return *y;
}

// Month and day from the day of the year.
void month_and_day(int yday, bool leap, int& month, int& mday) {
  const int* s = days_before_month[leap ? 1 : 0];
  int m = yday / 32;  // never past the month that holds yday
  while (yday >= s[m + 1]) ++m;
  month = m;
  mday = yday - s[m] + 1;
}

// Within these instants the year table serves (years 1902-2798); outside
// them localtime_r breaks the time down the long way.
const time_value quick_first = days_before_year(1902) * 86400;
const time_value quick_end = days_before_year(2798) * 86400;

}  // namespace

ZoneSettings parse_zone_string(const char* text) {
  ZoneSettings z;
  const char* p = text ? text : "";
  if (*p == ':') ++p;
  read_name(p, z.standard_name);
  std::int32_t offset = 0;
  if (read_time(p, max_offset_hours, offset)) z.standard_offset = offset;
  z.daylight_offset = z.standard_offset - 3600;
  if (*p && *p != ',') {
    read_name(p, z.daylight_name);
    if (read_time(p, max_offset_hours, offset)) z.daylight_offset = offset;
  }
  if (*p == ',') {
    ++p;
    TransitionRule start, end;
    if (read_rule(p, start)) {
      z.start = start;
      if (*p == ',') {
        ++p;
        if (read_rule(p, end)) z.end = end;
      }
    }
  }
  return z;
}

namespace {

// The calling thread's cache, brought up to date with TZ.
ZoneCache& refreshed_cache() {
  ZoneCache& cache = thread_cache;
  const char* tz = getenv("TZ");
  if (cache.valid && cache.tz_set == (tz != nullptr) && (!tz || std::strcmp(cache.tz.c_str(), tz) == 0))
    return cache;
  try {
    ZoneSettings zone = settings_for(tz);
    std::string text = tz ? tz : "";
    cache.zone = std::move(zone);
    cache.tz = std::move(text);
    cache.tz_set = tz != nullptr;
    cache.valid = true;
    for (auto& y : cache.years) y.year = INT64_MIN;
  } catch (const std::bad_alloc&) {
    // The previous settings stay in force.
  }
  return cache;
}

}  // namespace

const ZoneSettings& current_zone() { return refreshed_cache().zone; }

void transition_times(const ZoneSettings& zone, std::int64_t year, time_value& start, time_value& end) {
  const std::int64_t year_start = days_before_year(year) * 86400;
  // The start is given in standard time, the end in daylight time.
  start = year_start + rule_day(zone.start, year) * std::int64_t{86400} + zone.start.time + zone.standard_offset;
  end = year_start + rule_day(zone.end, year) * std::int64_t{86400} + zone.end.time + zone.daylight_offset;
}

tm* localtime_r(const time_value* t, tm* result) {
  if (!t || !result) return nullptr;
  ZoneCache& cache = refreshed_cache();
  const ZoneSettings& zone = cache.zone;
  const bool quick = *t >= quick_first && *t < quick_end;
  std::int32_t west = zone.standard_offset;
  int isdst = 0;
  const YearInfo* info = nullptr;  // the universal year, when looked up
  if (zone.has_daylight()) {
    std::int64_t year;
    if (quick) {
      info = &year_of(cache, *t);
      year = info->year;
    } else {
      tm universal;
      if (!break_down(*t, universal)) return nullptr;
      year = universal.tm_year + std::int64_t{1900};
    }
    if (year < 1970) {
      isdst = -1;
    } else {
      if (!info) info = &year_info(cache, year);
      const bool daylight = info->start < info->end ? (*t >= info->start && *t < info->end)
                                                    : (*t < info->end || *t >= info->start);
      if (daylight) {
        west = zone.daylight_offset;
        isdst = 1;
      }
    }
  }
  tm out;
  if (quick) {
    const time_value local = *t - west;
    const bool same_year = info && local >= info->first_day * 86400 && local < (info->first_day + info->length) * 86400;
    const YearInfo& y = same_year ? *info : year_of(cache, local);
    const std::int64_t days = local >= 0 ? local / 86400 : (local - 86399) / 86400;
    const int seconds = static_cast<int>(local - days * 86400);
    out.tm_year = static_cast<int>(y.year - 1900);
    out.tm_yday = static_cast<int>(days - y.first_day);
    month_and_day(out.tm_yday, y.length == 366, out.tm_mon, out.tm_mday);
    out.tm_wday = static_cast<int>(((days + 4) % 7 + 7) % 7);
    out.tm_hour = seconds / 3600;
    out.tm_min = seconds / 60 % 60;
    out.tm_sec = seconds % 60;
  } else if (*t < INT64_MIN + 200000 || *t > INT64_MAX - 200000 || !break_down(*t - west, out)) {
    return nullptr;
  }
  out.tm_isdst = isdst;
  out.tm_gmtoff = -west;
  *result = out;
  return result;
}

time_value time(time_value* result) {
  std::int64_t now = 0;
  const os::APIRET rc = os::current_time(now);
  if (rc != os::NO_ERROR) {
    error_number() = static_cast<int>(rc);
    now = -1;
  }
  if (result) *result = now;
  return now;
}

}  // namespace zvx
