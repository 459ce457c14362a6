/*
 * Runs the marktime program as a child process and compares its exit status, output and error text
 * with what is expected. Tests that check labels fix the clock through an environment variable,
 * except the last, which paces its writes around a real change of second. Input files go into the
 * scratch directory and are named relative to it.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <thread>

#include "label/label.h"
#include "support/child.h"
#include "support/scratch.h"

namespace zvx::test {
namespace {

const char usage[] = "Usage: MARKTIME [/?] [/A[[+|-]drash]] [/S[[+|-]drash]] [/E[+|-]] [Filespecs ...]\n";
// Decimal seconds: 1000000000 is 3b9aca00 in hexadecimal, the label expected wherever this is
// passed.
const char now[] = "ZVX_FAKE_NOW=1000000000";

class Marktime : public ProgramTest {};

TEST_F(Marktime, LabelsStandardInput) {
  // Only a line feed ends a line, so a carriage return stays in the text and a zero byte does not
  // cut it. The binary case gives explicit lengths for that reason: 5 bytes in, 25 out, because
  // two labels of 10 characters are added. Empty input never reaches the labelling step.
  const struct {
    std::string in, out;
  } cases[] = {
      {"one\ntwo\n", "@3b9aca00 one\n@3b9aca00 two\n"},
      {"", ""},
      {"\n", "@3b9aca00 \n"},
      {"last line without end", "@3b9aca00 last line without end"},
      {"dos\r\nlines\r\n", "@3b9aca00 dos\r\n@3b9aca00 lines\r\n"},
      {std::string("\0\x01\xff\n\x80", 5), std::string("@3b9aca00 \0\x01\xff\n@3b9aca00 \x80", 25)},
      {"@3b9aca00 labelled\n", "@3b9aca00 @3b9aca00 labelled\n"},
  };
  for (const auto& c : cases) {
    const RunResult r = run("marktime", {}, {.input = c.in, .env = {now}});
    EXPECT_EQ(r.status, 0) << c.in;
    EXPECT_EQ(r.out, c.out) << c.in;
    EXPECT_EQ(r.err, "") << c.in;
  }
}

// The first file ends inside a line, so the stamper is not at a line start when the second opens,
// and "joined" gets no label. 65535 shows the padding to eight digits.
TEST_F(Marktime, FilesAreJoinedAsOneStream) {
  scratch.write("logs/a.txt", "first\nno line end");
  scratch.write("logs/b.txt", "joined\nsecond\n");
  scratch.write("logs/c.dat", "not selected\n");
  const RunResult r = run("marktime", {"logs/*.txt"}, {.env = {"ZVX_FAKE_NOW=65535"}});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "@0000ffff first\n@0000ffff no line endjoined\n@0000ffff second\n");
  EXPECT_EQ(r.err, "");
}

// A specification without a match leaves the status at 0 and the next operand is still copied; -E
// silences only the message.
TEST_F(Marktime, MissingFiles) {
  scratch.write("a", "x\n");
  RunResult r = run("marktime", {"nothing*", "a"}, {.env = {now}});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "@3b9aca00 x\n");
  EXPECT_EQ(r.err, "No more files match. \"nothing*\"\n");
  r = run("marktime", {"-E", "nothing*", "a"}, {.env = {now}});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "");
}

TEST_F(Marktime, LongLinesAndLongLabels) {
  const std::string line(10 * 1024 * 1024, 'x');
  const std::string label = "@" + std::string(10000, '7');
  const RunResult r = run("marktime", {}, {.input = line + "\n" + label + "\n", .env = {now}});
  EXPECT_EQ(r.status, 0);
  // Compared inside EXPECT_TRUE so that a failure does not print ten megabytes of text.
  EXPECT_TRUE(r.out == "@3b9aca00 " + line + "\n@3b9aca00 " + label + "\n");
}

TEST_F(Marktime, CommandLineErrors) {
  const struct {
    std::vector<std::string> args;
    std::string err;
  } cases[] = {
      {{"-X"}, "Unknown switch \"X\" in \"-X\".\n" + std::string(usage)},
      {{"/AQ"}, "The attribute rule starting at \"Q\" is not valid. Use the letters A, D, H, R, S or Z, each with an "
                "optional + or -.\n" + std::string(usage)},
  };
  for (const auto& c : cases) {
    const RunResult r = run("marktime", c.args);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, c.err);
  }
  const RunResult help = run("marktime", {"-?"});
  EXPECT_EQ(help.status, 0);
  EXPECT_NE(help.out.find(usage), std::string::npos) << help.out;
}

// The shell receives the program path as $0 and exec replaces the shell, so the status is
// marktime's own. With the closed pipe, status 1 shows that the failed write was reported as an
// error and did not end the process by a signal.
TEST_F(Marktime, OutputThatCannotBeWrittenEndsWithStatus1) {
  // A full disc.
  RunResult r = run_command({"sh", "-c", "exec \"$0\" >/dev/full", bin_dir() + "/marktime"}, {.input = "x\n"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "There is not enough space on the disc. \"standard output\"\n");
  // A reader that went away.
  Child child("marktime", {});
  child.close_output();
  child.write("line\n");
  EXPECT_EQ(child.wait(), 1);
  EXPECT_NE(child.err().find("\"standard output\""), std::string::npos) << child.err();
}

// The one test on the real clock: a partial line, then a pause across a
// change of second, then its end. The label is the second of the first
// character; the line shows only once it is complete.
TEST_F(Marktime, RealClockLabelsTheFirstCharacter) {
  using std::chrono::system_clock;
  const auto seconds_now = [] { return system_clock::to_time_t(system_clock::now()); };
  Child child("marktime", {});
  ASSERT_TRUE(child.write("ready\n"));
  ASSERT_TRUE(child.read_until_contains("ready\n"));  // marktime now waits for input
  // Start early in a second, so the first character is read within it.
  const std::time_t before = seconds_now();
  while (seconds_now() == before) std::this_thread::sleep_for(std::chrono::milliseconds(2));
  const std::time_t first = seconds_now();
  ASSERT_TRUE(child.write("partial"));
  while (seconds_now() <= first) std::this_thread::sleep_for(std::chrono::milliseconds(2));
  // Sent once the second has changed, so a label taken at the line end would differ from the
  // expected one.
  ASSERT_TRUE(child.write(" line\n"));
  ASSERT_TRUE(child.read_until_contains("partial line\n"));
  char label[seconds_label_capacity];
  const std::string expected = std::string(label, format_seconds_label(label, first, true)) + "partial line\n";
  EXPECT_NE(child.out().find(expected), std::string::npos) << child.out();
  EXPECT_EQ(child.wait(), 0);
}

}  // namespace
}  // namespace zvx::test
