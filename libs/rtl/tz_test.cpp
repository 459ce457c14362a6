// The TZ rules and localtime_r/mktime against the C library's own TZ code.
#include <gtest/gtest.h>

#include <time.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <set>
#include <string>

#include "rtl/time.h"

namespace zvx {
namespace {

// Sets TZ for both the suite's code and the C library's.
void set_tz(const char* value) {
  if (value) ::setenv("TZ", value, 1);
  else ::unsetenv("TZ");
  ::tzset();
}

class TzTest : public ::testing::Test {
 protected:
  void TearDown() override { set_tz(nullptr); }
};

// Every rule string at the end of the compiled zone files, plus strings that
// cover the other forms.
std::set<std::string> rule_strings() {
  std::set<std::string> rules = {
      "CET-1CEST,M3.5.0,M10.5.0/3",        "EST5EDT,M3.2.0,M11.1.0",
      "AEST-10AEDT,M10.1.0,M4.1.0/3",      "<+0330>-3:30",
      "IST-5:30",                          "NZST-12NZDT,M9.5.0,M4.1.0/3",
      "<+1030>-10:30<+11>-11,M10.1.0,M4.1.0", "<-03>3<-02>,M3.5.0/-2,M10.5.0/-1",
      "EST5EDT,0/0,J365/25",               "XXX3YYY,J60/1:30,300/4:15:30",
      "AAA-2BBB-3:30,M2.1.6/23,M11.5.3/26", "UTC0",
  };
  for (const auto& entry : std::filesystem::recursive_directory_iterator("/usr/share/zoneinfo")) {
    if (!entry.is_regular_file()) continue;
    std::ifstream in(entry.path(), std::ios::binary);
    char head[4] = {};
    if (!in.read(head, 4) || std::string(head, 4) != "TZif") continue;
    in.seekg(0, std::ios::end);
    const std::streamoff size = in.tellg();
    const std::streamoff start = size > 200 ? size - 200 : 0;
    std::string tail(static_cast<std::size_t>(size - start), '\0');
    in.seekg(start);
    in.read(tail.data(), static_cast<std::streamsize>(tail.size()));
    if (tail.size() < 2 || tail.back() != '\n') continue;
    tail.pop_back();
    const std::size_t nl = tail.rfind('\n');
    if (nl == std::string::npos) continue;
    const std::string rule = tail.substr(nl + 1);
    if (!rule.empty()) rules.insert(rule);
  }
  return rules;
}

void expect_same(const tm& ours, const std::tm& theirs, const std::string& context) {
  EXPECT_EQ(ours.tm_sec, theirs.tm_sec) << context;
  EXPECT_EQ(ours.tm_min, theirs.tm_min) << context;
  EXPECT_EQ(ours.tm_hour, theirs.tm_hour) << context;
  EXPECT_EQ(ours.tm_mday, theirs.tm_mday) << context;
  EXPECT_EQ(ours.tm_mon, theirs.tm_mon) << context;
  EXPECT_EQ(ours.tm_year, theirs.tm_year) << context;
  EXPECT_EQ(ours.tm_wday, theirs.tm_wday) << context;
  EXPECT_EQ(ours.tm_yday, theirs.tm_yday) << context;
  EXPECT_EQ(ours.tm_isdst, theirs.tm_isdst) << context;
  EXPECT_EQ(ours.tm_gmtoff, theirs.tm_gmtoff) << context;
}

// Random instants 1970-2100 and the instants around each year's transitions.
std::vector<time_value> instants_for(const std::string& rule, std::mt19937_64& random) {
  std::vector<time_value> out;
  std::uniform_int_distribution<time_value> spread(0, 4102444800 - 1);  // up to 2100-01-01
  for (int i = 0; i < 300; ++i) out.push_back(spread(random));
  const ZoneSettings zone = parse_zone_string(rule.c_str());
  if (zone.has_daylight()) {
    for (std::int64_t year : {1971, 1999, 2000, 2024, 2037, 2038, 2099}) {
      time_value start, end;
      transition_times(zone, year, start, end);
      for (time_value t : {start, end})
        for (time_value d : {-3601, -1, 0, 1, 3599, 3600}) out.push_back(t + d);
    }
  }
  return out;
}

TEST_F(TzTest, LocaltimeAgreesWithTheCLibraryForEveryZoneRule) {
  std::mt19937_64 random(20261222);
  const std::set<std::string> rules = rule_strings();
  ASSERT_GT(rules.size(), 20u);
  for (const std::string& rule : rules) {
    set_tz(rule.c_str());
    int failures = 0;
    for (time_value t : instants_for(rule, random)) {
      tm ours;
      std::tm theirs{};
      const ::time_t tt = static_cast<::time_t>(t);
      ASSERT_NE(localtime_r(&t, &ours), nullptr);
      ASSERT_NE(::localtime_r(&tt, &theirs), nullptr);
      const std::string context = rule + " at " + std::to_string(t);
      expect_same(ours, theirs, context);
      if (ours.tm_hour != theirs.tm_hour || ours.tm_gmtoff != theirs.tm_gmtoff) ++failures;
      // mktime reads the fields at the offset they carry.
      tm copy = ours;
      copy.tm_isdst = -1;
      EXPECT_EQ(mktime(&copy), t) << context;
      EXPECT_EQ(copy.tm_hour, ours.tm_hour) << context;
      EXPECT_EQ(copy.tm_gmtoff, ours.tm_gmtoff) << context;
      if (failures > 3) break;
    }
  }
}

TEST_F(TzTest, NamedZonesAgreeWithTheCLibrarySinceTheirRuleBegan) {
  // The rule at the end of a zone file holds from these years on; earlier
  // history is not kept.
  const struct {
    const char* zone;
    time_value since;
  } zones[] = {{"Europe/Paris", 820454400}, {"America/New_York", 1167609600}, {"Australia/Sydney", 1230768000}};
  std::mt19937_64 random(7);
  for (const auto& z : zones) {
    set_tz(z.zone);
    std::uniform_int_distribution<time_value> spread(z.since, 4102444800 - 1);
    for (int i = 0; i < 2000; ++i) {
      const time_value t = spread(random);
      tm ours;
      std::tm theirs{};
      const ::time_t tt = static_cast<::time_t>(t);
      ASSERT_NE(localtime_r(&t, &ours), nullptr);
      ASSERT_NE(::localtime_r(&tt, &theirs), nullptr);
      expect_same(ours, theirs, std::string(z.zone) + " at " + std::to_string(t));
      if (HasFailure()) return;
    }
  }
}

TEST_F(TzTest, NamedZoneTakesTheRuleAtTheEndOfItsFile) {
  for (const char* tz : {"Europe/Paris", ":Europe/Paris"}) {
    set_tz(tz);
    const ZoneSettings& zone = current_zone();
    EXPECT_EQ(zone.standard_name, "CET") << tz;
    EXPECT_EQ(zone.daylight_name, "CEST") << tz;
    EXPECT_EQ(zone.standard_offset, -3600) << tz;
    EXPECT_EQ(zone.end.time, 3 * 3600) << tz;
  }
  // Names that are links, and the leap-second zones, which take the rule of
  // the same zone outside right/.
  const struct {
    const char* tz;
    const char* standard_name;
    std::int32_t standard_offset;
  } resolved[] = {{"US/Eastern", "EST", 5 * 3600}, {":Japan", "JST", -9 * 3600}, {"UTC", "UTC", 0},
                  {"posix/Asia/Calcutta", "IST", -19800}, {"right/Europe/Paris", "CET", -3600},
                  {"right/UTC", "UTC", 0}, {"EST5EDT", "EST", 5 * 3600}};
  for (const auto& r : resolved) {
    set_tz(r.tz);
    EXPECT_EQ(current_zone().standard_name, r.standard_name) << r.tz;
    EXPECT_EQ(current_zone().standard_offset, r.standard_offset) << r.tz;
  }
  // A zone file wins over a rule string of the same spelling: EST5EDT keeps
  // its file's March to November rule.
  set_tz("EST5EDT");
  EXPECT_EQ(current_zone().start.month, 3);
  // An empty TZ is universal time called "UTC".
  for (const char* tz : {"", ":"}) {
    set_tz(tz);
    EXPECT_EQ(current_zone().standard_name, "UTC") << "[" << tz << "]";
    EXPECT_EQ(current_zone().standard_offset, 0) << "[" << tz << "]";
  }
  // Outside the zone folder nothing is read.
  for (const char* tz : {":../../../etc/passwd", ":/etc/localtime", "Europe/../../etc/passwd", ":No/Such_Zone"}) {
    set_tz(tz);
    EXPECT_EQ(current_zone().standard_offset, 0) << tz;
    EXPECT_FALSE(current_zone().has_daylight()) << tz;
  }
}

struct LocalCase {
  const char* tz;
  const char* when;  // universal time, "YYYY-MM-DD HH:MM:SS"
  const char* local;  // expected local time
  int offset;
  int isdst;
};

time_value utc(const char* text) {
  tm t;
  EXPECT_NE(strptime(text, "%Y-%m-%d %H:%M:%S", &t), nullptr) << text;
  t.tm_gmtoff = 0;
  return timegm(&t);
}

TEST_F(TzTest, EdgeCases) {
  const LocalCase cases[] = {
      // TZ unset: universal time, summer and winter alike.
      {nullptr, "2024-01-15 12:00:00", "2024-01-15 12:00:00", 0, 0},
      {nullptr, "2024-07-15 12:00:00", "2024-07-15 12:00:00", 0, 0},
      // Default rules: first Sunday of April 02:00 standard time to the last
      // Sunday of October 02:00 daylight time.
      {"CET-1CEST", "2024-01-15 12:00:00", "2024-01-15 13:00:00", 3600, 0},
      {"CET-1CEST", "2024-07-15 12:00:00", "2024-07-15 14:00:00", 7200, 1},
      {"CET-1CEST", "2024-04-07 00:59:59", "2024-04-07 01:59:59", 3600, 0},
      {"CET-1CEST", "2024-04-07 01:00:00", "2024-04-07 03:00:00", 7200, 1},
      {"CET-1CEST", "2024-10-26 23:59:59", "2024-10-27 01:59:59", 7200, 1},
      {"CET-1CEST", "2024-10-27 00:00:00", "2024-10-27 01:00:00", 3600, 0},
      {"EST5EDT,M3.2.0,M11.1.0", "2024-03-10 06:59:59", "2024-03-10 01:59:59", -18000, 0},
      {"EST5EDT,M3.2.0,M11.1.0", "2024-03-10 07:00:00", "2024-03-10 03:00:00", -14400, 1},
      {"EST5EDT,M3.2.0,M11.1.0", "2024-11-03 05:59:59", "2024-11-03 01:59:59", -14400, 1},
      {"EST5EDT,M3.2.0,M11.1.0", "2024-11-03 06:00:00", "2024-11-03 01:00:00", -18000, 0},
      // Southern hemisphere: daylight time over the turn of the year.
      {"AEST-10AEDT,M10.1.0,M4.1.0/3", "2024-01-15 00:00:00", "2024-01-15 11:00:00", 39600, 1},
      {"AEST-10AEDT,M10.1.0,M4.1.0/3", "2024-07-15 00:00:00", "2024-07-15 10:00:00", 36000, 0},
      // Quoted names, half hours, no daylight time.
      {"<+0530>-5:30", "2024-07-15 00:00:00", "2024-07-15 05:30:00", 19800, 0},
      // Before 1970 standard time applies and the daylight field is unknown.
      {"CET-1CEST,M3.5.0,M10.5.0/3", "1969-07-15 12:00:00", "1969-07-15 13:00:00", 3600, -1},
  };
  for (const LocalCase& c : cases) {
    set_tz(c.tz);
    const time_value t = utc(c.when);
    tm local;
    ASSERT_NE(localtime_r(&t, &local), nullptr);
    char text[64];
    ASSERT_GT(strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local), 0u);
    const std::string context = std::string(c.tz ? c.tz : "(unset)") + " " + c.when;
    EXPECT_EQ(std::string(text), c.local) << context;
    EXPECT_EQ(local.tm_gmtoff, c.offset) << context;
    EXPECT_EQ(local.tm_isdst, c.isdst) << context;
  }
}

TEST_F(TzTest, AbsurdStringsGiveASaneZone) {
  const std::string long_name(10000, 'A');
  const std::string long_digits = "X" + std::string(10000, '9');
  const std::string many_rules = "A1B" + std::string(5000, ',');
  const char* strings[] = {"garbage",   "+",        "-",          "<",      "<unterminated", "A99999999999B-99999999",
                           ",,,,",      "A-1B,M13.9.9,M0.0.0", "A1B,J0,J366", "A1B,M3.5.0/99999999,M10.5.0/-9999999",
                           ":",         "",         "A1B,400,-1", long_name.c_str(), long_digits.c_str(),
                           many_rules.c_str()};
  for (const char* s : strings) {
    set_tz(s);
    const ZoneSettings& zone = current_zone();
    EXPECT_LE(zone.standard_name.size(), 64u);
    EXPECT_LE(std::abs(zone.standard_offset), 24 * 3600);
    EXPECT_LE(std::abs(zone.daylight_offset), 24 * 3600 + 3600);
    for (time_value t : {time_value{0}, time_value{1720000000}, time_value{4102444799}}) {
      tm local;
      ASSERT_NE(localtime_r(&t, &local), nullptr) << s;
      EXPECT_LE(std::abs(local.tm_gmtoff), 25 * 3600) << s;
      tm copy = local;
      EXPECT_EQ(mktime(&copy), t) << s;
    }
  }
}

}  // namespace
}  // namespace zvx
