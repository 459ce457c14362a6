// Fuzz target: a wildcard pattern against a name ("pattern NUL name"), and
// the plain wildcard a directory search would use for it, which must select
// every name the full pattern matches.
#include <cstdint>
#include <memory>
#include <string>

#include "aid/wildcard.h"
#include "rtl/fnmatch.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string input(reinterpret_cast<const char*>(data), size);
  const std::size_t split = input.find('\0');
  if (split == std::string::npos) return 0;
  const std::string pattern = input.substr(0, split), name = input.substr(split + 1);
  if (name.find('\0') != std::string::npos) return 0;
  const int full = zvx::fnmatch(pattern.c_str(), name.c_str(), 0);
  const std::unique_ptr<char[]> plain(zvx::make_real_wild(pattern.c_str()));
  if (!plain) return 0;
  if (full == 0 && zvx::fnmatch(plain.get(), name.c_str(), 0) != 0) __builtin_trap();
  return 0;
}
