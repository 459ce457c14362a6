/*
 * Reads the user's locale by opening a C library locale object for one category, copying out what
 * is needed and releasing it, so the process-wide locale stays as it is. The table, number, time,
 * code page and country calls each hold such an object on the stack and test it before reading.
 * The per-character calls instead share one object, made at first use and kept until the process
 * ends. No call needs another to have run first.
 */
#include "platform/nls.h"

#include <langinfo.h>
#include <locale.h>
#include <wctype.h>

#include <cctype>
#include <cstdlib>

namespace zvx::os {

namespace {

// A locale object for the user's settings of the given categories.
class UserLocale {
 public:
  // With a null base, newlocale takes the categories outside the mask from the "C" locale. A
  // failure leaves a null handle, which must not reach info() or byte(), so callers test the
  // object first.
  explicit UserLocale(int mask) : handle_(::newlocale(mask, "", static_cast<locale_t>(0))) {}
  ~UserLocale() {
    if (handle_) ::freelocale(handle_);
  }
  // The object owns its handle; a copy would free it twice.
  UserLocale(const UserLocale&) = delete;
  UserLocale& operator=(const UserLocale&) = delete;
  explicit operator bool() const { return handle_ != static_cast<locale_t>(0); }
  locale_t get() const { return handle_; }
  // Returns a copy, because the C library's text need not outlive the locale object.
  std::string info(nl_item item) const { return ::nl_langinfo_l(item, handle_); }
  // For numeric items the library stores the number itself in the first byte, not digit text; 127
  // means unspecified.
  char byte(nl_item item) const { return *::nl_langinfo_l(item, handle_); }

