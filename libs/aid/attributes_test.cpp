#include "aid/attributes.h"

#include <gtest/gtest.h>

#include <cstring>

#include "aid/selector.h"
#include "aid/wildcard.h"

namespace zvx {
namespace {

struct RuleCase {
  const char* rule;
  AttributeMask start;
  int ok;
  AttributeMask mask;
  std::size_t consumed;  // characters read before the end of the rule
};

TEST(AttributeRule, Grammar) {
  const RuleCase cases[] = {
      {"", 0x21, 1, 0x37, 0},
      {"+H-R", 0x21, 1, 0x22, 4},
      {"H", 0x21, 1, 0x0223, 1},
      {"-D", 0x1031, 1, 0x21, 2},
      {"D", 0x21, 1, 0x1031, 1},
      {"-A", 0x21, 1, 0x01, 2},
      {"+Z", 0x21, 1, 0x27, 2},
      {"z", 0x00, 1, 0x0707, 1},
      {"+h-s+d", 0x21, 1, 0x33, 6},
      {"X", 0x21, 0, 0x21, 0},
      {"+", 0x21, 0, 0x21, 1},
      {"+H+", 0x21, 0, 0x23, 3},
      {"H/Q", 0x21, 1, 0x0223, 1},  // ends at the terminator
  };
  for (const RuleCase& c : cases) {
    AttributeMask mask = c.start;
    const char* end = nullptr;
    EXPECT_EQ(ParseAttributeRule(c.rule, end, mask, '/', 0), c.ok) << c.rule;
    EXPECT_EQ(mask, c.mask) << c.rule;
    EXPECT_EQ(static_cast<std::size_t>(end - c.rule), c.consumed) << c.rule;
  }
}

TEST(AttributeRule, SpaceAndSemicolonEndTheColourForm) {
  AttributeMask mask = 0x21;
  const char* text = "+H red;";
  const char* end = nullptr;
  ASSERT_EQ(ParseAttributeRule(text, end, mask, ';', 1), 1);
  EXPECT_EQ(end, text + 2);
  EXPECT_EQ(mask, 0x23u);
  // Without stop_at_space the blank is not a letter.
  mask = 0x21;
  EXPECT_EQ(ParseAttributeRule(text, end, mask, ';', 0), 0);
  EXPECT_EQ(*end, ' ');
}

TEST(AttributeRule, DashAsTerminatorIsNotNeededWithMinusSwitches) {
  // With "-" switches the frame passes terminator 0: the rule runs to the end.
  AttributeMask mask = 0x37;
  const char* end = nullptr;
  ASSERT_EQ(ParseAttributeRule("-H-S", end, mask, 0, 0), 1);
  EXPECT_EQ(mask, 0x31u);
}

TEST(AttributeDisplay, LettersOrUnderscores) {
  EXPECT_EQ(format_attributes(attr_read_only | attr_archived), "R____A");
  EXPECT_EQ(format_attributes(0), "______");
  EXPECT_EQ(format_attributes(0x3F), "RHSVDA");
  EXPECT_EQ(format_attributes(attr_directory | attr_hidden | 0x100), "_H__D_");  // must-have bits are not shown
}

TEST(MakeRealWild, ReplacesGroups) {
  const char* cases[][2] = {
      {"[abc]x.{txt,doc}", "?x.*"},
      {"*.TXT", "*.TXT"},
      {"a[b", "a[b"},
      {"a{b", "a{b"},
      {"[x]{y}[z", "?*[z"},
      {"", ""},
      {"{a[b}c]", "*c]"},
      // A "]" first in a set is a member, as the name matcher reads it, so
      // the plain wildcard still selects every name the pattern matches.
      {"[]]x", "?x"},
      {"[^]]*", "?*"},
      {"[^]", "[^]"},
  };
  for (const auto& c : cases) {
    char* wild = make_real_wild(c[0]);
    ASSERT_NE(wild, nullptr);
    EXPECT_STREQ(wild, c[1]) << c[0];
    delete[] wild;
  }
}

struct SelectorCase {
  const char* text;
  const char* start;
  int ok;
  const char* result;
  std::size_t end;
};

TEST(DateTimeSelector, Letters) {
  const SelectorCase cases[] = {
      {"", "w", 0, "w", 0},
      {"ACW", "w", 1, "acw", 3},
      {"w", "a", 1, "w", 1},
      {"caw", "w", 1, "caw", 3},
      {"x", "w", 0, "", 1},
      {"ax", "w", 0, "a", 2},
      {"wcw", "w", 1, "cw", 3},
      {"waca", "w", 1, "wca", 4},
      {"ac/X", "w", 1, "ac", 2},
  };
  for (const SelectorCase& c : cases) {
    char buffer[4];
    std::strcpy(buffer, c.start);
    const char* end = nullptr;
    EXPECT_EQ(ParseDateTimeSelector(c.text, end, '/', buffer, sizeof buffer), c.ok) << c.text;
    EXPECT_STREQ(buffer, c.result) << c.text;
    EXPECT_EQ(static_cast<std::size_t>(end - c.text), c.end) << c.text;
  }
}

TEST(DateTimeSelector, SmallBuffers) {
  char guard[3] = {'g', 'g', 'g'};
  const char* end = nullptr;
  // Size 0: fails and writes nothing.
  EXPECT_EQ(ParseDateTimeSelector("a", end, 0, guard, 0), 0);
  EXPECT_EQ(guard[0], 'g');
  // Size 2 holds one letter: a second distinct letter fails.
  char two[2];
  EXPECT_EQ(ParseDateTimeSelector("aa", end, 0, two, 2), 1);
  EXPECT_STREQ(two, "a");
  EXPECT_EQ(ParseDateTimeSelector("ac", end, 0, two, 2), 0);
  EXPECT_STREQ(two, "a");
}

}  // namespace
}  // namespace zvx
