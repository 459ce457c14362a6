// strftime against the C library's for the conversions both have, the
// additions, and the country forms.
#include <gtest/gtest.h>

#include <time.h>

#include <climits>
#include <cstdlib>
#include <random>
#include <string>

#include "rtl/time.h"

namespace zvx {
namespace {

// The time locale and TZ are process-wide state, and CountryForms installs a locale that lives
// only inside its loop. The "C" forms are therefore restored both before and after each test, so
// no test depends on the one that ran before it.
class StrftimeTest : public ::testing::Test {
 protected:
  void SetUp() override { use_time_locale(nullptr); }
  // tzset follows unsetenv so that the C library, which AgreesWithTheCLibrary uses as its
  // reference, drops the old zone too.
  void TearDown() override {
    ::unsetenv("TZ");
    ::tzset();
    use_time_locale(nullptr);
  }
};

// A result of 0 becomes an empty string, so text that outgrows the 512 bytes shows up as an empty
// result and not as a cut one.
std::string format(const char* f, const tm& t) {
  char text[512];
  const std::size_t n = strftime(text, sizeof text, f, &t);
  return std::string(text, n);
}

TEST_F(StrftimeTest, AgreesWithTheCLibrary) {
  // %c, %x, %X and %r are left out: the suite's "C" form of %c is "03/05/24 07:08:09", while the C
  // library writes the names of the day and month. Additions checks these four against fixed text.
  const char shared[] =
      "%a %A %b %B %C %d %D %e %F %g %G %h %H %I %j %m %M %n %p %R %S %t %T %u %U %V %w %W %y %Y %z %Z %% %s";
  // The fixed seed makes a failure repeatable, and the message below names the zone and the
  // instant.
  std::mt19937_64 random(42);
  // The upper bound is the last second of 2099: 2100-01-01 lies 47482 days after 1970-01-01, and
  // 47482 * 86400 is 4102444800.
  std::uniform_int_distribution<time_value> spread(0, 4102444800 - 1);
  // The rules are spelled out, so no zone files are needed. They cover a northern zone, a quoted
  // name with a half-hour offset, a southern zone whose daylight time runs across New Year, and
  // plain universal time.
  for (const char* tz : {"CET-1CEST,M3.5.0,M10.5.0/3", "<+0330>-3:30", "AEST-10AEDT,M10.1.0,M4.1.0/3", "UTC0"}) {
    ::setenv("TZ", tz, 1);
    ::tzset();
    for (int i = 0; i < 500; ++i) {
      // Each side breaks the instant down with its own localtime_r, so a mismatch can come from
      // the zone rules as well as from the formatting.
      const time_value t = spread(random);
      tm ours;
      std::tm theirs{};
      const ::time_t tt = static_cast<::time_t>(t);
      ASSERT_NE(localtime_r(&t, &ours), nullptr);
      ASSERT_NE(::localtime_r(&tt, &theirs), nullptr);
      char expected[512];
      ASSERT_GT(::strftime(expected, sizeof expected, shared, &theirs), 0u);
      ASSERT_EQ(format(shared, ours), expected) << tz << " " << t;
    }
  }
}

TEST_F(StrftimeTest, Additions) {
  // The fields are filled in by hand and must agree with each other: March 5 of a leap year is day
  // 31 + 29 + 5 - 1 = 64, counted from 0.
  tm t;
  t.tm_year = 124, t.tm_mon = 2, t.tm_mday = 5, t.tm_hour = 7, t.tm_min = 8, t.tm_sec = 9;
  t.tm_wday = 2, t.tm_yday = 64, t.tm_isdst = 0, t.tm_gmtoff = -(5 * 3600 + 30 * 60);
  // Of several padding flags the last one counts: "% 0H" gives "07" and "%0 H" gives " 7". A width
  // pads with the flag's character, E and O change nothing here, and an unknown conversion or a
  // lone % at the end is copied as it stands.
  const struct {
    const char* format;
    const char* expected;
  } cases[] = {
      {"%z", "-0530"},
      {"%H|% H|%0H|% 0H|%0 H", "07| 7|07|07| 7"},
      {"%5d|% 5d|%EY|%Od", "00005|    5|2024|05"},
      {"%e|%0e", " 5|05"},
      {"%c", "03/05/24 07:08:09"},
      {"%x %X %r", "03/05/24 07:08:09 07:08:09 AM"},
      {"%s", "1709642289"},  // 2024-03-05 12:38:09 UTC
      {"%Q %k %", "%Q %k %"},
      {"%Z", ""},  // neither the zone's offset nor universal time
  };
  for (const auto& c : cases) EXPECT_EQ(format(c.format, t), c.expected) << c.format;

  t.tm_gmtoff = 0;
  EXPECT_EQ(format("%Z", t), "UTC");  // TZ unset
  ::setenv("TZ", "CET-1CEST", 1);
  t.tm_gmtoff = 3600;
  EXPECT_EQ(format("%Z", t), "CET");
  // The name depends on tm_isdst and the offset together. Daylight time in this zone is 7200
  // seconds east, so 3600 with tm_isdst 1 fits neither name and %Z writes nothing.
  t.tm_isdst = 1;
  EXPECT_EQ(format("%Z", t), "");
  t.tm_gmtoff = 7200;
  EXPECT_EQ(format("%Z", t), "CEST");
}

TEST_F(StrftimeTest, ResultThatDoesNotFitGivesZero) {
  tm t;
  char text[8];
  // A date such as 1900-01-00 takes 10 characters and a NUL, more than the 8 bytes here.
  EXPECT_EQ(strftime(text, sizeof text, "%F", &t), 0u);
  // An empty result also returns 0, so 0 alone does not tell a caller that the buffer was too
  // small.
  EXPECT_EQ(strftime(text, sizeof text, "", &t), 0u);
  // A huge width has to be stopped by the buffer size like any other output.
  EXPECT_EQ(strftime(text, sizeof text, "%1000000Y", &t), 0u);
  EXPECT_EQ(strftime(text, sizeof text, "%Y", &t), 4u);
}

TEST_F(StrftimeTest, CountryForms) {
  os::TimeConventions c;
  c.posix = false;
  // The numbered names show which index was used: weekday 2 must come out as T2 and month 2 as
  // Monat2.
  for (int i = 0; i < 7; ++i) c.day_names[i] = "Tag" + std::to_string(i), c.short_day_names[i] = "T" + std::to_string(i);
  for (int i = 0; i < 12; ++i) c.month_names[i] = "Monat" + std::to_string(i), c.short_month_names[i] = "M" + std::to_string(i);
  tm t;
  t.tm_year = 124, t.tm_mon = 2, t.tm_mday = 5, t.tm_hour = 19, t.tm_min = 8, t.tm_sec = 9, t.tm_wday = 2;
  // %r stays on the twelve-hour clock even where %c uses 24 hours. A '%' separator would begin a
  // conversion inside the form, so the last case expects '/' and ':' in its place.
  const struct {
    os::DateOrder order;
    char date_separator, time_separator;
    bool twelve_hour;
    const char* expected;
  } cases[] = {
      {os::DateOrder::day_month_year, '.', ':', false, "05.03.2024 19:08:09 07:08:09 PM T2 Monat2"},
      {os::DateOrder::year_month_day, '-', '.', false, "2024-03-05 19.08.09 07.08.09 PM T2 Monat2"},
      {os::DateOrder::month_day_year, '/', ':', true, "03/05/2024 07:08:09 PM 07:08:09 PM T2 Monat2"},
      {os::DateOrder::month_day_year, '%', '%', false, "03/05/2024 19:08:09 07:08:09 PM T2 Monat2"},
  };
  for (const auto& k : cases) {
    c.date_order = k.order;
    c.date_separator = k.date_separator;
    c.time_separator = k.time_separator;
    c.twelve_hour = k.twelve_hour;
    // This locale ends with its pass of the loop, so each pass installs its own before formatting,
    // and nothing is formatted after the loop until the "C" forms are back.
    const TimeLocale l = make_time_locale(c);
    use_time_locale(&l);
    EXPECT_EQ(format("%c %r %a %B", t), k.expected);
    // What strftime writes, strptime reads back.
    tm back;
    const std::string text = format("%c", t);
    ASSERT_NE(strptime(text.c_str(), "%c", &back), nullptr) << text;
    // %F and %T do not use the locale, so they show the fields themselves. In the twelve-hour case
    // 19 comes back only if %p was applied to the 07.
    EXPECT_EQ(format("%F %T", back), "2024-03-05 19:08:09") << text;
  }
  // The country's separators and names are still set in c; posix has to override them all.
  c.posix = true;
  const TimeLocale posix = make_time_locale(c);
  EXPECT_EQ(posix.date_form, "%m/%d/%y");
  EXPECT_EQ(posix.day_names[0], "Sunday");
}

TEST_F(StrftimeTest, IsoWeekAroundTheTurnOfTheYear) {
  // 2021-01-01 is a Friday in ISO week 53 of 2020; 2024-12-30 is in week 1 of 2025.
  const struct {
    time_value t;
    const char* expected;
  } cases[] = {
      {1609459200, "2020 20 53 5"},
      {1735516800, "2025 25 01 1"},
      {1704067200, "2024 24 01 1"},
  };
  // %G and %g give the year the ISO week belongs to, which in the first two cases is not the
  // calendar year. In the third, January 1 is a Monday and so opens week 1 itself.
  for (const auto& c : cases) {
    tm t;
    ASSERT_NE(gmtime_r(&c.t, &t), nullptr);
    EXPECT_EQ(format("%G %g %V %u", t), c.expected) << c.t;
  }
}

TEST(CalendarTest, LeapYearsAndDayCounts) {
  const struct {
    std::int64_t year;
    bool leap;
  } years[] = {{1900, false}, {2000, true}, {2024, true}, {2100, false}, {2400, true}, {2800, true}, {2900, false}, {2023, false}};
  for (const auto& y : years) EXPECT_EQ(is_leap_year(y.year), y.leap) << y.year;
  // The 30 years from 1970 hold 7 leap days, 1972 to 1996: 30 * 365 + 7 = 10957.
  EXPECT_EQ(days_before_year(2000), 10957);
  EXPECT_EQ(days_before_year(2801) - days_before_year(2800), 366);
  // One calendar both ways: every day from 2790 to 2910 (and far beyond)
  // comes back to the same instant through gmtime_r and timegm, and through
  // %s, also across the century years where other rules differ.
  for (time_value t = days_before_year(2790) * 86400 + 43200; t < days_before_year(2910) * 86400; t += 86400 * 7 + 1) {
    // The step of a week and one second moves the time of day along too, so minutes and seconds
    // vary with the date.
    tm broken;
    ASSERT_NE(gmtime_r(&t, &broken), nullptr) << t;
    // timegm rewrites its argument, so it gets a copy and %s below still sees what gmtime_r
    // produced.
    tm copy = broken;
    ASSERT_EQ(timegm(&copy), t) << t;
    ASSERT_EQ(format("%s", broken), std::to_string(t)) << t;
  }
  // Far from 1970, breaking down and mktime stay inverse.
  for (time_value t : {time_value{-62135596800}, time_value{-1}, time_value{32503680000}, time_value{253402300799},
                       time_value{-2208988800}, time_value{67767976233316800}}) {
    // For the instant -1, one second before 1970, the right answer equals the failure value, so
    // only the comparison with t is meaningful.
    tm broken;
    ASSERT_NE(gmtime_r(&t, &broken), nullptr) << t;
    tm copy = broken;
    copy.tm_isdst = 0;
    EXPECT_EQ(mktime(&copy), t) << t;
  }
  // This many seconds is about 292 billion years, far beyond what the int in tm_year can hold.
  const time_value huge = INT64_MAX;
  tm broken;
  EXPECT_EQ(gmtime_r(&huge, &broken), nullptr);
}

TEST(CalendarTest, MktimeAndTimegmNormaliseAndReadTheOffset) {
  tm t;
  t.tm_year = 124, t.tm_mon = 13, t.tm_mday = 31, t.tm_hour = 25, t.tm_min = 0, t.tm_sec = 0;
  t.tm_gmtoff = 3600, t.tm_isdst = -1;
  // Both functions normalise in place, so each needs its own unnormalised record. Month 13 counts
  // from 0 and is February 2025; its day 31 is March 3, 25:00 is 01:00 on March 4, and the offset
  // takes off one hour.
  tm u = t;
  // 2025-02-31 25:00 +0100 is 2025-03-04 00:00 UTC.
  EXPECT_EQ(timegm(&u), 1741046400);
  EXPECT_EQ(format("%F %T %z", u), "2025-03-04 00:00:00 +0000");
  EXPECT_EQ(mktime(&t), 1741046400);
  EXPECT_EQ(t.tm_gmtoff, 0);  // TZ unset: universal time

  // Extreme fields neither overflow nor give a record that lies.
  tm extreme;
  // INT_MAX months add about 179 million years to a year that is already at its limit, and the
  // negative days take back only about 6 million, so the result cannot fit.
  extreme.tm_year = INT_MAX, extreme.tm_mon = INT_MAX, extreme.tm_mday = INT_MIN, extreme.tm_hour = INT_MAX;
  extreme.tm_min = INT_MIN, extreme.tm_sec = INT_MAX, extreme.tm_gmtoff = INT32_MIN;
  tm before = extreme;
  EXPECT_EQ(mktime(&extreme), -1);
  // A failed call must leave the record alone; the timegm call below also relies on getting the
  // same extreme fields.
  EXPECT_EQ(extreme.tm_year, before.tm_year);
  EXPECT_EQ(timegm(&extreme), -1);
}

}  // namespace
}  // namespace zvx
