/*
 * Collects the letters a, c and w, given in either case, as lower case in the caller's buffer,
 * which is a terminated string after each letter.
 */
#include "aid/selector.h"

#include <cstring>

#include "rtl/locale.h"

namespace zvx {

int ParseDateTimeSelector(const char* text, const char*& end, int terminator, char* buffer, unsigned size) {
  const auto* p = reinterpret_cast<const unsigned char*>(text);
  auto at_end = [&] { return *p == '\0' || *p == static_cast<unsigned char>(terminator); };
  end = text;
  if (at_end() || size == 0) return 0;
  buffer[0] = '\0';
  while (!at_end()) {
    const char letter = static_cast<char>(_Clower[*p++]);
    end = reinterpret_cast<const char*>(p);
    if (letter != 'a' && letter != 'c' && letter != 'w') return 0;
    unsigned i = 0;
    while (i < size - 1 && buffer[i] != '\0' && buffer[i] != letter) ++i;
    if (i == size - 1) return 0;  // full of other letters
    // Closes the gap, NUL included, before the letter is put last: "aca" goes through "a" and "ac"
    // to "ca". The ranges overlap, hence memmove.
    if (buffer[i] == letter) std::memmove(buffer + i, buffer + i + 1, std::strlen(buffer + i + 1) + 1);
    const std::size_t length = std::strlen(buffer);
    buffer[length] = letter;
    buffer[length + 1] = '\0';
  }
  end = reinterpret_cast<const char*>(p);
  return 1;
}

}  // namespace zvx
