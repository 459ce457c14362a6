/*
 * Runs the chronex program itself and checks what it writes. One test passes bad command lines and
 * compares the end of standard error. The other starts it in the background with a fixed clock and
 * follows a wake-up from the first report to the next sleep.
 */
#include <gtest/gtest.h>

#include "service/runfile.h"
#include "support/scratch.h"

namespace zvx::test {
namespace {

class Chronex : public ProgramTest {};

TEST_F(Chronex, CommandLine) {
  const std::string usage =
      "Usage: CHRONEX [/?] /YEAR:rule /MONTH:rule /MONTHDAY:rule /4CENTURYWEEK:rule /YEARWEEK:rule /WEEKDAY:rule "
      "/HOUR:rule /MINUTE:rule /SECOND:rule RunFile\n";
  const std::string rule_message = "\" on. Items read [sign]start[,[sign]end[,step]], separated by \";\"; a step is at least 1.\n";
  // Just the tail of the output is compared, so whatever precedes the message, such as a time
  // label, does not matter. The quoted text of a rule message starts at the offset parse_rule
  // reports: for "1-2" that is 1, hence "-2".
  const struct {
    std::vector<std::string> args;
    std::string err_tail;
  } cases[] = {
      {{}, "Nothing to do: at least one operand is required.\n" + usage},
      {{"-MINUTE:1-2", "run"}, "The rule is not valid from \"-2" + rule_message},
      {{"-SECOND=0,59,0", "run"}, "The rule is not valid from \"0" + rule_message},
      {{"-4CENTURYWEEK:x", "run"}, "The rule is not valid from \"x" + rule_message},
      {{"-WEEK:1", "run"}, "Unknown switch \"W\" in \"-WEEK:1\".\n" + usage},
  };
  for (const auto& c : cases) {
    const RunResult r = run("chronex", c.args);
    EXPECT_EQ(r.status, 1);
    // Guards the subtraction below: with a shorter output the unsigned difference would wrap and
    // substr would throw.
    ASSERT_GE(r.err.size(), c.err_tail.size()) << r.err;
    EXPECT_EQ(r.err.substr(r.err.size() - c.err_tail.size()), c.err_tail);
  }
  // A rule message has the label in front.
  EXPECT_EQ(run("chronex", {"-HOUR:+", "run"}).err.substr(0, 1), "@");
  const RunResult help = run("chronex", {"-?"});
  EXPECT_EQ(help.status, 0);
  EXPECT_NE(help.out.find("Usage: CHRONEX"), std::string::npos);
}

// From a fixed start of the clock: the run file is launched when its time
// comes (03:00 local on the day the clock jumps from 02:00 to 03:00), and
// the report lines say so.
TEST_F(Chronex, RunsAtItsTime) {
  const std::string out = scratch / "ran";
  scratch.write("job.run", "program " + quote_argument(probe_path()) + "\nargument p\nargument count " + out + "\n");
  // Due at the same second as job.run but naming a missing program, to show that a failed launch
  // is reported and the loop goes on to sleep.
  scratch.write("broken.run", "program /nonexistent/job\n");
  const std::string log = scratch / "log";
  // 1711846798 is 00:59:58 UTC, or 01:59:58 local time. Two seconds later the clock jumps to
  // 03:00, which is why the first sleep is 2 seconds.
  Background chronex({bin_dir() + "/chronex", "-HOUR:3", "-MINUTE:0", "-SECOND:0", "job.run", "broken.run"},
                     {.env = {"ZVX_FAKE_NOW=1711846798", "TZ=CET-1CEST,M3.5.0,M10.5.0/3"}, .directory = scratch.path()},
                     log);
  ASSERT_TRUE(wait_for_text(out, "x"));
  // This is the last expected line, so waiting for it makes sure the log is complete before it is
  // compared.
  ASSERT_TRUE(wait_for_text(log, "Sleeping for 86400 seconds.\n"));
  EXPECT_EQ(read_file(log),
            "@6608b58e CHRONEX service starting\n"
            "@6608b58e Recalculating \"job.run\"\n"
            "@6608b58e Recalculating \"broken.run\"\n"
            "@6608b58e Sleeping for 2 seconds.\n"
            "@6608b590 Recalculating \"job.run\"\n"
            "@6608b590 Invoking \"job.run\"\n"
            "@6608b590 Recalculating \"broken.run\"\n"
            "@6608b590 Invoking \"broken.run\"\n"
            "@6608b590 The file was not found.\n"
            " \"/nonexistent/job\"\n"
            "@6608b590 Sleeping for 86400 seconds.\n");
}

}  // namespace
}  // namespace zvx::test
