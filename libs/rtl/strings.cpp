/*
 * Reads unsigned numbers in bases 2 to 36, and compares text or changes its case byte by byte
 * through the character tables. strtoull measures its string and leaves the parsing to memtoull,
 * which reports failures through error_number() and does not clear it on success, so callers reset
 * it first. The case changers overwrite the caller's string and return the same pointer. Bytes are
 * handled as unsigned char because a negative char would index before the tables.
 */
#include "rtl/strings.h"

#include "rtl/errors.h"
#include "rtl/locale.h"

namespace zvx {

namespace {

constexpr std::uint16_t white_space_bits = 0x00C0;

int digit_value(unsigned char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'z') return c - 'a' + 10;
  if (c >= 'A' && c <= 'Z') return c - 'A' + 10;
  // 99 lies above every base, so a plain "less than base" test also rejects characters that are no
  // digits.
  return 99;
}

bool is_letter(unsigned char c) { return (_Ctype[c] & 0x0007) != 0; }

}  // namespace

std::size_t memtoull(std::uint64_t& result, const char* text, std::size_t length, int base) {
  result = 0;
  if (base == 1 || base < 0 || base > 36) {
    error_number() = error_domain;
    return 0;
  }
  const auto* s = reinterpret_cast<const unsigned char*>(text);
  std::size_t i = 0;
  while (i < length && (_Ctype[s[i]] & white_space_bits)) ++i;
  bool negative = false;
  if (i < length && (s[i] == '+' || s[i] == '-')) {
    negative = s[i] == '-';
    ++i;
  }
  // The prefix counts only with a hex digit behind it. In "0x" alone, the 0 is read as an octal
  // number and the x is left over.
  auto has_hex_prefix = [&] {
    return i + 1 < length && s[i] == '0' && (s[i + 1] == 'x' || s[i + 1] == 'X') &&
           digit_value(i + 2 < length ? s[i + 2] : 0) < 16;
  };
  if (base == 0) {
    if (has_hex_prefix()) {
      base = 16;
      i += 2;
    } else if (i < length && s[i] == '0') {
      base = 8;
    } else {
      base = 10;
    }
  } else if (base == 16 && has_hex_prefix()) {
    i += 2;
  }
  std::uint64_t value = 0;
  bool any_digit = false;
  bool overflow = false;
  for (;;) {
    while (i < length && digit_value(s[i]) < base) {
      const unsigned d = static_cast<unsigned>(digit_value(s[i]));
      // The test comes before the multiplication, which would wrap. Reading goes on after an
      // overflow so that the whole number is consumed.
      if (value > (UINT64_MAX - d) / static_cast<unsigned>(base)) overflow = true;
      value = value * static_cast<unsigned>(base) + d;
      any_digit = true;
      ++i;
    }
    // "16x1F": the value read so far becomes the base of what follows.
    if (any_digit && !overflow && i + 1 < length && (s[i] == 'x' || s[i] == 'X') && value >= 2 &&
        value <= 36 && digit_value(s[i + 1]) < static_cast<int>(value)) {
      // This can repeat: "2x101x4" reads 101 in base 2 as 5, then 4 in base 5. In bases 34 to 36
      // the loop above has already taken x as a digit.
      base = static_cast<int>(value);
      value = 0;
      ++i;
      continue;
    }
    break;
  }
  if (!any_digit) return 0;
  // Overflow wins over the sign, so a "-" does not negate the largest value.
  if (overflow) {
    error_number() = error_range;
    value = UINT64_MAX;
  } else if (negative) {
    value = 0 - value;
  }
  result = value;
  return i;
}

std::uint64_t strtoull(const char* text, char** end, int base) {
  std::size_t length = 0;
  while (text[length]) ++length;
  std::uint64_t value = 0;
  const std::size_t used = memtoull(value, text, length, base);
  // Without a digit, used is 0 and end points to the start of text, even if white space or a sign
  // was passed over.
  if (end) *end = const_cast<char*>(text + used);
  return value;
}

int memicmp(const void* a, const void* b, std::size_t n) {
  const auto* x = static_cast<const unsigned char*>(a);
  const auto* y = static_cast<const unsigned char*>(b);
  for (std::size_t i = 0; i < n; ++i) {
    const int d = _Clower[x[i]] - _Clower[y[i]];
    if (d != 0) return d;
  }
  return 0;
}

int strnicmp(const char* a, const char* b, std::size_t n) {
  const auto* x = reinterpret_cast<const unsigned char*>(a);
  const auto* y = reinterpret_cast<const unsigned char*>(b);
  for (std::size_t i = 0; i < n; ++i) {
    const int d = _Clower[x[i]] - _Clower[y[i]];
    // Equal bytes that are NUL end both strings; memicmp has no such stop and compares beyond
    // them.
    if (d != 0 || x[i] == 0) return d;
  }
  return 0;
}

int stricmp(const char* a, const char* b) { return strnicmp(a, b, SIZE_MAX); }

char* strupr(char* text) {
  for (auto* p = reinterpret_cast<unsigned char*>(text); *p; ++p) *p = _Cupper[*p];
  return text;
}

char* strlwr(char* text) {
  for (auto* p = reinterpret_cast<unsigned char*>(text); *p; ++p) *p = _Clower[*p];
  return text;
}

char* struplw(char* text) {
  bool in_word = false;
  for (auto* p = reinterpret_cast<unsigned char*>(text); *p; ++p) {
    // Anything but a letter ends the word, so "ab1cd" becomes "Ab1Cd".
    if (is_letter(*p)) {
      *p = in_word ? _Clower[*p] : _Cupper[*p];
      in_word = true;
    } else {
      in_word = false;
    }
  }
  return text;
}

}  // namespace zvx
