/*
 * Tests rule parsing and matching, the week numbers, the search for due times and the sleeping
 * time. Besides tables of fixed cases, the search is compared with two independent answers: a slow
 * search through mktime on random rules, and systemd's calendar events. Local time depends on the
 * TZ variable, so tests that search set it through a Zone that lives as long as the search.
 */
#include "schedule.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <random>

#include "rtl/time.h"
#include "support/run.h"

namespace zvx::test {
namespace {

// Sets TZ for one test.
class Zone {
 public:
  explicit Zone(const char* tz) { setenv("TZ", tz, 1); }
  // Sets UTC0 and not the earlier value, so an inner Zone would not give an outer one its setting
  // back.
  ~Zone() { setenv("TZ", "UTC0", 1); }
};

// Units that are not listed keep an empty rule and accept any value. A parse failure is recorded
// with EXPECT because ASSERT cannot be used in a function that returns a value.
Schedule schedule_of(std::initializer_list<std::pair<Unit, const char*>> rules) {
  Schedule s;
  for (const auto& [unit, text] : rules) {
    std::size_t at = 0;
    EXPECT_TRUE(parse_rule(text, s.rules[unit], at)) << text;
  }
  return s;
}

// Takes the month from 1 and the full year, and converts both to what tm expects. The expected
// instants in the tables are written in UTC with it, whatever zone the case runs in.
time_value utc(int y, int mo, int d, int h = 0, int mi = 0, int s = 0) {
  tm t;
  t.tm_year = y - 1900, t.tm_mon = mo - 1, t.tm_mday = d, t.tm_hour = h, t.tm_min = mi, t.tm_sec = s;
  return timegm(&t);
}

// The search as the rules were first written: day by day, and inside a day
// that matches, hour by hour, minute by minute and second by second, each
// step normalised by mktime. The reference for the fast search.
std::optional<std::int64_t> literal_next_due(const Schedule& s, std::int64_t from) {
  const Rule* r = s.rules;
  time_value t0 = from;
  tm t;
  localtime_r(&t0, &t);
  const int first_year = t.tm_year + 1900;
  auto normalise = [&] {
    // -1 lets mktime work out whether summer time applies; a value left from the previous step
    // could be wrong after a clock change.
    t.tm_isdst = -1;
    return mktime(&t);
  };
  while (t.tm_year + 1900 < first_year + 100) {
    tm last = t;
    // Day 0 of the next month is the last day of this one, so last.tm_mday ends up as the month's
    // length, which day rules counted from the end need.
    last.tm_mon += 1, last.tm_mday = 0, last.tm_isdst = -1;
    mktime(&last);
    const bool date = r[unit_year].matches(t.tm_year + 1900, 0, 4294967295LL) &&
                      r[unit_month].matches(t.tm_mon + 1, 1, 12) && r[unit_monthday].matches(t.tm_mday, 1, last.tm_mday) &&
                      r[unit_weekday].matches(t.tm_wday, 0, 7) &&
                      r[unit_yearweek].matches(iso_week(t.tm_year + 1900, t.tm_yday, t.tm_wday), 1, 53);
    if (!date) {
      // A day that does not match is left whole: the time goes back to midnight so that the next
      // day is searched from its start.
      t.tm_mday++, t.tm_hour = t.tm_min = t.tm_sec = 0;
      normalise();
      continue;
    }
    const int day = t.tm_mday;
    // mktime carries an overflow into the next unit, so hour 24 becomes hour 0 of the next day.
    // The changed tm_mday ends this loop and the date rules are tested again.
    while (t.tm_mday == day) {
      if (!r[unit_hour].matches(t.tm_hour, 0, 24)) {
        // The smaller units are cleared with each step up, or the new hour would be searched from
        // the old minute and second on.
        t.tm_hour++, t.tm_min = t.tm_sec = 0;
        normalise();
        continue;
      }
      const int hour = t.tm_hour;
      while (t.tm_mday == day && t.tm_hour == hour) {
        if (!r[unit_minute].matches(t.tm_min, 0, 60)) {
          t.tm_min++, t.tm_sec = 0;
          normalise();
          continue;
        }
        const int minute = t.tm_min;
        // All larger units are compared, not just the minute, because second 60 can carry as far
        // as the next day.
        while (t.tm_mday == day && t.tm_hour == hour && t.tm_min == minute) {
          if (r[unit_second].matches(t.tm_sec, 0, 60)) return normalise();
          t.tm_sec++;
          normalise();
        }
      }
    }
  }
  return std::nullopt;
}

// Offsets count from 0 and point at the start of the faulty part: in "1,5,0" the step 0 is at 4,
// and in "1-2" the "-" after a finished item is at 1. A number too large for 32 bits is reported
// at its first digit.
TEST(ChronexRules, Grammar) {
  const struct {
    const char* text;
    std::size_t error_at;  // npos: valid
  } cases[] = {
      {"", std::string::npos},        {"5", std::string::npos},       {"1,5", std::string::npos},
      {"0,59,15", std::string::npos}, {"-7,+6", std::string::npos},   {"1;3;5", std::string::npos},
      {"0x1f", std::string::npos},    {"010", std::string::npos},     {",5", std::string::npos},
      {"1,", std::string::npos},      {"1,,2", std::string::npos},    {"1,5,", std::string::npos},
      {"1-2", 1},                     {"+", 0},                       {"1,-", 2},
      {"1;x", 2},                     {"1,5,0", 4},                   {"5;", std::string::npos},
      {"99999999999", 0},             {"1 ", 1},
  };
  for (const auto& c : cases) {
    Rule rule;
    std::size_t at = 0;
    const bool ok = parse_rule(c.text, rule, at);
    EXPECT_EQ(ok, c.error_at == std::string::npos) << c.text;
    // error_at is looked at only after a failure, since a successful parse does not set it.
    if (!ok) {
      EXPECT_EQ(at, c.error_at) << c.text;
    }
  }
}

// Expected values are listed in ascending order because the range is scanned upwards: "0x1f;010"
// gives 8 before 31. "23,30" shows an end past the range being cut off, with no wrap to hour 0,
// and ",,2" shows that a step without an end adds nothing.
TEST(ChronexRules, Matching) {
  const struct {
    const char* rule;
    int lowest, count;
    std::vector<int> values;
  } cases[] = {
      {"5", 0, 60, {5}},
      {"1,5", 0, 60, {1, 2, 3, 4, 5}},
      {"0,59,15", 0, 60, {0, 15, 30, 45}},
      {"-7,+6", 1, 30, {24, 25, 26, 27, 28, 29, 30}},
      {"-1", 1, 28, {28}},
      {"1,-1", 1, 12, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}},  // an end counted from the end
      {"0x1f;010", 0, 60, {8, 31}},
      {"23,30", 0, 24, {23}},
      {",,2", 0, 7, {0}},
      {"", 0, 7, {0, 1, 2, 3, 4, 5, 6}},
  };
  for (const auto& c : cases) {
    Rule rule;
    std::size_t at = 0;
    ASSERT_TRUE(parse_rule(c.rule, rule, at));
    std::vector<int> values;
    for (int v = c.lowest; v < c.lowest + c.count; ++v)
      if (rule.matches(v, c.lowest, c.count)) values.push_back(v);
    EXPECT_EQ(values, c.values) << c.rule;
  }
  // With the range used for years, "-1" resolves to 4294967295 - 1 = 4294967294, so no ordinary
  // year is the last one.
  Rule last_year;
  std::size_t at = 0;
  parse_rule("-1", last_year, at);
  EXPECT_FALSE(last_year.matches(2024, 0, 4294967295LL));
}

TEST(ChronexRules, IsoWeeksAgreeWithStrftime) {
  // The years covered include no century year, so the suite's leap years and the Gregorian ones
  // agree and strftime can serve as the reference. Steps of 86400 seconds are whole days because
  // the fields are read in UTC.
  for (time_value t = utc(2014, 12, 1); t < utc(2032, 1, 10); t += 86400) {
    tm d;
    gmtime_r(&t, &d);
    char v[8];
    strftime(v, sizeof v, "%V", &d);
    ASSERT_EQ(iso_week(d.tm_year + 1900, d.tm_yday, d.tm_wday), std::atoi(v)) << t;
  }
  // The upper boundary: 365 - 3 + 10 = 372 equals 366 + 6, which is not above the limit, so the
  // date stays in its own year and 372 / 7 is 53.
  EXPECT_EQ(iso_week(2020, 365, 4), 53);  // Thursday 2020-12-31
  EXPECT_EQ(iso_week(2021, 0, 5), 53);    // Friday 2021-01-01, still week 53
  EXPECT_EQ(iso_week(2024, 364, 1), 1);   // Monday 2024-12-30 is in week 1 of 2025
  EXPECT_EQ(iso_week(2022, 364, 6), 52);  // Saturday 2022-12-31
}

// A unit without a rule is free, so a case that names only the last day of 2031 is due at its
// first second, midnight. Several cases start one second after a match, to show that the search
// moves on to the next one.
TEST(ChronexRules, NextDueCases) {
  const struct {
    const char* tz;
    std::initializer_list<std::pair<Unit, const char*>> rules;
    time_value from;
    std::optional<time_value> due;
  } cases[] = {
      {"UTC0", {{unit_minute, "0"}, {unit_second, "0"}}, utc(2024, 5, 1, 10, 20, 5), utc(2024, 5, 1, 11)},
      {"UTC0", {{unit_hour, "2"}, {unit_minute, "30"}, {unit_second, "0"}}, utc(2024, 5, 1, 3), utc(2024, 5, 2, 2, 30)},
      {"UTC0", {{unit_monthday, "-1"}, {unit_hour, "23"}, {unit_minute, "59"}, {unit_second, "59"}},
       utc(2024, 2, 10), utc(2024, 2, 29, 23, 59, 59)},
      {"UTC0", {{unit_monthday, "-1"}, {unit_hour, "23"}, {unit_minute, "59"}, {unit_second, "59"}},
       utc(2023, 2, 10), utc(2023, 2, 28, 23, 59, 59)},
      {"UTC0", {{unit_month, "2"}, {unit_monthday, "29"}, {unit_hour, "0"}, {unit_minute, "0"}, {unit_second, "0"}},
       utc(2024, 3, 1), utc(2028, 2, 29)},
      {"UTC0", {{unit_weekday, "1,5"}, {unit_hour, "9"}, {unit_minute, "0"}, {unit_second, "0"}},
       utc(2024, 6, 7, 9, 0, 1), utc(2024, 6, 10, 9)},  // Friday after 9 -> Monday
      {"UTC0", {{unit_yearweek, "1"}, {unit_hour, "0"}, {unit_minute, "0"}, {unit_second, "0"}},
       utc(2024, 12, 1), utc(2024, 12, 30)},  // week 1 of 2025 starts in December
      {"UTC0", {{unit_yearweek, "53"}, {unit_hour, "0"}, {unit_minute, "0"}, {unit_second, "0"}},
       utc(2021, 1, 2, 0, 0, 1), utc(2021, 1, 3)},  // Sunday 2021-01-03 is still week 53
      {"UTC0", {{unit_year, "2031"}, {unit_month, "-1"}, {unit_monthday, "-1"}}, utc(2024, 1, 1), utc(2031, 12, 31)},
      // Impossible rules are found out at once.
      {"UTC0", {{unit_second, "60"}}, utc(2024, 1, 1), std::nullopt},
      {"UTC0", {{unit_hour, "24"}}, utc(2024, 1, 1), std::nullopt},
      {"UTC0", {{unit_month, "2"}, {unit_monthday, "30"}}, utc(2024, 1, 1), std::nullopt},
      {"UTC0", {{unit_year, "-1"}}, utc(2024, 1, 1), std::nullopt},
      // Clock changes: a local time that does not exist is skipped, one that
      // occurs twice is due at its first occurrence only.
      {"CET-1CEST,M3.5.0,M10.5.0/3", {{unit_hour, "2"}, {unit_minute, "30"}, {unit_second, "0"}},
       utc(2024, 3, 30, 23), utc(2024, 4, 1, 0, 30)},
      {"CET-1CEST,M3.5.0,M10.5.0/3", {{unit_hour, "2"}, {unit_minute, "30"}, {unit_second, "0"}},
       utc(2024, 10, 27, 0), utc(2024, 10, 27, 0, 30)},
      {"CET-1CEST,M3.5.0,M10.5.0/3", {{unit_hour, "2"}, {unit_minute, "30"}, {unit_second, "0"}},
       utc(2024, 10, 27, 0, 31), utc(2024, 10, 28, 1, 30)},
      {"CET-1CEST,M3.5.0,M10.5.0/3", {{unit_hour, "3"}, {unit_minute, "0"}, {unit_second, "0"}},
       utc(2024, 3, 31, 0, 59, 58), utc(2024, 3, 31, 1)},
      {"EST5EDT,M3.2.0,M11.1.0", {{unit_hour, "2"}, {unit_minute, "30"}, {unit_second, "0"}},
       utc(2024, 3, 10, 5), utc(2024, 3, 11, 6, 30)},
      {"EST5EDT,M3.2.0,M11.1.0", {{unit_hour, "1"}, {unit_minute, "30"}, {unit_second, "0"}},
       utc(2024, 11, 3, 5), utc(2024, 11, 3, 5, 30)},
      {"EST5EDT,M3.2.0,M11.1.0", {{unit_hour, "1"}, {unit_minute, "30"}, {unit_second, "0"}},
       utc(2024, 11, 3, 5, 31), utc(2024, 11, 4, 6, 30)},
  };
  for (const auto& c : cases) {
    // Has to exist before next_due runs, which reads local time. In the first clock-change case
    // 02:30 does not exist on 31 March, so the result is 1 April 02:30 summer time, or 00:30 UTC.
    Zone zone(c.tz);
    EXPECT_EQ(next_due(schedule_of(c.rules), c.from), c.due) << c.tz << " from " << c.from;
  }
}

// The fast search against the literal one on random rules.
TEST(ChronexRules, FastSearchAgreesWithTheLiteralOne) {
  // A zone without clock changes, because the literal search lets mktime normalise skipped and
  // repeated times and does not apply next_due's rules for them.
  Zone zone("UTC0");
  // The seed is fixed and the generator's sequence is set by the C++ standard, so a failing case
  // comes back on the next run.
  std::mt19937 random(2024);
  const struct {
    Unit unit;
    int lowest, count;
  } units[] = {{unit_month, 1, 12}, {unit_monthday, 1, 31}, {unit_weekday, 0, 7}, {unit_yearweek, 1, 53},
               {unit_hour, 0, 24},  {unit_minute, 0, 60},   {unit_second, 0, 60}};
  int never_met = 0;
  for (int i = 0; i < 2000; ++i) {
    Schedule s;
    std::string described;
    for (const auto& u : units) {
      // About half of the units stay without a rule, which keeps many schedules satisfiable.
      if (random() % 2) continue;
      std::string text;
      for (int items = random() % 2 + 1; items > 0; --items) {
        if (!text.empty()) text += ";";
        const bool from_end = random() % 4 == 0;
        // Counted from the end the number runs from 1 to count; otherwise it runs over the unit's
        // own range, such as 1 to 12 for months.
        text += (from_end ? "-" : "") + std::to_string(random() % u.count + (from_end ? 1 : u.lowest));
        switch (random() % 4) {
          // The end may be smaller than the start, as in "5,3". Such an item accepts nothing,
          // which is one way to get rules that are never met.
          case 1: text += "," + std::to_string(random() % (u.count + u.lowest)); break;
          // The step is 1 to 5, because a step of 0 would be a syntax error and stop the test.
          case 2: text += ",+" + std::to_string(random() % 10) + "," + std::to_string(random() % 5 + 1); break;
          default: break;
        }
      }
      std::size_t at = 0;
      ASSERT_TRUE(parse_rule(text, s.rules[u.unit], at)) << text;
      described += " " + std::to_string(u.unit) + ":" + text;
    }
    // One schedule in eight is tied to a year from 2024 to 2029. That year may already lie before
    // the starting time, which gives further schedules without a due time.
    if (random() % 8 == 0) {
      std::size_t at = 0;
      parse_rule(std::to_string(2024 + random() % 6), s.rules[unit_year], at);
    }
    const time_value from = utc(2024, 1, 1) + static_cast<time_value>(random() % (86400 * 365 * 5));
    const auto fast = next_due(s, from);
    // The literal search of rules that are never met takes a hundred years
    // of days: a few of them are enough.
    if (!fast && ++never_met > 3) continue;
    // Two empty results count as agreement, so the few never-met schedules that get this far check
    // the fast search's early exits too.
    ASSERT_EQ(fast, literal_next_due(s, from)) << described << " from " << from;
  }
}

// systemd's calendar events as an oracle, for rules that can be written in
// its syntax.
TEST(ChronexRules, AgreesWithSystemdCalendar) {
  // The tool is not present on every system, so its absence skips the test and does not fail it.
  if (run_command({"systemd-analyze", "--version"}).status != 0) GTEST_SKIP() << "no systemd-analyze";
  Zone zone("UTC0");
  const struct {
    std::initializer_list<std::pair<Unit, const char*>> rules;
    const char* event;
  } cases[] = {
      {{{unit_weekday, "1,5"}, {unit_hour, "9"}, {unit_minute, "0"}, {unit_second, "0"}}, "Mon..Fri *-*-* 09:00:00"},
      {{{unit_monthday, "-1"}, {unit_hour, "23"}, {unit_minute, "59"}, {unit_second, "59"}}, "*-*~01 23:59:59"},
      {{{unit_minute, "0,59,15"}, {unit_second, "0"}}, "*-*-* *:00/15:00"},
      {{{unit_month, "2"}, {unit_monthday, "29"}, {unit_hour, "12"}, {unit_minute, "0"}, {unit_second, "0"}},
       "*-02-29 12:00:00"},
      {{{unit_month, "1;7"}, {unit_monthday, "1,7"}, {unit_weekday, "0"}, {unit_hour, "6"}, {unit_minute, "30"},
        {unit_second, "0"}},
       "Sun *-01,07-01..07 06:30:00"},
  };
  const time_value base = utc(2024, 1, 15, 12, 34, 56);
  for (const auto& c : cases) {
    // The base time is passed as seconds since the epoch and TZ is set to UTC, so the output does
    // not depend on the clock or zone of the machine running the test.
    const RunResult r = run_command({"systemd-analyze", "calendar", "--base-time=@" + std::to_string(base),
                                     "--iterations=6", c.event},
                                    {.env = {"TZ=UTC"}});
    ASSERT_EQ(r.status, 0) << r.err;
    std::vector<std::string> expected;
    // Each time stands directly before "UTC" with one space between, so 20 characters back is its
    // first digit and 19 characters are its length. The search resumes at at + 1 to find the next
    // one.
    for (std::size_t at = r.out.find("UTC\n"); at != std::string::npos; at = r.out.find("UTC\n", at + 1))
      expected.push_back(r.out.substr(at - 20, 19));  // "YYYY-MM-DD HH:MM:SS"
    std::vector<std::string> ours;
    const Schedule s = schedule_of(c.rules);
    // Collects as many due times as the tool listed, so both lists have the same length when
    // compared.
    for (time_value t = base + 1; ours.size() < expected.size();) {
      const auto due = next_due(s, t);
      // An empty result has to stop the test here: it could not be dereferenced below.
      ASSERT_TRUE(due);
      tm d;
      const time_value v = *due;
      gmtime_r(&v, &d);
      char text[32];
      strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &d);
      ours.push_back(text);
      // next_due may return its starting time itself, so without the extra second the same instant
      // would be found again and again.
      t = *due + 1;
    }
    EXPECT_EQ(ours, expected) << c.event;
  }
}

// A wait cut to a day that ends after the due time makes the entry due at
// once (an unsigned difference would wrap and the entry would never run).
TEST(ChronexRules, SleepingTime) {
  bool only_waits = false;
  EXPECT_EQ(sleeping_time({1000}, 990, only_waits), 10);
  EXPECT_FALSE(only_waits);
  // 1000 - 1005 is -5, which is raised to 0.
  EXPECT_EQ(sleeping_time({1000}, 1005, only_waits), 0);  // the wait ended after the due time
  EXPECT_FALSE(only_waits);
  EXPECT_EQ(sleeping_time({std::nullopt}, 0, only_waits), 86400);
  EXPECT_TRUE(only_waits);
  // The smaller of the two waits wins, and at exactly one day it still counts as a due time, so
  // only_waits stays false. The next case has just the later entry: the wait is also 86400, but
  // only_waits tells the caller that nothing will be due after it.
  EXPECT_EQ(sleeping_time({200000, 86400}, 0, only_waits), 86400);
  EXPECT_FALSE(only_waits);
  EXPECT_EQ(sleeping_time({200000}, 0, only_waits), 86400);
  EXPECT_TRUE(only_waits);
}

}  // namespace
}  // namespace zvx::test
