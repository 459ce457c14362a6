#include "rtl/fnmatch.h"

#include "rtl/locale.h"

#include <fnmatch.h>
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>

namespace zvx {
namespace {

// In a UTF-8 locale a pattern matches character by character and letters
// beyond ASCII compare without regard to case; in "C" the same bytes are
// bytes.
TEST(Fnmatch, Utf8LocaleMatchesCharacters) {
  ::setenv("LC_ALL", "C.UTF-8", 1);
  ASSERT_NE(setlocale(locale_ctype, ""), nullptr);
  ASSERT_TRUE(ctype_is_utf8());
  const struct {
    const char *pattern, *name;
    int utf8, bytes;
  } cases[] = {
      {"?clair.txt", "\xC3\x89" "clair.txt", 0, 1},              // ?clair.txt, Éclair.txt
      {"\xC3\xA9*", "\xC3\x89" "clair.txt", 0, 1},               // é*, Éclair.txt
      {"\xC3\x89" "CLAIR.TXT", "\xC3\xA9" "clair.txt", 0, 1},       // ÉCLAIR.TXT, éclair.txt
      {"??", "\xE2\x82\xAC\xF0\x9F\x98\x80", 0, 1},          // two characters of 3 and 4 bytes
      {"[\xC3\xA0-\xC3\xBF]x", "\xC3\x89X", 0, 1},            // [à-ÿ]x, ÉX
      {"[^\xC3\xA9]", "\xC3\x89", 1, 1},                      // [^é], É
      {"{\xC3\xA9t\xC3\xA9,x}.*", "\xC3\x89T\xC3\x89.doc", 0, 1},  // {été,x}.*, ÉTÉ.doc
      {"a?b", "a\xFF" "b", 0, 0},                           // a stray byte is one character
      {"\xFF", "\xC3\xBF", 1, 1},                           // and only itself
      {"*.txt", "\xC3\x89" "clair.TXT", 0, 0},
  };
  for (const auto& c : cases) EXPECT_EQ(fnmatch(c.pattern, c.name, 0), c.utf8) << c.pattern << " " << c.name;
  ASSERT_NE(setlocale(locale_ctype, "C"), nullptr);
  ::unsetenv("LC_ALL");
  EXPECT_FALSE(ctype_is_utf8());
  for (const auto& c : cases) EXPECT_EQ(fnmatch(c.pattern, c.name, 0), c.bytes) << c.pattern << " " << c.name;
}

TEST(Fnmatch, SuiteRules) {
  struct Case {
    const char *pattern, *name;
    int result;
  };
  const Case cases[] = {
      {"*.{txt,doc}", "README.TXT", 0},
      {"*.{txt,doc}", "a.doc", 0},
      {"*.{txt,doc}", "a.docx", 1},
      {"{a,bc}d", "BCD", 0},
      {"*.*", "README", 0},
      {"*.*", "a.b.c", 0},
      {"NAME.", "name", 0},
      {"a.b", "a", 1},
      {"[^a-c]*", "Beta", 1},
      {"[^a-c]*", "delta", 0},
      {"[A-C]x", "bX", 0},
      {"[]a]", "]", 0},
      {"[abc", "[abc", 0},
      {"{abc", "{ABC", 0},
      {"?", "", 1},
      {"?", "x", 0},
      {"", "", 0},
      {"", "a", 1},
      {"**a**", "ba", 0},
      {"*[0-9][0-9]", "file10", 0},
      {"a*b*c*d*e*f*g", "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa", 1},
  };
  for (const Case& c : cases) EXPECT_EQ(zvx::fnmatch(c.pattern, c.name, 0), c.result) << c.pattern << " / " << c.name;
}

// Random patterns of the features both share (no ".", no braces, no
// backslashes, "^" sets with lower-case ranges) against the C library's
// case-blind matcher in the C locale.
TEST(Fnmatch, AgreesWithTheCLibrary) {
  std::mt19937 random(21);
  auto pick = [&](const char* set) { return set[random() % std::strlen(set)]; };
  auto make_set = [&] {
    std::string s = "[";
    if (random() % 3 == 0) s += '^';
    const int items = 1 + static_cast<int>(random() % 3);
    for (int i = 0; i < items; ++i) {
      if (random() % 3 == 0) {
        char lo = pick("abc"), hi = pick("bcx");
        if (lo > hi) std::swap(lo, hi);
        s += lo;
        s += '-';
        s += hi;
      } else {
        s += pick("abcABx1");
      }
    }
    return s + "]";
  };
  int matches = 0;
  for (int round = 0; round < 20000; ++round) {
    std::string pattern;
    const int parts = static_cast<int>(random() % 6);
    for (int i = 0; i < parts; ++i) {
      switch (random() % 5) {
        case 0: pattern += '*'; break;
        case 1: pattern += '?'; break;
        case 2: pattern += make_set(); break;
        default: pattern += pick("abcAB1x"); break;
      }
    }
    std::string name;
    const int length = static_cast<int>(random() % 7);
    for (int i = 0; i < length; ++i) name += pick("abcABCx1");
    const int expected = ::fnmatch(pattern.c_str(), name.c_str(), FNM_CASEFOLD) == 0 ? 0 : 1;
    ASSERT_EQ(zvx::fnmatch(pattern.c_str(), name.c_str(), 0), expected) << pattern << " / " << name;
    matches += expected == 0;
  }
  EXPECT_GT(matches, 1000);  // the cases are not all misses
}

}  // namespace
}  // namespace zvx
