// strftime and the time category's names and forms.
#include <algorithm>
#include <cstring>
#include <string>

#include "rtl/time.h"

namespace zvx {

namespace {

// Sets only the names; the other fields keep the defaults of TimeLocale. Short names are the first
// three letters, such as "Wed" and "Sep".
TimeLocale make_c_time_locale() {
  static const char* const days[7] = {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};
  static const char* const months[12] = {"January", "February", "March",     "April",   "May",      "June",
                                         "July",    "August",   "September", "October", "November", "December"};
  TimeLocale l;
  for (int i = 0; i < 7; ++i) {
    l.day_names[i] = days[i];
    l.short_day_names[i] = std::string(days[i], 3);
  }
  for (int i = 0; i < 12; ++i) {
    l.month_names[i] = months[i];
    l.short_month_names[i] = std::string(months[i], 3);
  }
  return l;
}

const TimeLocale c_locale = make_c_time_locale();
TimeLocale user_locale;
// Points to one of the two records above, so going back to "C" copies nothing.
const TimeLocale* active_locale = &c_locale;

// A separator that is safe inside a format.
std::string separator(char c, char fallback) {
  // A '%' would start a conversion in the composed form, and a null character would end the form
  // early.
  if (c == '\0' || c == '%') c = fallback;
  return std::string(1, c);
}

// ISO 8601 week-based year: the days since the Monday that starts week 1 of
// the record's year (negative before it).
int iso_week_days(int yday, int wday) {
  // 378, a multiple of 7 large enough to keep the left side of % from going negative even for a
  // day number of -366, without changing the remainder.
  constexpr int big_enough_multiple_of_7 = (366 / 7 + 2) * 7;
  return yday - (yday - wday + 4 + big_enough_multiple_of_7) % 7 + 3;
}

// A negative count means the day belongs to the last week of the year before. Friday 1 January
// 2021 has day 0 and weekday 5, which gives -3; counted as day 366 of 2020 it gives 368, and 368 /
// 7 + 1 is week 53.
void iso_week(const tm& t, std::int64_t& year, int& week) {
  year = t.tm_year + std::int64_t{1900};
  int days = iso_week_days(t.tm_yday, t.tm_wday);
  if (days < 0) {
    --year;
    days = iso_week_days(t.tm_yday + 365 + (is_leap_year(year) ? 1 : 0), t.tm_wday);
  } else {
    // The last days of December can belong to week 1 of the next year. Monday 30 December 2024 is
    // day 364; less 366 it is -2, which gives 0 and so week 1 of 2025.
    const int next = iso_week_days(t.tm_yday - 365 - (is_leap_year(year) ? 1 : 0), t.tm_wday);
    if (next >= 0) {
      ++year;
      days = next;
    }
  }
  week = days / 7 + 1;
}

// C++ division rounds toward zero, this one rounds down. For year -1 the century is -1 and not 0,
// so the two-digit year is -1 + 100 = 99.
std::int64_t floor_div(std::int64_t a, std::int64_t b) {
  const std::int64_t q = a / b;
  return (a % b != 0 && ((a < 0) != (b < 0))) ? q - 1 : q;
}

// Expands a format into out_. run parses flags and width into pad_ and width_, and convert appends
// the result; composite forms go back through run. The record is held by reference and must
// outlive the object.
class Formatter {
 public:
  Formatter(const tm& t, std::size_t limit) : t_(t), limit_(limit) {}

  void run(const char* format) {
    // Stops once the limit is reached, since strftime rejects such a result anyway.
    for (const char* p = format; *p && !full(); ++p) {
      if (*p != '%') {
        out_.push_back(*p);
        continue;
      }
      const char* start = p++;
      pad_ = 0;
      width_ = -1;
      while (*p == ' ' || *p == '0') pad_ = *p++;
      if (*p >= '0' && *p <= '9') {
        width_ = 0;
        while (*p >= '0' && *p <= '9') {
          // The check keeps a long run of digits from overflowing the int, while the loop still
          // consumes them all. The width ends up at 1024 at most.
          if (width_ < 1024) width_ = width_ * 10 + (*p - '0');
          ++p;
        }
        width_ = std::min(width_, 1024);
      }
      // These modifiers are accepted but change nothing.
      if (*p == 'E' || *p == 'O') ++p;
      // The format ended inside a conversion. Its text is copied as it stands, and leaving the
      // loop keeps p from stepping past the terminator.
      if (*p == '\0') {
        out_.append(start, p);
        break;
      }
      convert(p, start);
    }
  }

