/*
 * Checks the label writer and both readers against tables of exact texts, counts and end offsets.
 * Written labels are compared as whole strings, trailing space included. The readers get an
 * explicit length, and one test cuts it short to show that digits past it are not taken.
 */
#include "label/label.h"

#include <gtest/gtest.h>

#include <iomanip>
#include <sstream>
#include <string>

namespace zvx {
namespace {

// The formatter writes no terminating zero, so the string is built from the returned length.
std::string label_of(time_value seconds, bool pad) {
  char buffer[seconds_label_capacity];
  return std::string(buffer, format_seconds_label(buffer, seconds, pad));
}

TEST(SecondsLabel, Writing) {
  const struct {
    time_value seconds;
    bool pad;
    const char* label;
  } cases[] = {
      {1000000000, true, "@3b9aca00 "},
      {1000000000, false, "@3b9aca00 "},
      {65535, true, "@0000ffff "},
      {65535, false, "@ffff "},
      {0, true, "@00000000 "},
      {0, false, "@0 "},
      {0x10000000, false, "@10000000 "},
      {0xFFFFFFFF, true, "@ffffffff "},
      {0x100000000, true, "@100000000 "},  // nine digits: nothing limits the width
      {-1, true, "@ffffffffffffffff "},
  };
  for (const auto& c : cases) EXPECT_EQ(label_of(c.seconds, c.pad), c.label) << c.seconds;
}

TEST(SecondsLabel, StreamKeepsItsFormatting) {
  std::ostringstream out;
  out << std::setfill('*');
  write_seconds_label(out, true, 65535);
  // The fill set before the label must still pad 42 to "**42", and 255 must come out in decimal
  // although the label's digits are hexadecimal.
  out << std::setw(4) << 42 << ' ' << 255;
  EXPECT_EQ(out.str(), "@0000ffff **42 255");
}

TEST(SecondsLabel, Reading) {
  const struct {
    const char* line;
    bool label;
    std::uint32_t seconds;
    // Offset just after the digits: "@3b9aca00" has 1 + 8 characters, so 9.
    std::size_t end;
  } cases[] = {
      {"@3b9aca00 text", true, 1000000000, 9},
      {"@3B9ACA00 text", true, 1000000000, 9},
      {"@0000ffff x", true, 65535, 9},
      {"@0", true, 0, 2},
      {"@100000000 x", true, 0xFFFFFFFF, 10},        // beyond 32 bits: saturated
      {"@0000000000ffffffff x", true, 0xFFFFFFFF, 19},  // leading zeros are only zeros
      {"@0x10 x", true, 0, 2},                       // no "0x" prefix inside a label
      {"@ 3b9aca00 x", false, 0, 0},                 // no blanks
      {"@-1 x", false, 0, 0},                        // no signs
      {"@+1 x", false, 0, 0},
      {"@xyz", false, 0, 0},
      {"@", false, 0, 0},
      {"", false, 0, 0},
      {"3b9aca00 x", false, 0, 0},
      {" @3b9aca00 x", false, 0, 0},  // only at the very start of a line
  };
  for (const auto& c : cases) {
    // The start values differ from the expected results, so a reader that returned true without
    // setting them would show up.
    std::uint32_t seconds = 7;
    std::size_t end = 99;
    const std::string line = c.line;
    ASSERT_EQ(read_seconds_label(line.data(), line.size(), seconds, end), c.label) << line;
    // The seconds and end in the rows without a label are fillers and are not compared.
    if (!c.label) continue;
    EXPECT_EQ(seconds, c.seconds) << line;
    EXPECT_EQ(end, c.end) << line;
  }
}

TEST(SecondsLabel, TenThousandDigitsSaturate) {
  const std::string line = "@" + std::string(10000, 'f') + " rest";
  std::uint32_t seconds = 0;
  std::size_t end = 0;
  ASSERT_TRUE(read_seconds_label(line.data(), line.size(), seconds, end));
  EXPECT_EQ(seconds, 0xFFFFFFFFu);
  // The end still counts the digits after saturation: 1 for the "@" plus 10000.
  EXPECT_EQ(end, 10001u);
}

TEST(SecondsLabel, ReadsOnlyWithinTheLength) {
  const char text[] = "@12345";
  std::uint32_t seconds = 0;
  std::size_t end = 0;
  // Length 3 covers "@12"; the digits 3, 4 and 5 lie beyond it and must not enter the count.
  ASSERT_TRUE(read_seconds_label(text, 3, seconds, end));
  EXPECT_EQ(seconds, 0x12u);
  EXPECT_EQ(end, 3u);
  // Length 1 leaves the "@" without a digit.
  EXPECT_FALSE(read_seconds_label(text, 1, seconds, end));
}

TEST(Tai64nLabel, Reading) {
  const struct {
    const char* line;
    bool label;
    std::int64_t seconds;
    std::uint32_t nanoseconds;
    // A full label ends at 25 (1 + 16 + 8); 22 digits, taken as 16 and then 6, end at 23.
    std::size_t end;
  } cases[] = {
      {"@400000003b9aca0000000000 x", true, 1000000000, 0, 25},
      {"@400000003B9ACA003B9AC9FF x", true, 1000000000, 999999999, 25},
      {"@400000003b9aca00 x", true, 1000000000, 0, 17},            // 16 digits: no nanoseconds
      {"@400000003b9aca000000000512 x", true, 1000000000, 5, 25},  // the rest starts after 24 digits
      {"@4000000000000000000000 x", true, 0, 0x0, 23},
      {"@3fffffffffffffff00000001", true, -1, 1, 25},
      {"@12345 x", true, 0x12345 - (std::int64_t{1} << 62), 0, 6},  // 5 digits
      {"@xyz", false, 0, 0, 0},
      {"@ 400000003b9aca0000000000", false, 0, 0, 0},
      {"x@400000003b9aca0000000000", false, 0, 0, 0},
  };
  for (const auto& c : cases) {
    std::int64_t seconds = 7;
    std::uint32_t nanoseconds = 7;
    std::size_t end = 99;
    const std::string line = c.line;
    ASSERT_EQ(read_tai64n_label(line.data(), line.size(), seconds, nanoseconds, end), c.label) << line;
    if (!c.label) continue;
    EXPECT_EQ(seconds, c.seconds) << line;
    EXPECT_EQ(nanoseconds, c.nanoseconds) << line;
    EXPECT_EQ(end, c.end) << line;
  }
}

}  // namespace
}  // namespace zvx