 private:
  locale_t handle_;
};

}  // namespace

bool user_character_tables(CharacterTables& tables) {
  UserLocale locale(LC_CTYPE_MASK);
  if (!locale) return false;
  const bool multibyte = locale.info(CODESET) == "UTF-8";
  for (int c = 0; c < 256; ++c) {
    std::uint16_t mask = 0;
    // In UTF-8 a byte from 128 up is only a piece of a character, so it gets no classes and maps
    // to itself: 0xC3 has mask 0 and stays 0xC3 in both case tables.
    const bool single = c < 128 || !multibyte;
    if (single) {
      locale_t l = locale.get();
      if (::isupper_l(c, l)) mask |= 0x0001;
      if (::islower_l(c, l)) mask |= 0x0002;
      // This bit is only for letters without case, so 'A' gets 0x0001 and, as a hex digit, 0x0200:
      // 0x0201 in all.
      if (::isalpha_l(c, l) && !::isupper_l(c, l) && !::islower_l(c, l)) mask |= 0x0004;
      if (::ispunct_l(c, l)) mask |= 0x0008;
      if (::iscntrl_l(c, l)) mask |= 0x0010;
      // Backspace is counted together with tab to carriage return. A tab is also a control and a
      // space character, so its mask is 0x0010 + 0x0020 + 0x0080 = 0x00B0.
      if (c == 8 || (c >= 9 && c <= 13)) mask |= 0x0020;
      if (c == ' ') mask |= 0x0040;
      if (::isspace_l(c, l)) mask |= 0x0080;
      if (::isdigit_l(c, l)) mask |= 0x0100;
      if (::isxdigit_l(c, l)) mask |= 0x0200;
    }
    tables.classes[c] = mask;
    tables.lower[c] = static_cast<unsigned char>(single ? ::tolower_l(c, locale.get()) : c);
    tables.upper[c] = static_cast<unsigned char>(single ? ::toupper_l(c, locale.get()) : c);
  }
  return true;
}

bool user_codeset_is_utf8() {
  UserLocale locale(LC_CTYPE_MASK);
  return locale && locale.info(CODESET) == "UTF-8";
}

namespace {

// The user's character settings, loaded once for the per-character calls.
locale_t user_ctype() {
  // The static is initialised once, even when several threads make the first call together.
  // Falling back to "C" keeps the wide-character calls working when the user's locale does not
  // load.
  static const locale_t handle = [] {
    locale_t l = ::newlocale(LC_CTYPE_MASK, "", static_cast<locale_t>(0));
    return l ? l : ::newlocale(LC_CTYPE_MASK, "C", static_cast<locale_t>(0));
  }();
  return handle;
}

}  // namespace

bool user_is_letter(char32_t c) { return ::iswalpha_l(static_cast<wint_t>(c), user_ctype()); }
char32_t user_to_upper(char32_t c) { return static_cast<char32_t>(::towupper_l(static_cast<wint_t>(c), user_ctype())); }
char32_t user_to_lower(char32_t c) { return static_cast<char32_t>(::towlower_l(static_cast<wint_t>(c), user_ctype())); }

std::string single_byte_separator(const std::string& separator) {
  // An empty separator stays empty and a single byte passes unchanged, even 0xA0 in an ISO 8859-1
  // locale.
  if (separator.size() <= 1) return separator;
  // U+2019 RIGHT SINGLE QUOTATION MARK, U+02BC MODIFIER LETTER APOSTROPHE,
  // U+2018 and U+00B4 all read as an apostrophe; every other multi-byte
  // separator (U+00A0, U+202F, U+2009, ...) is a kind of space.
  static const char* const apostrophes[] = {"\xE2\x80\x99", "\xCA\xBC", "\xE2\x80\x98", "\xC2\xB4"};
  for (const char* a : apostrophes)
    if (separator == a) return "'";
  return " ";
}

bool user_number_conventions(NumberConventions& c, bool numeric, bool monetary) {
  if (numeric) {
    UserLocale locale(LC_NUMERIC_MASK);
    if (!locale) return false;
    c.decimal_point = locale.info(RADIXCHAR);
    c.thousands_sep = single_byte_separator(locale.info(THOUSEP));
    // The grouping is a run of small byte values, not digits: a byte of value 3 stands for a group
    // of three.
    c.grouping = locale.info(GROUPING);
  }
  if (monetary) {
    UserLocale locale(LC_MONETARY_MASK);
    if (!locale) return false;
    c.int_curr_symbol = locale.info(INT_CURR_SYMBOL);
    c.currency_symbol = locale.info(CURRENCY_SYMBOL);
    c.mon_decimal_point = locale.info(MON_DECIMAL_POINT);
    c.mon_thousands_sep = single_byte_separator(locale.info(MON_THOUSANDS_SEP));
    c.mon_grouping = locale.info(MON_GROUPING);
    c.positive_sign = locale.info(POSITIVE_SIGN);
    c.negative_sign = locale.info(NEGATIVE_SIGN);
    c.int_frac_digits = locale.byte(INT_FRAC_DIGITS);
    c.frac_digits = locale.byte(FRAC_DIGITS);
    c.p_cs_precedes = locale.byte(P_CS_PRECEDES);
    c.p_sep_by_space = locale.byte(P_SEP_BY_SPACE);
    c.n_cs_precedes = locale.byte(N_CS_PRECEDES);
    c.n_sep_by_space = locale.byte(N_SEP_BY_SPACE);
    c.p_sign_posn = locale.byte(P_SIGN_POSN);
    c.n_sign_posn = locale.byte(N_SIGN_POSN);
  }
  return true;
}

namespace {

// The locale name the time category takes from the environment.
std::string time_locale_name() {
  // The C library's own order of precedence; a variable set to nothing counts as unset.
  for (const char* name : {"LC_ALL", "LC_TIME", "LANG"}) {
    const char* value = std::getenv(name);
    if (value && *value) return value;
  }
  return "C";
}

bool is_posix_name(const std::string& name) {
  // The prefix test, anchored at position 0, also accepts names such as "C.UTF-8".
  return name == "C" || name == "POSIX" || name.rfind("C.", 0) == 0;
}

// The separator after the first conversion of a date or time form; a
// multi-byte character (as in "%Y\u5e74%m\u6708") gives the fallback.
char separator_in(const std::string& form, char fallback) {
  // Looks two places past each "%", at the character behind the conversion letter. "%d.%m.%Y"
  // gives '.' at once; in "%d %b %Y" the spaces are skipped and the fallback is returned, as it is
  // for "%T", which is too short to hold a separator.
  for (std::size_t i = 0; i + 2 < form.size(); ++i) {
    if (form[i] != '%') continue;
    const unsigned char c = static_cast<unsigned char>(form[i + 2]);
    if (c == '%' || c == ' ') continue;
    return c < 0x80 ? static_cast<char>(c) : fallback;
  }
  return fallback;
}

DateOrder order_in(const std::string& form) {
  // A part that is not found has position npos, which sorts after all real ones. "%Y-%m-%d" gives
  // year 1, month 4, day 7, so the year comes first; "%d.%m.%Y" gives day 1, month 4. "%D" matches
  // nothing and falls through to month first.
  std::size_t day = form.find_first_of("de"), month = form.find_first_of("mbB"), year = form.find_first_of("yYCG");
  if (year < month && year < day) return DateOrder::year_month_day;
  if (day < month) return DateOrder::day_month_year;
  return DateOrder::month_day_year;
}

}  // namespace

bool user_time_conventions(TimeConventions& c) {
  UserLocale locale(LC_TIME_MASK);
  if (!locale) return false;
  // Starts from a fresh record, so missing designators leave "AM" and "PM" and nothing from an
  // earlier call in `c` survives.
  TimeConventions loaded;
  loaded.posix = is_posix_name(time_locale_name());
  const std::string date_form = locale.info(D_FMT);
  std::string time_form = locale.info(T_FMT);
  // "%r" stands for the locale's own 12-hour form. It must be replaced by that form, or the
  // searches below would find neither its separator nor its "%I".
  if (time_form.find("%r") != std::string::npos) time_form = locale.info(T_FMT_AMPM);
  loaded.date_order = order_in(date_form);
  loaded.date_separator = separator_in(date_form, '/');
  loaded.time_separator = separator_in(time_form, ':');
  loaded.twelve_hour = time_form.find("%I") != std::string::npos || time_form.find("%l") != std::string::npos;
  // Locales with a 24-hour clock often leave the designators empty.
  const std::string am = locale.info(AM_STR), pm = locale.info(PM_STR);
  if (!am.empty() && !pm.empty()) loaded.am = am, loaded.pm = pm;
  for (int i = 0; i < 7; ++i) {
    loaded.day_names[i] = locale.info(static_cast<nl_item>(DAY_1 + i));
    loaded.short_day_names[i] = locale.info(static_cast<nl_item>(ABDAY_1 + i));
  }
  for (int i = 0; i < 12; ++i) {
    loaded.month_names[i] = locale.info(static_cast<nl_item>(MON_1 + i));
    loaded.short_month_names[i] = locale.info(static_cast<nl_item>(ABMON_1 + i));
  }
  c = loaded;
  return true;
}

}  // namespace zvx::os

