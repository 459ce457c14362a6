// Summary lines: counts right-aligned in fields of 15 (64-bit) or 9 (32-bit)
// characters with the locale's digit grouping, passed in argument order as
// the inserts of a message on standard output. A number wider than its field
// is passed in full, without grouping.
#pragma once
#include <cstdint>
#include <string>

namespace zvx {


// The grouped fields, for the summaries and for columns of the same kind.
std::string summary_field(std::uint64_t value);  // 15 characters
std::string summary_field(std::uint32_t value);  // 9 characters

void print_summary(unsigned n, std::uint64_t a, std::uint32_t b, std::uint32_t c, std::uint32_t d);
void print_summary(unsigned n, std::uint64_t a, std::uint32_t b, std::uint32_t c);
void print_summary(unsigned n, std::uint64_t a, std::uint32_t b, std::uint64_t c);
void print_summary(unsigned n, std::uint64_t a, std::uint32_t b);
void print_summary(unsigned n, std::uint64_t a);
void print_summary(unsigned n, std::uint32_t a, std::uint32_t b, std::uint32_t c, std::uint32_t d);
void print_summary(unsigned n, std::uint32_t a, std::uint32_t b, std::uint32_t c);
void print_summary(unsigned n, std::uint32_t a, std::uint32_t b);
void print_summary(unsigned n, std::uint32_t a);
void print_summary(unsigned n, std::uint64_t a, std::uint32_t b, std::uint32_t c, const char* text);
void print_summary(unsigned n, std::uint64_t a, std::uint32_t b, const char* text);
void print_summary(unsigned n, std::uint32_t a, std::uint32_t b, const char* text);

}  // namespace zvx
