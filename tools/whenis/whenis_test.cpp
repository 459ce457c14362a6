// Whenis run as a user would, against GNU date -d for the forms both read.
#include <gtest/gtest.h>

#include <time.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tools/whenis/forms.h"
#include "support/scratch.h"

namespace zvx::test {
namespace {

// "Now" for every run: 2024-06-15 10:20:30 UTC, a Saturday; 12:20:30 CEST.
const char fake_now[] = "ZVX_FAKE_NOW=1718446830";
const char paris_rule[] = "CET-1CEST,M3.5.0,M10.5.0/3";

class WhenisTest : public ProgramTest {
 protected:
  RunResult whenis(const std::vector<std::string>& args, const char* tz = paris_rule, const char* now = fake_now) {
    RunOptions options;
    options.env = {now, tz ? std::string("TZ=") + tz : std::string("TZ")};
    return run("whenis", args, options);
  }
};

std::vector<std::string> lines(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) out.push_back(line);
  return out;
}

using whenis::forms;

bool has(const std::string& form, const char* part) { return form.find(part) != std::string::npos; }

// What both programs are compared on: the fields the input gives. A date
// without a year takes the year of "now", which GNU date reads from the real
// clock, so those compare without the year; a lone weekday compares by name.
std::string compared_fields(const std::string& form) {
  const bool year = has(form, "%F") || has(form, "%x") || has(form, "%D") || has(form, "%Y");
  const bool month = year || has(form, "%B") || has(form, "%b");
  const bool time = has(form, "%T") || has(form, "%X") || has(form, "%H");
  const bool weekday = has(form, "%A") || has(form, "%a");
  std::string out = year ? "%F " : month ? "%m-%d " : weekday ? "%a " : "";
  if (time) out += "%T";
  if (year && time) out += " %z";
  while (out.back() == ' ') out.pop_back();
  return out;
}

TEST_F(WhenisTest, AgreesWithGnuDateForEveryFormItReads) {
  // Tuesday 2024-01-16 19:08:09 at +0530.
  std::tm sample{};
  sample.tm_year = 124, sample.tm_mon = 0, sample.tm_mday = 16, sample.tm_hour = 19, sample.tm_min = 8;
  sample.tm_sec = 9, sample.tm_wday = 2, sample.tm_yday = 15;
  sample.tm_gmtoff = 5 * 3600 + 1800;
  std::vector<int> rejected_by_date;
  for (int row = 1; row <= 88; ++row) {
    const std::string form = forms[row - 1];
    char input[128];
    ASSERT_GT(::strftime(input, sizeof input, form.c_str(), &sample), 0u);
    const std::string fields = compared_fields(form);
    const RunResult ours = whenis({"-F" + fields, input});
    ASSERT_EQ(ours.status, 0) << row << " " << input << ": " << ours.err;
    RunOptions options;
    options.env = {std::string("TZ=") + paris_rule};
    const RunResult date = run_command({"date", "-d", input, "+" + fields}, options);
    if (date.status != 0) {
      rejected_by_date.push_back(row);
      continue;
    }
    EXPECT_EQ(ours.out, date.out) << "row " << row << " \"" << input << "\"";
  }
  // GNU date does not read a time after "day," without a year.
  EXPECT_EQ(rejected_by_date, (std::vector<int>{50, 51, 52, 53, 65, 66, 67, 68}));
}

TEST_F(WhenisTest, CompletesMissingPartsFromNow) {
  const struct {
    const char* input;
    const char* expected;
  } cases[] = {
      // A date alone takes the current time of day, read at the offset in
      // force on that date.
      {"2024-01-16", "2024-01-16 12:20:30 +0100"},
      {"01/16/24", "2024-01-16 12:20:30 +0100"},
      {"2024-01-16 19:08", "2024-01-16 19:08:00 +0100"},
      {"January 16", "2024-01-16 12:20:30 +0100"},
      {"Jan 16 19:08", "2024-01-16 19:08:00 +0100"},
      // A weekday is the next such day, today when it is today's.
      {"Saturday", "2024-06-15 12:20:30 +0200"},
      {"Sunday 08:00", "2024-06-16 08:00:00 +0200"},
      {"fri", "2024-06-21 12:20:30 +0200"},
      {"Mon 23:59:59", "2024-06-17 23:59:59 +0200"},
      {"07:00", "2024-06-15 07:00:00 +0200"},
      {"25:00", nullptr},
      // Offsets given keep their instant; seconds stay.
      {"Tuesday January 16, 2024 19:08:09 +0530", "2024-01-16 14:38:09 +0100"},
      {"2024-03-01 12:00 +0130", "2024-03-01 11:30:00 +0100"},
      // A leap day; "Feb 31" is refused (ImpossibleDayOfMonthIsRefused).
      {"2024-02-29 00:00:00", "2024-02-29 00:00:00 +0100"},
      // The repeated hour is read in standard time, whatever the season of
      // "now" (this once kept the summer offset of a summer "now").
      {"2023-10-29 02:30:00", "2023-10-29 02:30:00 +0100"},
  };
  std::vector<std::string> args;
  for (const auto& c : cases) {
    const RunResult r = whenis({c.input});
    if (!c.expected) {
      EXPECT_EQ(r.status, 1) << c.input;
      continue;
    }
    EXPECT_EQ(r.status, 0) << c.input << ": " << r.err;
    EXPECT_EQ(r.out, std::string(c.expected) + "\n") << c.input;
  }
}

TEST_F(WhenisTest, SummerDateReadInWinterUsesTheSummerOffset) {
  // "Now" in January; the date is in July.
  const RunResult r = whenis({"2024-07-01 12:00"}, "Europe/Paris", "ZVX_FAKE_NOW=1705000000");
  EXPECT_EQ(r.out, "2024-07-01 12:00:00 +0200\n");
}

TEST_F(WhenisTest, LocalTimeInDaylightChangeIgnoresSeasonOfNow) {
  // Each input is read the same with "now" in winter and in summer. The
  // repeated hour takes the smaller offset (the time after the change), as
  // GNU date does; the skipped hour moves forward by the difference.
  const struct {
    const char* tz;
    const char* input;
    const char* expected;
  } cases[] = {
      {"Europe/Paris", "2024-03-31 01:59", "2024-03-31 01:59:00 +0100"},
      {"Europe/Paris", "2024-03-31 02:30", "2024-03-31 03:30:00 +0200"},
      {"Europe/Paris", "2024-03-31 03:00", "2024-03-31 03:00:00 +0200"},
      {"Europe/Paris", "2024-10-27 01:59", "2024-10-27 01:59:00 +0200"},
      {"Europe/Paris", "2024-10-27 02:30", "2024-10-27 02:30:00 +0100"},
      {"Europe/Paris", "2024-10-27 03:00", "2024-10-27 03:00:00 +0100"},
      {paris_rule, "2024-10-27 02:00:00", "2024-10-27 02:00:00 +0100"},
      // Daylight time in winter in the zone string: +0000 is still the time
      // after the clocks go back.
      {"Europe/Dublin", "2024-10-27 01:30", "2024-10-27 01:30:00 +0000"},
      {"Europe/Dublin", "2024-03-31 01:30", "2024-03-31 02:30:00 +0100"},
      // Southern hemisphere: summer at the turn of the year.
      {"Australia/Sydney", "2024-04-07 02:30", "2024-04-07 02:30:00 +1000"},
      {"Australia/Sydney", "2024-10-06 02:30", "2024-10-06 03:30:00 +1100"},
      {"Asia/Tokyo", "2024-03-31 02:30", "2024-03-31 02:30:00 +0900"},
  };
  for (const auto& c : cases) {
    for (const char* now : {"ZVX_FAKE_NOW=1705000000", fake_now}) {
      const RunResult r = whenis({c.input}, c.tz, now);
      EXPECT_EQ(r.status, 0) << c.tz << " " << c.input << ": " << r.err;
      EXPECT_EQ(r.out, std::string(c.expected) + "\n") << c.tz << " " << c.input << " " << now;
    }
    // GNU date refuses the skipped hour; every other answer is its own.
    RunOptions options;
    options.env = {std::string("TZ=") + c.tz};
    const RunResult date = run_command({"date", "-d", c.input, "+%F %T %z"}, options);
    if (date.status == 0) {
      EXPECT_EQ(date.out, std::string(c.expected) + "\n") << c.tz << " " << c.input;
    }
  }
}

TEST_F(WhenisTest, ImpossibleDayOfMonthIsRefused) {
  for (const char* bad : {"2024-02-30", "2024-01-00", "February 29, 2023", "Feb 31", "04/31/24",
                          "2023-02-29 10:00", "Friday November 31, 2024 10:00:00 +0100", "2100-02-29"}) {
    for (const char* mode : {"-UTC-", "-UTC+"}) {
      const RunResult r = whenis({mode, bad});
      EXPECT_EQ(r.status, 1) << mode << " " << bad;
      EXPECT_EQ(r.out, "") << mode << " " << bad;
      EXPECT_NE(r.err.find("is not a date"), std::string::npos) << bad << ": " << r.err;
    }
  }
  // Still accepted: leap days, hour 24, and a weekday that lies in the next
  // month (with "now" on Saturday 2024-06-29).
  const RunResult r = whenis({"2024-02-29", "2000-02-29 10:00", "2024-01-31 24:00", "Tuesday"}, paris_rule,
                             "ZVX_FAKE_NOW=1719656430");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(lines(r.out), (std::vector<std::string>{"2024-02-29 12:20:30 +0100", "2000-02-29 10:00:00 +0100",
                                                    "2024-02-01 00:00:00 +0100", "2024-07-02 12:20:30 +0200"}));
}

TEST_F(WhenisTest, InstantsThatLookLikeFailuresAndFarYears) {
  // One second before 1970 is the value that also stands for a failure; far
  // years use the calendar that reading and showing share.
  const struct {
    std::vector<std::string> args;
    const char* tz;
    const char* expected;
  } cases[] = {
      {{"-UTC", "1969-12-31 23:59:59"}, nullptr, "1969-12-31 23:59:59 +0000"},
      {{"-UTC", "-F%s", "1969-12-31 23:59:59"}, nullptr, "-1"},
      {{"1969-12-31 23:59:59"}, "UTC0", "1969-12-31 23:59:59 +0000"},
      {{"1970-01-01 00:59:59 +0100"}, "UTC0", "1969-12-31 23:59:59 +0000"},
      {{"1970-01-01 00:59:59"}, "<+01>-1", "1970-01-01 00:59:59 +0100"},
      {{"-UTC", "2850-06-01 12:00:00"}, nullptr, "2850-06-01 12:00:00 +0000"},
      {{"-UTC", "2800-02-29 12:00:00"}, nullptr, "2800-02-29 12:00:00 +0000"},
      {{"-UTC", "-F%F %s", "2900-03-01 00:00:00"}, nullptr, "2900-03-01 29353104000"},  // date -u -d 2900-03-01 +%s
      {{"2850-06-01 12:00:00"}, paris_rule, "2850-06-01 12:00:00 +0200"},
  };
  for (const auto& c : cases) {
    const RunResult r = whenis(c.args, c.tz);
    EXPECT_EQ(r.status, 0) << c.args.back() << ": " << r.err;
    EXPECT_EQ(r.out, std::string(c.expected) + "\n") << c.args.back();
  }
  // 2900 has no 29 February.
  EXPECT_EQ(whenis({"-UTC", "2900-02-29 12:00:00"}).status, 1);
}

TEST_F(WhenisTest, LongOutputIsShownWhole) {
  RunResult r = whenis({"-F%1000Y", "2024-01-16"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, std::string(996, '0') + "2024\n");
  const std::string text(100000, 'x');
  r = whenis({"-F" + text + "%F", "2024-01-16"});
  EXPECT_TRUE(r.out == text + "2024-01-16\n") << r.out.size() << " bytes";
  // Beyond a mebibyte (2000 times 1000 bytes) the line is "?".
  std::string huge;
  for (int i = 0; i < 2000; ++i) huge += "%1000Y";
  r = whenis({"-F" + huge, "2024-01-16"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out.substr(0, 40), "?\n");
}

TEST_F(WhenisTest, SwitchesApplyLeftToRight) {
  const RunResult r = whenis({"-F%F %T %Z", "2024-07-01 12:00", "-TZ=EST5EDT,M3.2.0,M11.1.0", "2024-07-01 12:00",
                              "-UTC", "2024-07-01 12:00", "-UTC-", "-F", "2024-07-01 12:00", "-F:%s", "1970-01-01 00:00:00"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(lines(r.out), (std::vector<std::string>{"2024-07-01 12:00:00 CEST", "2024-07-01 12:00:00 EDT",
                                                    "2024-07-01 12:00:00 UTC", "?", "18000"}));
}

TEST_F(WhenisTest, CurrentTimeWithoutDates) {
  EXPECT_EQ(whenis({}).out, "2024-06-15 12:20:30 +0200\n");
  EXPECT_EQ(whenis({}, nullptr).out, "2024-06-15 10:20:30 +0000\n");
  EXPECT_EQ(whenis({"/TZ:Europe/Paris", "/UTC"}).out, "2024-06-15 10:20:30 +0000\n");
  EXPECT_EQ(whenis({"-tz=<+0530>-5:30"}).out, "2024-06-15 15:50:30 +0530\n");
  EXPECT_EQ(whenis({"-LOCALFORMAT"}).out, "06/15/24 12:20:30 CEST\n");
  EXPECT_EQ(whenis({"-localformat+", "-LocalFormat"}).out, "2024-06-15 12:20:30 +0200\n");
  EXPECT_EQ(whenis({"-F%c", "-localformat-"}).out, "2024-06-15 12:20:30 +0200\n");
  // An empty TZ is universal time and is called so.
  EXPECT_EQ(whenis({"-F%T %Z"}, "").out, "10:20:30 UTC\n");
  // Zone names that are links.
  EXPECT_EQ(whenis({"-TZ=US/Eastern", "-TZ:Asia/Calcutta", "-F%T %Z"}, "Japan").out, "15:50:30 IST\n");
  EXPECT_EQ(whenis({"-F%T %Z"}, "US/Eastern").out, "06:20:30 EDT\n");
}

TEST_F(WhenisTest, Errors) {
  // An unreadable date ends the run; earlier lines stay.
  RunResult r = whenis({"2024-01-16 10:00", "2024-01-16 10:00 extra", "2024-01-17"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "2024-01-16 10:00:00 +0100\n");
  EXPECT_NE(r.err.find("2024-01-16 10:00 extra"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("WHENIS [/?]"), std::string::npos) << r.err;

  for (const char* bad : {"", "tomorrow", "1899-01-01", "2024-13-01", "12:60", "+", "2024-01-16T10:00"}) {
    r = whenis({bad});
    EXPECT_EQ(r.status, 1) << bad;
    EXPECT_EQ(r.out, "") << bad;
    EXPECT_NE(r.err.find("is not a date"), std::string::npos) << bad << ": " << r.err;
  }
  r = whenis({"-TZ="});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("TZ option needs a value"), std::string::npos) << r.err;
  // A zone name that names no zone file is refused, not taken as UTC.
  for (const char* zone : {"-TZ=Europe/Pari", "-TZ=:Nowhere", "-TZ:../../etc/passwd"}) {
    r = whenis({zone, "2024-01-16 10:00"});
    EXPECT_EQ(r.status, 1) << zone;
    EXPECT_EQ(r.out, "") << zone;
    EXPECT_NE(r.err.find("is not known"), std::string::npos) << zone << ": " << r.err;
  }
  r = whenis({"-TZ=:Europe/Paris", "2024-07-16 10:00", "-TZ=EST5EDT,M3.2.0/2,M11.1.0", "2024-07-16 10:00"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "2024-07-16 10:00:00 +0200\n2024-07-16 10:00:00 -0400\n");
  r = whenis({"-Q"});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("Unknown switch \"Q\""), std::string::npos) << r.err;
  // A "now" that cannot be broken down.
  r = whenis({}, paris_rule, "ZVX_FAKE_NOW=9223372036854775807");
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("could not be converted"), std::string::npos) << r.err;
  r = whenis({"-?"});
  EXPECT_EQ(r.status, 0);
  EXPECT_NE(r.out.find("WHENIS (zvx)"), std::string::npos) << r.out;
}

// Every zone file name of the installed data: links, posix/ and right/
// included.
std::vector<std::string> installed_zone_names() {
  namespace fs = std::filesystem;
  const fs::path folder = "/usr/share/zoneinfo";
  std::vector<std::string> names;
  for (auto it = fs::recursive_directory_iterator(folder, fs::directory_options::follow_directory_symlink);
       it != fs::recursive_directory_iterator(); ++it) {
    std::error_code error;
    if (!it->is_regular_file(error)) continue;
    std::ifstream in(it->path(), std::ios::binary);
    char head[4] = {};
    if (!in.read(head, 4) || std::string(head, 4) != "TZif") continue;
    names.push_back(it->path().lexically_relative(folder).string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

TEST_F(WhenisTest, EveryInstalledZoneNameGivesTheOffsetGnuDateGives) {
  // Instants after the last change of any zone's rules, where each rule
  // string decides, and before the last change the leap-second zones list
  // (they hold no rule string, so GNU date keeps their last offset for ever):
  // summer, winter, and the weeks between the spring changes of America and
  // Europe.
  const std::vector<std::string> instants = {"2025-07-15 12:00:00 +0000", "2025-12-15 12:00:00 +0000",
                                             "2026-03-25 12:00:00 +0000"};
  const std::vector<std::string> zones = installed_zone_names();
  ASSERT_GT(zones.size(), 1000u);
  const std::string dates = scratch.write("dates", instants[0] + "\n" + instants[1] + "\n" + instants[2] + "\n");

  // Ours: one run, a TZ switch before each zone's instants.
  std::vector<std::string> args = {"-F%z"};
  for (const std::string& zone : zones) {
    args.push_back("-TZ=" + zone);
    args.insert(args.end(), instants.begin(), instants.end());
  }
  const RunResult ours = whenis(args, nullptr);
  ASSERT_EQ(ours.status, 0) << ours.err.substr(0, 400);
  const std::vector<std::string> our_lines = lines(ours.out);
  ASSERT_EQ(our_lines.size(), zones.size() * instants.size());

  // GNU date: one run per zone, several at a time.
  std::vector<std::string> theirs(zones.size());
  std::atomic<std::size_t> next{0};
  std::vector<std::thread> workers;
  for (int w = 0; w < 4; ++w)
    workers.emplace_back([&] {
      for (std::size_t i; (i = next++) < zones.size();) {
        RunOptions options;
        options.env = {"TZ=" + zones[i]};
        theirs[i] = run_command({"date", "-f", dates, "+%z"}, options).out;
      }
    });
  for (std::thread& w : workers) w.join();

  int differences = 0;
  for (std::size_t i = 0; i < zones.size() && differences < 10; ++i) {
    std::string mine;
    for (std::size_t k = 0; k < instants.size(); ++k) mine += our_lines[i * instants.size() + k] + "\n";
    // GNU date writes an offset of 0 in a zone named "-00" as "-0000".
    for (std::size_t at; (at = theirs[i].find("-0000")) != std::string::npos;) theirs[i][at] = '+';
    if (mine == theirs[i]) continue;
    ++differences;
    ADD_FAILURE() << zones[i] << ": ours\n" << mine << "GNU date\n" << theirs[i];
  }
}

// Every example the help text lists is read as shown.
TEST_F(WhenisTest, HelpExamplesWork) {
  const RunResult help = whenis({"-?"});
  ASSERT_EQ(help.status, 0);
  std::vector<std::string> examples;
  bool in_list = false;
  for (const std::string& line : lines(help.out)) {
    if (line == "Forms read, for example:") in_list = true;
    else if (in_list && line.rfind("  ", 0) == 0) examples.push_back(line.substr(2));
    else in_list = false;
  }
  ASSERT_GE(examples.size(), 5u) << help.out;
  for (const std::string& example : examples) {
    for (const char* mode : {"-UTC-", "-UTC+"}) {
      const RunResult r = whenis({mode, example});
      EXPECT_EQ(r.status, 0) << mode << " " << example << ": " << r.err;
    }
  }
}

TEST_F(WhenisTest, AbsurdZonesNeverCrash) {
  const std::string huge(10000, 'Z');
  for (const std::string& tz : {std::string("garbage"), std::string("XX-99999:99:99YY,M99.9.9"), huge,
                                std::string(":../../etc/passwd"), std::string("<<<>>>")}) {
    const RunResult r = whenis({"2024-01-16 10:00", "Monday"}, tz.c_str());
    EXPECT_EQ(r.status, 0) << tz.substr(0, 40) << ": " << r.err;
    EXPECT_EQ(lines(r.out).size(), 2u) << tz.substr(0, 40);
  }
}

}  // namespace
}  // namespace zvx::test
