// Fuzz target: the dialog-template parser must reject any input cleanly.
#include "platform/pm/dialogs/template.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::vector<zvx::pm::TemplateItem> dialogs;
  std::string error;
  zvx::pm::parse_templates(std::string_view(reinterpret_cast<const char*>(data), size), dialogs,
                           error);
  return 0;
}
