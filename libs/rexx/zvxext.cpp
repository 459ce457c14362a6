// ZVXEXT: date and time functions for REXX programs, loaded by the REXX
// interpreter through its external function interface.
//
//   call RxFuncAdd 'ZvxLoadFuncs', 'zvxext', 'ZvxLoadFuncs'
//   call ZvxLoadFuncs
//   say ZvxQueryUTCOffset()
//
// Every function returns 0 to the interpreter on success (its result in the
// return string) and 40 to 47 for an incorrect call, which the interpreter
// raises as an error. Arguments are read by their counted lengths only; an
// omitted argument (no string at all) and an empty one both keep the
// default. Nothing is ever written to a stream.
#define INCL_RXFUNC
#include <rexxsaa.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "platform/clock.h"
#include "platform/nls.h"
#include "rtl/errors.h"
#include "rtl/locale.h"
#include "rtl/time.h"

namespace zvx {
namespace {

constexpr APIRET call_ok = 0;
constexpr APIRET bad_call = 40;  // wrong number of arguments, or no time

// The characters of argument i; empty when it is omitted or empty.
std::string_view argument(ULONG argc, const RXSTRING* argv, ULONG i) {
  if (!argv || i >= argc || !argv[i].strptr) return {};
  return {argv[i].strptr, argv[i].strlength};
}

bool is_digit_in(char c, int base) {
  if (c >= '0' && c <= '9') return c - '0' < base;
  if (base == 16) return (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
  return false;
}

int digit_value(char c) { return c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10; }

// A number argument: leading blanks, an optional sign, then decimal digits
// or "0x" and hexadecimal digits, and nothing after them. The value plus
// bias must fit an int. An empty argument leaves target as it is. A leading
// zero does not make a number octal: "08" is eight.
bool read_number(std::string_view text, int bias, int& target) {
  if (text.empty()) return true;
  std::size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  int base = 10;
  if (i + 1 < text.size() && text[i] == '0' && (text[i + 1] | 0x20) == 'x') {
    base = 16;
    i += 2;
  }
  if (i == text.size()) return false;
  std::int64_t value = 0;
  for (; i < text.size(); ++i) {
    if (!is_digit_in(text[i], base)) return false;
    value = value * base + digit_value(text[i]);
    if (value > 0xFFFFFFFFll) return false;
  }
  if (negative) value = -value;
  value += bias;
  if (value < INT32_MIN || value > INT32_MAX) return false;
  target = static_cast<int>(value);
  return true;
}

void set_result(PRXSTRING result, const std::string& text) {
  if (!result) return;
  if (!result->strptr || result->strlength < text.size()) {
    char* buffer = static_cast<char*>(RexxAllocateMemory(text.size() + 1));
    if (!buffer) {
      result->strlength = 0;
      return;
    }
    result->strptr = buffer;
  }
  std::memcpy(result->strptr, text.data(), text.size());
  result->strlength = text.size();
}

APIRET set_clock(ULONG argc, const RXSTRING* argv, PRXSTRING result, bool local) {
  if (argc == 0 || argc > 7) return bad_call;
  static const bool time_locale_set = (setlocale(locale_time, ""), true);
  (void)time_locale_set;

  std::int64_t now = 0;
  if (os::current_time(now) != os::NO_ERROR) return bad_call;
  tm fields;
  if (!(local ? localtime_r(&now, &fields) : gmtime_r(&now, &fields))) return bad_call;

  // From the last argument to the first; the first bad one gives its code.
  int offset = fields.tm_gmtoff;
  const struct {
    int* field;
    int bias;
    APIRET code;
  } arguments[7] = {
      {&fields.tm_year, -1900, 47}, {&fields.tm_mon, -1, 46}, {&fields.tm_mday, 0, 45}, {&fields.tm_hour, 0, 44},
      {&fields.tm_min, 0, 43},      {&fields.tm_sec, 0, 42},  {&offset, 0, 41},
  };
  for (ULONG i = argc; i-- > 0;)
    if (!read_number(argument(argc, argv, i), arguments[i].bias, *arguments[i].field)) return arguments[i].code;

  // Local time without an offset is read at the offset in force on the
  // date being set, not the one in force now.
  const bool offset_given = !argument(argc, argv, 6).empty();
  fields.tm_isdst = -1;
  time_value t;
  // -1 is also a valid instant: a failed conversion sets the error number.
  error_number() = 0;
  if (local && !offset_given) {
    t = local_mktime(&fields);
  } else {
    fields.tm_gmtoff = offset;
    t = local ? mktime(&fields) : timegm(&fields);
  }
  if (t == -1 && error_number() != 0) return bad_call;
  set_result(result, std::to_string(os::set_system_time(t)));
  return call_ok;
}

// The country formats of the current settings (country 0); other countries
// are not known here and give -1, as a failed query does.
APIRET query_format(ULONG argc, const RXSTRING* argv, PRXSTRING result, bool date) {
  if (argc != 0 && argc != 2) return bad_call;
  int country = 0, code_page = 0;
  if (!read_number(argument(argc, argv, 0), 0, country) || !read_number(argument(argc, argv, 1), 0, code_page))
    return 41;
  os::TimeConventions conventions;
  if (country != 0 || !os::user_time_conventions(conventions)) {
    set_result(result, "-1");
    return call_ok;
  }
  int code = 0;
  if (date) {
    switch (conventions.date_order) {
      case os::DateOrder::month_day_year: code = 0; break;
      case os::DateOrder::day_month_year: code = 1; break;
      case os::DateOrder::year_month_day: code = 2; break;
    }
  } else {
    code = conventions.twelve_hour ? 0 : 1;
  }
  set_result(result, std::to_string(code));
  return call_ok;
}

}  // namespace
}  // namespace zvx

using zvx::bad_call;
using zvx::call_ok;

extern "C" {

APIRET APIENTRY ZvxSetLocalDateTime(PCSZ, ULONG argc, PRXSTRING argv, PCSZ, PRXSTRING result) {
  return zvx::set_clock(argc, argv, result, true);
}

APIRET APIENTRY ZvxSetUTCDateTime(PCSZ, ULONG argc, PRXSTRING argv, PCSZ, PRXSTRING result) {
  return zvx::set_clock(argc, argv, result, false);
}

APIRET APIENTRY ZvxQueryShortDateFormat(PCSZ, ULONG argc, PRXSTRING argv, PCSZ, PRXSTRING result) {
  return zvx::query_format(argc, argv, result, true);
}

APIRET APIENTRY ZvxQueryShortTimeFormat(PCSZ, ULONG argc, PRXSTRING argv, PCSZ, PRXSTRING result) {
  return zvx::query_format(argc, argv, result, false);
}

APIRET APIENTRY ZvxQueryUTCOffset(PCSZ, ULONG argc, PRXSTRING, PCSZ, PRXSTRING result) {
  if (argc != 0) return bad_call;
  std::int64_t now = 0;
  zvx::tm fields;
  if (zvx::os::current_time(now) != zvx::os::NO_ERROR || !zvx::localtime_r(&now, &fields)) return bad_call;
  zvx::set_result(result, std::to_string(fields.tm_gmtoff));
  return call_ok;
}

namespace {
const char* const function_names[] = {"ZvxSetLocalDateTime",     "ZvxSetUTCDateTime", "ZvxQueryShortDateFormat",
                                      "ZvxQueryShortTimeFormat", "ZvxQueryUTCOffset", "ZvxDropFuncs"};
}

// Registers every function of the library with the interpreter.
APIRET APIENTRY ZvxLoadFuncs(PCSZ, ULONG argc, PRXSTRING, PCSZ, PRXSTRING result) {
  if (argc != 0) return bad_call;
  for (const char* name : function_names) RexxRegisterFunctionDll(name, "zvxext", name);
  zvx::set_result(result, "");
  return call_ok;
}

APIRET APIENTRY ZvxDropFuncs(PCSZ, ULONG argc, PRXSTRING, PCSZ, PRXSTRING result) {
  if (argc != 0) return bad_call;
  for (const char* name : function_names) RexxDeregisterFunction(name);
  RexxDeregisterFunction("ZvxLoadFuncs");
  zvx::set_result(result, "");
  return call_ok;
}

}  // extern "C"
