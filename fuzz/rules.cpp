// Fuzz target: attribute rules and date-time selectors as the command line
// and the colour table read them. The first byte picks the terminator.
#include <cstdint>
#include <cstring>
#include <string>

#include "aid/attributes.h"
#include "aid/selector.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const int terminator = data[0] % 3 == 0 ? '/' : data[0] % 3 == 1 ? ';' : 0;
  const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
  const char* const begin = text.c_str();
  const char* const limit = begin + std::strlen(begin);
  const char* end = nullptr;
  for (const int stop_at_space : {0, 1}) {
    zvx::AttributeMask mask = 0x21;
    zvx::ParseAttributeRule(begin, end, mask, terminator, stop_at_space);
    if (end < begin || end > limit) __builtin_trap();
  }
  for (const unsigned buffer_size : {1u, 2u, 4u}) {
    char buffer[4] = "w";
    zvx::ParseDateTimeSelector(begin, end, terminator, buffer, buffer_size);
    if (end < begin || end > limit || std::memchr(buffer, '\0', sizeof buffer) == nullptr) __builtin_trap();
  }
  return 0;
}
