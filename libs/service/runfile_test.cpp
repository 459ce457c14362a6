/*
 * Checks run files from the smallest step up: splitting and quoting tokens, editing an
 * environment, expanding percent references, reading whole files into a plan, and starting real
 * child processes from such plans. Many tests are tables of input and expected result run through
 * a loop that prints the input when a check fails. In the launch tests interpret_run_file fills a
 * LaunchPlan, launch_plan starts the child, and reap_process must collect it before the file it
 * wrote is read. Some tests change state of the whole process, such as the current folder, signal
 * handling or stderr, so the order of changing, checking and restoring matters.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <random>
#include <sstream>

#include "platform/process.h"
#include "service/launch.h"
#include "service/runfile.h"
#include "support/scratch.h"

namespace zvx::test {
namespace {

TEST(RunFileTokens, QuotingAndEscapes) {
  const struct {
    std::string text;
    std::vector<std::string> tokens;
  } cases[] = {
      {"plain", {"plain"}},
      {"  two\twords \r\n", {"two", "words"}},
      {"ab\"c d\"e", {"abc de"}},                  // a quoted stretch in mid-token
      {"\"a b\" c", {"a b", "c"}},
      {"a\\\"b", {"a\"b"}},                        // backslash-quote outside quotes
      {"\"a\\\" b\"", {"a\" b"}},                  // and inside
      {"a\\b\\", {"a\\b\\"}},                      // other backslashes stay
      {"\"open to the end", {"open to the end"}},  // unterminated stretch
      {"\"\" x", {"", "x"}},                       // an empty quoted token
  };
  for (const auto& c : cases) EXPECT_EQ(split_tokens(c.text), c.tokens) << c.text;
}

TEST(RunFileTokens, QuoteArgumentReadsBackUnchanged) {
  const std::string samples[] = {"x", "a b", "say \"hi\"", "\\", "a b\\", "tail\\\\ ", "\"", "\\\"", "a\\\" b\\",
                                 "tab\there", "end with space "};
  for (const std::string& s : samples) {
    std::size_t pos = 0;
    EXPECT_EQ(next_token(quote_argument(s), pos), s) << quote_argument(s);
  }
  EXPECT_EQ(quote_argument("plain"), "plain");
  // Holding both a blank and quotes, the text a "b" is enclosed as a whole and its two inner
  // quotes get a backslash: "a \"b\"".
  EXPECT_EQ(quote_argument("a \"b\""), "\"a \\\"b\\\"\"");
  // Random texts over the characters that matter.
  std::mt19937 random(7);
  const char alphabet[] = {'a', ' ', '"', '\\', '\t'};
  // The generator has a fixed seed, so a failure comes back with the same texts on the next run.
  for (int i = 0; i < 5000; ++i) {
    std::string s;
    // The length is 1 to 8 characters; texts this short over five characters make runs such as
    // backslash, backslash, quote come up often.
    for (int n = random() % 8 + 1; n > 0; --n) s.push_back(alphabet[random() % 5]);
    std::size_t pos = 0;
    const std::string quoted = quote_argument(s);
    ASSERT_EQ(next_token(quoted, pos), s) << quoted;
    // The quoted form must be used up as one token. Comparing the text alone would miss a form
    // that yields the right token and leaves something behind it.
    ASSERT_EQ(pos, quoted.size()) << quoted;
  }
}

TEST(RunFileEnvironment, SetAndUnset) {
  const struct {
    Environment before;
    std::string name, value;
    Environment after;
  } sets[] = {
      {{}, "A", "1", {"A=1"}},
      {{"A=long", "B=2"}, "A", "x", {"A=x", "B=2"}},                 // in place when it fits
      {{"A=", "B=2"}, "A", "xyz", {"B=2", "A=xyz"}},                 // removed and appended
      {{"A=1", "B=2", "A=longer"}, "A", "abc", {"B=2", "A=abc"}},    // shorter one before goes
      {{"A=long", "A=other"}, "A", "x", {"A=x", "A=other"}},         // a duplicate behind stays
      {{"AB=1"}, "A", "2", {"AB=1", "A=2"}},                         // names compare whole
      {{"a=1"}, "A", "2", {"a=1", "A=2"}},                           // and with case
  };
  for (const auto& c : sets) {
    // set_variable edits the block it is given, so the row's const starting block is copied first.
    Environment e = c.before;
    set_variable(e, c.name, c.value);
    EXPECT_EQ(e, c.after) << c.name << "=" << c.value;
  }
  Environment e{"A=1", "B=2", "A=3"};
  unset_variable(e, "A");
  // One call takes away one entry: the second A stays and would be what a lookup finds next.
  EXPECT_EQ(e, (Environment{"B=2", "A=3"}));
  // Removing a name that is not there leaves the block as it was.
  unset_variable(e, "C");
  EXPECT_EQ(e, (Environment{"B=2", "A=3"}));
}

TEST(RunFileExpansion, References) {
  // Fixes the local time zone to UTC, so that the expected dates do not depend on the machine's
  // zone.
  setenv("TZ", "UTC0", 1);
  const Environment environment{"PATH=/bin", "A=x", "_DATE=fixed", "EMPTY="};
  ExpansionContext context;
  context.environment = &environment;
  // Index 0 holds %1 and index 1 holds %2.
  context.parameters[0] = "web";
  context.parameters[1] = "/srv/run";
  // 86400 * 365 is 31536000 seconds; 1970 had 365 days, so this is the first second of 1971.
  context.instant = 86400 * 365;  // 1971-01-01 00:00:00 UTC
  std::string cwd;
  ASSERT_EQ(os::current_folder(cwd), os::NO_ERROR);
  // An undefined name keeps its percent signs, while a number without a parameter vanishes: in
  // %3%0%01%002 the first two give nothing, 01 gives web and 002 gives /srv/run. The rows with a
  // caret show that it stays in the result and shields the percent sign after it.
  const struct {
    std::string text, result;
  } cases[] = {
      {"%PATH%", "/bin"},
      {"%A%y", "xy"},
      {"%_DATE%", "fixed"},  // the environment comes first
      {"%_date%", "1971-01-01"},  // environment names keep their case, pseudo names do not
      {"%_Year%-%_MON%", "1971-01"},
      {"%EMPTY%|", "|"},
      {"%UNDEFINED", "%UNDEFINED"},
      {"%UNDEFINED% rest", "%UNDEFINED% rest"},
      {"%A", "x"},  // the name may run to the end of the text
      {"%1 %2", "web /srv/run"},
      {"%1x", "webx"},
      {"%3%0%01%002", "web/srv/run"},  // digits are read whole: 01 and 002 are 1 and 2
      {"%99999999999999999999", ""},
      {"100%%", "100%"},
      {"%+%=", "&^"},
      {"^%A%", "^%A%"},
      {"^^", "^^"},
      {"end^", "end^"},
      {"trailing%", "trailing%"},
      {"%_CWD%", cwd},
      {"%_cwds%", cwd == "/" ? "/" : cwd + "/"},
      {"%_CWP%", cwd},
      {"%_BOOT%%_DISK%.", "."},
  };
  for (const auto& c : cases) {
    std::string result;
    ASSERT_EQ(expand_text(c.text, context, result), os::NO_ERROR) << c.text;
    EXPECT_EQ(result, c.result) << c.text;
  }
  // Chronex passes no first parameter.
  context.parameters[0].reset();
  std::string result;
  expand_text("%1x", context, result);
  // An unset parameter expands to nothing, the same as a number beyond the two parameters; the
  // text %1 does not stay.
  EXPECT_EQ(result, "x");
}

TEST(RunFileExpansion, LongFolderIsNeverCut) {
  ScratchDir scratch;
  std::string deep = scratch.path();
  // Makes 12 nested folders named with 100 letters, a to l. mkdir is given a path relative to the
  // scratch folder, so the scratch prefix is cut off; from the second round on the slash after it
  // goes too. In the first round nothing follows the prefix, and skipping one character more would
  // make substr throw.
  for (int i = 0; i < 12; ++i) deep = scratch.mkdir(deep.substr(scratch.path().size() + (i ? 1 : 0)) + (i ? "/" : "") + std::string(100, 'a' + i));
  std::string before;
  os::current_folder(before);
  ASSERT_EQ(chdir(deep.c_str()), 0);
  std::string value;
  bool found = false;
  EXPECT_EQ(pseudo_variable("_CWD", 0, value, found), os::NO_ERROR);
  EXPECT_TRUE(found);
  // Twelve names of 100 characters with a slash before each come to 1212 characters, before the
  // scratch folder's own path is counted.
  EXPECT_GT(value.size(), 1200u);
  EXPECT_EQ(value, deep);
  // The current folder belongs to the whole process, so it goes back for the tests that follow.
  // The checks since the change are EXPECTs, so a failed one still gets here.
  ASSERT_EQ(chdir(before.c_str()), 0);
}

// Interprets a run file, returning the plan and what was reported.
struct Interpretation {
  bool ok;
  LaunchPlan plan;
  // What was written to stderr while the file was read; empty when nothing was reported.
  std::string err;
};

// Writes the text as "run" in the scratch folder and reads it into a new plan, with svc as %1 and
// the file's own path as %2. Since the plan starts empty on each call, a test can call this
// repeatedly without earlier directives showing through.
Interpretation interpret(const ScratchDir& scratch, const std::string& text, const Environment& host = {"PATH=/bin"}) {
  const std::string path = scratch.write("run", text);
  Interpretation r;
  testing::internal::CaptureStderr();
  r.ok = interpret_run_file(path, "svc", path, host, {}, r.plan);
  r.err = testing::internal::GetCapturedStderr();
  return r;
}

TEST(RunFileDirectives, PlanAndMessages) {
  ScratchDir scratch;
  // The same path that interpret writes to, because the reports begin with it.
  const std::string p = scratch / "run";
  const struct {
    std::string text;
    std::string err;  // the reports, in order
  } cases[] = {
      {"REM anything\n  ::comment\n\n\t\nrem\n", ""},
      {"remark\n", p + "(1): remark is not a directive of this file; the line is skipped.\n"},
      {"x\nuser nobody\n", p + "(1): x is not a directive of this file; the line is skipped.\n" + p +
                               "(2): user is not a directive of this file; the line is skipped.\n"},
      {"setenv NAME\n", p + "(1): setenv needs an argument; the line is skipped.\n"},
      {"setenv\n", p + "(1): setenv needs an argument; the line is skipped.\n"},
      {"program a b\n", p + "(1): \"b\" after program is not understood; the line is skipped.\n"},
      {"clearenv now\n", p + "(1): \"now\" after clearenv is not understood; the line is skipped.\n"},
      {"setenv A 1 2 3\n", p + "(1): \"2 3\" after setenv is not understood; the line is skipped.\n"},
      {"unsetenv\ncd\nargument\nprogram\nbeginlibpath\nendlibpath \n",
       p + "(1): unsetenv needs an argument; the line is skipped.\n" + p +
           "(2): cd needs an argument; the line is skipped.\n" + p +
           "(3): argument needs an argument; the line is skipped.\n" + p +
           "(4): program needs an argument; the line is skipped.\n" + p +
           "(5): beginlibpath needs an argument; the line is skipped.\n" + p +
           "(6): endlibpath needs an argument; the line is skipped.\n"},
      {std::string(4096, 'x') + "\nprogram ok\n", "Line 1 of \"" + p + "\" is too long; it was left out.\n"},
  };
  // These rows compare the reports alone; what a file puts into the plan is checked in the next
  // test. The last row is one character over the limit of 4095, and the program line after it must
  // still be read without a report.
  for (const auto& c : cases) {
    const Interpretation r = interpret(scratch, c.text);
    EXPECT_TRUE(r.ok);
    // The text is cut to 60 characters so that the row with the overlong line does not flood the
    // failure output.
    EXPECT_EQ(r.err, c.err) << c.text.substr(0, 60);
  }
}

TEST(RunFileDirectives, WhatAFileBuilds) {
  ScratchDir scratch;
  // Directive words ignore case; later ones replace earlier; arguments grow.
  Interpretation r = interpret(scratch,
                               "PROGRAM first\r\n"
                               "program \"/opt/my prog\" \r\n"
                               "argument a b\n"
                               "Argument c \"d e\"  %1\n"
                               "cd /tmp\n"
                               "DIRECTORY /srv\n"
                               "beginlibpath /a::/b\n"
                               "endlibpath /z\n"
                               "setenv X %PATH%:more\n"
                               "unsetenv PATH\n"
                               "bogus line\n"
                               "program a b\n");  // reported, no effect
  ASSERT_TRUE(r.ok);
  // The rejected "program a b" comes last in the file and must not disturb the value set before
  // it.
  EXPECT_EQ(r.plan.program, "/opt/my prog");
  // Arguments are stored expanded but not yet split: quotes and double blanks are still there.
  EXPECT_EQ(r.plan.arguments, (std::vector<std::string>{" a b", " c \"d e\"  svc"}));
  EXPECT_EQ(r.plan.directory, "/srv");
  // X was expanded while PATH was still set, so removing PATH afterwards does not change it.
  EXPECT_EQ(r.plan.environment, (Environment{"X=/bin:more"}));
  // The first argument line is kept whole as the name the program sees, so "a b" is one element;
  // the later line is split into c, d e and svc.
  EXPECT_EQ(plan_argument_vector(r.plan), (std::vector<std::string>{"a b", "c", "d e", "svc"}));
  // The empty part in /a::/b is dropped, and with no LD_LIBRARY_PATH in the plan's environment the
  // end path follows directly.
  EXPECT_EQ(plan_environment(r.plan), (Environment{"X=/bin:more", "LD_LIBRARY_PATH=/a:/b:/z"}));

  // clearenv: %PATH% then stays literal.
  r = interpret(scratch, "clearenv\nsetenv P %PATH%\nprogram x\n");
  // References are looked up in the plan's environment, which clearenv has emptied, and not in the
  // host's, where PATH is still set.
  EXPECT_EQ(r.plan.environment, (Environment{"P=%PATH%"}));
  EXPECT_EQ(plan_argument_vector(r.plan), (std::vector<std::string>{"x"}));

  // A NUL ends its line; the next line keeps its number.
  r = interpret(scratch, std::string("program a\0 b c\nbad\n", 19));
  // The text is built with its length, 19, because a plain C string would stop at the NUL. The b
  // and c behind it are dropped; otherwise the line would be reported for having too much after
  // program.
  EXPECT_EQ(r.plan.program, "a");
  EXPECT_NE(r.err.find("(2): bad"), std::string::npos) << r.err;

  // A line of 4095 characters before CR LF is read; the line after keeps its number.
  const std::string long_value(4095 - std::string("setenv L ").size(), 'v');
  // "setenv L " takes 9 characters, which leaves 4086 for the value and makes the line exactly
  // 4095. The carriage return belongs to the line end and does not count.
  r = interpret(scratch, "setenv L " + long_value + "\r\nnope\r\nprogram p");
  EXPECT_EQ(r.plan.environment, (Environment{"PATH=/bin", "L=" + long_value}));
  EXPECT_EQ(r.plan.program, "p");  // a last line without a line feed counts
  EXPECT_NE(r.err.find("(2): nope"), std::string::npos) << r.err;

  // Library paths of one plan are not kept for the next.
  r = interpret(scratch, "program p\n");
  EXPECT_EQ(plan_environment(r.plan), (Environment{"PATH=/bin"}));
}

TEST(RunFileDirectives, UnreadableFile) {
  LaunchPlan plan;
  testing::internal::CaptureStderr();
  EXPECT_FALSE(interpret_run_file("/nonexistent/run", std::nullopt, std::nullopt, {}, {}, plan));
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "The path was not found.\n \"/nonexistent/run\"\n");
}

// Turns the probe's report of "name: value" lines into a map. The env lines are joined in order,
// one per line, without the blank after the colon; other values keep that blank, which is why the
// expected texts below begin with one.
std::map<std::string, std::string> read_report(const std::string& path) {
  std::map<std::string, std::string> fields;
  std::istringstream in(read_file(path));
  std::string line;
  while (std::getline(in, line)) {
    const auto colon = line.find(':');
    if (line.compare(0, 4, "env:") == 0) fields["env"] += line.substr(5) + "\n";
    else fields[line.substr(0, colon)] = line.substr(colon + 1);
  }
  return fields;
}

// The probe, started through a run file, reports what it was given.
TEST(RunFileLaunch, TheChildGetsExactlyThePlan) {
  ScratchDir scratch;
  // The blank in the name makes the directory directive depend on correct quoting.
  const std::string folder = scratch.mkdir("work dir");
  const std::string report = scratch / "report";
  const std::string run = scratch.write("run",
                                        "clearenv\n"
                                        "setenv HOME /home/x\n"
                                        "setenv SPACED \"a  b\"\n"
                                        "setenv LD_LIBRARY_PATH /mid\n"
                                        "program " + quote_argument(probe_path()) + "\n"
                                        "argument probe-name\n"
                                        "argument report " + quote_argument(report) + " \"x  y\" a\\\"b %1\n"
                                        "directory " + quote_argument(folder) + "\n"
                                        "beginlibpath /first\n"
                                        "endlibpath /last:\n");
  // The host's own state that must not reach the child: a blocked and an
  // ignored signal, and an open descriptor without close-on-exec.
  sigset_t block, old;
  // A blocked signal mask and an ignored signal both survive fork and exec, so the child would
  // inherit them unless the launch resets them.
  sigemptyset(&block);
  sigaddset(&block, SIGUSR2);
  sigprocmask(SIG_BLOCK, &block, &old);
  signal(SIGUSR1, SIG_IGN);
  const int leaked = open("/dev/null", O_RDONLY);
  LaunchPlan plan;
  ASSERT_TRUE(interpret_run_file(run, "svc", run, {"PATH=/bin"}, {}, plan));
  os::ChildProcess child;
  ASSERT_TRUE(launch_plan(plan, LaunchMode::supervised, {}, child));
  // Starts at -1 so that a status that was never filled in cannot pass for success.
  int status = -1;
  ASSERT_EQ(os::reap_process(child, true, status), os::NO_ERROR);
  close(leaked);
  signal(SIGUSR1, SIG_DFL);
  sigprocmask(SIG_SETMASK, &old, nullptr);
  // Stops here when the probe failed, as its report would then say nothing useful.
  ASSERT_EQ(status, 0);

  auto fields = read_report(report);
  // The entries keep the order of the setenv lines, both blanks in SPACED survive, and the empty
  // part after /last: is gone.
  EXPECT_EQ(fields["env"], "HOME=/home/x\nSPACED=a  b\nLD_LIBRARY_PATH=/first:/mid:/last\n");
  EXPECT_EQ(fields["cwd"], " " + folder);
  EXPECT_EQ(fields["fds"], " 0 1 2");
  EXPECT_EQ(fields["blocked"], "");
  EXPECT_EQ(fields["not default"], "");
  EXPECT_EQ(fields["group leader"], " yes");
  // The host's folder is its own.
  std::string cwd;
  os::current_folder(cwd);
  // The plan's directory must take effect in the child alone.
  EXPECT_NE(cwd, folder);
}

TEST(RunFileLaunch, ArgumentsArriveWhole) {
  ScratchDir scratch;
  const std::string report = scratch / "report";
  // The probe reports no arguments itself: /proc/self/cmdline of a second
  // probe would do, but the shell's printf is plain enough as an oracle.
  const std::string out = scratch / "args";
  // The script passes through two readers. Expansion turns %% into %, and splitting turns \" into
  // a quote, so the shell sees printf '[%s]' "$a". After -c, the word name becomes $0 and the loop
  // prints the rest, one pair of brackets for each. Single quotes mean nothing to a run file, so
  // '' arrives as two characters while "" arrives as an empty argument.
  const std::string run = scratch.write("run", "program /bin/sh\nargument sh\nargument -c "
                                               "\"for a; do printf '[%%s]' \\\"$a\\\"; done > " + out + "\" name \"x  y\" "
                                               "a\\\"b '' \"\" \\ tail\\\n");
  LaunchPlan plan;
  ASSERT_TRUE(interpret_run_file(run, std::nullopt, run, {}, {}, plan));
  os::ChildProcess child;
  ASSERT_TRUE(launch_plan(plan, LaunchMode::supervised, {}, child));
  int status = -1;
  // The output is complete only once the shell has ended, so it is collected before the file is
  // read.
  ASSERT_EQ(os::reap_process(child, true, status), os::NO_ERROR);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(read_file(out), "[x  y][a\"b][''][][\\][tail\\]");
}

TEST(RunFileLaunch, FailedStepsAreReportedWithTheirText) {
  ScratchDir scratch;
  const struct {
    std::string text, err;
  } cases[] = {
      {"program /nonexistent/prog\n", "The file was not found.\n"},
      {"program " + probe_path() + "\ncd /nonexistent/dir\n", "The file was not found.\n"},
      {"program " + scratch.write("text", "not a program") + "\n", "Access is denied.\n"},
      {"cd /tmp\n", ""},  // no program: nothing started, nothing said
  };
  for (const auto& c : cases) {
    LaunchPlan plan;
    const std::string run = scratch.write("run", c.text);
    ASSERT_TRUE(interpret_run_file(run, std::nullopt, run, {}, {}, plan));
    os::ChildProcess child;
    testing::internal::CaptureStderr();
    EXPECT_FALSE(launch_plan(plan, LaunchMode::supervised, {}, child));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), c.err) << c.text;
    // The pid stays -1 when no child was started, so a caller can tell that there is nothing to
    // reap.
    EXPECT_EQ(child.pid, -1);
  }
  // Chronex's form: a line with the quoted insert after the message.
  LaunchPlan plan;
  // The plan is filled by hand, since the launch step needs no run file behind it.
  plan.program = "/nonexistent/prog";
  plan.directory = "/";
  os::ChildProcess child;
  testing::internal::CaptureStderr();
  launch_plan(plan, LaunchMode::detached, {.before_report = [] { std::cerr << "@1 "; }, .quoted_insert_line = true}, child);
  // The label is written once, before the message; the added line with the program's path has
  // none.
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "@1 The file was not found.\n \"/nonexistent/prog\"\n");
}

}  // namespace
}  // namespace zvx::test
