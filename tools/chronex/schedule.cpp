/*
 * Parses calendar rules and searches for the next instant that meets them. parse_rule turns text
 * into items, and Rule::matches tests a value against them within a range given by the caller,
 * because "-" items count from that range's end. next_due expands rules with fixed ranges into
 * ascending lists, walks years down to seconds from the starting local time, and converts each
 * candidate to an instant with earliest_instant. sleeping_time then turns the due times of several
 * entries into one wait.
 */
#include "schedule.h"

#include <cctype>

#include "rtl/time.h"

namespace zvx {

bool Rule::matches(std::int64_t value, std::int64_t lowest, std::int64_t count) const {
  if (items.empty()) return true;
  for (const RuleItem& item : items) {
    // A "-" start depends on the range: "-7" in a month of 30 days is 1 + 30 - 7 = 24, but 22 in a
    // month of 28.
    const std::int64_t s = item.start_from_end ? lowest + count - static_cast<std::int64_t>(item.start % count)
                                               : static_cast<std::int64_t>(item.start);
    std::int64_t e = s;
    switch (item.end_kind) {
      case RuleItem::EndKind::same: e = s; break;
      case RuleItem::EndKind::plain: e = item.end; break;
      // Relative to the resolved start: "-7,+6" in 30 days runs from 24 to 24 + 6 = 30.
      case RuleItem::EndKind::plus: e = s + item.end; break;
      case RuleItem::EndKind::from_end: e = lowest + count - static_cast<std::int64_t>(item.end % count); break;
    }
    // The values s, s + step, ... up to e and below lowest + count.
    if (value < s || value > e || value >= lowest + count) continue;
    // Steps count from s, so "0,59,15" accepts 30 because 30 % 15 is 0. The step has to be at
    // least 1 here; RuleItem defaults to 1 and parse_rule rejects 0.
    if ((value - s) % item.step == 0) return true;
  }
  return false;
}

namespace {

// A number as strtoul reads it in base 0: "0x" hexadecimal, a leading "0"
// octal, else decimal. False when it does not fit 32 bits.
bool read_number(const std::string& text, std::size_t& pos, std::uint32_t& value, bool& any) {
  // A missing number is not a failure: the result is true with any false, value 0 and pos unmoved.
  // The caller decides whether a number was required.
  any = false;
  unsigned base = 10;
  std::size_t p = pos;
  if (p + 1 < text.size() && text[p] == '0' && (text[p + 1] == 'x' || text[p + 1] == 'X') && p + 2 < text.size() &&
      std::isxdigit(static_cast<unsigned char>(text[p + 2]))) {
    // Needs a hex digit after the x. Plain "0x" is read as octal 0 and stops at the x, which
    // parse_rule then reports as a fault.
    base = 16;
    p += 2;
  } else if (p < text.size() && text[p] == '0') {
    // The leading 0 is left for the loop to read as a digit, so "0" alone still sets any. In "08"
    // the 8 is not octal and ends the number.
    base = 8;
  }
  std::uint64_t n = 0;
  for (; p < text.size(); ++p) {
    const char c = text[p];
    unsigned digit;
    if (c >= '0' && c <= '9') digit = static_cast<unsigned>(c - '0');
    else if (c >= 'a' && c <= 'f') digit = static_cast<unsigned>(c - 'a' + 10);
    else if (c >= 'A' && c <= 'F') digit = static_cast<unsigned>(c - 'A' + 10);
    else break;
    if (digit >= base) break;
    n = n * base + digit;
    // Checked after each digit, so n is below 2^32 before the next multiplication and the 64-bit
    // sum cannot overflow. pos stays at the start of the number.
    if (n > 0xFFFFFFFFu) return false;
    any = true;
  }
  pos = p;
  value = static_cast<std::uint32_t>(n);
  return true;
}

}  // namespace

// Reads one item per pass. Numbers may be left out: a missing start is 0, a missing end keeps the
// start as the end, a missing step is 1. On failure, items read before the fault stay in the rule.
bool parse_rule(const std::string& text, Rule& rule, std::size_t& error_at) {
  rule.items.clear();
  if (text.empty()) return true;
  std::size_t pos = 0;
  for (;;) {
    RuleItem item;
    bool any = false;
    // start
    char sign = 0;
    // Taken before the sign, so a sign without a number is reported at the sign itself: "1,-"
    // fails at offset 2.
    std::size_t at = pos;
    if (pos < text.size() && (text[pos] == '+' || text[pos] == '-')) sign = text[pos++];
    if (!read_number(text, pos, item.start, any) || (sign && !any)) return error_at = at, false;
    item.start_from_end = sign == '-';
    if (pos < text.size() && text[pos] == ',') {
      ++pos;
      at = pos;
      sign = 0;
      if (pos < text.size() && (text[pos] == '+' || text[pos] == '-')) sign = text[pos++];
      if (!read_number(text, pos, item.end, any) || (sign && !any)) return error_at = at, false;
      // Without digits end_kind stays same, so "1," and "1,,2" mean just 1.
      if (any) {
        item.end_kind = sign == '+'   ? RuleItem::EndKind::plus
                        : sign == '-' ? RuleItem::EndKind::from_end
                                      : RuleItem::EndKind::plain;
      }
      if (pos < text.size() && text[pos] == ',') {
        ++pos;
        at = pos;
        std::uint32_t step = 1;
        if (!read_number(text, pos, step, any)) return error_at = at, false;
        // read_number stores 0 when there are no digits, so step may be used, or rejected as 0,
        // only when any is set.
        if (any) {
          if (step == 0) return error_at = at, false;
          item.step = step;
        }
      }
    }
    rule.items.push_back(item);
    if (pos == text.size()) return true;
    if (text[pos] != ';') return error_at = pos, false;
    // The next pass runs even at the end of the text, so "5;" parses as the items 5 and 0.
    ++pos;
  }
}

namespace {

bool is_leap(int year) {
  if (year % 4 != 0) return false;
  if (year % 100 != 0) return true;
  // Century years are leap when they leave 200 or 600 modulo 900: 2000 and 2400 are, 2100 is not,
  // and neither is 2800, unlike in the Gregorian calendar. The second modulo keeps the remainder
  // non-negative for negative years.
  const int r = ((year % 900) + 900) % 900;
  return r == 200 || r == 600;
}

int days_of_year(int year) { return is_leap(year) ? 366 : 365; }

}  // namespace

int iso_week(int year, int yday, int wday) {
  // A week belongs to the year its Thursday falls in. c is that Thursday's day of the year, from
  // 0, plus 7, so c / 7 is the week number once c lies within the right year.
  int c = yday - ((wday + 6) % 7) + 10;
  // The Thursday lies in the previous year. Friday 2021-01-01 gives 0 - 4 + 10 = 6, then 6 + 366 =
  // 372, which is week 53. The other branch is the mirror case: Monday 2024-12-30 gives 374, then
  // 374 - 366 = 8, week 1.
  if (c < 7) c += days_of_year(year - 1);
  else if (c > days_of_year(year) + 6) c -= days_of_year(year);
  return c / 7;
}

namespace {

// The instants whose local time is the given one: the earliest, or none
// when a clock change skips it.
std::optional<std::int64_t> earliest_instant(int year, int month, int day, int hour, int minute, int second) {
  tm fields;
  fields.tm_year = year - 1900;
  fields.tm_mon = month - 1;
  fields.tm_mday = day;
  fields.tm_hour = hour;
  fields.tm_min = minute;
  fields.tm_sec = second;
  const time_value local = timegm(&fields);  // the local time read as if it were UTC
  auto offset_at = [](time_value t) {
    tm broken;
    return localtime_r(&t, &broken) ? static_cast<std::int64_t>(broken.tm_gmtoff) : 0;
  };
  std::optional<std::int64_t> best;
  // Within a day of the time there is at most one change of offset.
  for (const time_value probe : {local - 86400, local, local + 86400}) {
    const std::int64_t offset = offset_at(probe);
    const time_value candidate = local - offset;
    // A candidate counts only if the offset used to compute it is in force at that instant. When
    // 02:30 is skipped, both offsets lead to instants that have the other offset, so none is left.
    // When 02:30 occurs twice, both pass and the smaller is kept.
    if (offset_at(candidate) == offset && (!best || candidate < *best)) best = candidate;
  }
  return best;
}

struct DayFields {
  int days_in_month, wday, yday;
};

// Weekday and day of the year by the suite's calendar (as mktime counts).
DayFields day_fields(int year, int month, int day) {
  tm t;
  t.tm_year = year - 1900;
  t.tm_mon = month;  // day 0 of the following month: the month's last day
  t.tm_mday = 0;
  t.tm_hour = 12;
  t.tm_isdst = -1;
  // Normalises t in place, so tm_mday becomes the length of the month. For December the month
  // index 12 rolls over into January and day 0 leads back to 31 December.
  timegm(&t);
  DayFields f{t.tm_mday, 0, 0};
  tm d;
  d.tm_year = year - 1900;
  d.tm_mon = month - 1;
  d.tm_mday = day;
  d.tm_hour = 12;
  timegm(&d);
  f.wday = d.tm_wday;
  f.yday = d.tm_yday;
  return f;
}

// Values come out ascending whatever the order of the items, which next_due relies on to meet the
// earliest time first.
std::vector<int> allowed(const Rule& rule, int lowest, int count) {
  std::vector<int> values;
  for (int v = lowest; v < lowest + count; ++v)
    if (rule.matches(v, lowest, count)) values.push_back(v);
  return values;
}

}  // namespace

std::optional<std::int64_t> next_due(const Schedule& schedule, std::int64_t from) {
  const Rule* r = schedule.rules;
  const std::vector<int> months = allowed(r[unit_month], 1, 12);
  const std::vector<int> hours = allowed(r[unit_hour], 0, 24);
  const std::vector<int> minutes = allowed(r[unit_minute], 0, 60);
  const std::vector<int> seconds = allowed(r[unit_second], 0, 60);
  const std::vector<int> weekdays = allowed(r[unit_weekday], 0, 7);
  const std::vector<int> weeks = allowed(r[unit_yearweek], 1, 53);
  if (months.empty() || hours.empty() || minutes.empty() || seconds.empty() || weekdays.empty() || weeks.empty())
    return std::nullopt;
  // A month whose lengths admit no day can be dropped at once.
  bool any_day = false;
  for (int m : months) {
    const std::vector<int> lengths = m == 2 ? std::vector<int>{28, 29}
                                     : m == 4 || m == 6 || m == 9 || m == 11 ? std::vector<int>{30}
                                                                             : std::vector<int>{31};
    // Day rules are tried against each length the month can have, because "-" items move with it.
    // February with day 29 survives through the length 29; day 30 does not.
    for (int length : lengths)
      for (int d = 1; d <= length && !any_day; ++d) any_day = r[unit_monthday].matches(d, 1, length);
  }
  if (!any_day) return std::nullopt;

  const time_value start_time = from;
  tm start;
  if (!localtime_r(&start_time, &start)) return std::nullopt;
  const int first_year = start.tm_year + 1900;
  for (int year = first_year; year < first_year + 100; ++year) {
    // The range starts at 0 and is far longer than the years searched, so "-1" stands for year
    // 4294967294 and is not met.
    if (!r[unit_year].matches(year, 0, 4294967295LL)) continue;
    const bool in_first_year = year == first_year;
    for (int month : months) {
      // Each first_ flag says that all larger units still equal the starting time, and only then
      // does the start limit the next unit. From 10:20:05 with minute 0 and second 0, hour 10 has
      // no minute left, while hour 11 is free and gives 11:00:00.
      if (in_first_year && month < start.tm_mon + 1) continue;
      const bool in_first_month = in_first_year && month == start.tm_mon + 1;
      const int length = day_fields(year, month, 1).days_in_month;
      for (int day = in_first_month ? start.tm_mday : 1; day <= length; ++day) {
        if (!r[unit_monthday].matches(day, 1, length)) continue;
        const DayFields f = day_fields(year, month, day);
        if (!r[unit_weekday].matches(f.wday, 0, 7)) continue;
        if (!r[unit_yearweek].matches(iso_week(year, f.yday, f.wday), 1, 53)) continue;
        const bool first_day = in_first_month && day == start.tm_mday;
        for (int hour : hours) {
          if (first_day && hour < start.tm_hour) continue;
          const bool first_hour = first_day && hour == start.tm_hour;
          for (int minute : minutes) {
            if (first_hour && minute < start.tm_min) continue;
            const bool first_minute = first_hour && minute == start.tm_min;
            for (int second : seconds) {
              if (first_minute && second < start.tm_sec) continue;
              const auto when = earliest_instant(year, month, day, hour, minute, second);
              // In a repeated hour the fields can be past the start while their first occurrence
              // is not. From the second 02:10, the time 02:30 maps to its first pass, before from,
              // and is rejected.
              if (when && *when >= from) return when;
            }
          }
        }
      }
    }
  }
  return std::nullopt;
}

std::int64_t sleeping_time(const std::vector<std::optional<std::int64_t>>& dues, std::int64_t now, bool& only_waits) {
  constexpr std::int64_t day = 86400;
  // One more than a day marks that nothing is due within a day. A due time exactly 86400 seconds
  // ahead still replaces it and does not set only_waits.
  std::int64_t wait = day + 1;
  for (const auto& due : dues)
    if (due && *due - now < wait) wait = *due - now;
  only_waits = wait > day;
  return only_waits ? day : wait < 0 ? 0 : wait;
}

}  // namespace zvx
