/*
 * Checks which categories and names setlocale takes, the character tables in the "C" and a UTF-8
 * locale, and the number separators. The settings are global, so tests select the locale they need
 * themselves.
 */
#include "rtl/locale.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace zvx {
namespace {

TEST(Setlocale, AcceptsOnlyItsCategoriesAndNames) {
  EXPECT_STREQ(setlocale(locale_collate, "C"), "C");
  EXPECT_EQ(setlocale(locale_collate, ""), nullptr);
  EXPECT_EQ(setlocale(0, "C"), nullptr);
  EXPECT_EQ(setlocale(6, "C"), nullptr);
  EXPECT_EQ(setlocale(locale_ctype, "de_DE"), nullptr);
  for (int category : {locale_ctype, locale_monetary, locale_numeric, locale_time}) {
    EXPECT_STREQ(setlocale(category, "C"), "C");
    EXPECT_STREQ(setlocale(category, nullptr), "C");
  }
}

TEST(CharacterTables, CLocaleIsAscii) {
  setlocale(locale_ctype, "C");
  // Index -1 is valid here: the pointer starts one slot inside the table.
  EXPECT_EQ(_Ctype[-1], 0);
  EXPECT_EQ(_Ctype['A'], ctype_upper | ctype_xdigit);
  EXPECT_EQ(_Ctype['z'], ctype_lower);
  EXPECT_EQ(_Ctype['7'], ctype_digit | ctype_xdigit);
  EXPECT_EQ(_Ctype[' '], ctype_blank | ctype_space);
  EXPECT_EQ(_Ctype['\t'], ctype_control | ctype_format | ctype_space);
  EXPECT_EQ(_Ctype['\b'], ctype_control | ctype_format);
  EXPECT_EQ(_Ctype['!'], ctype_punct);
  EXPECT_EQ(_Ctype[0xE9], 0);
  EXPECT_EQ(_Clower['Q'], 'q');
  EXPECT_EQ(_Cupper['q'], 'Q');
  EXPECT_EQ(_Cupper[0xE9], 0xE9);
}

TEST(CharacterTables, Utf8LocaleLeavesHighBytesUnclassified) {
  // LC_ALL overrides the other locale variables, so the result does not depend on the environment
  // of the machine.
  setenv("LC_ALL", "C.UTF-8", 1);
  ASSERT_NE(setlocale(locale_ctype, ""), nullptr);
  EXPECT_EQ(_Ctype['a'], ctype_lower | ctype_xdigit);
  // In UTF-8 these bytes are only parts of longer sequences, so none has a class of its own.
  for (int c = 128; c < 256; ++c) EXPECT_EQ(_Ctype[c], 0) << c;
  setlocale(locale_ctype, "C");
  unsetenv("LC_ALL");
}

TEST(NumberConventions, CLocaleHasNoSeparator) {
  setlocale(locale_numeric, "C");
  EXPECT_EQ(_LocaleConv->decimal_point, ".");
  EXPECT_EQ(_LocaleConv->thousands_sep, "");
}

// A one-byte separator passes unchanged; two-byte and three-byte sequences are replaced by a
// single ASCII character.
TEST(NumberConventions, MultiByteSeparatorsBecomeOneByte) {
  EXPECT_EQ(os::single_byte_separator(","), ",");
  EXPECT_EQ(os::single_byte_separator("\xE2\x80\xAF"), " ");  // narrow no-break space
  EXPECT_EQ(os::single_byte_separator("\xC2\xA0"), " ");
  EXPECT_EQ(os::single_byte_separator("\xE2\x80\x99"), "'");
}

}  // namespace
}  // namespace zvx
