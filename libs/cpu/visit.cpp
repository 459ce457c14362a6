/*
 * Binds the calling thread to one processor after another and calls back for each, reaching the
 * system only through the functions in ProcessorAccess. The masks are read before the loop because
 * binding overwrites the thread's own mask, which is needed again at the end.
 */
#include "cpu/visit.h"

namespace zvx {

const ProcessorAccess& this_machine() {
  // Built on the first call and kept for the rest of the program, so callers may hold the
  // reference.
  static const ProcessorAccess access{
      .count = os::processor_count,
      .cpuid_available = os::cpuid_available,
      .query_system_mask = os::query_process_processors,
      .query_thread_mask = os::query_thread_processors,
      .set_thread_mask = os::set_thread_processors,
      .read_leaf = [](std::uint32_t leaf) { return os::cpuid(leaf); },
  };
  return access;
}

std::uint32_t count_processors(const ProcessorAccess& access) {
  const std::uint32_t count = access.count();
  return count == 0 ? 1 : count;
}

void visit_processors(const ProcessorAccess& access, std::uint32_t count,
                      const std::function<void(const ProcessorVisit&)>& visit) {
  // A failed query leaves the preset: processor 0 alone, and for the thread
  // whatever the system allows.
  os::ProcessorSet system = os::ProcessorSet::only(0);
  access.query_system_mask(system);
  os::ProcessorSet saved = system;
  access.query_thread_mask(saved);

  for (std::uint32_t i = 0; i < count; ++i) {
    if (!system.contains(i)) {
      // No binding was tried, so the thread stays where the previous step left it.
      visit({i, Binding::not_selectable, os::NO_ERROR});
      continue;
    }
    const os::APIRET error = access.set_thread_mask(os::ProcessorSet::only(i));
    visit({i, error == os::NO_ERROR ? Binding::bound : Binding::affinity_failed, error});
  }
  access.set_thread_mask(saved);
}

}  // namespace zvx
