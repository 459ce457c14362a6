// National language support: what the user's locale (LC_ALL, LC_*, LANG)
// says about characters and numbers, read from the C library's locale data.
#pragma once
#include <cstdint>
#include <string>

namespace zvx::os {

enum class LocaleArea { ctype, numeric, monetary, time };

// Character classes and case mappings of the single-byte codes 0-255. In a
// multi-byte locale (UTF-8) the codes 128-255 are not characters and have no
// classes. The mask bits are those of the run-time library's _Ctype table.
struct CharacterTables {
  std::uint16_t classes[256];
  unsigned char lower[256];
  unsigned char upper[256];
};

// The user's character tables; false when the locale cannot be loaded.
bool user_character_tables(CharacterTables& tables);

// True when the user's character set is UTF-8.
bool user_codeset_is_utf8();

// Letter class and case mappings of one character (a Unicode code point)
// in the user's character settings, for names in a multi-byte locale.
bool user_is_letter(char32_t c);
char32_t user_to_upper(char32_t c);
char32_t user_to_lower(char32_t c);

// Numeric and monetary conventions. A separator of more than one byte is
// replaced by one byte (an apostrophe for the apostrophe-like characters, a
// space for the rest), so a grouped number stays valid text in any locale.
struct NumberConventions {
  std::string decimal_point = ".";
  std::string thousands_sep;
  std::string grouping;
  std::string int_curr_symbol;
  std::string currency_symbol;
  std::string mon_decimal_point;
  std::string mon_thousands_sep;
  std::string mon_grouping;
  std::string positive_sign;
  std::string negative_sign;
  char int_frac_digits = 127;
  char frac_digits = 127;
  char p_cs_precedes = 127;
  char p_sep_by_space = 127;
  char n_cs_precedes = 127;
  char n_sep_by_space = 127;
  char p_sign_posn = 127;
  char n_sign_posn = 127;
};

// The user's conventions for the numeric and the monetary fields; false when
// the locale cannot be loaded (the record is then left as it was).
bool user_number_conventions(NumberConventions& numeric_and_monetary, bool numeric, bool monetary);

// Replaces a multi-byte separator by one byte, as described above.
std::string single_byte_separator(const std::string& separator);

// The time conventions of the user's locale. `posix` is set when the locale
// for times is "C" or "POSIX", whose own forms apply. The date order is
// taken from the order of day, month and year in the locale's date form,
// the separators from the characters between them.
enum class DateOrder { month_day_year, day_month_year, year_month_day };

struct TimeConventions {
  bool posix = true;
  DateOrder date_order = DateOrder::month_day_year;
  char date_separator = '/';
  char time_separator = ':';
  bool twelve_hour = false;
  std::string am = "AM";
  std::string pm = "PM";
  std::string day_names[7];        // from Sunday
  std::string short_day_names[7];
  std::string month_names[12];
  std::string short_month_names[12];
};

// The user's time conventions; false when the locale cannot be loaded.
bool user_time_conventions(TimeConventions& conventions);

}  // namespace zvx::os

namespace zvx::os {

// The code page of the user's character set (UTF-8 is 1208, ISO 8859-1 is
// 819, ASCII 367, CPnnn is nnn); 0 when it has no number.
std::uint32_t user_code_page();

// The user's country code, the international telephone prefix of the
// locale's country (1 for the United States, 49 for Germany); 1 when the
// locale names none.
std::uint32_t user_country_code();

}  // namespace zvx::os
