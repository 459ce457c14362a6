// The processor: the CPUID instruction, the processor count and thread
// affinity.
#pragma once
#include <cstdint>
#include <vector>

#include "platform/errors.h"

namespace zvx::os {

// What CPUID returns for one leaf, in register order.
struct CpuIdLeaf {
  std::uint32_t eax = 0;
  std::uint32_t ebx = 0;
  std::uint32_t ecx = 0;
  std::uint32_t edx = 0;
  bool operator==(const CpuIdLeaf&) const = default;
};

// True when the flags register's identification bit (bit 21) can be changed,
// that is when the processor has the CPUID instruction. The flags register is
// left as it was found. Always false on processors of other families.
bool cpuid_available();

// Executes CPUID for a leaf and sub-leaf (ECX), whatever the highest leaf the
// processor reports; the processor itself decides what a leaf beyond it
// returns. All zero on processors of other families.
CpuIdLeaf cpuid(std::uint32_t leaf, std::uint32_t subleaf = 0);

// The number of processors the machine is configured with (0 when unknown).
// Processors are numbered from 0 as the kernel numbers them.
std::uint32_t processor_count();

// A set of processors, bit n for processor n, as wide as it needs to be.
class ProcessorSet {
 public:
  ProcessorSet() = default;
  static ProcessorSet only(std::uint32_t processor) {
    ProcessorSet set;
    set.add(processor);
    return set;
  }
  void add(std::uint32_t processor);
  bool contains(std::uint32_t processor) const;
  // One past the highest processor the set can hold.
  std::uint32_t width() const { return static_cast<std::uint32_t>(words_.size() * 64); }

 private:
  std::vector<std::uint64_t> words_;
};

// The processors the process may run on; `set` is left alone on failure.
APIRET query_process_processors(ProcessorSet& set);

// The processors the calling thread may run on; `set` is left alone on failure.
APIRET query_thread_processors(ProcessorSet& set);

// Restricts the calling thread to the processors of `set`.
APIRET set_thread_processors(const ProcessorSet& set);

}  // namespace zvx::os
