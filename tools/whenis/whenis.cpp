// WHENIS: reads dates in many forms and shows each in one output format, in
// local time (TZ) or universal time. Without a date it shows the current
// time. Status 0 when every date was shown, 1 after any error.
#include <cstring>
#include <iostream>
#include <string>

#include "con/messages.h"
#include "frame/frame.h"
#include "tools/whenis/forms.h"
#include "rtl/environ.h"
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

void show(const tm& t) {
  char text[256];
  const std::size_t n = strftime(text, sizeof text, output_format.c_str(), &t);
  std::cout << (n ? text : "?") << '\n';
}

// Converts the completed fields. In local time a date without an offset is
// read at the offset in force on that date: the first conversion assumes the
// current offset, and when the result has another, the fields are read once
// more with that one.
bool convert(tm& t, bool has_offset) {
  if (universal) return timegm(&t) != -1;
  const tm fields = t;
  if (mktime(&t) == -1) return false;
  if (has_offset || t.tm_gmtoff == fields.tm_gmtoff) return true;
  tm again = fields;
  again.tm_gmtoff = t.tm_gmtoff;
  if (mktime(&again) == -1) return false;
  t = again;
  return true;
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
