/*
 * Checks the page logic against recorded processors in place of the real hardware. Three
 * recordings with different signatures and leaves feed a RecordedMachine, whose access object goes
 * to for_each_page or straight to probe_processor. The tests cover which processors get a page,
 * the texts at both ends of the index range, the control values, and agreement with Chipinfo's own
 * report of the same identity.
 */
#include "chippane/cpu_pages.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "chipinfo/report.h"
#include "support/recorded_cpu.h"

namespace zvx::chippane {
namespace {

// Signature 0x58C splits into family 5, model 8 and stepping 12. Bit 18 of the last register of
// leaf 1 is clear, so this processor has no serial number.
RecordedProcessor amd_k6() {
  return RecordedProcessor()
      .vendor(1, "AuthenticAMD")
      .leaf(1, {0x58C, 0, 0, 0x008021BF})
      .leaf(0x80000000u, {0x80000005u, 0, 0, 0})
      .leaf(0x80000001u, {0x58C, 0, 0, 0x808029BF})
      .name("AMD-K6(tm) 3D processor");
}

// A processor with a serial number, whose extended leaves are not read.
RecordedProcessor pentium_iii() {
  // Signature 0x0672 is family 6, model 7, stepping 2. Bit 18 is set in 0x0387FBFF, so leaf 3
  // supplies the serial number. The all-ones extended leaf and the name are traps: if they were
  // read, extra rows would be checked and the name would not be empty.
  return RecordedProcessor()
      .vendor(3, "GenuineIntel")
      .leaf(1, {0x0672, 0, 0, 0x0387FBFF})
      .leaf(3, {0, 0, 0x89ABCDEF, 0x01234567})
      .leaf(0x80000001u, {0, 0, 0, 0xFFFFFFFF})
      .name("never read");
}

// Signature 0x1543 has type 1, family 5, model 4 and stepping 3; feature bit 0 is the one bit set.
RecordedProcessor overdrive() { return RecordedProcessor().vendor(1, "CyrixInstead").leaf(1, {0x1543, 0, 0, 1}); }

// The tabs of the pages a machine gets, each probed while its processor is bound.
std::vector<std::string> tabs(RecordedMachine& machine, std::vector<std::string>* vendors = nullptr) {
  std::vector<std::string> result;
  const ProcessorAccess access = machine.access();
  for_each_page(access, [&](std::uint32_t index) {
    result.push_back(tab_text(index));
    // The probe has to happen inside the callback, because the thread is bound to this processor
    // just for the length of the call.
    if (vendors) vendors->push_back(page_values(probe_processor(access.read_leaf)).vendor);
  });
  return result;
}

TEST(CpuPages, WhichProcessorsGetPages) {
  RecordedMachine masked({amd_k6(), pentium_iii(), overdrive(), amd_k6()});
  masked.system_mask = os::ProcessorSet();
  for (std::uint32_t i : {0u, 2u, 3u}) masked.system_mask.add(i);
  std::vector<std::string> vendors;
  EXPECT_EQ(tabs(masked, &vendors), (std::vector<std::string>{"CPU 1", "CPU 3", "CPU 4"}));
  EXPECT_EQ(vendors, (std::vector<std::string>{"AuthenticAMD", "CyrixInstead", "AuthenticAMD"}));
  // Index 1 is outside the system mask and gets no page, so finding it in the thread's mask shows
  // that the mask from before the visit came back.
  EXPECT_EQ(masked.thread_mask.contains(1), true) << "the thread's affinity is restored";

  // Without the affinity queries only the first processor is selectable.
  RecordedMachine old_kernel({amd_k6(), amd_k6(), amd_k6()});
  old_kernel.system_query_fails = true;
  EXPECT_EQ(tabs(old_kernel), (std::vector<std::string>{"CPU 1"}));

  // A processor the thread cannot be bound to gets no page.
  RecordedMachine refusing({amd_k6(), amd_k6(), amd_k6()});
  refusing.refuse = {1};
  EXPECT_EQ(tabs(refusing), (std::vector<std::string>{"CPU 1", "CPU 3"}));

  // A count of 0 counts as one processor.
  RecordedMachine unknown({amd_k6()});
  unknown.reported_count = 0;
  EXPECT_EQ(tabs(unknown), (std::vector<std::string>{"CPU 1"}));

  // Processors beyond 64 get pages too.
  RecordedMachine big(std::vector<RecordedProcessor>(70, amd_k6()));
  const std::vector<std::string> many = tabs(big);
  // Stops the test here on a wrong count, since back() on an empty vector is undefined.
  ASSERT_EQ(many.size(), 70u);
  EXPECT_EQ(many.back(), "CPU 70");

  RecordedMachine no_cpuid({amd_k6()});
  no_cpuid.has_cpuid = false;
  int calls = 0;
  EXPECT_FALSE(for_each_page(no_cpuid.access(), [&](std::uint32_t) { ++calls; }));
  EXPECT_EQ(calls, 0);
}

TEST(CpuPages, Texts) {
  EXPECT_EQ(tab_text(0), "CPU 1");
  EXPECT_EQ(status_text(0), "Information for CPU 1");
  // The highest 32-bit index: adding 1 in 32 bits would give CPU 0.
  EXPECT_EQ(status_text(4294967295u), "Information for CPU 4294967296");
}

TEST(CpuPages, ValuesOfAPage) {
  struct Case {
    RecordedProcessor processor;
    PageValues expected;
  } cases[] = {
      {amd_k6(),
       {"AuthenticAMD", "AMD-K6(tm) 3D processor", 0, 5, 8, 12, false, "",
        {1, 1, 1, 1, 1, 1, 0, 1, 1, 0, 0, 1, 1, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}}},
      // Extended leaves are not read for this vendor: empty name, rows 12,
      // 16, 19, 21 and 25 unchecked.
      {pentium_iii(),
       {"GenuineIntel", "", 0, 6, 7, 2, true, "00000672-01234567-89abcdef",
        {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0, 1, 1, 1, 0, 1, 1, 0, 1, 0, 1, 1, 1, 0}}},
      {overdrive(), {"CyrixInstead", "", 1, 5, 4, 3, false, "", {1}}},
  };
  // Each case gets a machine of its own with a single processor. The vendor text is added to the
  // failure messages to tell the cases apart.
  for (const Case& c : cases) {
    RecordedMachine machine({c.processor});
    const PageValues v = page_values(probe_processor(machine.access().read_leaf));
    const PageValues& e = c.expected;
    EXPECT_EQ(v.vendor, e.vendor);
    EXPECT_EQ(v.name, e.name) << e.vendor;
    EXPECT_EQ(v.type, e.type) << e.vendor;
    // Ties the page's type_names table to the type_name function the identity code offers, so that
    // the two cannot drift apart unnoticed.
    EXPECT_EQ(type_names[v.type], std::string(type_name(probe_processor(machine.access().read_leaf))));
    EXPECT_EQ(v.family, e.family) << e.vendor;
    EXPECT_EQ(v.model, e.model) << e.vendor;
    EXPECT_EQ(v.stepping, e.stepping) << e.vendor;
    EXPECT_EQ(v.serial_enabled, e.serial_enabled) << e.vendor;
    EXPECT_EQ(v.serial, e.serial) << e.vendor;
    EXPECT_EQ(v.checks, e.checks) << e.vendor;
  }
}

// The page shows what Chipinfo prints for the same processor.
TEST(CpuPages, AgreeWithChipinfo) {
  for (const RecordedProcessor& p : {amd_k6(), pentium_iii(), overdrive()}) {
    RecordedMachine machine({p});
    const CpuIdentity id = probe_processor(machine.access().read_leaf);
    const PageValues v = page_values(id);
    std::ostringstream chipinfo;
    write_processor(chipinfo, id);
    std::ostringstream page;
    page << "Vendor ID: " << v.vendor << "\nType: " << type_names[v.type] << ", Family " << v.family
         << " Model ID " << v.model << " Stepping " << v.stepping << "\nCPU name: " << v.name << '\n';
    // Rows are written in table order and joined to their Chipinfo labels by index, so a value
    // stored in the wrong row shows up as a differing line.
    for (std::size_t r = 0; r < v.checks.size(); ++r)
      page << FeatureTable[r].chipinfo_label << ": " << (v.checks[r] ? "" : "Not ") << "Supported\n";
    page << "Serial number: " << (v.serial_enabled ? v.serial : "Not Available") << '\n';
    // Chipinfo right-aligns its labels.
    std::string trimmed, line;
    // Leading spaces are cut from each line, which needs a non-space character in it: on a blank
    // line find_first_not_of gives npos and substr throws.
    std::istringstream lines(chipinfo.str());
    while (std::getline(lines, line)) trimmed += line.substr(line.find_first_not_of(' ')) + '\n';
    EXPECT_EQ(page.str(), trimmed);
  }
}

}  // namespace
}  // namespace zvx::chippane
