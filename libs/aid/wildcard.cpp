#include "aid/wildcard.h"

#include <cstring>
#include <new>

namespace zvx {

char* make_real_wild(const char* pattern) {
  const std::size_t length = std::strlen(pattern);
  char* result = new (std::nothrow) char[length + 1];
  if (!result) return nullptr;
  char* out = result;
  for (const char* p = pattern; *p;) {
    const char close = *p == '[' ? ']' : *p == '{' ? '}' : '\0';
    // A set closes where the name matcher closes it: a "]" first in the set
    // (after an optional "^") is one of its members.
    const char* from = p + 1;
    if (close == ']' && *from == '^') ++from;
    if (close == ']' && *from == ']') ++from;
    const char* end = close ? std::strchr(from, close) : nullptr;
    if (end) {
      *out++ = close == ']' ? '?' : '*';
      p = end + 1;
    } else {
      *out++ = *p++;
    }
  }
  *out = '\0';
  return result;
}

}  // namespace zvx
