// The logic of Chippane's notebook, apart from the window: which processors
// get a page, what each page's tab and status line say, and the value of
// every control of a page.
#pragma once
#include <array>
#include <cstdint>
#include <functional>
#include <string>

#include "cpu/identity.h"
#include "cpu/visit.h"

namespace zvx::chippane {

// One page's controls, in the order of the page dialog.
struct PageValues {
  std::string vendor;          // entry field: the 12 vendor characters
  std::string name;            // entry field: the name up to its first NUL
  int type = 0;                // list spin button: index of the type names
  int family = 0, model = 0, stepping = 0;  // numeric spin buttons 0-15
  bool serial_enabled = false;  // the serial field is disabled without one
  std::string serial;           // empty when disabled
  std::array<bool, 25> checks{};  // one per row of the feature table
};

PageValues page_values(const CpuIdentity& id);

// "CPU n" and "Information for CPU n" for processor index i (n = i + 1).
std::string tab_text(std::uint32_t index);
std::string status_text(std::uint32_t index);

// The type names of the list spin button, by signature bits 12-13.
inline constexpr std::array<const char*, 4> type_names = {"Original", "OverDrive", "Dual", "Reserved"};

// Visits every processor as Chipinfo does and calls `page` for each one the
// thread could be bound to, while it is bound; processors that cannot be
// selected or bound get no call. The thread's affinity is restored at the
// end. Returns false (and calls nothing) when the processor has no CPUID
// instruction.
bool for_each_page(const ProcessorAccess& access, const std::function<void(std::uint32_t index)>& page);

}  // namespace zvx::chippane
