/*
 * Runs the chipinfo program and checks its exit status, output and error text. The command-line
 * tests compare fixed messages. The two agreement tests split the report into one block per
 * processor with read_report, then hold the blocks against /proc/cpuinfo and against the raw
 * leaves of the cpuid tool. Both pass over processors reported as not selectable, and so demand
 * that at least one was really compared.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "report.h"
#include "support/recorded_cpu.h"
#include "support/scratch.h"

namespace zvx {
namespace {

using ChipinfoTest = test::ProgramTest;

const char usage_line[] = "Usage: CHIPINFO [/?]\n";
// Compared with a processor's whole block, since this line then stands in place of the details.
const char not_selectable[] = "This processor is not selectable.\n";

TEST_F(ChipinfoTest, Help) {
  for (const char* help : {"/?", "-?"}) {
    // The extra operand must go unnoticed; without the help switch before it, it would be an
    // error.
    const auto r = run("chipinfo", {help, "ignored"});
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(r.out.find("CHIPINFO (zvx)"), std::string::npos);
    EXPECT_NE(r.out.find("Usage: CHIPINFO [/?]"), std::string::npos);
    EXPECT_EQ(r.err, "");
  }
}

TEST_F(ChipinfoTest, BadInputPrintsNothingElse) {
  struct Case {
    std::vector<std::string> args;
    std::string message;
  };
  const std::vector<Case> cases = {
      {{"x"}, "Too many operands: \"x\"."},
      {{""}, "Too many operands: \"\"."},
      {{"x", "/x"}, "Too many operands: \"x\"."},
      {{"--", "x"}, "Too many operands: \"x\"."},
      {{"-", "/x"}, "Too many operands: \"/x\"."},
      {{"/x"}, "Unknown switch \"x\" in \"/x\"."},
      {{"-Q"}, "Unknown switch \"Q\" in \"-Q\"."},
      {{"/?x"}, "Unknown switch \"?\" in \"/?x\"."},
      {{"/", "/?"}, "Unknown switch \"?\" in \"/?\"."},
  };
  // The first bad argument decides the message, and standard output must stay empty. After a lone
  // -, /x counts as an operand; on its own it is an unknown switch.
  for (const Case& c : cases) {
    const auto r = run("chipinfo", c.args);
    EXPECT_EQ(r.status, 1) << c.message;
    EXPECT_EQ(r.out, "") << c.message;
    EXPECT_EQ(r.err, c.message + "\n" + usage_line);
  }
}

TEST_F(ChipinfoTest, LoneSwitchCharactersAreIgnored) {
  const std::string plain = run("chipinfo", {}).out;
  for (const std::vector<std::string>& args : {std::vector<std::string>{"/"}, {"-", "--"}, {"/", "//"}}) {
    const auto r = run("chipinfo", args);
    EXPECT_EQ(r.status, 0) << args[0];
    EXPECT_EQ(r.out, plain) << args[0];
    EXPECT_EQ(r.err, "");
  }
}

// Standard output closed at start: the report cannot be written, and the
// program says so instead of claiming success (as with a full disc).
TEST_F(ChipinfoTest, ClosedStandardOutputIsAFailure) {
  // The second form closes standard input too, which leaves both low descriptors free for files
  // the program opens.
  for (const char* redirection : {">&-", ">&- <&-"}) {
    // sh takes the argument after the script as $0, so the path need not be pasted into the
    // script; exec puts the program in the shell's place, and its status comes back directly.
    const auto r = test::run_command({"sh", "-c", std::string("exec \"$0\" ") + redirection, test::bin_dir() + "/chipinfo"});
    EXPECT_EQ(r.status, 1) << redirection;
    EXPECT_EQ(r.err, "The device cannot be written to. \"standard output\"\n") << redirection;
  }
}

// Chipinfo's output on this machine: the processor count and each processor's
// block by processor number (from 1), without its heading.
struct MachineReport {
  unsigned count = 0;
  std::map<unsigned, std::string> blocks;
};

// Labels are right-aligned in 30 columns: CPU gets 27 spaces. A label longer than 30 would make
// the unsigned count wrap.
std::string label_line(const std::string& label, const std::string& value) {
  return std::string(30 - label.size(), ' ') + label + ": " + value + "\n";
}

MachineReport read_report(const std::string& out) {
  MachineReport report;
  std::istringstream in(out);
  std::string line;
  unsigned current = 0;
  while (std::getline(in, line)) {
    unsigned n = 0;
    // sscanf accepts loose spacing and trailing text, so the line is rebuilt from the number and
    // must match exactly before it counts as a heading.
    if (std::sscanf(line.c_str(), " Processors: %u", &n) == 1 && line + "\n" == label_line("Processors", std::to_string(n)))
      report.count = n;
    else if (std::sscanf(line.c_str(), " CPU: %u", &n) == 1 && line + "\n" == label_line("CPU", std::to_string(n)))
      current = n;
    else if (current != 0)
      report.blocks[current] += line + "\n";
  }
  return report;
}

// The value of one label in a block.
std::string value_of(const std::string& block, const std::string& label) {
  // The padding is part of the search text, which keeps a short label from matching inside a
  // longer one, such as ID in Vendor ID.
  const std::string head = std::string(30 - label.size(), ' ') + label + ": ";
  const auto at = block.find(head);
  if (at == std::string::npos) return "<missing>";
  const auto start = at + head.size();
  return block.substr(start, block.find('\n', start) - start);
}

std::string trim(const std::string& text) {
  const auto first = text.find_first_not_of(" \t");
  if (first == std::string::npos) return "";
  return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

TEST_F(ChipinfoTest, AgreesWithTheKernel) {
  const auto r = run("chipinfo", {});
  ASSERT_EQ(r.status, 0) << r.err;
  const MachineReport report = read_report(r.out);
  ASSERT_GE(report.count, 1u);
  EXPECT_EQ(report.blocks.size(), report.count);  // one block per processor

  // /proc/cpuinfo: "processor", "vendor_id" and "model name" of each online processor.
  std::ifstream cpuinfo("/proc/cpuinfo");
  std::string line;
  unsigned processor = 0, listed = 0, compared = 0;
  while (std::getline(cpuinfo, line)) {
    const auto colon = line.find(':');
    if (colon == std::string::npos) continue;
    const std::string key = trim(line.substr(0, colon));
    const std::string value = trim(line.substr(colon + 1));
    if (key == "processor") {
      processor = static_cast<unsigned>(std::stoul(value));
      ++listed;
      // Stops before a number beyond the report's count reaches blocks.at, which throws for an
      // absent key. The kernel counts from 0 and the report from 1, hence the + 1 below.
      ASSERT_LT(processor, report.count);
      if (report.blocks.at(processor + 1) != not_selectable) ++compared;
    } else if (report.blocks.at(processor + 1) == not_selectable) {
      continue;  // outside the processors the tests may use
    } else if (key == "vendor_id") {
      EXPECT_EQ(value_of(report.blocks.at(processor + 1), "Vendor ID"), value) << "processor " << processor;
    } else if (key == "model name") {
      EXPECT_EQ(trim(value_of(report.blocks.at(processor + 1), "CPU name")), value) << "processor " << processor;
    }
  }
  EXPECT_GE(listed, 1u);
  EXPECT_GE(compared, 1u);
}

TEST_F(ChipinfoTest, AgreesWithTheCpuidTool) {
  const test::RunResult tool = test::run_command({"cpuid", "-r"});
  if (tool.status == -1) GTEST_SKIP() << "the cpuid tool is not installed: " << tool.err;
  ASSERT_EQ(tool.status, 0) << tool.err;
  const auto dump = read_cpuid_dump(tool.out);
  ASSERT_FALSE(dump.empty());
  const auto r = run("chipinfo", {});
  ASSERT_EQ(r.status, 0) << r.err;
  const MachineReport report = read_report(r.out);
  unsigned compared = 0;
  for (const auto& [cpu, processor] : dump) {
    // What the tool's raw leaves say, in Chipinfo's words.
    RecordedMachine machine({processor});
    std::ostringstream expected;
    // The expected block comes from the program's own probing and writing code, fed with the
    // tool's recorded leaves; the comparison thus tests how the processor is read, not the
    // wording.
    write_processor(expected, probe_processor(machine.access().read_leaf));
    ASSERT_TRUE(report.blocks.count(cpu + 1)) << "processor " << cpu;
    if (report.blocks.at(cpu + 1) == not_selectable) continue;
    ++compared;
    EXPECT_EQ(report.blocks.at(cpu + 1), expected.str()) << "processor " << cpu;
  }
  EXPECT_GE(compared, 1u);
}

}  // namespace
}  // namespace zvx
