// String functions beyond the standard ones. Case-blind comparisons and case
// changes go through the current _Clower and _Cupper tables.
#pragma once
#include <cstddef>
#include <cstdint>

namespace zvx {

// Reads an unsigned number from at most `length` characters of `text`.
// Skips white space and takes an optional sign. Base 0 picks 16 after "0x",
// 8 after a leading "0", else 10; base 16 also skips "0x". After the digits,
// an "x" following a value from 2 to 36 makes that value the base of the
// digits after it ("16x1F" is 31). A "-" negates modulo 2^64. Bases 1, below
// 0 or above 36 set error_domain; too many digits set error_range and give
// the largest value. Returns the characters consumed, 0 when no digit was read
// (the result is then 0).
std::size_t memtoull(std::uint64_t& result, const char* text, std::size_t length, int base);

// memtoull over the whole NUL-terminated string.
std::uint64_t strtoull(const char* text, char** end, int base);

int stricmp(const char* a, const char* b);
int strnicmp(const char* a, const char* b, std::size_t n);
int memicmp(const void* a, const void* b, std::size_t n);

char* strupr(char* text);
char* strlwr(char* text);
// The first letter of each run of letters becomes upper case, the rest of the
// run lower case.
char* struplw(char* text);

}  // namespace zvx
