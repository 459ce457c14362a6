#include "zonewiz/tz_settings.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <string>

#include "rtl/time.h"
#include "support/run.h"

namespace zvx::zonewiz {
namespace {

TEST(TzSettings, ReadsAndWritesBack) {
  struct Case {
    std::string input, output;
  } cases[] = {
      {default_tz, "<?\?\?>0<?\?\?>-1,M3.5.0,M10.5.0"},
      {"ABC5DEF", "ABC5DEF4,M4.1.0,M10.5.0"},                       // no rules: the default ones
      {"EST5EDT", "EST5EDT4,M3.2.0,M11.1.0"},                       // a zone file's name: its rule
      {"CET-1CEST,M3.5.0,M10.5.0/3", "CET-1CEST-2,M3.5.0,M10.5.0/3"},
      {"CET,M3.5.0", "CET0"},                                       // no daylight name after the name
      {"UTC0", "UTC0"},                                             // no daylight name: no daylight time
      {"", "UTC0"},                                                 // an empty TZ is universal time
      {"XYZ3ABC,M3", "XYZ3ABC2,M3.1.0,M10.5.0"},                   // M3 alone: 1st Sunday
      {"XYZ3ABC,J60/3,M10.2.3", "XYZ3ABC2,M4.1.0,M10.5.0"},        // day-of-year rules keep the presets
      {"XYZ3ABC,60/3,M10.2.3", "XYZ3ABC2,M4.1.0,M10.5.0"},
      {"AAA5:0:15BBB", "AAA5:0:15BBB4:0:15,M4.1.0,M10.5.0"},
      {"AAA0:30BBB", "AAA0:30BBB-0:30,M4.1.0,M10.5.0"},            // one hour east of 0:30 West
      {"<+03>-3<+04>,M3.2.1/1:30,M11.1.6/25", "<+03>-3<+04>-4,M3.2.1/1:30,M11.1.6/25"},
      {"NZST-12NZDT,M9.5.0,M4.1.0/3", "NZST-12NZDT-13,M9.5.0,M4.1.0/3"},
      {"A1B,Xyz", "A1B0,M4.1.0,M10.5.0"},
      {"A-B,M3", "A0B-1,M3.1.0,M10.5.0"},
  };
  for (const auto& c : cases) EXPECT_EQ(format_tz(parse_tz(c.input)), c.output) << c.input;
}

TEST(TzSettings, ControlValues) {
  const TzSettings s = parse_tz("CET-1CEST,M3.5.0,M10.5.0/3");
  EXPECT_EQ(s.standard_name, "CET");
  EXPECT_EQ(s.standard.direction, east);
  EXPECT_EQ(s.standard.hours, 1);
  EXPECT_EQ(s.daylight.hours, 2);
  EXPECT_EQ(s.daylight_rule.month, 2);
  EXPECT_EQ(s.daylight_rule.week, 4);
  EXPECT_EQ(s.standard_rule.hours, 3);
  // A name followed directly by ",": 0 West, and 1 hour West for daylight time.
  const TzSettings bare = parse_tz("CET,M3.5.0");
  EXPECT_EQ(bare.standard.hours + bare.standard.minutes + bare.standard.seconds, 0);
  EXPECT_EQ(bare.standard.direction, west);
  EXPECT_EQ(bare.daylight.hours, 1);
  EXPECT_EQ(bare.daylight.direction, west);
  // A zone name is read from its zone file's rule string.
  const TzSettings paris = parse_tz("Europe/Paris");
  EXPECT_EQ(format_tz(paris), "CET-1CEST-2,M3.5.0,M10.5.0/3");
  EXPECT_EQ(format_tz(parse_tz(":America/New_York")), "EST5EDT4,M3.2.0,M11.1.0");
}

// Every string written means to the C library and to the suite's time model
// what the controls say: the same offsets on both sides of each change.
TEST(TzSettings, WrittenStringsAreReadAlikeByTheCLibrary) {
  const std::string inputs[] = {"EST5EDT",        "CET-1CEST,M3.5.0,M10.5.0/3", "AAA5:0:15BBB",
                                "NZST-12NZDT,M9.5.0,M4.1.0/3", "UTC0",       "IST-5:30",
                                "<+03>-3<+04>,M3.2.1/1:30,M11.1.6/4"};
  const char* saved = std::getenv("TZ");
  const std::string old = saved ? saved : "";
  for (const std::string& input : inputs) {
    const std::string tz = format_tz(parse_tz(input));
    ::setenv("TZ", tz.c_str(), 1);
    ::tzset();
    for (std::int64_t t = 1767225600; t < 1767225600 + 366 * 86400; t += 86400 * 7 + 3600) {  // 2026, weekly
      const std::time_t glibc_t = static_cast<std::time_t>(t);
      std::tm glibc{};
      ::localtime_r(&glibc_t, &glibc);
      zvx::tm ours;
      zvx::localtime_r(&t, &ours);
      ASSERT_EQ(glibc.tm_gmtoff, ours.tm_gmtoff) << tz << " at " << t;
    }
  }
  if (saved) ::setenv("TZ", old.c_str(), 1); else ::unsetenv("TZ");
  ::tzset();
}


// Days since 1970-01-01 of a civil date.
std::int64_t days_from_civil(int y, int m, int d) {
  y -= m <= 2;
  const int era = (y >= 0 ? y : y - 399) / 400;
  const int yoe = y - era * 400;
  const int doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const int doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return std::int64_t{era} * 146097 + doe - 719468;
}

// The universal time at which a rule's moment comes in `year`, read in the
// local time of the offset in force before it (east positive).
std::int64_t rule_instant(int year, const ZoneRule& r, int offset_before) {
  const std::int64_t first = days_from_civil(year, r.month + 1, 1);
  const int first_weekday = static_cast<int>((first + 4) % 7);  // 1970-01-01 was a Thursday
  std::int64_t day = first + (r.weekday - first_weekday + 7) % 7 + 7 * r.week;
  const int next_month = r.month == 11 ? 1 : r.month + 2;
  const std::int64_t month_end = days_from_civil(r.month == 11 ? year + 1 : year, next_month, 1);
  while (day >= month_end) day -= 7;  // "Last"
  return day * 86400 + r.hours * 3600 + r.minutes * 60 + r.seconds - offset_before;
}

int east_seconds(const ZoneOffset& o) {
  const int magnitude = o.hours * 3600 + o.minutes * 60 + o.seconds;
  return o.direction == east ? magnitude : -magnitude;
}

// GNU date (the C library's TZ code) and the suite's time model agree with
// the settings: the standard and daylight offsets, switching exactly at the
// moments the two rules give.
TEST(TzSettings, OffsetsAndTransitionsAreWhatTheSettingsSay) {
  const std::string inputs[] = {"EST5EDT", "CET-1CEST,M3.5.0,M10.5.0/3", "AAA5:0:15BBB",
                                "NZST-12NZDT,M9.5.0,M4.1.0/3", "<+03>-3<+04>,M3.2.1/1:30,M11.1.6/4"};
  const char* saved = std::getenv("TZ");
  const std::string old = saved ? saved : "";
  for (const std::string& input : inputs) {
    const TzSettings s = parse_tz(input);
    const std::string tz = format_tz(s);
    const int standard = east_seconds(s.standard), daylight = east_seconds(s.daylight);
    const std::int64_t begins = rule_instant(2026, s.daylight_rule, standard);
    const std::int64_t ends = rule_instant(2026, s.standard_rule, daylight);
    struct Probe {
      std::int64_t t;
      int offset;
    } probes[] = {{begins - 1, standard}, {begins, daylight}, {ends - 1, daylight}, {ends, standard}};
    std::string dates;
    for (const Probe& p : probes) dates += "@" + std::to_string(p.t) + "\n";
    const test::RunResult r = test::run_command({"date", "-f", "-", "+%::z"}, {.input = dates, .env = {"TZ=" + tz}});
    ASSERT_EQ(r.status, 0) << r.err;
    std::string expected;
    for (const Probe& p : probes) {
      const int m = p.offset < 0 ? -p.offset : p.offset;
      char text[16];
      std::snprintf(text, sizeof text, "%c%02d:%02d:%02d\n", p.offset < 0 ? '-' : '+', m / 3600, m / 60 % 60, m % 60);
      expected += text;
    }
    EXPECT_EQ(r.out, expected) << tz;
    ::setenv("TZ", tz.c_str(), 1);
    for (const Probe& p : probes) {
      zvx::tm ours;
      zvx::localtime_r(&p.t, &ours);
      EXPECT_EQ(ours.tm_gmtoff, p.offset) << tz << " at " << p.t;
    }
  }
  if (saved) ::setenv("TZ", old.c_str(), 1); else ::unsetenv("TZ");
}

}  // namespace
}  // namespace zvx::zonewiz
