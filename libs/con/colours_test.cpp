/*
 * Checks the colour table from the outside: each test parses a specification, then compares the
 * exact escape sequences written for chosen attributes and names. The output is caught by swapping
 * the buffer of std::cout for a moment. Table and switch are global, so the fixture resets them
 * around each test. A last test, outside the fixture, covers the number fields of the summary
 * lines.
 */
#include "con/colours.h"

#include <gtest/gtest.h>

#include <iostream>
#include <sstream>
#include <string>

#include "con/summary.h"
#include "rtl/locale.h"

namespace zvx {
namespace {

// The sequences ChangeColour writes for one entry.
std::string colour_of(unsigned long attributes, const char* name) {
  std::ostringstream captured;
  // The old buffer must go back before `captured` is destroyed, or std::cout would be left with a
  // dangling pointer.
  std::streambuf* saved = std::cout.rdbuf(captured.rdbuf());
  ChangeColour(attributes, name);
  std::cout.rdbuf(saved);
  return captured.str();
}

class Colours : public ::testing::Test {
 protected:
  // NothingWithoutColours switches colours off, so each test turns them on for itself.
  void SetUp() override { use_colours = 1; }
  void TearDown() override { ParseColourTable(nullptr); }
};

TEST_F(Colours, FirstMatchingEntryWins) {
  ParseColourTable(":D bright blue;*.exe green on black; *.zip bri red on bright white");
  struct Case {
    unsigned long attributes;
    const char* name;
    const char* sequence;
  };
  // "x.exe" with 0x10 fits the first two entries and must come out blue, from the earlier one.
  const Case cases[] = {
      {0x10, "x.exe", "\x1b[0;1;34;40m"},
      {0x20, "A.EXE", "\x1b[0;32;40m"},
      {0x20, "a.zip", "\x1b[0;1;5;31;47m"},
      {0x20, "other", "\x1b[0;37;40m"},
  };
  for (const Case& c : cases) EXPECT_EQ(colour_of(c.attributes, c.name), c.sequence) << c.name;
}

TEST_F(Colours, AttributeEntries) {
  ParseColourTable(":H red");
  EXPECT_EQ(colour_of(0x22, "f"), "\x1b[0;31;40m");
  EXPECT_EQ(colour_of(0x20, "f"), "\x1b[0;37;40m");
  // Parsing again replaces the ":H" entry. With "+", 0x20 is coloured too, where the plain rule
  // above left it at the default.
  ParseColourTable(":+H red");
  EXPECT_EQ(colour_of(0x23, "f"), "\x1b[0;31;40m");
  EXPECT_EQ(colour_of(0x20, "f"), "\x1b[0;31;40m");
  EXPECT_EQ(colour_of(0x24, "f"), "\x1b[0;37;40m");  // system is outside
  EXPECT_EQ(colour_of(0x10, "d"), "\x1b[0;37;40m");
}

TEST_F(Colours, ParsingStopsAtTheFirstFault) {
  // "purple" is no colour name, so parsing ends before the valid "*.h" entry is reached.
  ParseColourTable("*.c purple;*.h red");
  EXPECT_EQ(colour_of(0x20, "x.h"), "\x1b[0;37;40m");
  ParseColourTable("*.h red; *.c bl");  // "bl" is too short an abbreviation
  EXPECT_EQ(colour_of(0x20, "x.h"), "\x1b[0;31;40m");
  EXPECT_EQ(colour_of(0x20, "x.c"), "\x1b[0;37;40m");
  ParseColourTable(":X red; *.h red");
  EXPECT_EQ(colour_of(0x20, "x.h"), "\x1b[0;37;40m");
}

TEST_F(Colours, WordsAndBackgrounds) {
  // "red blue;" keeps the background black: the background needs "on".
  ParseColourTable("*.a red blue; *.b YEL on MAG; *.c white on bright cya");
  EXPECT_EQ(colour_of(0x20, "x.a"), "\x1b[0;31;40m");
  EXPECT_EQ(colour_of(0x20, "x.b"), "\x1b[0;33;45m");
  EXPECT_EQ(colour_of(0x20, "x.c"), "\x1b[0;5;37;46m");
  // A quoted pattern may hold blanks and ";"; \" is a quote.
  ParseColourTable("\"my file*\" cyan; \"a;b\" red; q\\\"x green");
  // The quotes are not part of the pattern, but the blank inside them is, which is why
  // "myfile.txt" does not match.
  EXPECT_EQ(colour_of(0x20, "my file.txt"), "\x1b[0;36;40m");
  EXPECT_EQ(colour_of(0x20, "myfile.txt"), "\x1b[0;37;40m");
  EXPECT_EQ(colour_of(0x20, "A;B"), "\x1b[0;31;40m");
  EXPECT_EQ(colour_of(0x20, "q\"x"), "\x1b[0;32;40m");
}

TEST_F(Colours, NothingWithoutColours) {
  ParseColourTable("*.h red");
  use_colours = 0;
  EXPECT_EQ(colour_of(0x20, "x.h"), "");
  std::ostringstream captured;
  // Both resets go into one buffer: the first must add nothing, so exactly one sequence remains.
  std::streambuf* saved = std::cout.rdbuf(captured.rdbuf());
  ResetColour();
  use_colours = 1;
  ResetColour();
  std::cout.rdbuf(saved);
  EXPECT_EQ(captured.str(), "\x1b[0;37;40m");
}

TEST(SummaryFields, GroupedRightAligned) {
  setlocale(locale_numeric, "C");
  // The 32-bit field is nine characters wide. 1,234,567 fills it; 123456789 would need eleven with
  // commas, so it is written without them.
  EXPECT_EQ(summary_field(std::uint32_t{1234567}), "1,234,567");
  EXPECT_EQ(summary_field(std::uint32_t{123456789}), "123456789");
  EXPECT_EQ(summary_field(std::uint32_t{1234}), "    1,234");
  EXPECT_EQ(summary_field(std::uint32_t{0}), "        0");
  // Wider than the field: in full, ungrouped.
  EXPECT_EQ(summary_field(std::uint32_t{4294967295u}), "4294967295");
  // The 64-bit field has fifteen characters: one blank and the fourteen of 12,345,678,901.
  EXPECT_EQ(summary_field(std::uint64_t{12345678901ull}), " 12,345,678,901");
  EXPECT_EQ(summary_field(std::uint64_t{18446744073709551615ull}), "18446744073709551615");
}

}  // namespace
}  // namespace zvx
