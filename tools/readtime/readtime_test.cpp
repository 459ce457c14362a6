/*
 * Runs the readtime program on labelled text and compares its output with fixed results, with the
 * suite's own time functions and with tai64nlocal. The first tests are tables of switches, input
 * and output; the last two build labels around clock changes and compute or fetch the expected
 * lines. The comparison with tai64nlocal needs the daemontools programs to be installed.
 */
#include <gtest/gtest.h>

#include <cinttypes>
#include <cstdio>
#include <string>
#include <vector>

#include "label/label.h"
#include "rtl/environ.h"
#include "rtl/time.h"
#include "support/scratch.h"

namespace zvx::test {
namespace {

// Ends each command-line error message below, so a change to the program's usage text has to be
// made here too.
const char usage[] =
    "Usage: READTIME [/?] [/A[[+|-]drash]] [/S[[+|-]drash]] [/F[str]] [/TZ=str] [/E[+|-]] [/TAI64N[-|+]] "
    "[Filespecs ...]\n";

class Readtime : public ProgramTest {};

// A TAI64N label of u seconds since 1970 and n nanoseconds.
std::string tai64n_label(std::int64_t u, std::uint32_t n) {
  char text[32];
  // The label counts from 2 to the power 62: u = 1000000000, hex 3b9aca00, gives
  // "@400000003b9aca00" and then eight digits for n. With the NUL that is 26 characters.
  std::snprintf(text, sizeof text, "@%016" PRIx64 "%08" PRIx32, static_cast<std::uint64_t>(u) + (std::uint64_t{1} << 62), n);
  return text;
}

TEST_F(Readtime, SecondsLabels) {
  const std::string long_line(10000, 'y');
  // 3b9aca00 is 1000000000 seconds, or 2001-09-09 01:46:40 in universal time; 0000ffff is 65535
  // seconds, or 18:12:15 on the first day. The 10000 nines stop at ffffffff. In "@0x10" the label
  // is just "0", so "x10" follows the time. The length 4 in the last case keeps the NUL byte,
  // which would otherwise end the string.
  const struct {
    std::vector<std::string> args;
    std::string in, out;
  } cases[] = {
      {{"-UTC", "-F%F %T"}, "@3b9aca00 text\n", "2001-09-09 01:46:40 text\n"},
      {{"-UTC"}, "@3b9aca00 text\n", "2001-09-09 01:46:40 +0000 text\n"},
      {{}, "@3b9aca00 local\n", "2001-09-09 01:46:40 +0000 local\n"},  // TZ unset: universal time
      {{"-TZ=CET-1CEST,M3.5.0,M10.5.0/3"}, "@3b9aca00 x\n", "2001-09-09 03:46:40 +0200 x\n"},
      {{"-TZ:EST5EDT"}, "@3b9aca00 x\n", "2001-09-08 21:46:40 -0400 x\n"},
      {{"-UTC", "-F:%H:%M"}, "@3b9aca00 x\n", "01:46 x\n"},
      {{"-UTC", "-F"}, "@3b9aca00 x\n", "? x\n"},  // an empty format gives nothing
      {{"-UTC", "-F%F %T %F %T"}, "@3b9aca00 x\n", "? x\n"},  // over 31 characters
      {{"-UTC", "-F%H", "-LOCALFORMAT"}, "@3b9aca00 x\n", "09/09/01 01:46:40 UTC x\n"},
      {{"-UTC", "-LOCALFORMAT", "-LOCALFORMAT"}, "@3b9aca00 x\n", "2001-09-09 01:46:40 +0000 x\n"},
      {{"-UTC"}, "@0000ffff\n", "1970-01-01 18:12:15 +0000\n"},
      {{"-UTC"}, "@" + std::string(10000, '9') + " far\n", "2106-02-07 06:28:15 +0000 far\n"},  // saturated
      {{"-UTC"}, "@0x10 x\n", "1970-01-01 00:00:00 +0000x10 x\n"},  // no "0x" inside a label
      {{"-UTC"}, "@xyz\n@ 3b9aca00 x\n@-1 x\n@\nplain @3b9aca00\n\n", "@xyz\n@ 3b9aca00 x\n@-1 x\n@\nplain @3b9aca00\n\n"},
      {{"-UTC"}, "@3b9aca00 dos\r\n", "2001-09-09 01:46:40 +0000 dos\n"},
      {{"-UTC"}, "@3b9aca00 no line end", "2001-09-09 01:46:40 +0000 no line end\n"},
      {{"-UTC"}, "@3b9aca00 " + long_line + "\n", "2001-09-09 01:46:40 +0000 " + long_line + "\n"},
      {{"-UTC"}, std::string("\0@\xff\n", 4), std::string("\0@\xff\n", 4)},
  };
  for (const auto& c : cases) {
    // TZ is named without a value, so that the zone of the machine running the tests does not
    // matter.
    const RunResult r = run("readtime", c.args, {.input = c.in, .env = {"TZ"}});
    // The switches of the case, to identify it when a check fails.
    std::string line;
    for (const auto& a : c.args) line += a + " ";
    EXPECT_EQ(r.status, 0) << line;
    EXPECT_EQ(r.out, c.out) << line;
    EXPECT_EQ(r.err, "") << line;
  }
}

TEST_F(Readtime, Tai64nLabels) {
  // The last eight digits are nanoseconds: 1dcd6500 is 500000000 and 3b9ac9ff is 999999999. With
  // sixteen digits they count as 0. In "%T%%S" the fraction follows the seconds inside %T, and
  // "%%" is a conversion of its own, so the "S" after it is plain text.
  const struct {
    std::vector<std::string> args;
    std::string in, out;
  } cases[] = {
      {{}, "@400000003b9aca0000000005 x\n", "2001-09-09 01:46:40.000000005 +0000 x\n"},
      {{"-F%s"}, "@400000003b9aca001dcd6500 x\n", "1000000000.500000000 x\n"},
      {{"-F%T%%S"}, "@400000003b9aca0000000001 x\n", "01:46:40.000000001%S x\n"},
      {{"-F%H:%M"}, "@400000003b9aca0000000005 x\n", "01:46 x\n"},  // no seconds, no fraction
      {{"-LOCALFORMAT"}, "@400000003B9ACA003B9AC9FF x\n", "09/09/01 01:46:40.999999999 UTC x\n"},
      {{}, "@400000003b9aca00 sixteen\n", "2001-09-09 01:46:40.000000000 +0000 sixteen\n"},
      {{}, "@12345 five digits\n", "@12345 five digits\n"},  // long before any calendar
      {{}, "@3b9aca00 x\n@xyz\n", "@3b9aca00 x\n@xyz\n"},
      {{"-TAI64N-"}, "@3b9aca00 x\n", "2001-09-09 01:46:40 +0000 x\n"},
  };
  for (const auto& c : cases) {
    // The common switches come first, so that those of a case can override them, as "-TAI64N-"
    // does.
    std::vector<std::string> args{"-UTC", "-TAI64N"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const RunResult r = run("readtime", args, {.input = c.in});
    EXPECT_EQ(r.status, 0) << c.in;
    EXPECT_EQ(r.out, c.out) << c.in;
  }
}

TEST_F(Readtime, FilesAndErrors) {
  scratch.write("a.log", "@3b9aca00 a\n");
  // Without a line end, yet the output line gets one.
  scratch.write("b.log", "@3b9aca01 b");
  RunResult r = run("readtime", {"-UTC", "-F%T", "*.log", "missing*"});
  // A pattern that matches nothing is reported but does not change the status.
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "01:46:40 a\n01:46:41 b\n");
  EXPECT_EQ(r.err, "No more files match. \"missing*\"\n");
  const struct {
    std::vector<std::string> args;
    std::string err;
  } cases[] = {
      {{"-TZ="}, "The TZ option needs a value, such as TZ=Europe/Paris or TZ=CET-1CEST,M3.5.0,M10.5.0/3.\n" + std::string(usage)},
      {{"-TZ"}, "The TZ option needs a value, such as TZ=Europe/Paris or TZ=CET-1CEST,M3.5.0,M10.5.0/3.\n" + std::string(usage)},
      {{"-Q"}, "Unknown switch \"Q\" in \"-Q\".\n" + std::string(usage)},
      {{"-TAI64NX"}, "Unknown switch \"X\" in \"-TAI64NX\".\n" + std::string(usage)},
      {{"-A+"}, "The attribute rule starting at \"+\" is not valid. Use the letters A, D, H, R, S or Z, each with an "
                "optional + or -.\n" + std::string(usage)},
  };
  for (const auto& c : cases) {
    r = run("readtime", c.args, {.input = "@3b9aca00\n"});
    EXPECT_EQ(r.status, 1) << c.args[0];
    // The input holds a valid label, so empty output shows that the error came before any
    // decoding.
    EXPECT_EQ(r.out, "") << c.args[0];
    EXPECT_EQ(r.err, c.err) << c.args[0];
  }
  // The argument after the script becomes its "$0". Writes to /dev/full fail for lack of space,
  // and exec makes the status that of readtime itself.
  r = run_command({"sh", "-c", "exec \"$0\" >/dev/full", bin_dir() + "/readtime"}, {.input = "@3b9aca00 x\n"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "There is not enough space on the disc. \"standard output\"\n");
}

// Local times of seconds labels as the suite's own conversion and formatter
// give them, around the changes of two zones.
TEST_F(Readtime, AgreesWithTheSuitesFormatter) {
  // Two zones with summer time, one on each side of Greenwich, and one with a fixed offset that is
  // not a whole hour.
  const char* zones[] = {"CET-1CEST,M3.5.0,M10.5.0/3", "EST5EDT,M3.2.0,M11.1.0", "<+0530>-5:30"};
  std::vector<std::int64_t> instants;
  // 1711846800 is 2024-03-31 01:00 UTC, when the first zone goes to summer time. Steps of 1799
  // seconds drift against the half hours: the fifth instant lies 4 seconds before the change.
  for (std::int64_t t = 1711846800 - 7200; t < 1711846800 + 7200; t += 1799) instants.push_back(t);
  // 1699164000 is 2023-11-05 06:00 UTC, when the second zone leaves summer time. With steps of
  // 1801 the fifth instant lies 4 seconds after the change.
  for (std::int64_t t = 1699164000 - 7200; t < 1699164000 + 7200; t += 1801) instants.push_back(t);
  // The two ends of the range of a 32-bit seconds label.
  instants.push_back(0);
  instants.push_back(0xFFFFFFFF);
  std::string in;
  for (const std::int64_t t : instants) {
    // The formatted label has to bring its own space: only "x" is added here, while the expected
    // lines have " x" after the time.
    char label[seconds_label_capacity];
    in += std::string(label, format_seconds_label(label, t, true)) + "x\n";
  }
  for (const char* zone : zones) {
    // Sets the zone of the test process for the expected texts; the program gets the same zone
    // through its own environment below.
    ASSERT_EQ(zvx::setenv("TZ", zone, 1), 0);
    std::string expected;
    for (const std::int64_t t : instants) {
      zvx::tm record;
      ASSERT_NE(zvx::localtime_r(&t, &record), nullptr);
      char text[64];
      expected += std::string(text, zvx::strftime(text, sizeof text, "%F %T %z", &record)) + " x\n";
    }
    const RunResult r = run("readtime", {}, {.input = in, .env = {std::string("TZ=") + zone}});
    EXPECT_EQ(r.out, expected) << zone;
  }
}

// tai64n counts 10 seconds more than the labels are read with (the TAI-UTC
// offset of 1970): readtime shows a tai64n label 10 seconds later than
// tai64nlocal, and agrees with it on labels 10 seconds smaller.
TEST_F(Readtime, AgreesWithTai64nlocalTenSecondsApart) {
  // Real labels of the present time; the computed ones added below cover the clock changes and the
  // largest nanosecond count.
  const RunResult stamped = run_command({"tai64n"}, {.input = "one\ntwo\nthree\n"});
  ASSERT_EQ(stamped.status, 0) << "tai64n from daemontools is needed";
  std::string labels = stamped.out;
  for (std::int64_t t = 1711846800 - 3600; t < 1711846800 + 3600; t += 599) labels += tai64n_label(t, 5) + " x\n";
  // Nothing follows these labels, so the line end comes right after the digits.
  for (std::int64_t t = 1699164000 - 3600; t < 1699164000 + 3600; t += 601) labels += tai64n_label(t, 999999999) + "\n";
  labels += tai64n_label(1000000000, 123456789) + " last\n";
  // The same lines with every label 10 seconds smaller.
  std::string shifted;
  for (std::size_t start = 0; start < labels.size();) {
    const std::size_t end = labels.find('\n', start);
    const std::string line = labels.substr(start, end - start);
    // Characters 1 to 16 are the seconds; from 17 on come the nanoseconds and the text, which are
    // copied as they are.
    const std::uint64_t seconds = std::stoull(line.substr(1, 16), nullptr, 16);
    char head[20];
    // Turns "@400000003b9aca00" into "@400000003b9ac9f6", which readtime shows as 01:46:30 UTC,
    // the time tai64nlocal gives for the first.
    std::snprintf(head, sizeof head, "@%016" PRIx64, seconds - 10);
    shifted += head + line.substr(17) + "\n";
    start = end + 1;
  }
  for (const char* zone : {"UTC0", "CET-1CEST,M3.5.0,M10.5.0/3", "EST5EDT,M3.2.0,M11.1.0"}) {
    const std::string tz = std::string("TZ=") + zone;
    const RunResult peer = run_command({"tai64nlocal"}, {.input = labels, .env = {tz}});
    // The format leaves out the default's "%z", so that the line goes on right after the fraction,
    // as in the peer's output.
    const RunResult ours = run("readtime", {"-TAI64N", "-F%F %T"}, {.input = shifted, .env = {tz}});
    EXPECT_EQ(ours.status, 0);
    EXPECT_EQ(ours.out, peer.out) << zone;
  }
}

}  // namespace
}  // namespace zvx::test
