/*
 * Turns a CpuIdentity into the values of one page, and runs a callback inside the processor visit
 * so that a probe made there reads the processor the page is for.
 */
#include "chippane/cpu_pages.h"

namespace zvx::chippane {

PageValues page_values(const CpuIdentity& id) {
  PageValues v;
  v.vendor = vendor_text(id);
  v.name = name_text(id);
  // The shift binds before the mask: 0x1543 >> 12 is 1, and & 3 keeps signature bits 12 and 13,
  // giving type 1.
  v.type = static_cast<int>(id.signature.eax >> 12 & 3);
  v.family = static_cast<int>(family(id));
  v.model = static_cast<int>(model(id));
  v.stepping = static_cast<int>(stepping(id));
  v.serial_enabled = has_serial_number(id);
  v.serial = serial_text(id);
  for (std::size_t r = 0; r < FeatureTable.size(); ++r) v.checks[r] = has_feature(id, FeatureTable[r]);
  return v;
}

// Widened to 64 bits before the addition, so index 4294967295 gives 4294967296 and does not wrap
// to 0.
std::string tab_text(std::uint32_t index) { return "CPU " + std::to_string(std::uint64_t{index} + 1); }

std::string status_text(std::uint32_t index) { return "Information for " + tab_text(index); }

bool for_each_page(const ProcessorAccess& access, const std::function<void(std::uint32_t index)>& page) {
  if (!access.cpuid_available()) return false;
  visit_processors(access, count_processors(access), [&](const ProcessorVisit& visit) {
    if (visit.binding == Binding::bound) page(visit.index);
  });
  return true;
}

}  // namespace zvx::chippane
