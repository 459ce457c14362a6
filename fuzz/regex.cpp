// Fuzzes the regular expression compiler and matcher: the input's first byte
// chooses the flags and where the pattern ends; the rest is the subject.
#include <cstddef>
#include <cstdint>
#include <sstream>
#include <vector>

#include "aid/regexp.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  const unsigned flags = data[0] & 3;
  // The upper six bits give a length of 1 to 64, cut to what the input holds. A first byte of 0x0E
  // means flags 2 and a pattern of 1 + 3 = 4 bytes.
  const std::size_t pattern_length = std::min<std::size_t>(size - 1, 1 + (data[0] >> 2));
  const char* pattern = reinterpret_cast<const char*>(data + 1);
  const char* text = pattern + pattern_length;
  const unsigned text_length = static_cast<unsigned>(size - 1 - pattern_length);

  zvx::regexp re;
  const char* end = nullptr;
  // With a terminator the pattern may end early, so end can lie anywhere up to the subject.
  const int terminator = (flags & 2) ? '/' : -1;
  if (re.compile(end, pattern, static_cast<unsigned>(pattern_length), flags & zvx::regexp::ignore_case, terminator))
    return 0;
  if (end < pattern || end > text) __builtin_trap();
  std::vector<zvx::subexp> groups;
  const int found = re.compare(text, text_length, flags >> 1 & zvx::regexp::not_at_start, groups);
  if (found == 1) {
    // Group 0 is the whole match, hence the one extra entry.
    if (groups.size() != re.group_count() + 1) __builtin_trap();
    // Subtracting after the start check avoids a sum that could wrap.
    for (const zvx::subexp& g : groups)
      if (g.matched() && (g.start > text_length || g.length > text_length - g.start)) __builtin_trap();
    if (!groups[0].matched()) __builtin_trap();
  }
  // Both overloads must give the same result.
  if (re.compare(text, text_length, flags >> 1 & zvx::regexp::not_at_start) != found) __builtin_trap();
  std::ostringstream dump;
  re.dump(dump);
  return 0;
}
