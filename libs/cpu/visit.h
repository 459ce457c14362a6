// Visiting every processor of the machine in turn: the calling thread is
// bound to each selectable processor while the program looks at it, and its
// own affinity is restored at the end.
#pragma once
#include <cstdint>
#include <functional>

#include "cpu/identity.h"
#include "platform/cpu.h"

namespace zvx {

// What the visit and the probe ask of the machine. this_machine() is the real
// one; tests put recorded machines in its place.
struct ProcessorAccess {
  std::function<std::uint32_t()> count;  // 0 when unknown
  std::function<bool()> cpuid_available;
  std::function<os::APIRET(os::ProcessorSet&)> query_system_mask;  // processors the process may use
  std::function<os::APIRET(os::ProcessorSet&)> query_thread_mask;
  std::function<os::APIRET(const os::ProcessorSet&)> set_thread_mask;
  LeafReader read_leaf;  // on the processor the calling thread runs on
};

const ProcessorAccess& this_machine();

// The number of processors to visit: the machine's count, 1 when it is 0.
std::uint32_t count_processors(const ProcessorAccess& access);

enum class Binding {
  bound,            // the thread runs on the processor now
  not_selectable,   // the processor is not one the process may use
  affinity_failed,  // binding the thread failed with `error`
};

struct ProcessorVisit {
  std::uint32_t index;  // from 0
  Binding binding;
  os::APIRET error;
};

// Calls `visit` for processors 0 to count-1 in order. The selectable ones
// are those the process may use (processor 0 alone when that cannot be
// read); the thread's affinity at the start is restored at the end.
void visit_processors(const ProcessorAccess& access, std::uint32_t count,
                      const std::function<void(const ProcessorVisit&)>& visit);

}  // namespace zvx
