// strptime: numbers without a width limit and with a range per conversion,
// names of the time category without regard to case.
#include <climits>
#include <string>

#include "rtl/locale.h"
#include "rtl/time.h"

namespace zvx {

namespace {

// Without the cast, a char above 127 could be negative and index before the table.
bool is_white(char c) { return _Ctype[static_cast<unsigned char>(c)] & ctype_white; }

const char* skip_white(const char* p) {
  while (is_white(*p)) ++p;
  return p;
}

// An optional sign and at least one digit, within [low, high].
bool read_number(const char*& p, std::int64_t low, std::int64_t high, std::int64_t& value) {
  // Reading goes through a copy, so p and value change only when the whole number is accepted.
  const char* q = p;
  bool negative = false;
  if (*q == '+' || *q == '-') negative = *q++ == '-';
  if (*q < '0' || *q > '9') return false;
  std::int64_t n = 0;
  for (; *q >= '0' && *q <= '9'; ++q) {
    n = n * 10 + (*q - '0');
    // Checking after each digit keeps n small enough for the next step to fit 64 bits, however
    // many digits follow. Leading zeros are unlimited.
    if (n > INT_MAX) return false;
  }
  if (negative) n = -n;
  if (n < low || n > high) return false;
  value = n;
  p = q;
  return true;
}

bool starts_with_folded(const char* text, const std::string& word) {
  // An empty name would otherwise match anywhere without consuming text.
  if (word.empty()) return false;
  for (std::size_t i = 0; i < word.size(); ++i) {
    if (text[i] == '\0') return false;
    if (_Clower[static_cast<unsigned char>(text[i])] != _Clower[static_cast<unsigned char>(word[i])]) return false;
  }
  return true;
}

// The longest of the full and abbreviated names at p; its index.
bool read_name(const char*& p, const std::string* full, const std::string* short_names, int count, int& index) {
  std::size_t best = 0;
  for (int i = 0; i < count; ++i) {
    for (const std::string* names : {full, short_names}) {
      const std::string& n = names[i];
      // Only a longer match replaces the best one, so "Tuesday" is taken whole although "Tue"
      // matches too, while "Tues" matches "Tue" and leaves the s.
      if (n.size() > best && starts_with_folded(p, n)) {
        best = n.size();
        index = i;
      }
    }
  }
  if (best == 0) return false;
  p += best;
  return true;
}

// Walks format and text together for one strptime call. run and convert call each other: a
// composite conversion such as %T runs its own small format on the same record. Fields are stored
// as soon as they match, so a parse that fails later leaves the earlier ones changed in the
// caller's record.
class Parser {
 public:
  explicit Parser(tm& t) : t_(t) {}

  const char* run(const char* text, const char* format) {
    const char* p = text;
    for (const char* f = format; *f; ++f) {
      if (is_white(*f)) {
        // White space in the format matches any amount of it in the text, including none.
        p = skip_white(p);
        continue;
      }
      if (*f != '%') {
        if (*p != *f) return nullptr;
        ++p;
        continue;
      }
      ++f;
      if (*f == 'E' || *f == 'O') ++f;
      // A format ending in "%" or "%E" passes the NUL to convert, which rejects it. Returning at
      // once keeps the loop from stepping past the end of the format.
      p = convert(*f, p);
      if (!p) return nullptr;
    }
    return p;
  }

  // The afternoon designator is applied last, whatever the order of %p and
  // the hour: hour mod 12, plus 12 in the afternoon.
  void finish() {
    // 12 AM becomes 12 % 12 = 0 and 12 PM becomes 0 + 12 = 12. This must run once, after the
    // outermost run, because nested runs share meridian_.
    if (meridian_ >= 0) t_.tm_hour = t_.tm_hour % 12 + (meridian_ == 1 ? 12 : 0);
  }

 private:
  // The range applies to the number as written, and adjust then turns it into the field's own
  // count: month 3 is stored as 2. With a null field the number is checked and dropped, as for %C
  // or %U, which have no field of their own.
  const char* store(const char* p, std::int64_t low, std::int64_t high, int* field, int adjust = 0) {
    std::int64_t v;
    if (!read_number(p, low, high, v)) return nullptr;
    if (field) *field = static_cast<int>(v + adjust);
    return p;
  }

