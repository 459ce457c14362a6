// Character tables and locale categories.
//
// _Ctype points to the class mask of code 0 in a table that also holds code
// -1 (end of file, mask 0), so _Ctype[c] works for every unsigned char c and
// for EOF. _Clower and _Cupper point to the case mappings of codes 0-255.
#pragma once
#include <cstdint>

#include "platform/nls.h"

namespace zvx {

enum : std::uint16_t {
  ctype_upper = 0x0001,
  ctype_lower = 0x0002,
  ctype_other_letter = 0x0004,
  ctype_letter = 0x0007,
  ctype_punct = 0x0008,
  ctype_control = 0x0010,
  ctype_format = 0x0020,   // backspace and the control characters 9-13
  ctype_blank = 0x0040,    // the space character
  ctype_space = 0x0080,    // 9-13 and space
  ctype_white = 0x00C0,
  ctype_digit = 0x0100,
  ctype_xdigit = 0x0200,
};

extern const std::uint16_t* _Ctype;
extern const unsigned char* _Clower;
extern const unsigned char* _Cupper;

// The numeric and monetary conventions of the current locale.
using LocaleConventions = os::NumberConventions;
extern const LocaleConventions* _LocaleConv;

enum : int {
  locale_collate = 1,
  locale_ctype = 2,
  locale_monetary = 3,
  locale_numeric = 4,
  locale_time = 5,
};

// Selects "C" or the user's settings ("") for one category and returns the
// name now in force; any other category or name gives null. Category 1
// accepts only "C". A null name asks for the current name.
const char* setlocale(int category, const char* name);

// True when the time category has been set from the user's settings.
bool time_category_is_user();

// True when the character type category has been set from the user's
// settings and their character set is UTF-8: text is then read character by
// character (names matched by fnmatch, for one).
bool ctype_is_utf8();

}  // namespace zvx
