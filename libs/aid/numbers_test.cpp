/*
 * Checks the order of names and the grouping of number fields in three ways: against fixed tables,
 * against the laws a sort relies on, and against what printf itself prints for the same numbers.
 * The table and order tests stand alone. The locale test depends on a fixture that builds its
 * locales once with localedef, shows them to the C library through LOCPATH, and sets both numeric
 * locales back to "C" after each test.
 */
#include "aid/numbers.h"

#include <gtest/gtest.h>

#include <clocale>
#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "rtl/locale.h"
#include "support/run.h"
#include "support/scratch.h"

namespace zvx {
namespace {

// The comparators promise only a sign, so results are reduced to -1, 0 or 1 before they are tested
// for equality or negated.
int sign(int v) { return (v > 0) - (v < 0); }

TEST(NaturalOrder, Cases) {
  struct Case {
    const char *a, *b;
    int cmp, icmp;
  };
  // "B10" and "b9" show why there are two expectations: by bytes 'B' sorts before 'b' and decides
  // at once (-1), while in lower case the letters tie and 10 against 9 decides (1).
  const Case cases[] = {
      {"file9", "file10", -1, -1},
      {"file10", "file9", 1, 1},
      {"a1b", "a01b", 0, 0},
      {"a007b", "a7b", 0, 0},
      {"abc", "ab", 1, 1},
      {"", "x", -1, -1},
      {"", "", 0, 0},
      {"x", "1", 1, 1},
      {"1", "x", -1, -1},
      {"A", "a", -1, 0},
      {"B10", "b9", -1, 1},
      {"v1-2", "v1-10", -1, -1},
      // A number starts only at a digit: blanks and signs are text.
      {"Draft x", "Draft-", -1, -1},
      {"Draft-", "Draft-1", -1, -1},
      {"Draft x", "Draft-1", -1, -1},
      {"a 5", "a5", 1, 1},
      {"a+5", "a5", 1, 1},
      // Beyond 64 bits numbers still compare by value: by length, then digits.
      {"n99999999999999999999a", "n99999999999999999998b", 1, 1},
      {"n100000000000000000000", "n99999999999999999999", 1, 1},
      {"n000000000000000000000000007x", "n7y", -1, -1},
      {"n18446744073709551615", "n18446744073709551616", -1, -1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(sign(numcmp(c.a, c.b)), c.cmp) << c.a << " / " << c.b;
    EXPECT_EQ(sign(numicmp(c.a, c.b)), c.icmp) << c.a << " / " << c.b;
  }
}

// Sorting needs a strict weak order: irreflexive, transitive, and with a
// transitive "neither before the other".
TEST(NaturalOrder, IsAStrictWeakOrder) {
  // The fixed seed yields the same names on every run, so a failure can be repeated.
  std::mt19937 random(4);
  const char alphabet[] = "aAb0019- x+";
  std::vector<std::string> names;
  for (int i = 0; i < 110; ++i) {
    std::string s;
    const int length = static_cast<int>(random() % 6);
    // The - 1 leaves out the array's closing NUL, which would cut a name short at c_str().
    for (int j = 0; j < length; ++j) s.push_back(alphabet[random() % (sizeof alphabet - 1)]);
    names.push_back(s);
  }
  for (auto* cmp : {&numcmp, &numicmp}) {
    const std::size_t n = names.size();
    // The signs of all pairs are worked out once: 110 names take 12,100 comparisons, while the
    // triple loop below reads them for 1,331,000 triples.
    std::vector<int> r(n * n);
    for (std::size_t i = 0; i < n; ++i)
      for (std::size_t j = 0; j < n; ++j) r[i * n + j] = sign(cmp(names[i].c_str(), names[j].c_str()));
    for (std::size_t i = 0; i < n; ++i) {
      ASSERT_EQ(r[i * n + i], 0) << names[i];
      for (std::size_t j = 0; j < n; ++j) {
        ASSERT_EQ(r[i * n + j], -r[j * n + i]) << names[i] << " / " << names[j];
        for (std::size_t k = 0; k < n; ++k) {
          const int ij = r[i * n + j], jk = r[j * n + k], ik = r[i * n + k];
          if (ij < 0 && jk < 0) {
            ASSERT_LT(ik, 0) << names[i] << " < " << names[j] << " < " << names[k];
          }
          if (ij == 0 && jk == 0) {
            ASSERT_EQ(ik, 0) << names[i] << " = " << names[j] << " = " << names[k];
          }
        }
      }
    }
  }
}

std::string commas(const char* text) {
  std::string field = text;
  // The width is the whole string without its NUL, so the result must fit in the place of the
  // original text.
  InsertCommas(field.data(), static_cast<unsigned>(field.size()));
  return field;
}

TEST(InsertCommas, FieldsWithoutLocaleSeparator) {
  setlocale(locale_numeric, "C");
  const char* cases[][2] = {
      {"  1234567", "1,234,567"},
      {"   123456", "  123,456"},
      {"123456789", "123456789"},
      {"      999", "      999"},
      {"     1000", "    1,000"},
      {"    12345678901", " 12,345,678,901"},
      {"   123456789012", "   123456789012"},
      {"         ", "         "},
      {"        0", "        0"},
  };
  for (const auto& c : cases) EXPECT_EQ(commas(c[0]), c[1]) << '"' << c[0] << '"';
}

#if defined(__SANITIZE_ADDRESS__)
struct LeakCheckPause {
  LeakCheckPause() { __lsan_disable(); }
  ~LeakCheckPause() { __lsan_enable(); }
};
#else
// The empty constructor is written out so that a variable of this type does not count as unused.
struct LeakCheckPause {
  LeakCheckPause() {}
};
#endif

// Locales with separators, made in the test's own folder.
class GroupingLocales : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    folder = new test::ScratchDir;
    for (const char* name : {"de_DE", "fr_FR", "de_CH"}) {
      const auto result = test::run_command(
          {"localedef", "-i", name, "-f", "UTF-8", folder->path() + "/" + name + ".UTF-8"});
      // One failed build is enough to skip every test of the fixture.
      if (result.status != 0) built = false;
    }
  }
  static void TearDownTestSuite() {
    delete folder;
    folder = nullptr;
  }
  void SetUp() override {
    if (!built) GTEST_SKIP() << "localedef could not build the test locales";
    ::setenv("LOCPATH", folder->path().c_str(), 1);
  }
  void TearDown() override {
    ::unsetenv("LC_ALL");
    ::unsetenv("LOCPATH");
    std::setlocale(LC_NUMERIC, "C");
    setlocale(locale_numeric, "C");
  }
  // Selects the locale for both our code and the C library.
  bool use(const char* name) {
    ::setenv("LC_ALL", name, 1);
    // The C library keeps (and never frees) bookkeeping for locales loaded
    // from LOCPATH; that is not ours to report.
    LeakCheckPause pause;
    return setlocale(locale_numeric, "") && std::setlocale(LC_NUMERIC, name);
  }
  static test::ScratchDir* folder;
  static bool built;
};
test::ScratchDir* GroupingLocales::folder = nullptr;
bool GroupingLocales::built = true;

TEST_F(GroupingLocales, MatchesThePrintfApostropheFlag) {
  struct Want {
    const char* locale;
    const char* multibyte;  // the C library's separator
    char single;            // ours
  };
  const Want wants[] = {{"de_DE.UTF-8", ".", '.'}, {"fr_FR.UTF-8", "\xE2\x80\xAF", ' '}, {"de_CH.UTF-8", "\xE2\x80\x99", '\''}};
  const unsigned long long values[] = {0, 7, 999, 1000, 65535, 1234567, 999999999, 12345678901ull, 123456789012ull, 123456789012345ull};
  for (const Want& w : wants) {
    ASSERT_TRUE(use(w.locale)) << w.locale;
    // Makes sure the loaded locale has the expected separator; with another one the replacement
    // below would find nothing and the grouping would seem at fault.
    ASSERT_EQ(std::string(std::localeconv()->thousands_sep), w.multibyte) << w.locale;
    for (unsigned long long v : values) {
      char expected[64];
      std::snprintf(expected, sizeof expected, "%'llu", v);
      std::string oracle = expected;
      // Shrinks each separator to our single byte. The ++at steps past the replacement, without
      // which "." replaced by "." would be found for ever.
      for (std::size_t at = 0; (at = oracle.find(w.multibyte, at)) != std::string::npos; ++at)
        oracle.replace(at, std::strlen(w.multibyte), 1, w.single);
      // Fifteen places and the NUL; the longest value has 15 digits and just fits.
      char field[16];
      std::snprintf(field, sizeof field, "%15llu", v);
      InsertCommas(field, 15);
      std::string got = field;
      got.erase(0, got.find_first_not_of(' '));
      // Grouping needs a blank for every three digits (12 digits or more
      // leave too few in 15 places); such fields stay as they are.
      const std::size_t digits = std::to_string(v).size();
      // With 11 digits, 11 / 3 = 3 is within the 4 blanks, so grouping is expected; with 12, 4
      // exceeds the 3 blanks and the plain digits are.
      if (digits / 3 > 15 - digits) oracle = std::to_string(v);
      EXPECT_EQ(got, oracle) << w.locale << " " << v;
      EXPECT_EQ(std::strlen(field), 15u);
    }
  }
}

}  // namespace
}  // namespace zvx