  const char* convert(char c, const char* p) {
    const TimeLocale& l = current_time_locale();
    int index = 0;
    switch (c) {
      case '%': return *p == '%' ? p + 1 : nullptr;
      case 'A':
      case 'a':
        if (!read_name(p, l.day_names, l.short_day_names, 7, index)) return nullptr;
        t_.tm_wday = index;
        return p;
      case 'B':
      case 'b':
      case 'h':
        if (!read_name(p, l.month_names, l.short_month_names, 12, index)) return nullptr;
        t_.tm_mon = index;
        return p;
      case 'C': return store(p, 0, 99, nullptr);
      case 'D': return run(p, "%m/%d/%y");
      case 'F': return run(p, "%Y-%m-%d");
      case 'G': return store(p, 0, 9999, nullptr);
      case 'g': return store(p, 0, 99, nullptr);
      case 'H': return store(p, 0, 24, &t_.tm_hour);
      case 'I': return store(p, 0, 12, &t_.tm_hour);
      case 'M': return store(p, 0, 59, &t_.tm_min);
      case 'S': return store(p, 0, 60, &t_.tm_sec);
      case 'R': return run(p, "%H:%M");
      case 'T': return run(p, "%H:%M:%S");
      case 'U':
      case 'V':
      case 'W': return store(p, 0, 53, nullptr);
      case 'u': return store(p, 1, 7, nullptr);
      case 'w': return store(p, 0, 6, &t_.tm_wday);
      case 'd':
      case 'e': return store(p, 0, 31, &t_.tm_mday);
      case 'j': return store(p, 1, 366, &t_.tm_yday, -1);
      case 'm': return store(p, 1, 12, &t_.tm_mon, -1);
      // The lower limit keeps tm_year from going negative, and the upper one keeps v within int.
      case 'Y': return store(p, 1900, INT_MAX, &t_.tm_year, -1900);
      case 'y': {
        std::int64_t v;
        if (!read_number(p, 0, 99, v)) return nullptr;
        // Two-digit years cover 1969 + 1 to 2069: 69 is stored as 169 and 70 as 70.
        t_.tm_year = static_cast<int>(v < 70 ? v + 100 : v);
        return p;
      }
      case 'n':
      case 't': return skip_white(p);
      case 'p':
        if (starts_with_folded(p, l.am)) {
          meridian_ = 0;
          return p + l.am.size();
        }
        if (starts_with_folded(p, l.pm)) {
          meridian_ = 1;
          return p + l.pm.size();
        }
        return nullptr;
      case 'Z': {
        // The longer of the two names wins when both match.
        const ZoneSettings& zone = current_zone();
        int kind = -1;
        std::size_t length = 0;
        if (starts_with_folded(p, zone.standard_name)) kind = 0, length = zone.standard_name.size();
        // Requiring a longer name keeps the standard one when both have the same text. A zone
        // without daylight time has no second name to try.
        if (zone.has_daylight() && zone.daylight_name.size() > length && starts_with_folded(p, zone.daylight_name))
          kind = 1, length = zone.daylight_name.size();
        if (kind < 0) return nullptr;
        t_.tm_isdst = kind;
        return p + length;
      }
      case 'z': {
        std::int64_t v;
        if (!read_number(p, -2359, 2359, v)) return nullptr;
        const std::int64_t magnitude = v < 0 ? -v : v;
        // The number is hhmm in decimal digits, so its last two must be minutes: 130 is 1 * 3600 +
        // 30 * 60 = 5400 seconds, and 160 is refused.
        if (magnitude % 100 > 59) return nullptr;
        const std::int64_t seconds = magnitude / 100 * 3600 + magnitude % 100 * 60;
        t_.tm_gmtoff = static_cast<std::int32_t>(v < 0 ? -seconds : seconds);
        return p;
      }
      // The joined string is a temporary that lives until run returns, so run must not keep the
      // pointer.
      case 'c': return run(p, (l.date_form + " " + l.time_form).c_str());
      case 'x': return run(p, l.date_form.c_str());
      case 'X': return run(p, l.time_form.c_str());
      case 'r': return run(p, l.twelve_hour_form.c_str());
      default: return nullptr;
    }
  }

  tm& t_;
  // -1 until %p is read, then 0 for morning and 1 for afternoon.
  int meridian_ = -1;
};

}  // namespace

const char* strptime(const char* text, const char* format, tm* t) {
  if (!text || !format || !t) return nullptr;
  Parser parser(*t);
  const char* end = parser.run(text, format);
  if (!end) return nullptr;
  // Only a complete match gets here, so the hour is not adjusted after a mismatch.
  parser.finish();
  return end;
}

}  // namespace zvx
