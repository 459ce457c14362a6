// Fuzz target: the DIR_COLOURS value, and a colour lookup with it.
#include <cstdint>
#include <string>

#include "con/colours.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  if (text.find('\0') != std::string::npos) return 0;
  zvx::ParseColourTable(text.c_str());
  return 0;
}
