/*
 * Tests the processor visit first on recorded machines, where counts, masks and failures can be
 * chosen, and then on the real one. The recorded tests compare the whole sequence of callbacks,
 * including where the thread was bound during each. The real tests check the binding against the
 * scheduler, and the probed leaves against the output of the cpuid tool.
 */
#include "cpu/visit.h"

#include <gtest/gtest.h>
#include <sched.h>

#include <map>
#include <string>
#include <vector>

#include "support/recorded_cpu.h"
#include "support/run.h"

namespace zvx {
namespace {

// One callback as the test saw it; the defaulted comparison lets whole sequences be compared at
// once.
struct Seen {
  std::uint32_t index;
  Binding binding;
  os::APIRET error;
  std::uint32_t bound_to;  // the recorded machine's current processor
  bool operator==(const Seen&) const = default;
};

std::vector<Seen> visit_all(RecordedMachine& machine) {
  std::vector<Seen> seen;
  const ProcessorAccess access = machine.access();
  // The current processor is read inside the callback, as it changes with the next binding and
  // again when the affinity is restored.
  visit_processors(access, count_processors(access), [&](const ProcessorVisit& v) {
    seen.push_back({v.index, v.binding, v.error, machine.current()});
  });
  return seen;
}

TEST(ProcessorSet, IsAsWideAsItsHighestProcessor) {
  os::ProcessorSet set;
  EXPECT_FALSE(set.contains(0));
  // The numbers lie on both sides of the 32 and 64 boundaries, where a set kept in machine words
  // would go wrong; 5000 below lies far beyond the highest one added.
  for (std::uint32_t cpu : {0u, 31u, 32u, 63u, 64u, 127u, 1000u}) set.add(cpu);
  for (std::uint32_t cpu : {0u, 31u, 32u, 63u, 64u, 127u, 1000u}) EXPECT_TRUE(set.contains(cpu)) << cpu;
  for (std::uint32_t cpu : {1u, 33u, 62u, 65u, 128u, 999u, 1001u, 5000u}) EXPECT_FALSE(set.contains(cpu)) << cpu;
  // Processor 64 is the 65th, and the width comes out as 128 rather than 65.
  EXPECT_EQ(os::ProcessorSet::only(64).width(), 128u);
}

TEST(Visit, BindsToEachProcessorAndRestoresTheThread) {
  RecordedMachine machine(std::vector<RecordedProcessor>(3));
  machine.thread_mask = os::ProcessorSet::only(2);
  const std::vector<Seen> expected = {
      {0, Binding::bound, 0, 0}, {1, Binding::bound, 0, 1}, {2, Binding::bound, 0, 2}};
  EXPECT_EQ(visit_all(machine), expected);
  EXPECT_TRUE(machine.thread_mask.contains(2));
  EXPECT_FALSE(machine.thread_mask.contains(0));
}

TEST(Visit, SkipsWhatCannotBeSelectedOrBound) {
  RecordedMachine machine(std::vector<RecordedProcessor>(4));
  machine.system_mask = os::ProcessorSet::only(0);
  machine.system_mask.add(2);
  machine.system_mask.add(3);
  // Processor 3 is in the system mask but binding to it fails, unlike processor 1, which is not in
  // the mask and is never tried. In both cases the thread stays on the last processor bound: 0
  // during the visit to 1, and 2 during the visit to 3.
  machine.refuse = {3};
  const std::vector<Seen> expected = {{0, Binding::bound, 0, 0},
                                      {1, Binding::not_selectable, 0, 0},
                                      {2, Binding::bound, 0, 2},
                                      {3, Binding::affinity_failed, os::ERROR_INVALID_PARAMETER, 2}};
  EXPECT_EQ(visit_all(machine), expected);
}

TEST(Visit, CountZeroVisitsOneAndAFailedQueryLeavesProcessorOne) {
  RecordedMachine none(std::vector<RecordedProcessor>(1));
  none.reported_count = 0;
  EXPECT_EQ(visit_all(none).size(), 1u);

  RecordedMachine blind(std::vector<RecordedProcessor>(3));
  // The preset mask of processor 0 alone then stands, so 1 and 2 are still visited but reported as
  // not selectable, although the machine has three processors.
  blind.system_query_fails = true;
  const std::vector<Seen> expected = {
      {0, Binding::bound, 0, 0}, {1, Binding::not_selectable, 0, 0}, {2, Binding::not_selectable, 0, 0}};
  EXPECT_EQ(visit_all(blind), expected);
}

TEST(Visit, MoreThanSixtyFourProcessors) {
  RecordedMachine machine(std::vector<RecordedProcessor>(200));
  // Processor 0 is left out, so the first successful binding is to 5; 199 is the last index of the
  // 200 and checks the end of the loop.
  machine.system_mask = os::ProcessorSet::only(5);
  for (std::uint32_t cpu : {32u, 63u, 64u, 65u, 130u, 199u}) machine.system_mask.add(cpu);
  std::vector<std::uint32_t> bound;
  for (const Seen& s : visit_all(machine)) {
    if (s.binding == Binding::bound) {
      EXPECT_EQ(s.bound_to, s.index);
      bound.push_back(s.index);
    } else {
      EXPECT_EQ(s.binding, Binding::not_selectable) << s.index;
    }
  }
  EXPECT_EQ(bound, (std::vector<std::uint32_t>{5, 32, 63, 64, 65, 130, 199}));
}

// The real machine: the thread really runs on each processor it is bound to,
// and its affinity is the same afterwards.
TEST(RealMachine, VisitRunsOnEachProcessor) {
  const ProcessorAccess& access = this_machine();
  os::ProcessorSet before;
  ASSERT_EQ(access.query_thread_mask(before), os::NO_ERROR);
  os::ProcessorSet allowed;
  ASSERT_EQ(access.query_system_mask(allowed), os::NO_ERROR);
  unsigned bound = 0;
  visit_processors(access, count_processors(access), [&](const ProcessorVisit& v) {
    // Checked in both directions: an allowed processor may not be reported as unselectable, nor a
    // forbidden one as anything else.
    EXPECT_EQ(v.binding == Binding::not_selectable, !allowed.contains(v.index)) << v.index;
    if (v.binding != Binding::bound) return;
    ++bound;
    // The comparison is stable because a thread bound to a single processor cannot migrate between
    // the two readings.
    EXPECT_EQ(sched_getcpu(), static_cast<int>(v.index));
  });
  // Without this the test would pass when no processor could be bound and the checks in the
  // callback never ran.
  EXPECT_GE(bound, 1u);
  os::ProcessorSet after;
  ASSERT_EQ(access.query_thread_mask(after), os::NO_ERROR);
  // Runs to the wider of the two sets, so a processor present in only one of them is noticed.
  for (std::uint32_t cpu = 0; cpu < std::max(before.width(), after.width()); ++cpu)
    EXPECT_EQ(before.contains(cpu), after.contains(cpu)) << cpu;
  EXPECT_TRUE(access.cpuid_available());
}

TEST(RealMachine, ProbeReadsWhatTheCpuidToolReads) {
  const test::RunResult tool = test::run_command({"cpuid", "-r"});
  // Status -1 is taken as the tool not being there and skips the test; any other nonzero status
  // fails it.
  if (tool.status == -1) GTEST_SKIP() << "the cpuid tool is not installed: " << tool.err;
  ASSERT_EQ(tool.status, 0) << tool.err;
  const auto recorded = read_cpuid_dump(tool.out);
  ASSERT_FALSE(recorded.empty());

  const ProcessorAccess& access = this_machine();
  std::map<std::uint32_t, unsigned> probed;
  visit_processors(access, count_processors(access), [&](const ProcessorVisit& v) {
    if (v.binding != Binding::bound) return;
    const auto found = recorded.find(v.index);
    // A fatal assertion in a lambda returns from the lambda only, so the visit goes on to the next
    // processor and still restores the affinity.
    ASSERT_NE(found, recorded.end()) << "processor " << v.index;
    // Wraps the real reader so that each value is compared at the moment the probe asks for it.
    // Leaves that the tool does not list are passed on without being compared or counted.
    const LeafReader checked = [&](std::uint32_t leaf) {
      const CpuIdLeaf value = access.read_leaf(leaf);
      const auto tool_leaf = found->second.leaves.find(leaf);
      if (tool_leaf != found->second.leaves.end()) {
        EXPECT_EQ(value, tool_leaf->second) << "processor " << v.index << " leaf " << std::hex << leaf;
        ++probed[v.index];
      }
      return value;
    };
    // The identity is not needed, since the comparisons happen inside the reader.
    probe_processor(checked);
  });
  // Every processor the tool shows and the test may use was probed, and at
  // least leaves 0 and 1 compared.
  os::ProcessorSet allowed;
  ASSERT_EQ(access.query_system_mask(allowed), os::NO_ERROR);
  for (const auto& [cpu, leaves] : recorded) {
    if (allowed.contains(cpu)) {
      // Indexing the map yields 0 for a processor that was never probed, so a skipped one fails
      // here.
      EXPECT_GE(probed[cpu], 2u) << "processor " << cpu;
    }
  }
}

}  // namespace
}  // namespace zvx
