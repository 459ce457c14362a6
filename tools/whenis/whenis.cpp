// WHENIS: reads dates in many forms and shows each in one output format, in
// local time (TZ) or universal time. Without a date it shows the current
// time. Status 0 when every date was shown, 1 after any error.
#include <algorithm>
#include <cstring>
#include <iostream>
#include <string>
#include <string_view>

#include "con/messages.h"
#include "frame/frame.h"
#include "platform/clock.h"
#include "tools/whenis/forms.h"
#include "rtl/environ.h"
#include "rtl/errors.h"
#include "rtl/time.h"

namespace zvx {
namespace {

const char notice[] = "WHENIS (zvx) 1.0 - shows dates and times. Copyright (C) 2026 the zvx developers.";
const char usage[] = "WHENIS [/?] [/TZ=str] [/F[str]] [/UTC[+|-]] [Dates ...]";

const char default_format[] = "%F %T %z";
const char local_format[] = "%x %X %Z";

using whenis::forms;
constexpr int first_weekday_row = 79, last_weekday_row = 84;

std::uint32_t universal = 0;
std::uint32_t local_format_on = 0;
std::string output_format = default_format;
time_value now = 0;

// "localformat"[+|-]: a flag that also chooses the output format.
bool read_local_format(ArgumentCursor& cursor) {
  const char c = *cursor.rest();
  if (c == '+' || c == '-') cursor.advance(1);
  local_format_on = c == '+' ? 1 : c == '-' ? 0 : !local_format_on;
  output_format = local_format_on ? local_format : default_format;
  return true;
}

bool read_tz(ArgumentCursor& cursor) {
  const char* value = cursor.rest();
  if (*value == ':' || *value == '=') ++value;
  if (*value == '\0') {
    print_error_message(32, usage);
    return false;
  }
  // A zone name ("Europe/Paris", ":Japan") must name a zone file; the
  // run-time library would quietly take an unknown one as universal time.
  const bool named = *value == ':';
  const char* name = named ? value + 1 : value;
  const std::size_t name_length = std::strcspn(name, "0123456789+-,");
  std::string rule;
  if ((named || std::memchr(name, '/', name_length)) && !os::zone_rule_string(name, rule)) {
    print_error_message(47, value, usage);
    return false;
  }
  setenv("TZ", value, 1);
  cursor.set(value + std::strlen(value));
  return true;
}

bool read_format(ArgumentCursor& cursor) {
  const char* value = cursor.rest();
  if (*value == ':') ++value;
  output_format = value;
  cursor.set(value + std::strlen(value));
  return true;
}

const Switch switches[] = {
    action_switch("LOCALFORMAT", read_local_format),
    action_switch("TZ", read_tz),
    flag_switch("UTC", universal),
    action_switch("F", read_format),
};

bool reference_time(time_value t, tm& out) { return universal ? gmtime_r(&t, &out) : localtime_r(&t, &out); }

// strftime gives 0 when the text does not fit: the buffer grows up to a
// limit, and only a format that yields nothing (or more than the limit)
// shows "?".
void show(const tm& t) {
  constexpr std::size_t first_size = 256, size_limit = 1 << 20;
  std::string text;
  std::size_t n = 0;
  for (std::size_t size = first_size; n == 0 && size <= size_limit && !output_format.empty(); size *= 2) {
    text.resize(size);
    n = strftime(text.data(), size, output_format.c_str(), &t);
  }
  std::cout << (n ? std::string_view(text.data(), n) : std::string_view("?")) << '\n';
}

// Runs a conversion. A result of -1 is a failure only when the error
// number says so: it is also the instant one second before 1970.
bool converted(time_value (*conversion)(tm*), tm& t) {
  error_number() = 0;
  return conversion(&t) != -1 || error_number() == 0;
}

// Converts the completed fields; a date with an offset keeps its instant.
bool convert(tm& t, bool has_offset) {
  if (universal) return converted(timegm, t);
  if (has_offset) return converted(mktime, t);
  return converted(local_mktime, t);
}

// True when the day of the month exists in that month.
bool day_exists(const tm& t) {
  const int* starts = days_before_month[is_leap_year(std::int64_t{t.tm_year} + 1900) ? 1 : 0];
  return t.tm_mon >= 0 && t.tm_mon < 12 && t.tm_mday >= 1 && t.tm_mday <= starts[t.tm_mon + 1] - starts[t.tm_mon];
}

bool show_date(const char* argument) {
  tm reference;
  if (!reference_time(now, reference)) {
    print_error_message(14, "", "");
    return false;
  }
  for (int row = 0; row < static_cast<int>(sizeof forms / sizeof forms[0]); ++row) {
    tm t = reference;
    t.tm_isdst = -1;
    const char* end = strptime(argument, forms[row], &t);
    if (!end || *end != '\0') continue;
    // A day the month does not have is refused, not carried into the next.
    if (!day_exists(t)) break;
    if (std::strstr(forms[row], "%H:%M")) t.tm_sec = 0;
    if (row >= first_weekday_row && row <= last_weekday_row)
      t.tm_mday = reference.tm_mday + (t.tm_wday - reference.tm_wday + 7) % 7;
    if (!convert(t, std::strstr(forms[row], "%z") != nullptr)) break;
    show(t);
    return true;
  }
  print_error_message(15, argument, usage);
  return false;
}

int run(int argc, char** argv) {
  now = time(nullptr);
  bool any_date = false;
  const ProgramInfo program{.help_number = 231, .notice = notice, .usage = usage, .switches = switches, .uses_time = true};
  const int status = parse_command_line(argc, argv, program, [&](const char* operand) {
    any_date = true;
    const bool shown = show_date(operand);
    std::cout.flush();
    return shown;
  });
  if (status != frame_continue) return status;
  if (!any_date) {
    tm t;
    if (!reference_time(now, t)) {
      print_error_message(14, "", "");
      return 1;
    }
    show(t);
  }
  return 0;
}

}  // namespace
}  // namespace zvx

int main(int argc, char** argv) { return zvx::guarded_main(argc, argv, zvx::run); }
