// Calendar rules and the search for the next time that satisfies them.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace zvx {

// One item of a rule: [sign]start[,[sign]end[,step]].
struct RuleItem {
  std::uint32_t start = 0;
  bool start_from_end = false;  // "-": counted from the end of the range
  enum class EndKind { same, plain, plus, from_end } end_kind = EndKind::same;
  std::uint32_t end = 0;
  std::uint32_t step = 1;
};

// A rule: items separated by ";". An empty rule accepts every value.
struct Rule {
  std::vector<RuleItem> items;
  // Whether value is accepted in a range of `count` values from `lowest`.
  bool matches(std::int64_t value, std::int64_t lowest, std::int64_t count) const;
};

// Parses a rule. On a syntax error (or a step of 0) returns false with
// `error_at` the offset in text where the fault starts.
bool parse_rule(const std::string& text, Rule& rule, std::size_t& error_at);

// The units a schedule has rules for, in the order their rules are parsed.
enum Unit { unit_year, unit_month, unit_monthday, unit_hour, unit_minute, unit_second, unit_century_week,
            unit_yearweek, unit_weekday, unit_count };

struct Schedule {
  Rule rules[unit_count];
};

// ISO 8601 week of a date (yday counted from 0, wday from Sunday = 0), with
// the suite's leap years.
int iso_week(int year, int yday, int wday);

// The first instant at or after `from` whose local time (TZ) satisfies every
// rule, within 100 years of from's local year. A local time that a clock
// change skips is never due; one that occurs twice is due at its first
// occurrence only. Rules that can never be met are found out without
// searching.
std::optional<std::int64_t> next_due(const Schedule& schedule, std::int64_t from);

// How long to sleep from now: the smallest (due - now) of the entries that
// are due at all, signed, so a due time already passed is 0 ("at once");
// more than a day, or nothing due, is a day, and `only_waits` is set.
std::int64_t sleeping_time(const std::vector<std::optional<std::int64_t>>& dues, std::int64_t now, bool& only_waits);

}  // namespace zvx
