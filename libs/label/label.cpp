/*
 * Writes a count of seconds as "@", hexadecimal digits and a space, and reads such labels and
 * TAI64N ones back. Both readers begin with the same check for an "@" and one digit, and when it
 * fails they leave their output arguments as they were. The stream writers go through the buffer
 * formatter with a buffer on the stack.
 */
#include "label/label.h"

namespace zvx {

namespace {

// The value of a hexadecimal digit, or -1.
constexpr int hex_value(unsigned char c) {
  return c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
}

// Reads at most `limit` hexadecimal digits from text[from, length) into value.
// Returns the offset after them.
std::size_t read_digits(const char* text, std::size_t from, std::size_t length, std::size_t limit,
                        std::uint64_t& value) {
  value = 0;
  std::size_t i = from;
  for (; i < length && i - from < limit; ++i) {
    const int digit = hex_value(static_cast<unsigned char>(text[i]));
    if (digit < 0) break;
    value = value << 4 | static_cast<unsigned>(digit);
  }
  return i;
}

bool starts_label(const char* text, std::size_t length) {
  return length >= 2 && text[0] == '@' && hex_value(static_cast<unsigned char>(text[1])) >= 0;
}

}  // namespace

std::size_t format_seconds_label(char* buffer, time_value seconds, bool pad) {
  static const char digits[] = "0123456789abcdef";
  auto value = static_cast<std::uint64_t>(seconds);
  // Sixteen digits of 4 bits each hold the whole 64-bit value; they come out lowest first and are
  // copied backwards.
  char reversed[16];
  std::size_t count = 0;
  // The body runs once even for 0, which gives the digit "0".
  do {
    reversed[count++] = digits[value & 15];
    value >>= 4;
  } while (value != 0);
  if (pad)
    while (count < 8) reversed[count++] = '0';
  std::size_t n = 0;
  buffer[n++] = '@';
  while (count > 0) buffer[n++] = reversed[--count];
  buffer[n++] = ' ';
  return n;
}

void write_seconds_label(std::ostream& out, bool pad, time_value seconds) {
  char label[seconds_label_capacity];
  out.write(label, static_cast<std::streamsize>(format_seconds_label(label, seconds, pad)));
}

void write_seconds_label(std::ostream& out, bool pad) { write_seconds_label(out, pad, time(nullptr)); }

bool read_seconds_label(const char* text, std::size_t length, std::uint32_t& seconds, std::size_t& end) {
  if (!starts_label(text, length)) return false;
  // Leading zeros are not limited; the value saturates once it passes 32 bits.
  std::uint64_t value = 0;
  std::size_t i = 1;
  for (; i < length; ++i) {
    const int digit = hex_value(static_cast<unsigned char>(text[i]));
    if (digit < 0) break;
    // Checked before the shift, so the value stays below 2^36 and cannot wrap to a small count;
    // later digits only move the end.
    if (value <= 0xFFFFFFFFu) value = value << 4 | static_cast<unsigned>(digit);
  }
  seconds = value > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<std::uint32_t>(value);
  end = i;
  return true;
}

bool read_tai64n_label(const char* text, std::size_t length, std::int64_t& seconds, std::uint32_t& nanoseconds,
                       std::size_t& end) {
  if (!starts_label(text, length)) return false;
  std::uint64_t tai = 0, nano = 0;
  const std::size_t after_seconds = read_digits(text, 1, length, 16, tai);
  // After fewer than 16 digits this stops at the same character and leaves nano 0.
  end = read_digits(text, after_seconds, length, 8, nano);
  // The subtraction is unsigned and wraps: 3fffffffffffffff gives 2^64 - 1, which becomes -1.
  seconds = static_cast<std::int64_t>(tai - (std::uint64_t{1} << 62));
  nanoseconds = static_cast<std::uint32_t>(nano);
  return true;
}

}  // namespace zvx
