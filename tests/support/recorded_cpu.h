// A machine made of recorded CPUID leaves, for running the probe and the
// processor visit without the real processors (tests).
#pragma once
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <sstream>
#include <string>
#include <set>
#include <utility>
#include <vector>

#include "cpu/visit.h"

namespace zvx {

// One processor's leaves; a leaf that is not recorded reads as zero.
struct RecordedProcessor {
  std::map<std::uint32_t, CpuIdLeaf> leaves;

  // Leaf 0 from the highest standard leaf and 12 vendor bytes (any bytes).
  RecordedProcessor& vendor(std::uint32_t highest, const char (&text)[13]) {
    std::uint32_t w[3] = {};
    std::memcpy(w, text, 12);  // the processor's words are little-endian
    leaves[0] = {highest, w[0], w[2], w[1]};
    return *this;
  }
  RecordedProcessor& leaf(std::uint32_t number, CpuIdLeaf value) {
    leaves[number] = value;
    return *this;
  }
  // Leaves 0x80000002-4 from a name of up to 48 bytes, NUL-padded.
  RecordedProcessor& name(const char* text) {
    char bytes[48] = {};
    std::memcpy(bytes, text, std::min<std::size_t>(std::strlen(text), 48));
    for (std::uint32_t k = 0; k < 3; ++k) {
      std::uint32_t w[4];
      std::memcpy(w, bytes + 16 * k, 16);
      leaves[0x80000002u + k] = {w[0], w[1], w[2], w[3]};
    }
    return *this;
  }
};

class RecordedMachine {
 public:
  std::vector<RecordedProcessor> processors;
  std::uint32_t reported_count = 0;  // what the count query says
  bool has_cpuid = true;
  os::ProcessorSet system_mask;       // processors the process may use
  bool system_query_fails = false;
  std::set<std::uint32_t> refuse;  // processors the thread cannot be bound to

  os::ProcessorSet thread_mask;      // the thread's affinity now
  std::vector<std::pair<std::uint32_t, std::uint32_t>> reads;  // (processor, leaf)

  // Processors 0 to n-1, all of them usable.
  explicit RecordedMachine(std::vector<RecordedProcessor> list) : processors(std::move(list)) {
    reported_count = static_cast<std::uint32_t>(processors.size());
    for (std::uint32_t i = 0; i < reported_count; ++i) system_mask.add(i);
    thread_mask = system_mask;
  }

  // The processor the thread is bound to: the lowest of its mask.
  std::uint32_t current() const {
    for (std::uint32_t i = 0; i < thread_mask.width(); ++i)
      if (thread_mask.contains(i)) return i;
    return 0;
  }

  ProcessorAccess access() {
    return {
        .count = [this] { return reported_count; },
        .cpuid_available = [this] { return has_cpuid; },
        .query_system_mask =
            [this](os::ProcessorSet& set) {
              if (system_query_fails) return os::ERROR_INVALID_FUNCTION;
              set = system_mask;
              return os::NO_ERROR;
            },
        .query_thread_mask =
            [this](os::ProcessorSet& set) {
              set = thread_mask;
              return os::NO_ERROR;
            },
        .set_thread_mask =
            [this](const os::ProcessorSet& set) {
              for (std::uint32_t i : refuse)
                if (set.contains(i)) return os::ERROR_INVALID_PARAMETER;
              thread_mask = set;
              return os::NO_ERROR;
            },
        .read_leaf =
            [this](std::uint32_t leaf) {
              const std::uint32_t cpu = current();
              reads.emplace_back(cpu, leaf);
              if (cpu >= processors.size()) return CpuIdLeaf{};
              const auto& leaves = processors[cpu].leaves;
              const auto found = leaves.find(leaf);
              return found == leaves.end() ? CpuIdLeaf{} : found->second;
            },
    };
  }
};

// Every processor's sub-leaf 0 values from the raw dump of the Debian
// `cpuid -r` tool: "CPU n:" lines, then lines of
// "   0xLEAF 0xSUB: eax=0x.. ebx=0x.. ecx=0x.. edx=0x..".
inline std::map<std::uint32_t, RecordedProcessor> read_cpuid_dump(const std::string& text) {
  std::map<std::uint32_t, RecordedProcessor> result;
  std::istringstream in(text);
  std::string line;
  std::uint32_t cpu = 0;
  while (std::getline(in, line)) {
    unsigned n = 0, leaf = 0, sub = 0;
    CpuIdLeaf v;
    if (std::sscanf(line.c_str(), "CPU %u:", &n) == 1)
      cpu = n;
    else if (std::sscanf(line.c_str(), " 0x%x 0x%x: eax=0x%x ebx=0x%x ecx=0x%x edx=0x%x", &leaf, &sub, &v.eax,
                         &v.ebx, &v.ecx, &v.edx) == 6 &&
             sub == 0)
      result[cpu].leaves[leaf] = v;
  }
  return result;
}

}  // namespace zvx
