#include "rtl/fnmatch.h"

#include <cstring>
#include <vector>

#include "platform/utf8.h"
#include "rtl/locale.h"

namespace zvx {

namespace {

// One character of a pattern or a name: its code and its length in bytes.
// Byte by byte in a single-byte locale; in a UTF-8 locale a whole sequence,
// and a byte that starts no valid sequence stands for itself alone (coded
// past U+10FFFF, so it matches only the same byte).
struct Char {
  char32_t code;
  std::size_t length;
};

constexpr char32_t stray_byte = 0x110000;

Char char_at(const unsigned char* text, std::size_t size, std::size_t i, bool utf8) {
  if (!utf8 || text[i] < 0x80) return {text[i], 1};
  const os::Utf8Char c = os::decode_utf8(std::string_view(reinterpret_cast<const char*>(text), size), i);
  if (c.length == 0) return {stray_byte + text[i], 1};
  return {c.code, c.length};
}

// The matcher tries every split a "*" allows; a table of positions already
// known to fail keeps it quadratic in the worst case.
class Matcher {
 public:
  Matcher(const char* pattern, const char* name)
      : p_(reinterpret_cast<const unsigned char*>(pattern)),
        n_(reinterpret_cast<const unsigned char*>(name)),
        plen_(std::strlen(pattern)),
        nlen_(std::strlen(name)),
        utf8_(ctype_is_utf8()) {}

  // Matches from the start; the table is made only once "*" or "{" has to
  // try more than one way.
  bool match_all() { return try_match(0, 0); }

  bool match(std::size_t pi, std::size_t ni) {
    if (failed_.empty()) failed_.assign((plen_ + 1) * (nlen_ + 1), 0);
    char& known_failure = failed_[pi * (nlen_ + 1) + ni];
    if (known_failure) return false;
    const bool result = try_match(pi, ni);
    if (!result) known_failure = 1;
    return result;
  }

 private:
  // Index of the "]" closing the set that starts at pi ("["), or 0.
  std::size_t set_end(std::size_t pi) const {
    std::size_t i = pi + 1;
    if (i < plen_ && p_[i] == '^') ++i;
    if (i < plen_ && p_[i] == ']') ++i;  // a "]" first in the set is a member
    while (i < plen_ && p_[i] != ']') ++i;
    return i < plen_ ? i : 0;
  }

  // Case-blind comparison: through _Clower for single bytes, through the
  // user's case mapping for the other characters of a UTF-8 locale.
  char32_t fold(char32_t c) const {
    if (c < 0x80 || (!utf8_ && c < 0x100)) return _Clower[c];
    if (c >= stray_byte) return c;
    return os::user_to_lower(c);
  }

  Char pattern_char(std::size_t i) const { return char_at(p_, plen_, i, utf8_); }
  Char name_char(std::size_t i) const { return char_at(n_, nlen_, i, utf8_); }

  bool set_contains(std::size_t pi, std::size_t end, char32_t c) const {
    std::size_t i = pi + 1;
    bool complement = false;
    if (p_[i] == '^') {
      complement = true;
      ++i;
    }
    const char32_t lc = fold(c);
    bool found = false;
    for (bool first = true; i < end; first = false) {
      if (p_[i] == ']' && !first) break;
      const Char low = pattern_char(i);
      const std::size_t after = i + low.length;
      if (after + 1 < end && p_[after] == '-') {
        const Char high = pattern_char(after + 1);
        if (lc >= fold(low.code) && lc <= fold(high.code)) found = true;
        i = after + 1 + high.length;
      } else {
        if (lc == fold(low.code)) found = true;
        i = after;
      }
    }
    return found != complement;
  }

  bool try_match(std::size_t pi, std::size_t ni) {
    while (pi < plen_) {
      const unsigned char pc = p_[pi];
      switch (pc) {
        case '*':
          while (pi < plen_ && p_[pi] == '*') ++pi;
          if (pi == plen_) return true;
          for (std::size_t k = ni; k <= nlen_; ++k)
            if (match(pi, k)) return true;
          return false;
        case '?':
          if (ni == nlen_) return false;
          ++pi;
          ni += name_char(ni).length;
          continue;
        case '.':
          if (ni == nlen_) {
            ++pi;
            continue;
          }
          if (n_[ni] != '.') return false;
          ++pi;
          ++ni;
          continue;
        case '[': {
          const std::size_t end = set_end(pi);
          if (end == 0) break;  // ordinary character
          if (ni == nlen_) return false;
          const Char c = name_char(ni);
          if (!set_contains(pi, end, c.code)) return false;
          pi = end + 1;
          ni += c.length;
          continue;
        }
        case '{': {
          const unsigned char* close = static_cast<const unsigned char*>(
              std::memchr(p_ + pi, '}', plen_ - pi));
          if (!close) break;  // ordinary character
          const std::size_t end = static_cast<std::size_t>(close - p_);
          std::size_t start = pi + 1;
          for (;;) {
            std::size_t stop = start;
            while (stop < end && p_[stop] != ',') ++stop;
            std::size_t taken = 0;
            if (same_text(start, stop, ni, taken) && match(end + 1, ni + taken)) return true;
            if (stop == end) return false;
            start = stop + 1;
          }
        }
        default:
          break;
      }
      if (ni == nlen_) return false;
      const Char want = pattern_char(pi), got = name_char(ni);
      if (fold(want.code) != fold(got.code)) return false;
      pi += want.length;
      ni += got.length;
    }
    return ni == nlen_;
  }

  // Whether the pattern text [start, stop) matches the name at ni without
  // regard to case; `taken` is the length of the name text it matched.
  bool same_text(std::size_t start, std::size_t stop, std::size_t ni, std::size_t& taken) const {
    std::size_t n = ni;
    for (std::size_t i = start; i < stop;) {
      if (n == nlen_) return false;
      const Char want = pattern_char(i), got = name_char(n);
      if (fold(want.code) != fold(got.code)) return false;
      i += want.length;
      n += got.length;
    }
    taken = n - ni;
    return true;
  }

  const unsigned char* p_;
  const unsigned char* n_;
  std::size_t plen_, nlen_;
  bool utf8_;
  std::vector<char> failed_;
};

}  // namespace

int fnmatch(const char* pattern, const char* name, int /*flags*/) {
  Matcher matcher(pattern, name);
  return matcher.match_all() ? 0 : 1;
}

}  // namespace zvx
