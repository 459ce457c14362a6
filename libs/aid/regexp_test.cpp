/*
 * Holds the matcher to fixed answers. match() compiles a pattern, searches one subject and writes
 * the groups as text, so an expected result is one short string; compile_error() and dump_of() do
 * the same for refused patterns and for the compiled program. The tests share no state and can run
 * in any order. Those with subjects of thousands of bytes and more set no time limit, so a search
 * that turned exponential would show as a run that does not end.
 */
#include "aid/regexp.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace zvx {
namespace {

// Compiles pattern (whole string) or fails the test.
regexp compiled(const std::string& pattern, unsigned flags = 0) {
  regexp re;
  const char* error = re.compile(pattern.data(), static_cast<unsigned>(pattern.size()), flags);
  // EXPECT rather than ASSERT, which cannot be used in a function that returns a value. After a
  // failure the caller goes on with an object that holds no program.
  EXPECT_EQ(error, nullptr) << pattern << ": " << error;
  return re;
}

const char* compile_error(const std::string& pattern) {
  regexp re;
  return re.compile(pattern.data(), static_cast<unsigned>(pattern.size()), 0);
}

std::string dump_of(const regexp& re) {
  std::ostringstream out;
  re.dump(out);
  return out.str();
}

// The match as "start,length" per group ("-" for a group not matched), or
// "none".
std::string match(const std::string& pattern, const std::string& text, unsigned compile_flags = 0,
                  unsigned flags = 0) {
  const regexp re = compiled(pattern, compile_flags);
  std::vector<subexp> groups;
  const int result = re.compare(text.data(), static_cast<unsigned>(text.size()), flags, groups);
  // Out of memory and too complex both read "error"; a test that must tell them apart calls
  // compare() itself.
  if (result != 1) return result == 0 ? "none" : "error";
  EXPECT_EQ(groups.size(), re.group_count() + 1);
  std::string out;
  for (const subexp& g : groups) {
    if (!out.empty()) out += ' ';
    out += g.matched() ? std::to_string(g.start) + "," + std::to_string(g.length) : "-";
  }
  return out;
}

// A modifier binds to one character, so "ab" may not stay one run: "a" and "b" become two nodes
// and only "b" repeats. That is why "ac" matches with no "b" at all.
TEST(RegexpTest, LiteralRunIsSplitBeforeAModifier) {
  const std::string dump = dump_of(compiled("ab*c"));
  EXPECT_NE(dump.find("EXACTLY (1) \"a\"\n"), std::string::npos) << dump;
  EXPECT_NE(dump.find("STAR\n"), std::string::npos) << dump;
  EXPECT_NE(dump.find("EXACTLY (1) \"b\"\n"), std::string::npos) << dump;
  EXPECT_NE(dump.find("EXACTLY (1) \"c\"\n"), std::string::npos) << dump;
  EXPECT_EQ(match("ab*c", "ac"), "0,2");
  EXPECT_EQ(match("ab*c", "xabbbc"), "1,5");
}

TEST(RegexpTest, DumpShowsTheProgram) {
  const std::string dump = dump_of(compiled("a|b|c"));
  std::size_t branches = 0;
  for (std::size_t at = dump.find("BRANCH"); at != std::string::npos; at = dump.find("BRANCH", at + 1)) ++branches;
  EXPECT_EQ(branches, 2u) << dump;
  EXPECT_EQ(dump.rfind("------\nsize = ", 0), 0u) << dump;
  EXPECT_NE(dump.find("Fast Table = [\\x00"), std::string::npos) << dump;
  EXPECT_NE(dump.find("0: (-> 9) OPEN 0\n"), std::string::npos) << dump;
  EXPECT_NE(dump.find("CLOSE 0\n------\n"), std::string::npos) << dump;
  EXPECT_EQ(dump_of(regexp()), "No program!\n");
}

// For (a|ab)(c|bcd) on "abcd", "a" is tried first and "bcd" completes it, giving "0,4 0,1 1,3". A
// repeated group keeps its last pass: (ab)+ on "xababa" leaves the group at "3,2".
TEST(RegexpTest, Matches) {
  const struct {
    const char *pattern, *text, *expected;
    unsigned compile_flags = 0, flags = 0;
  } cases[] = {
      {"x(y)z", "wxyz", "1,3 2,1"},
      {"^a", "ba", "none"},
      {"^a", "ab", "none", 0, regexp::not_at_start},
      {"^a", "ab", "0,1"},
      {"a$", "aba", "2,1"},
      {"a$", "ab", "none"},
      {"\\<b", "a b", "2,1"},
      {"\\<b", "ab", "none"},
      {"\\<1", "1", "none"},           // digits are not letters
      {"b\\>", "ab c", "1,1"},
      {"b\\>", "abc", "none"},
      {" \\>", "a ", "none"},           // no word ends after a space
      {"\\<", "", "none"},
      {"[[:digit:]]+", "ab123", "2,3"},
      {"[]a]+", "x]a]", "1,3"},
      {"[-a]+", "x-a", "1,2"},
      {"[a-]+", "xa-", "1,2"},
      {"[^a-c]+", "abcdef", "3,3"},
      {"[z-a]", "az-", "none"},        // a reversed range is empty
      {"a|b|c", "xxc", "2,1"},
      {"a\nb", "b", "0,1"},           // a line end separates alternatives
      {"(a|ab)(c|bcd)", "abcd", "0,4 0,1 1,3"},
      {"a.c", "a\nc", "0,3"},
      {"colou?r", "color colour", "0,5"},
      {"(ab)+", "xababa", "1,4 3,2"},
      {"(ab)*", "ababx", "0,4 2,2"},
      {"(a|b)*c", "abac", "0,4 2,1"},
      {"a\\.b", "axb a.b", "4,3"},
      {"a\\*", "aa*", "1,2"},
      {"HeLLo", "say hello", "4,5", regexp::ignore_case},
      {"[a-c]+", "xABCa", "1,4", regexp::ignore_case},
      {"a+", "baAa", "1,3", regexp::ignore_case},
      {"", "abc", "0,0"},
      {"()", "", "0,0 0,0"},
      {"(a)|b", "b", "0,1 -"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(match(c.pattern, c.text, c.compile_flags, c.flags), c.expected) << '"' << c.pattern << "\" on \""
                                                                               << c.text << '"';
}

TEST(RegexpTest, CompileErrors) {
  const struct {
    const char *pattern, *error;
  } cases[] = {
      {"*a", "*, +, or ? are modifiers and must follow something"},
      {"a|+", "*, +, or ? are modifiers and must follow something"},
      {"a**", "*, +, or ? are modifiers and must follow something"},
      {"(a", "Unmatched '('"},
      {"((a)", "Unmatched '('"},
      {"a)", "Unmatched ')'"},
      {"[a", "unmatched '['"},
      {"[", "unmatched '['"},
      {"[[:nosuch:]]", "Unknown character class"},
      {"a\\", "trailing '\\'"},
  };
  for (const auto& c : cases) EXPECT_STREQ(compile_error(c.pattern), c.error) << c.pattern;
  EXPECT_STREQ(compile_error(std::string("a\0b", 3)), "Could not find the end of literal sequence");
  regexp re;
  EXPECT_STREQ(re.compile(nullptr, 1, 0), "NULL regular expression pointer");
  // The groups are also unclosed, but the depth limit is met before the end of the pattern, so its
  // message wins.
  EXPECT_STREQ(compile_error(std::string(2000, '(')), "Groups nested too deeply");
}

// A failed compile also discards the program that was there: the search for "a", which the first
// pattern would find, must return 0.
TEST(RegexpTest, FailedCompileLeavesNoProgram) {
  regexp re = compiled("a");
  EXPECT_NE(re.compile("(a", 2, 0), nullptr);
  EXPECT_EQ(dump_of(re), "No program!\n");
  std::vector<subexp> groups;
  EXPECT_EQ(re.compare("a", 1, 0, groups), 0);
}

TEST(RegexpTest, TerminatorAndLengthEndThePattern) {
  regexp re;
  const char* pattern = "ab/cd";
  const char* end = nullptr;
  EXPECT_EQ(re.compile(end, pattern, 0, '/'), nullptr);
  EXPECT_EQ(end, pattern + 2);
  EXPECT_EQ(re.compare("xab", 3, 0), 1);
  EXPECT_EQ(re.compare("cd", 2, 0), 0);
  const char* escaped = "a\\/b/c";
  // The backslash makes the first "/" part of the pattern, which is then a/b, and the parse stops
  // at the second one, at index 4.
  EXPECT_EQ(re.compile(end, escaped, 0, '/'), nullptr);
  EXPECT_EQ(end, escaped + 4);
  EXPECT_EQ(re.compare("a/b", 3, 0), 1);
  EXPECT_EQ(re.compile(end, pattern, 3, 0, -1), nullptr);
  EXPECT_EQ(end, pattern + 3);
  EXPECT_EQ(re.compare("ab/", 3, 0), 1);
  EXPECT_EQ(re.compare("ab", 2, 0), 0);
  EXPECT_EQ(re.compile(end, "(a/)", 0, '/'), std::string("Unmatched '('"));
}

TEST(RegexpTest, IgnoreCaseFillsBothCasesOfTheFirstCharacterTable) {
  const std::string dump = dump_of(compiled("HeLLo", regexp::ignore_case));
  // 'H' is 0x48 (byte 9, bit 0) and 'h' 0x68 (byte 13, bit 0).
  const std::size_t table = dump.find("Fast Table = [") + 14;
  // Each table byte is printed as four characters, so byte 9 starts 36 characters in. The full
  // value is compared, so "I" to "O", which share the byte with "H", must stay clear.
  EXPECT_EQ(dump.substr(table + 9 * 4, 4), "\\x01") << dump;
  EXPECT_EQ(dump.substr(table + 13 * 4, 4), "\\x01") << dump;
  EXPECT_EQ(match("HeLLo", "hello", regexp::ignore_case), "0,5");
}

TEST(RegexpTest, RegressionEmptyRepetitionEnds) {
  EXPECT_EQ(match("(a*)*", "b"), "0,0 0,0");
  // The first pass takes "aa"; the second consumes nothing, is recorded as "2,0" and ends the
  // repetition.
  EXPECT_EQ(match("(a*)*", "aab"), "0,2 2,0");
  EXPECT_EQ(match("(|a)*", "aa"), "0,0 0,0");
  EXPECT_EQ(match("()*", "x"), "0,0 0,0");
  EXPECT_EQ(match("(a*)+b", "aab"), "0,3 2,0");
  EXPECT_EQ(match("(^)*a", "a"), "0,1 0,0");
  EXPECT_EQ(match("((a*)*)*c", "aac"), "0,3 2,0 2,0");
  const std::string dump = dump_of(compiled("(a*)*"));  // the first-character table is computed
  // A pattern that can match the empty string can start at any byte, so the table begins with all
  // bits set.
  EXPECT_NE(dump.find("Fast Table = [\\xff"), std::string::npos);
}

TEST(RegexpTest, RegressionAbandonedBranchRestoresGroups) {
  // The first alternative sets group 1 to "a" and then fails at "x"; the group must be unset again
  // before "ab" is tried.
  EXPECT_EQ(match("(a)x|ab", "ab"), "0,2 -");
  EXPECT_EQ(match("(a(b))c|abd", "abd"), "0,3 - -");
  EXPECT_EQ(match("(a|b)*c|(a)(b)(x)", "abx"), "0,3 - 0,1 1,1 2,1");
}

TEST(RegexpTest, RegressionLongSubjectsDoNotExhaustTheStack) {
  std::string text;
  for (int i = 0; i < 500000; ++i) text += "ab";
  // The 500000 passes leave the group on the last two bytes, 999998 and 999999. A matcher that
  // recursed for each pass would need 500000 nested calls.
  EXPECT_EQ(match("(ab)*", text), "0,1000000 999998,2");
  EXPECT_EQ(match("(a|b)*", text), "0,1000000 999999,1");
  EXPECT_EQ(match("^(a|b)*$", text), "0,1000000 999999,1");
  // Many starts that each run to the end and fail: the walk stays polynomial.
  EXPECT_EQ(match("(a|b)*c", text.substr(0, 20000)), "none");
  // The ways to split 5000 letters into "a" and "aa" grow exponentially, so this ends only if a
  // state that failed once is not tried again.
  EXPECT_EQ(match("(a|aa)*c", std::string(5000, 'a')), "none");
  EXPECT_EQ(match("(a*)*c", std::string(5000, 'a')), "none");
}

// A repetition that runs to the same end from many starts: every search
// answers, however long the subject (no "too complex").
TEST(RegexpTest, RegressionRepetitionsFromManyStartsAlwaysAnswer) {
  // kb20 ends in "z" so that the second alternative of .*y|z$ matches only at offset 20000, after
  // .*y has failed from every earlier start.
  const std::string kb5 = std::string(5000, 'x'), kb20 = std::string(20000, 'x') + "z";
  const std::string mb = std::string(1 << 20, 'x');
  const struct {
    std::string pattern, text, expected;
  } cases[] = {
      {"x*q", kb5, "none"},
      {"x*q", mb, "none"},
      {"x+q", mb, "none"},
      {"[^q]*q", kb5, "none"},
      {"[^q]*q", mb, "none"},
      {".*q", kb5, "none"},
      {".*q", mb, "none"},
      {"a.*q", std::string(100000, 'a'), "none"},
      {"(.*)q", mb, "none"},
      {".*y|z$", kb20, "20000,1"},
      {".*y|z$", mb + "z", "1048576,1"},
      {"x*x*q", std::string(100000, 'x'), "none"},
      {"x*q", kb5 + "q", "0,5001"},
      {"[^q]*q", "ab" + kb5 + "q", "0,5003"},
  };
  for (const auto& c : cases) EXPECT_EQ(match(c.pattern, c.text).substr(0, c.expected.size()), c.expected) << c.pattern;
}

TEST(RegexpTest, RegressionNestedEmptyRepetitionsGiveUpCleanly) {
  std::string empties;
  for (int i = 0; i < 20; ++i) empties += "()*";
  // Remembered states keep one level of empty passes polynomial...
  EXPECT_EQ(match("(" + empties + ")*y", "xxxx"), "none");
  EXPECT_EQ(match("(" + empties + ")*x", "xxxx").substr(0, 4), "0,1 ");
  // ...while six levels multiply beyond the step limit, and the search says so.
  const regexp re = compiled("((((((" + empties + ")*)*)*)*)*)*y");
  std::vector<subexp> groups;
  EXPECT_EQ(re.compare("xxxx", 4, 0, groups), -2);
  EXPECT_STREQ(regexp::too_complex, "Search too complex for the subject");
}

TEST(RegexpTest, MovedRegexpKeepsItsProgram) {
  regexp first = compiled("b+");
  regexp second = std::move(first);
  EXPECT_EQ(second.compare("abb", 3, 0), 1);
  // Moving takes the program away, so the emptied object finds nothing; assigning to it below
  // makes it usable again.
  EXPECT_EQ(first.compare("abb", 3, 0), 0);
  first = std::move(second);
  EXPECT_EQ(first.compare("abb", 3, 0), 1);
}

}  // namespace
}  // namespace zvx
