/*
 * Checks number reading, case-blind comparison and case changes against fixed examples. The number
 * tests look at the value, the count of characters consumed and the error number, which they clear
 * before a call because success does not reset it. Results start from a nonzero value where 0 is
 * expected, so a missing store is noticed.
 */
#include "rtl/strings.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "rtl/errors.h"

namespace zvx {
namespace {

struct NumberCase {
  const char* text;
  int base;
  std::uint64_t value;
  std::size_t consumed;
};

TEST(Memtoull, ReadsTheBasesAndPrefixes) {
  // "2x101" starts in base 10, reads 2, and takes it as the base of 101, giving 5 with all five
  // characters consumed.
  const NumberCase cases[] = {
      {"  -0x10", 0, 0 - std::uint64_t{16}, 7},
      {"123", 10, 123, 3},
      {"0x1f", 0, 31, 4},
      {"0X1F", 16, 31, 4},
      {"1f", 16, 31, 2},
      {"017", 0, 15, 3},
      {"0", 0, 0, 1},
      {"16x1F", 0, 31, 5},
      {"2x101", 10, 5, 5},
      {"37x1", 0, 37, 2},  // 37 is no base: the "x" ends the number
      {"1x1", 0, 1, 1},    // nor is 1
      {"+42z", 10, 42, 3},
      {"zz", 36, 35 * 36 + 35, 2},
      {"0x", 0, 0, 1},     // "0x" without a hex digit is the octal number 0
      {"", 10, 0, 0},
      {"  -", 10, 0, 0},
      {"x10", 0, 0, 0},
  };
  for (const NumberCase& c : cases) {
    // 99 is no expected value, so the cases without a digit prove that 0 was written.
    std::uint64_t value = 99;
    EXPECT_EQ(memtoull(value, c.text, std::strlen(c.text), c.base), c.consumed) << c.text;
    EXPECT_EQ(value, c.value) << c.text;
  }
}

TEST(Memtoull, StopsAtTheLengthGiven) {
  std::uint64_t value = 0;
  EXPECT_EQ(memtoull(value, "12345", 3, 10), 3u);
  EXPECT_EQ(value, 123u);
}

TEST(Memtoull, ReportsBadBasesAndOverflow) {
  std::uint64_t value = 7;
  for (int base : {1, -1, 37}) {
    error_number() = 0;
    EXPECT_EQ(memtoull(value, "12", 2, base), 0u);
    EXPECT_EQ(value, 0u);
    EXPECT_EQ(error_number(), error_domain);
  }
  error_number() = 0;
  const char* big = "18446744073709551616";  // 2^64
  // All digits count as consumed even though the value no longer fits.
  EXPECT_EQ(memtoull(value, big, std::strlen(big), 10), std::strlen(big));
  EXPECT_EQ(error_number(), error_range);
  error_number() = 0;
  const char* max = "18446744073709551615";
  memtoull(value, max, std::strlen(max), 10);
  EXPECT_EQ(value, UINT64_MAX);
  EXPECT_EQ(error_number(), 0);
}

TEST(Strtoull, SetsTheEndPointer) {
  const char* text = " 0x2Ag";
  char* end = nullptr;
  EXPECT_EQ(strtoull(text, &end, 0), 42u);
  // The g at index 5 is no hex digit and stops the number.
  EXPECT_EQ(end, text + 5);
  EXPECT_EQ(strtoull("junk", &end, 0), 0u);
}

TEST(CaseBlindComparison, MapsBothSidesToLowerCase) {
  EXPECT_EQ(stricmp("README.TXT", "readme.txt"), 0);
  EXPECT_LT(stricmp("abc", "ABD"), 0);
  EXPECT_GT(stricmp("abc", "AB"), 0);
  EXPECT_EQ(strnicmp("COLOURX", "colour", 6), 0);
  // Within 7 characters the NUL of the shorter string meets the x, so the strings differ; the
  // limit of 6 above stops before that.
  EXPECT_NE(strnicmp("COLOUR", "colourx", 7), 0);
  // The bytes after the NUL take part in this comparison.
  EXPECT_EQ(memicmp("A\0B", "a\0b", 3), 0);
}

TEST(CaseChanges, WorkInPlace) {
  // The functions write into their argument, so it must be an array and not a string literal.
  char a[] = "Hello, World 42";
  EXPECT_STREQ(strupr(a), "HELLO, WORLD 42");
  EXPECT_STREQ(strlwr(a), "hello, world 42");
  char b[] = "hELLO wORLD-ab1cd";
  EXPECT_STREQ(struplw(b), "Hello World-Ab1Cd");
}

}  // namespace
}  // namespace zvx
