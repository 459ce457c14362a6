// The REXX functions, called by REXX programs under regina and, for the
// return codes the interpreter does not show, directly.
#define INCL_RXFUNC
#include <rexxsaa.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "support/scratch.h"

extern "C" {
APIRET APIENTRY ZvxSetLocalDateTime(PCSZ, ULONG, PRXSTRING, PCSZ, PRXSTRING);
APIRET APIENTRY ZvxSetUTCDateTime(PCSZ, ULONG, PRXSTRING, PCSZ, PRXSTRING);
APIRET APIENTRY ZvxQueryShortDateFormat(PCSZ, ULONG, PRXSTRING, PCSZ, PRXSTRING);
APIRET APIENTRY ZvxQueryShortTimeFormat(PCSZ, ULONG, PRXSTRING, PCSZ, PRXSTRING);
APIRET APIENTRY ZvxQueryUTCOffset(PCSZ, ULONG, PRXSTRING, PCSZ, PRXSTRING);
}

namespace zvx::test {
namespace {

// Seconds since 1970 of a date as GNU date reads it, in zone tz.
long long date_seconds(const std::string& text, const std::string& tz) {
  // A zone inside the text, such as "-0500" or "UTC", wins over TZ; without one the text is read
  // in tz.
  const RunResult r = run_command({"date", "-d", text, "+%s"}, {.env = {"TZ=" + tz}});
  EXPECT_EQ(r.status, 0) << text << ": " << r.err;
  return std::atoll(r.out.c_str());
}

// Each test starts an interpreter as a child process and sees its effect in two places: the
// printed output and the clock file in the scratch folder. The fixture object is made anew for
// each test, so no clock file carries over from another.
class Rexx : public ::testing::Test {
 protected:
  // Runs the statements under regina with the library; the clock is the file.
  RunResult rexx(const std::string& statements, std::vector<std::string> env = {}) {
    env.push_back("LD_LIBRARY_PATH=" + bin_dir() + "/../lib");
    env.push_back("ZVX_CLOCK_FILE=" + clock_file());
#ifdef ZVX_ASAN_RUNTIME
    // The interpreter is not built with the sanitizers; the library is.
    env.push_back("LD_PRELOAD=" ZVX_ASAN_RUNTIME);
    env.push_back("ASAN_OPTIONS=detect_leaks=0");
#endif
    return run_command({"regina", source_dir() + "/libs/rexx/tests/run.rexx", statements}, {.env = env});
  }
  std::string clock_file() const { return scratch / "clock"; }
  // The time the clock was set to, read back by GNU date.
  long long clock_seconds() {
    std::string line = read_file(clock_file());
    // A clock that was not set gives -1, which differs from the seconds the tests expect.
    if (line.empty()) return -1;
    line.pop_back();
    return date_seconds(line, "UTC0");
  }
  ScratchDir scratch;
};

TEST_F(Rexx, UtcOffsetAgreesWithDate) {
  // The two times are noon UTC on 2024-01-15 and 2024-07-15, so CET-1CEST is checked with and
  // without summer time.
  const struct {
    const char* tz;
    long long now;
  } cases[] = {
      {"UTC0", 1705320000},           {"CET-1CEST", 1705320000},   {"CET-1CEST", 1721044800},
      {"EST5EDT", 1721044800},        {"Europe/Paris", 1721044800}, {"Asia/Kolkata", 1705320000},
      {"<-0330>3:30", 1705320000},    {"America/St_Johns", 1721044800},
  };
  for (const auto& c : cases) {
    const std::string now = std::to_string(c.now);
    const RunResult oracle = run_command({"date", "-d", "@" + now, "+%z"}, {.env = {std::string("TZ=") + c.tz}});
    const int hhmm = std::atoi(oracle.out.c_str());
    // Works for both signs, as division truncates toward zero: +0530 gives 5 * 3600 + 30 * 60 =
    // 19800, and -0330 gives -3 * 3600 - 30 * 60 = -12600.
    const int expected = (hhmm / 100) * 3600 + (hhmm % 100) * 60;
    const RunResult r = rexx("say ZvxQueryUTCOffset()", {std::string("TZ=") + c.tz, "ZVX_FAKE_NOW=" + now});
    EXPECT_EQ(r.out, std::to_string(expected) + "\n") << c.tz << " " << r.err;
    // The same zone set from REXX, after starting in universal time.
    const RunResult inner = rexx("say ZvxQueryUTCOffset(); call value 'TZ', '" + std::string(c.tz) +
                                     "', 'ENVIRONMENT'; say ZvxQueryUTCOffset()",
                                 {"TZ", "ZVX_FAKE_NOW=" + now});
    // The 0 comes from the first call and the offset from the second, so the function must notice
    // a zone changed while the process runs.
    EXPECT_EQ(inner.out, "0\n" + std::to_string(expected) + "\n") << c.tz << " " << inner.err;
  }
}

TEST_F(Rexx, ClockIsSetToTheUniversalTimeAsked) {
  const long long winter = 1705320000;  // 2024-01-15 12:00:00 UTC
  // Omitted and empty arguments keep the current value: with only the hour 25 given, noon on
  // 2024-01-15 becomes 01:00 on the 16th. Month 13 likewise carries into January 2025. An offset
  // is in seconds east of UTC and is subtracted, so 12:00 with 5400 is 10:30 UTC. Digits with a
  // leading zero are decimal ('010' is 10), and "0x" marks hexadecimal ('0x0A' is 10).
  const struct {
    const char* call;
    const char* tz;
    long long now;
    std::string expected;  // as GNU date reads it in tz
  } cases[] = {
      {"ZvxSetLocalDateTime(2024, 7, 15, 12, 0, 0)", "Europe/Paris", winter, "2024-07-15 12:00:00"},
      // Without an offset: the one in force on the date set, not now's.
      {"ZvxSetLocalDateTime(2024, 7, 1, 12, 0, 0)", "Europe/Paris", winter, "2024-07-01 12:00:00"},
      {"ZvxSetLocalDateTime(2024, 1, 15, 12, 0, 0, -18000)", "Europe/Paris", winter, "2024-01-15 12:00:00 -0500"},
      {"ZvxSetLocalDateTime(2024, 3, 1, 12, 0, 0)", "CET-1", winter, "2024-03-01 12:00:00"},
      {"ZvxSetLocalDateTime(2030)", "UTC0", 1709648116, "2030-03-05 14:15:16"},  // only the year changes
      {"ZvxSetLocalDateTime(2024, '', 1)", "UTC0", winter, "2024-01-01 12:00:00"},
      {"ZvxSetLocalDateTime(2024, 13, 1, 0, 0, 0)", "UTC0", winter, "2025-01-01 00:00:00"},
      {"ZvxSetLocalDateTime(2024, '08', '09', '0x0A', '010', 0)", "UTC0", winter, "2024-08-09 10:10:00"},
      {"ZvxSetUTCDateTime(2024, 2, 29, 23, 59, 59)", "Europe/Paris", winter, "2024-02-29 23:59:59 UTC"},
      {"ZvxSetUTCDateTime(2024, 3, 1, 12, 0, 0, 5400)", "Europe/Paris", winter, "2024-03-01 10:30:00 UTC"},
      {"ZvxSetUTCDateTime(, , , 25)", "UTC0", winter, "2024-01-16 01:00:00 UTC"},
  };
  for (const auto& c : cases) {
    // Without this a call that set nothing could pass on the time left by the row before.
    std::remove(clock_file().c_str());
    const RunResult r = rexx(std::string("say ") + c.call, {std::string("TZ=") + c.tz, "ZVX_FAKE_NOW=" + std::to_string(c.now)});
    EXPECT_EQ(r.out, "0\n") << c.call << " " << r.err;
    EXPECT_EQ(clock_seconds(), date_seconds(c.expected, c.tz)) << c.call << ": " << read_file(clock_file());
  }
}

TEST_F(Rexx, IncorrectCallsRaiseTheErrorAndLeaveTheClock) {
  // The refused forms include a wrong argument count, a trailing blank, a sign or "0x" without
  // digits and a number beyond 32 bits. The last two rows are well-formed calls whose dates the
  // clock rejects, so they print a code and raise no error.
  const struct {
    const char* call;
    const char* out;
  } cases[] = {
      {"ZvxSetLocalDateTime()", "SYNTAX 40\n"},
      {"ZvxSetUTCDateTime(1, 2, 3, 4, 5, 6, 7, 8)", "SYNTAX 40\n"},
      {"ZvxSetLocalDateTime(2024, '12 ')", "SYNTAX 40\n"},
      {"ZvxSetLocalDateTime(2024, '1x')", "SYNTAX 40\n"},
      {"ZvxSetUTCDateTime(99999999999)", "SYNTAX 40\n"},
      {"ZvxSetUTCDateTime('0x')", "SYNTAX 40\n"},
      {"ZvxSetUTCDateTime(2024, 1, 1, 0, 0, 0, '+')", "SYNTAX 40\n"},
      {"ZvxQueryShortDateFormat(1)", "SYNTAX 40\n"},
      {"ZvxQueryShortTimeFormat(1, 2, 3)", "SYNTAX 40\n"},
      {"ZvxQueryShortTimeFormat('a', 0)", "SYNTAX 40\n"},
      {"ZvxQueryUTCOffset(0)", "SYNTAX 40\n"},
      // A correct call the clock refuses: its code (invalid parameter) is the result.
      {"ZvxSetUTCDateTime(10000, 1, 1)", "87\n"},
      {"ZvxSetUTCDateTime(1969, 12, 31)", "87\n"},
  };
  for (const auto& c : cases) {
    const RunResult r = rexx(std::string("say ") + c.call, {"TZ=UTC0", "ZVX_FAKE_NOW=1705320000"});
    EXPECT_EQ(r.out, c.out) << c.call << " " << r.err;
    // The clock file starts out absent, so text in it would mean that a refused call had set the
    // clock.
    EXPECT_EQ(read_file(clock_file()), "") << c.call;
  }
}

// Locales built for the test with localedef, in its own folder.
class RexxLocales : public Rexx {
 protected:
  // Runs once before the first test of the suite; a locale that cannot be built clears the flag,
  // and the test is then skipped instead of failing.
  static void SetUpTestSuite() {
    folder = new ScratchDir;
    for (const char* name : {"en_US", "de_DE", "sv_SE"}) {
      const auto r = run_command({"localedef", "-i", name, "-f", "UTF-8", folder->path() + "/" + name + ".UTF-8"});
      if (r.status != 0) built = false;
    }
  }
  static void TearDownTestSuite() {
    delete folder;
    folder = nullptr;
  }
  static ScratchDir* folder;
  static bool built;
};
ScratchDir* RexxLocales::folder = nullptr;
bool RexxLocales::built = true;

TEST_F(RexxLocales, CountryFormatsAgreeWithTheLocale) {
  if (!built) GTEST_SKIP() << "localedef could not build the test locales";
  for (const char* name : {"C", "en_US.UTF-8", "de_DE.UTF-8", "sv_SE.UTF-8"}) {
    // The same environment goes to locale and to the interpreter, so both look in the test's
    // folder.
    const std::vector<std::string> env = {std::string("LC_ALL=") + name, "LOCPATH=" + folder->path()};
    const RunResult oracle = run_command({"locale", "d_fmt", "t_fmt"}, {.env = env});
    const std::string d_fmt = oracle.out.substr(0, oracle.out.find('\n'));
    const std::string t_fmt = oracle.out.substr(oracle.out.find('\n') + 1);
    // The positions of the conversion letters give the order of the fields: "%m/%d/%y" has month
    // 1, day 4, year 7 and so order 0, "%d.%m.%Y" gives 1 and "%Y-%m-%d" gives 2.
    const auto day = d_fmt.find_first_of("de"), month = d_fmt.find_first_of("mbB"), year = d_fmt.find_first_of("yY");
    const int date = year < month && year < day ? 2 : day < month ? 1 : 0;
    // 0 stands for a 12-hour clock, recognised by "%r" or "%I", and 1 for a 24-hour one.
    const int time = t_fmt.find("%r") != std::string::npos || t_fmt.find("%I") != std::string::npos ? 0 : 1;
    const RunResult r = rexx(
        "say ZvxQueryShortDateFormat() ZvxQueryShortTimeFormat() ZvxQueryShortDateFormat(0, 0) "
        "ZvxQueryShortTimeFormat('', 850) ZvxQueryShortDateFormat(49, 0)",
        env);
    // A locale with the day first and 24 hours must print "1 1 1 1 -1": a first argument of 0 or
    // '' gives the same as no arguments, and 49 gives -1.
    EXPECT_EQ(r.out, std::to_string(date) + " " + std::to_string(time) + " " + std::to_string(date) + " " +
                         std::to_string(time) + " -1\n")
        << name << " " << d_fmt << " " << t_fmt << r.err;
  }
}

// Direct calls: the code of each incorrect call, and argument strings the
// interpreter would never pass.
struct Argument {
  std::optional<std::string> text;  // nullopt: no string at all
};

// Calls a handler directly in this process. The strings point into args without a copy and carry
// their own lengths, so embedded zeros reach the handler.
APIRET call(RexxFunctionHandler* function, const std::vector<Argument>& args, std::string& result) {
  std::vector<RXSTRING> strings;
  for (const auto& a : args) {
    RXSTRING s;
    s.strptr = a.text ? const_cast<char*>(a.text->data()) : nullptr;
    s.strlength = a.text ? a.text->size() : 99;  // a length without a string is not read
    strings.push_back(s);
  }
  char buffer[RXAUTOBUFLEN];
  RXSTRING out{sizeof buffer, buffer};
  const APIRET rc = function("F", static_cast<ULONG>(strings.size()), strings.empty() ? nullptr : strings.data(),
                             nullptr, &out);
  result.assign(out.strptr, out.strlength);
  return rc;
}

class RexxCodes : public ::testing::Test {
 protected:
  // The handlers run in this process here, so the clock file, the fixed time and the zone are set
  // in its own environment.
  void SetUp() override {
    ::setenv("ZVX_CLOCK_FILE", clock.c_str(), 1);
    ::setenv("ZVX_FAKE_NOW", "1705320000", 1);
    ::setenv("TZ", "UTC0", 1);
  }
  // Removes them again so that later tests in the process do not inherit them.
  void TearDown() override {
    ::unsetenv("ZVX_CLOCK_FILE");
    ::unsetenv("ZVX_FAKE_NOW");
    ::unsetenv("TZ");
  }
  ScratchDir scratch;
  std::string clock = scratch / "clock";
};

TEST_F(RexxCodes, EachArgumentHasItsCode) {
  const std::string ok = "1";
  // 40 is a wrong argument count. For the setters a bad argument gives 48 minus its position: 47
  // for the first, the year, then 46, down to 41 for the seventh. The query functions give 41 for
  // a bad argument.
  const struct {
    RexxFunctionHandler* function;
    std::vector<Argument> args;
    APIRET code;
  } cases[] = {
      {ZvxSetLocalDateTime, {}, 40},
      {ZvxSetUTCDateTime, std::vector<Argument>(8, {ok}), 40},
      {ZvxSetUTCDateTime, {{"x"}, {ok}, {ok}, {ok}, {ok}, {ok}, {ok}}, 47},
      {ZvxSetUTCDateTime, {{ok}, {"x"}, {ok}, {ok}, {ok}, {ok}, {ok}}, 46},
      {ZvxSetUTCDateTime, {{ok}, {ok}, {"x"}, {ok}, {ok}, {ok}, {ok}}, 45},
      {ZvxSetUTCDateTime, {{ok}, {ok}, {ok}, {"x"}, {ok}, {ok}, {ok}}, 44},
      {ZvxSetLocalDateTime, {{ok}, {ok}, {ok}, {ok}, {"x"}, {ok}, {ok}}, 43},
      {ZvxSetLocalDateTime, {{ok}, {ok}, {ok}, {ok}, {ok}, {"x"}, {ok}}, 42},
      {ZvxSetLocalDateTime, {{ok}, {ok}, {ok}, {ok}, {ok}, {ok}, {"x"}}, 41},
      {ZvxSetLocalDateTime, {{"x"}, {"y"}}, 46},  // read from the last argument down
      {ZvxSetLocalDateTime, {{"2024"}, {"12 "}}, 46},
      {ZvxSetLocalDateTime, {{"2024"}, {std::string("1\0", 2)}}, 46},
      {ZvxSetLocalDateTime, {{"2024"}, {"0x"}}, 46},
      {ZvxSetLocalDateTime, {{"2024"}, {"-"}}, 46},
      {ZvxSetLocalDateTime, {{"2024"}, {"4294967296"}}, 46},
      {ZvxSetLocalDateTime, {{"3000000000"}}, 47},  // does not fit the year field
      {ZvxSetLocalDateTime, {{"2024"}, {std::nullopt}, {"09"}}, 0},
      {ZvxQueryShortDateFormat, {{ok}}, 40},
      {ZvxQueryShortDateFormat, {{"0"}, {"zero"}}, 41},
      {ZvxQueryShortTimeFormat, {{"1 2"}, {"0"}}, 41},
      {ZvxQueryShortTimeFormat, {{std::nullopt}, {std::nullopt}}, 0},
      {ZvxQueryUTCOffset, {{std::nullopt}}, 40},
  };
  for (const auto& c : cases) {
    // A row that succeeds can write the clock, so the file is removed before the next call.
    std::remove(clock.c_str());
    std::string result;
    EXPECT_EQ(call(c.function, c.args, result), c.code) << c.args.size();
    if (c.code != 0) {
      EXPECT_EQ(read_file(clock), "") << c.args.size();
    }
  }
}

TEST_F(RexxCodes, ArgumentsAreReadByTheirLengths) {
  // "2025" followed by digits that are not part of the argument.
  const std::string year = "20251999";
  // Reading on to the terminating zero would give 20251999 instead of 2025.
  RXSTRING args[1] = {{4, const_cast<char*>(year.data())}};
  char buffer[RXAUTOBUFLEN];
  RXSTRING out{sizeof buffer, buffer};
  ASSERT_EQ(ZvxSetUTCDateTime("F", 1, args, nullptr, &out), 0u);
  EXPECT_EQ(std::string(out.strptr, out.strlength), "0");
  // Only the year was given; month, day and time come from the fixed time 1705320000.
  EXPECT_EQ(read_file(clock), "2025-01-15 12:00:00 UTC\n");
  // No argument array at all with a count: the arguments count as omitted.
  EXPECT_EQ(ZvxQueryShortDateFormat("F", 2, nullptr, nullptr, &out), 0u);
}

}  // namespace
}  // namespace zvx::test