namespace zvx::os {

std::uint32_t user_code_page() {
  UserLocale locale(LC_CTYPE_MASK);
  // A locale that does not load is treated as ASCII, giving 367.
  const std::string set = locale ? locale.info(CODESET) : "ANSI_X3.4-1968";
  static const struct {
    const char* name;
    std::uint32_t page;
  } known[] = {{"UTF-8", 1208},      {"ANSI_X3.4-1968", 367}, {"ISO-8859-1", 819},  {"ISO-8859-2", 912},
               {"ISO-8859-5", 915},  {"ISO-8859-7", 813},     {"ISO-8859-9", 920},  {"ISO-8859-15", 923},
               {"KOI8-R", 878},      {"EUC-JP", 954},         {"SHIFT_JIS", 943},   {"GB2312", 1383},
               {"BIG5", 950},        {"EUC-KR", 970}};
  for (const auto& k : known)
    if (set == k.name) return k.page;
  // Runs after the table: "CP1252" is read from its third character and gives 1252. Without digits
  // there the result is 0.
  if (set.size() > 2 && (set.compare(0, 2, "CP") == 0)) return static_cast<std::uint32_t>(std::strtoul(set.c_str() + 2, nullptr, 10));
  return 0;
}

std::uint32_t user_country_code() {
  UserLocale locale(LC_TELEPHONE_MASK);
  if (!locale) return 1;
  const std::string prefix = locale.info(_NL_TELEPHONE_INT_PREFIX);
  // A prefix of "49" gives 49; one that is empty or has no leading number gives 0, which becomes
  // 1.
  const unsigned long code = std::strtoul(prefix.c_str(), nullptr, 10);
  return code ? static_cast<std::uint32_t>(code) : 1;
}

}  // namespace zvx::os
