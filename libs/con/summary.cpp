/*
 * Turns counts into right-aligned text fields and hands them, in argument order, to print_message
 * as the inserts of message n. Each print_summary overload formats its counts through
 * summary_field, which picks the width from the integer type and leaves the work to grouped. The
 * type of an argument therefore decides its column width, and changing a count from 32 to 64 bits
 * also shifts the printed layout.
 */
#include "con/summary.h"

#include <cstdio>

#include "aid/numbers.h"
#include "con/messages.h"

namespace zvx {

namespace {

// Pads with blanks first, then passes the buffer to InsertCommas with the same width; 1234 at
// width 9 goes in as five blanks and four digits.
std::string grouped(unsigned long long value, int width) {
  char field[32];
  const int length = std::snprintf(field, sizeof field, "%*llu", width, value);
  // snprintf returns the length it needed: 4294967295 takes 10 characters at width 9 and leaves
  // here. The buffer holds even the longest 64-bit number, 20 digits.
  if (length > width) return field;  // too wide: in full, ungrouped
  InsertCommas(field, static_cast<unsigned>(width));
  return field;
}

}  // namespace

std::string summary_field(std::uint64_t value) { return grouped(value, 15); }
std::string summary_field(std::uint32_t value) { return grouped(value, 9); }

void print_summary(unsigned n, std::uint64_t a, std::uint32_t b, std::uint32_t c, std::uint32_t d) {
  // The temporary strings live until the end of the full expression, so the pointers are valid
  // during the call but not after it.
  print_message(n, summary_field(a).c_str(), summary_field(b).c_str(), summary_field(c).c_str(),
                summary_field(d).c_str());
}
void print_summary(unsigned n, std::uint64_t a, std::uint32_t b, std::uint32_t c) {
  print_message(n, summary_field(a).c_str(), summary_field(b).c_str(), summary_field(c).c_str());
}
void print_summary(unsigned n, std::uint64_t a, std::uint32_t b, std::uint64_t c) {
  print_message(n, summary_field(a).c_str(), summary_field(b).c_str(), summary_field(c).c_str());
}
void print_summary(unsigned n, std::uint64_t a, std::uint32_t b) { print_message(n, summary_field(a).c_str(), summary_field(b).c_str()); }
void print_summary(unsigned n, std::uint64_t a) { print_message(n, summary_field(a).c_str()); }
void print_summary(unsigned n, std::uint32_t a, std::uint32_t b, std::uint32_t c, std::uint32_t d) {
  print_message(n, summary_field(a).c_str(), summary_field(b).c_str(), summary_field(c).c_str(),
                summary_field(d).c_str());
}
void print_summary(unsigned n, std::uint32_t a, std::uint32_t b, std::uint32_t c) {
  print_message(n, summary_field(a).c_str(), summary_field(b).c_str(), summary_field(c).c_str());
}
void print_summary(unsigned n, std::uint32_t a, std::uint32_t b) { print_message(n, summary_field(a).c_str(), summary_field(b).c_str()); }
void print_summary(unsigned n, std::uint32_t a) { print_message(n, summary_field(a).c_str()); }
void print_summary(unsigned n, std::uint64_t a, std::uint32_t b, std::uint32_t c, const char* text) {
  print_message(n, summary_field(a).c_str(), summary_field(b).c_str(), summary_field(c).c_str(), text);
}
void print_summary(unsigned n, std::uint64_t a, std::uint32_t b, const char* text) {
  print_message(n, summary_field(a).c_str(), summary_field(b).c_str(), text);
}
void print_summary(unsigned n, std::uint32_t a, std::uint32_t b, const char* text) {
  print_message(n, summary_field(a).c_str(), summary_field(b).c_str(), text);
}

}  // namespace zvx
