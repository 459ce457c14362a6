// strptime: what each conversion accepts and stores.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "rtl/time.h"

namespace zvx {
namespace {

// Prints the raw fields, so March shows as month 2 and 2024 as year 124.
std::string show(const tm& t) {
  char text[128];
  std::snprintf(text, sizeof text, "%d-%d-%d %d:%d:%d w%d y%d dst%d off%d", t.tm_year, t.tm_mon, t.tm_mday, t.tm_hour,
                t.tm_min, t.tm_sec, t.tm_wday, t.tm_yday, t.tm_isdst, static_cast<int>(t.tm_gmtoff));
  return text;
}

// A record whose fields are all 99, so untouched fields show.
tm marked() {
  tm t;
  t.tm_sec = t.tm_min = t.tm_hour = t.tm_mday = t.tm_mon = t.tm_year = t.tm_wday = t.tm_yday = t.tm_isdst = 99;
  t.tm_gmtoff = 99;
  return t;
}

TEST(StrptimeTest, ConversionsAndRanges) {
  ::setenv("TZ", "CET-1CEST", 1);
  // The zone set above supplies the two names for %Z. In "pm 01:05" the designator comes before
  // the hour, and 13 appears only because it is applied at the end. In the line with %j and five
  // other numbers, y365 is the only change: the rest are checked against their ranges and dropped.
  const struct {
    const char* text;
    const char* format;
    const char* expected;  // null: the parse fails
    // Most conversions stop at the first character they cannot use and leave it to the caller;
    // "Tues" leaves one.
    int rest = 0;          // characters left after the match
  } cases[] = {
      {"2024-03-01 12:00 +0130", "%F %H:%M %z", "124-2-1 12:0:99 w99 y99 dst99 off5400"},
      {"2024-03-01 12:00 -0130", "%F %H:%M %z", "124-2-1 12:0:99 w99 y99 dst99 off-5400"},
      {"+0160", "%z", nullptr},
      {"2400", "%z", nullptr},
      {"69", "%y", "169-99-99 99:99:99 w99 y99 dst99 off99"},
      {"70", "%y", "70-99-99 99:99:99 w99 y99 dst99 off99"},
      {"1899", "%Y", nullptr},
      {"1900", "%Y", "0-99-99 99:99:99 w99 y99 dst99 off99"},
      {"99999999999", "%Y", nullptr},
      {"12:30 PM", "%I:%M %p", "99-99-99 12:30:99 w99 y99 dst99 off99"},
      {"12:30 am", "%I:%M %p", "99-99-99 0:30:99 w99 y99 dst99 off99"},
      {"pm 01:05", "%p %I:%M", "99-99-99 13:5:99 w99 y99 dst99 off99"},
      {"24:60", "%H:%M", nullptr},
      {"24:59:60", "%T", "99-99-99 24:59:60 w99 y99 dst99 off99"},
      {"tuesday MAR 5", "%A %b %d", "99-2-5 99:99:99 w2 y99 dst99 off99"},
      {"Tue March 5", "%a %B %e", "99-2-5 99:99:99 w2 y99 dst99 off99"},
      {"Tues", "%a", "99-99-99 99:99:99 w2 y99 dst99 off99", 1},
      {"Mar 32", "%b %d", nullptr},
      {"03/05/24", "%D", "124-2-5 99:99:99 w99 y99 dst99 off99"},
      {"03/05/24 19:08:09", "%c", "124-2-5 19:8:9 w99 y99 dst99 off99"},
      {"366 7 53 20 2024 24", "%j %u %U %C %G %g", "99-99-99 99:99:99 w99 y365 dst99 off99"},
      {"0 367", "%w %j", nullptr},
      {"CEST", "%Z", "99-99-99 99:99:99 w99 y99 dst1 off99"},
      {"cet", "%Z", "99-99-99 99:99:99 w99 y99 dst0 off99"},
      {"EST", "%Z", nullptr},
      {"  12 \t\n:  5", " %H%n:%t%M", "99-99-99 12:5:99 w99 y99 dst99 off99"},
      {"12:05", "%H %t:%M", "99-99-99 12:5:99 w99 y99 dst99 off99"},
      {"%x", "%%x", "99-99-99 99:99:99 w99 y99 dst99 off99"},
      {"07:08:09 PM", "%r", "99-99-99 19:8:9 w99 y99 dst99 off99"},
      {"+7", "%EH", "99-99-99 7:99:99 w99 y99 dst99 off99"},
      {"-1", "%d", nullptr},
      {"5", "%q", nullptr},
      {"5", "%", nullptr},
      {"2024-03-01x", "%F", "124-2-1 99:99:99 w99 y99 dst99 off99", 1},
  };
  for (const auto& c : cases) {
    // Each case starts from a fresh record, so no field can carry over from the case before.
    tm t = marked();
    const char* end = strptime(c.text, c.format, &t);
    if (!c.expected) {
      // Only the null result is checked here, because conversions that matched before the mismatch
      // have already stored their fields.
      EXPECT_EQ(end, nullptr) << c.text << " / " << c.format;
      continue;
    }
    // This has to stop the test on null, since the remaining text is built from end below.
    ASSERT_NE(end, nullptr) << c.text << " / " << c.format;
    EXPECT_EQ(show(t), c.expected) << c.text << " / " << c.format;
    EXPECT_EQ(static_cast<int>(std::string(end).size()), c.rest) << c.text << " / " << c.format;
  }
  ::unsetenv("TZ");
}

TEST(StrptimeTest, ZoneOffsetFeedsMktime) {
  tm t;
  // %H:%M does not set the seconds, so they must hold a value before mktime reads them.
  t.tm_sec = 0;
  ASSERT_NE(strptime("2024-03-01 12:00 +0130", "%F %H:%M %z", &t), nullptr);
  EXPECT_EQ(t.tm_gmtoff, 5400);
  // A negative value leaves daylight time to the TZ rules. The instant comes from tm_gmtoff: 12:00
  // at 5400 seconds east is 10:30 universal time.
  t.tm_isdst = -1;
  const time_value v = mktime(&t);
  tm u;
  // Breaking down in universal time keeps the expected text independent of the zone the test runs
  // in.
  ASSERT_NE(gmtime_r(&v, &u), nullptr);
  char text[32];
  strftime(text, sizeof text, "%F %T", &u);
  EXPECT_STREQ(text, "2024-03-01 10:30:00");
}

}  // namespace
}  // namespace zvx