  bool full() const { return out_.size() >= limit_; }
  const std::string& text() const { return out_; }

 private:
  // An explicit width or pad replaces the default, and longer numbers are never cut. The sign goes
  // before zeros but after spaces: -5 in width 4 gives "-005" or "  -5". Negating as unsigned
  // keeps the smallest value from overflowing.
  void number(std::int64_t value, int digits, char default_pad = '0') {
    const int width = width_ >= 0 ? width_ : digits;
    const char pad = pad_ ? pad_ : default_pad;
    std::string digits_text = std::to_string(value < 0 ? -static_cast<std::uint64_t>(value) : static_cast<std::uint64_t>(value));
    int room = width - static_cast<int>(digits_text.size()) - (value < 0 ? 1 : 0);
    if (value < 0 && pad == '0') out_.push_back('-');
    for (; room > 0; --room) out_.push_back(pad);
    if (value < 0 && pad != '0') out_.push_back('-');
    out_.append(digits_text);
  }

  void text(const std::string& s) { out_.append(s); }

  // A composite form, formatted with no pad or width of its own.
  void nested(const std::string& format) {
    // run overwrites both fields for each inner conversion, so the outer values are put back
    // afterwards.
    const char saved_pad = pad_;
    const int saved_width = width_;
    run(format.c_str());
    pad_ = saved_pad;
    width_ = saved_width;
  }

  // Record fields can be out of range; such an index gives "?" instead of reading outside the
  // array.
  static const std::string& name(const std::string* names, int count, int index) {
    static const std::string unknown = "?";
    return index >= 0 && index < count ? names[index] : unknown;
  }

  void convert(const char* at, const char* start) {
    const char c = *at;
    const TimeLocale& l = *active_locale;
    const std::int64_t year = t_.tm_year + std::int64_t{1900};
    switch (c) {
      case '%': out_.push_back('%'); break;
      case 'a': text(name(l.short_day_names, 7, t_.tm_wday)); break;
      case 'A': text(name(l.day_names, 7, t_.tm_wday)); break;
      case 'b':
      case 'h': text(name(l.short_month_names, 12, t_.tm_mon)); break;
      case 'B': text(name(l.month_names, 12, t_.tm_mon)); break;
      case 'c': nested(l.date_form + " " + l.time_form); break;
      case 'C': number(floor_div(year, 100), 2); break;
      case 'd': number(t_.tm_mday, 2); break;
      case 'D': nested("%m/%d/%y"); break;
      case 'e': number(t_.tm_mday, 2, ' '); break;
      case 'F': nested("%Y-%m-%d"); break;
      case 'G':
      case 'g':
      case 'V': {
        std::int64_t iso_year;
        int week;
        iso_week(t_, iso_year, week);
        if (c == 'G') number(iso_year, 1);
        else if (c == 'g') number(iso_year - floor_div(iso_year, 100) * 100, 2);
        else number(week, 2);
        break;
      }
      case 'H': number(t_.tm_hour, 2); break;
      // Hours 0 and 12 both show as 12, and 13 shows as 1.
      case 'I': number(t_.tm_hour % 12 == 0 ? 12 : t_.tm_hour % 12, 2); break;
      case 'j': number(t_.tm_yday + 1, 3); break;
      case 'm': number(t_.tm_mon + 1, 2); break;
      case 'M': number(t_.tm_min, 2); break;
      case 'n': out_.push_back('\n'); break;
      case 'p': text(t_.tm_hour < 12 ? l.am : l.pm); break;
      case 'r': nested(l.twelve_hour_form); break;
      case 'R': nested("%H:%M"); break;
      case 's': {
        tm copy = t_;
        // timegm takes the fields as UTC and may normalise its argument, so it works on a copy.
        number(timegm(&copy), 1);
        break;
      }
      case 'S': number(t_.tm_sec, 2); break;
      case 't': out_.push_back('\t'); break;
      case 'T': nested("%H:%M:%S"); break;
      case 'u': number(t_.tm_wday == 0 ? 7 : t_.tm_wday, 1); break;
      // Weeks start on Sunday, and days before the first Sunday are week 0. If day 0 is a
      // Wednesday, (0 - 3 + 7) / 7 is 0; the Sunday on day 4 gives 11 / 7, week 1.
      case 'U': number((t_.tm_yday - t_.tm_wday + 7) / 7, 2); break;
      case 'w': number(t_.tm_wday, 1); break;
      // The same count with Monday first: (wday + 6) % 7 turns Monday into 0 and Sunday into 6.
      case 'W': number((t_.tm_yday - (t_.tm_wday + 6) % 7 + 7) / 7, 2); break;
      case 'x': nested(l.date_form); break;
      case 'X': nested(l.time_form); break;
      case 'y': number(year - floor_div(year, 100) * 100, 2); break;
      case 'Y': number(year, 1); break;
      case 'z': {
        const std::int64_t offset = t_.tm_gmtoff;
        const std::int64_t magnitude = offset < 0 ? -offset : offset;
        out_.push_back(offset < 0 ? '-' : '+');
        const char saved_pad = pad_;
        const int saved_width = width_;
        // The offset always has four digits, whatever pad or width was given. An offset of -12600
        // seconds writes '-', then 3 * 100 + 30 = 330 as "0330".
        pad_ = '0';
        width_ = 4;
        number(magnitude / 3600 * 100 + magnitude / 60 % 60, 4);
        pad_ = saved_pad;
        width_ = saved_width;
        break;
      }
      case 'Z': text(zone_name()); break;
      // An unknown conversion is copied whole, from its '%' with flags and width.
      default: out_.append(start, at + 1); break;
    }
  }

