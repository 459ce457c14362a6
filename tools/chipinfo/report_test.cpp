/*
 * Checks the report's text, exit status and error output against recorded processors, so no result
 * depends on the machine that runs the tests. One test spells out a whole report literally; the
 * others build the expected text with line(). report() runs the report once and captures both
 * outputs, and processor_report() reduces that to the text for a single processor, from which
 * later tests cut the blocks they need.
 */
#include "report.h"

#include <gtest/gtest.h>

#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "support/recorded_cpu.h"

namespace zvx {
namespace {

struct Report {
  int status;
  std::string out;
  std::string err;
};

// Standard error is captured only around the call. The braces evaluate left to right, so the
// capture ends last, after the status and text are taken.
Report report(RecordedMachine& machine) {
  std::ostringstream out;
  testing::internal::CaptureStderr();
  const int status = report_processors(out, machine.access());
  return {status, out.str(), testing::internal::GetCapturedStderr()};
}

std::string processor_report(const RecordedProcessor& processor) {
  RecordedMachine machine({processor});
  return report(machine).out;
}

// An AMD processor with every leaf the report uses.
RecordedProcessor amd_k6() {
  // Signature 0x58C reads from the low end as stepping 0xC = 12, model 8, family 5 and type 0,
  // which the report calls Original. The highest extended leaf, 0x80000005, covers 0x80000001, so
  // the extended feature bits count too.
  return RecordedProcessor()
      .vendor(1, "AuthenticAMD")
      .leaf(1, {0x58C, 0, 0, 0x008021BF})
      .leaf(0x80000000u, {0x80000005u, 0, 0, 0})
      .leaf(0x80000001u, {0x58C, 0, 0, 0x808029BF})
      .name("AMD-K6(tm) 3D processor");
}

TEST(Report, ExactLayoutOfOneProcessor) {
  // Written out in full and not built from FeatureTable, so a changed label or row order fails
  // here even where the table-driven test below would follow the change.
  const std::string expected =
      "                    Processors: 1\n"
      "\n"
      "                           CPU: 1\n"
      "                     Vendor ID: AuthenticAMD\n"
      "                          Type: Original, Family 5 Model ID 8 Stepping 12\n"
      "                      CPU name: AMD-K6(tm) 3D processor\n"
      "                   FPU on chip: Supported\n"
      "       Virtual Mode extensions: Supported\n"
      "              Debug extensions: Supported\n"
      "          Page size extensions: Supported\n"
      "            Time stamp counter: Supported\n"
      "      Model specific registers: Supported\n"
      "   Physical address extensions: Not Supported\n"
      "       Machine check exception: Supported\n"
      "         CMPXCHG8B instruction: Supported\n"
      "                  APIC on chip: Not Supported\n"
      "    Memory Type Range register: Not Supported\n"
      "   SYSCALL/SYSRET instructions: Supported\n"
      "                PTE global bit: Supported\n"
      "    Machine check architecture: Not Supported\n"
      "              CMOV instruction: Not Supported\n"
      "             iCMOV instruction: Not Supported\n"
      "          Page attribute table: Not Supported\n"
      "    36-bit page size extension: Not Supported\n"
      "             fCMOV instruction: Not Supported\n"
      "                MMX Technology: Supported\n"
      "       Extended MMX Technology: Not Supported\n"
      "     Fast FPU save and restore: Not Supported\n"
      "                Streaming SIMD: Not Supported\n"
      "        Embedded serial number: Not Supported\n"
      "             3DNow! Technology: Supported\n"
      "                 Serial number: Not Available\n";
  EXPECT_EQ(processor_report(amd_k6()), expected);
}

// One line of the report: the label right-aligned in 30 columns.
std::string line(const std::string& label, const std::string& value) {
  // "CPU" gets 27 blanks. The label must not exceed 30 characters, because the subtraction is
  // unsigned and would wrap to a huge count.
  return std::string(30 - label.size(), ' ') + label + ": " + value + "\n";
}

TEST(Report, EachKindOfProcessor) {
  // The second byte is NUL, so the expected string below is built with an explicit length of 12;
  // the thirteenth element only ends the array.
  const char odd_vendor[13] = {'A', '\0', '\xff', '\n', 'b', 'c', 'd', 'e', '\x7f', ' ', '%', '1', '\0'};
  struct Case {
    const char* what;
    RecordedProcessor processor;
    std::string vendor, type, name, serial;
    std::set<std::string> supported;
  };
  // Some cases record data the report must ignore. The Intel case and the AMD case with highest
  // extended leaf 0x80000000 set every EDX bit of leaf 0x80000001, and the case with highest leaf
  // 0 fills leaf 1, yet expects family 0 and no feature. The Intel serial number joins EAX of leaf
  // 1 with EDX and ECX of leaf 3: 00000673-0000c0de-1234abcd. The type comes from the bits above
  // the family: 0x1585 gives 1, OverDrive, and 0x2531 gives 2, Dual.
  const std::vector<Case> cases = {
      {"Intel with a serial number: no extended leaf is read",
       RecordedProcessor()
           .vendor(3, "GenuineIntel")
           .leaf(1, {0x673, 0, 0, 0x0387FBFF})
           .leaf(3, {0, 0, 0x1234ABCD, 0x0000C0DE})
           .leaf(0x80000000u, {0x80000004u, 0, 0, 0})
           .leaf(0x80000001u, {0, 0, 0, 0xFFFFFFFF})
           .name("never read"),
       "GenuineIntel", "Original, Family 6 Model ID 7 Stepping 3", "", "00000673-0000c0de-1234abcd",
       {"FPU on chip", "Virtual Mode extensions", "Debug extensions", "Page size extensions", "Time stamp counter",
        "Model specific registers", "Physical address extensions", "Machine check exception",
        "CMPXCHG8B instruction", "APIC on chip", "Memory Type Range register", "PTE global bit",
        "Machine check architecture", "CMOV instruction", "Page attribute table", "36-bit page size extension",
        "MMX Technology", "Fast FPU save and restore", "Streaming SIMD", "Embedded serial number"}},
      {"Cyrix",
       RecordedProcessor()
           .vendor(1, "CyrixInstead")
           .leaf(1, {0x600, 0, 0, 0x0080A135})
           .leaf(0x80000000u, {0x80000005u, 0, 0, 0})
           .leaf(0x80000001u, {0, 0, 0, 0x0081A135})
           .name("Cyrix 6x86MX"),
       "CyrixInstead", "Original, Family 6 Model ID 0 Stepping 0", "Cyrix 6x86MX", "Not Available",
       {"FPU on chip", "Debug extensions", "Time stamp counter", "Model specific registers", "CMPXCHG8B instruction",
        "PTE global bit", "CMOV instruction", "iCMOV instruction", "fCMOV instruction", "MMX Technology"}},
      {"Centaur, an OverDrive whose name starts with blanks",
       RecordedProcessor()
           .vendor(1, "CentaurHauls")
           .leaf(1, {0x1585, 0, 0, 0x008001B5})
           .leaf(0x80000000u, {0x80000005u, 0, 0, 0})
           .leaf(0x80000001u, {0, 0, 0, 0x80800000})
           .name("  IDT WinChip 2-3D"),
       "CentaurHauls", "OverDrive, Family 5 Model ID 8 Stepping 5", "  IDT WinChip 2-3D", "Not Available",
       {"FPU on chip", "Debug extensions", "Time stamp counter", "Model specific registers", "Machine check exception",
        "CMPXCHG8B instruction", "MMX Technology", "3DNow! Technology"}},
      {"AMD whose highest extended leaf is 0x80000000",
       RecordedProcessor()
           .vendor(1, "AuthenticAMD")
           .leaf(1, {0x2531, 0, 0, 0x1})
           .leaf(0x80000000u, {0x80000000u, 0, 0, 0})
           .leaf(0x80000001u, {0, 0, 0, 0xFFFFFFFF})
           .name("never read"),
       "AuthenticAMD", "Dual, Family 5 Model ID 3 Stepping 1", "", "Not Available", {"FPU on chip"}},
      {"highest standard leaf 0",
       RecordedProcessor().vendor(0, "GenuineIntel").leaf(1, {0x3543, 0, 0, 0xFFFFFFFF}),
       "GenuineIntel", "Original, Family 0 Model ID 0 Stepping 0", "", "Not Available", {}},
      {"a vendor string of odd bytes, written as it is",
       RecordedProcessor().vendor(1, odd_vendor).leaf(1, {0x3FFF, 0, 0, 0x1}),
       std::string(odd_vendor, 12), "Reserved, Family 15 Model ID 15 Stepping 15", "", "Not Available",
       {"FPU on chip"}},
  };
  for (const Case& c : cases) {
    std::string expected = line("Processors", "1") + "\n" + line("CPU", "1") + line("Vendor ID", c.vendor) +
                           line("Type", c.type) + line("CPU name", c.name);
    // Rows come in table order, and a label absent from the case's set is expected as Not
    // Supported. The lookup is by text, so names in a case must match the table's labels exactly.
    for (const FeatureRow& row : FeatureTable)
      expected += line(row.chipinfo_label, c.supported.count(row.chipinfo_label) ? "Supported" : "Not Supported");
    expected += line("Serial number", c.serial);
    EXPECT_EQ(processor_report(c.processor), expected) << c.what;
  }
}

TEST(Report, ProcessorsThatCannotBeProbed) {
  RecordedMachine machine({amd_k6(), amd_k6(), amd_k6()});
  // Index 0 can be bound, index 1 is outside the mask, and index 2 is in the mask but refuses the
  // binding, so one run goes through the three outcomes of a visit. The status is still 0.
  machine.system_mask = os::ProcessorSet::only(0);
  machine.system_mask.add(2);
  machine.refuse = {2};
  const Report r = report(machine);
  EXPECT_EQ(r.status, 0);
  // Cuts off the count line of 34 characters (label 30, separator 2, digit, line end) and the
  // blank line after it, leaving the block that begins with CPU 1.
  const std::string first_block = processor_report(amd_k6()).substr(line("Processors", "1").size() + 1);
  EXPECT_EQ(r.out, line("Processors", "3") + "\n" + first_block + line("CPU", "2") +
                       "This processor is not selectable.\n" + line("CPU", "3"));
  EXPECT_EQ(r.err, "A parameter is not valid.\n");
}

TEST(Report, NoCpuidInstruction) {
  RecordedMachine machine({amd_k6(), amd_k6()});
  machine.has_cpuid = false;
  const Report r = report(machine);
  EXPECT_EQ(r.status, 1);
  // The count is written before the check for CPUID, so it appears even on this failure.
  EXPECT_EQ(r.out, line("Processors", "2") + "\n");
  EXPECT_EQ(r.err, "This processor has no CPUID instruction, so it cannot be identified.\n");
  EXPECT_TRUE(machine.reads.empty());
}

TEST(Report, ProcessorsBeyondSixtyFour) {
  RecordedMachine machine(std::vector<RecordedProcessor>(70, amd_k6()));
  // Index 66 lies past what one 64-bit mask can hold. Indexes start at 0 and the report at 1, so
  // the only full block stands under CPU 67.
  machine.system_mask = os::ProcessorSet::only(66);
  const Report r = report(machine);
  EXPECT_EQ(r.status, 0);
  const std::string first = processor_report(amd_k6()).substr(line("Processors", "1").size() + 1);
  const std::string block = first.substr(line("CPU", "1").size());
  std::string expected = line("Processors", "70") + "\n";
  for (int i = 1; i <= 70; ++i)
    expected += line("CPU", std::to_string(i)) + (i == 67 ? block : "This processor is not selectable.\n");
  EXPECT_EQ(r.out, expected);
  // The 70 processors are alike, so the text cannot tell which one was read; the recorded reads
  // can.
  for (const auto& [cpu, leaf] : machine.reads) EXPECT_EQ(cpu, 66u);
}

}  // namespace
}  // namespace zvx
