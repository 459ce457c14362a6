// Fuzz target: date parsing and formatting. The input is a format, a NUL and
// a text; the parsed record is formatted again with the same format.
#include <cstdint>
#include <cstring>
#include <string>

#include "rtl/time.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string input(reinterpret_cast<const char*>(data), size);
  const std::size_t split = input.find('\0');
  if (split == std::string::npos) return 0;
  const std::string format = input.substr(0, split);
  const std::string text = input.substr(split + 1);
  if (text.find('\0') != std::string::npos) return 0;
  zvx::tm t{};
  zvx::strptime(text.c_str(), format.c_str(), &t);
  char out[256];
  zvx::strftime(out, sizeof out, format.c_str(), &t);
  zvx::tm copy = t;
  zvx::mktime(&copy);
  copy = t;
  zvx::timegm(&copy);
  return 0;
}