  // A zone name is used only if the record's offset fits the current zone. The zone settings count
  // offsets with the opposite sign to tm_gmtoff, hence the minus. Other records get "UTC" at
  // offset 0 and no name elsewhere.
  std::string zone_name() const {
    const ZoneSettings& zone = current_zone();
    if (t_.tm_isdst == 0 && t_.tm_gmtoff == -zone.standard_offset) return zone.standard_name;
    if (t_.tm_isdst == 1 && zone.has_daylight() && t_.tm_gmtoff == -zone.daylight_offset) return zone.daylight_name;
    return t_.tm_gmtoff == 0 ? "UTC" : "";
  }

  const tm& t_;
  std::size_t limit_;
  std::string out_;
  char pad_ = 0;
  int width_ = -1;
};

}  // namespace

const TimeLocale& c_time_locale() { return c_locale; }

// Starts from the "C" record, so each name the system leaves empty keeps its English form.
TimeLocale make_time_locale(const os::TimeConventions& c) {
  if (c.posix) return c_locale;
  TimeLocale l = c_locale;
  for (int i = 0; i < 7; ++i) {
    if (!c.day_names[i].empty()) l.day_names[i] = c.day_names[i];
    if (!c.short_day_names[i].empty()) l.short_day_names[i] = c.short_day_names[i];
  }
  for (int i = 0; i < 12; ++i) {
    if (!c.month_names[i].empty()) l.month_names[i] = c.month_names[i];
    if (!c.short_month_names[i].empty()) l.short_month_names[i] = c.short_month_names[i];
  }
  // Taken only as a pair, so a system marker is never mixed with a default one.
  if (!c.am.empty() && !c.pm.empty()) l.am = c.am, l.pm = c.pm;
  // Day-month-year order with '.' gives "%d.%m.%Y".
  const std::string d = separator(c.date_separator, '/');
  switch (c.date_order) {
    case os::DateOrder::month_day_year: l.date_form = "%m" + d + "%d" + d + "%Y"; break;
    case os::DateOrder::day_month_year: l.date_form = "%d" + d + "%m" + d + "%Y"; break;
    case os::DateOrder::year_month_day: l.date_form = "%Y" + d + "%m" + d + "%d"; break;
  }
  const std::string s = separator(c.time_separator, ':');
  l.twelve_hour_form = "%I" + s + "%M" + s + "%S %p";
  l.time_form = c.twelve_hour ? l.twelve_hour_form : "%H" + s + "%M" + s + "%S";
  return l;
}

// Copies the record, so the caller's may be temporary. A later call overwrites the copy, which
// references from current_time_locale() then show.
void use_time_locale(const TimeLocale* locale) {
  if (locale) {
    user_locale = *locale;
    active_locale = &user_locale;
  } else {
    active_locale = &c_locale;
  }
}

const TimeLocale& current_time_locale() { return *active_locale; }

std::size_t strftime(char* buffer, std::size_t size, const char* format, const tm* t) {
  if (!buffer || size == 0 || !format || !t) return 0;
  Formatter f(*t, size);
  f.run(format);
  const std::string& out = f.text();
  // A length equal to size leaves no room for the terminator: "2024" needs size 5. On this path
  // the buffer is left untouched. An empty result also returns 0, but the terminator is written.
  if (out.size() >= size) return 0;
  std::memcpy(buffer, out.data(), out.size());
  buffer[out.size()] = '\0';
  return out.size();
}

}  // namespace zvx
