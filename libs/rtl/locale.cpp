/*
 * Switches the character, number, money and time categories between a built-in "C" setting and the
 * settings read from the system. A call checks category and name first, then loads or builds the
 * new data, and only then publishes it through the character pointers, the conventions record or
 * the time formatter. The category's flag changes last, so a failed load returns null and leaves
 * the category as it was.
 */
#include "rtl/locale.h"

#include <cstring>

#include "rtl/time.h"

namespace zvx {

namespace {

struct Tables {
  std::uint16_t classes[257];  // [0] is EOF
  unsigned char lower[256];
  unsigned char upper[256];
};

// Zero-initialising the tables gives EOF and codes 128-255 the mask 0, since the first loop fills
// only ASCII. Code c goes to slot c + 1: 'A' (65) lands in classes[66].
Tables make_c_tables() {
  Tables t{};
  for (int c = 0; c < 128; ++c) {
    std::uint16_t m = 0;
    if (c >= 'A' && c <= 'Z') m |= ctype_upper;
    if (c >= 'a' && c <= 'z') m |= ctype_lower;
    if ((c >= '!' && c <= '/') || (c >= ':' && c <= '@') || (c >= '[' && c <= '`') ||
        (c >= '{' && c <= '~'))
      m |= ctype_punct;
    // The tests are independent, so one code can collect several bits: tab (9) gets control,
    // format and space.
    if (c < 32 || c == 127) m |= ctype_control;
    if (c == 8 || (c >= 9 && c <= 13)) m |= ctype_format;
    if (c == ' ') m |= ctype_blank;
    if ((c >= 9 && c <= 13) || c == ' ') m |= ctype_space;
    if (c >= '0' && c <= '9') m |= ctype_digit | ctype_xdigit;
    if ((c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F')) m |= ctype_xdigit;
    t.classes[c + 1] = m;
  }
  for (int c = 0; c < 256; ++c) {
    t.lower[c] = static_cast<unsigned char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
    t.upper[c] = static_cast<unsigned char>(c >= 'a' && c <= 'z' ? c - 32 : c);
  }
  return t;
}

const Tables c_tables = make_c_tables();
// Filled by a successful switch to the user's characters. A reload overwrites it in place, so
// pointers into it then see the new data.
Tables user_tables;
const LocaleConventions c_conventions{};
// Updated by assignment, so _LocaleConv stays valid across every switch.
LocaleConventions current_conventions{};

bool ctype_utf8 = false;
bool ctype_user = false, numeric_user = false, monetary_user = false, time_user = false;

const char* name_of(bool user) { return user ? "" : "C"; }

}  // namespace

const std::uint16_t* _Ctype = c_tables.classes + 1;
const unsigned char* _Clower = c_tables.lower;
const unsigned char* _Cupper = c_tables.upper;
const LocaleConventions* _LocaleConv = &current_conventions;

const char* setlocale(int category, const char* name) {
  if (category == locale_collate) {
    if (name && std::strcmp(name, "C") != 0) return nullptr;
    return "C";
  }
  bool* state = category == locale_ctype      ? &ctype_user
                : category == locale_monetary ? &monetary_user
                : category == locale_numeric  ? &numeric_user
                : category == locale_time     ? &time_user
                                              : nullptr;
  if (!state) return nullptr;
  if (!name) return name_of(*state);
  const bool user = name[0] == '\0';
  if (!user && std::strcmp(name, "C") != 0) return nullptr;

  switch (category) {
    case locale_ctype:
      if (user) {
        os::CharacterTables loaded;
        if (!os::user_character_tables(loaded)) return nullptr;
        // The loaded masks start at code 0, so they are copied one slot later and the EOF slot is
        // cleared separately.
        user_tables.classes[0] = 0;
        std::memcpy(user_tables.classes + 1, loaded.classes, sizeof loaded.classes);
        std::memcpy(user_tables.lower, loaded.lower, sizeof loaded.lower);
        std::memcpy(user_tables.upper, loaded.upper, sizeof loaded.upper);
      }
      ctype_utf8 = user && os::user_codeset_is_utf8();
      {
        const Tables& t = user ? user_tables : c_tables;
        _Ctype = t.classes + 1;
        _Clower = t.lower;
        _Cupper = t.upper;
      }
      break;
    case locale_numeric:
    // Both categories share one record, so each switch starts from a copy and replaces only its
    // own part.
    case locale_monetary: {
      const bool numeric = category == locale_numeric;
      LocaleConventions updated = current_conventions;
      if (user) {
        if (!os::user_number_conventions(updated, numeric, !numeric)) return nullptr;
      } else if (numeric) {
        updated.decimal_point = c_conventions.decimal_point;
        updated.thousands_sep = c_conventions.thousands_sep;
        updated.grouping = c_conventions.grouping;
      } else {
        // Going back to "C" for money starts from the full "C" record and carries the three
        // numeric fields over, so every other field counts as monetary.
        LocaleConventions monetary = c_conventions;
        monetary.decimal_point = updated.decimal_point;
        monetary.thousands_sep = updated.thousands_sep;
        monetary.grouping = updated.grouping;
        updated = monetary;
      }
      current_conventions = updated;
      break;
    }
    case locale_time:
      if (user) {
        os::TimeConventions conventions;
        if (!os::user_time_conventions(conventions)) return nullptr;
        const TimeLocale loaded = make_time_locale(conventions);
        // The local may go out of scope afterwards because use_time_locale copies it.
        use_time_locale(&loaded);
      } else {
        use_time_locale(nullptr);
      }
      break;
  }
  *state = user;
  return name_of(user);
}

bool time_category_is_user() { return time_user; }

bool ctype_is_utf8() { return ctype_utf8; }

}  // namespace zvx
