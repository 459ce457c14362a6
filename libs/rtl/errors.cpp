#include "rtl/errors.h"

#include <cstring>

#include "platform/files.h"
#include "platform/messages.h"
#include "platform/process.h"

namespace zvx {

namespace {
thread_local int thread_error = 0;
thread_local char text_buffer[1024];
}  // namespace

int* _Errno() { return &thread_error; }

const char* strerror(int number) {
  char* text = text_buffer;
  if (number > 0) {
    std::size_t length = 0;
    if (os::get_message(nullptr, 0, text, sizeof text_buffer, static_cast<unsigned>(number),
                        "OSO001.msg", length) == os::NO_ERROR) {
      if (length >= 2 && text[length - 2] == '\r' && text[length - 1] == '\n') text[length - 2] = '\0';
      return text;
    }
  }
  switch (number) {
    case error_domain: return std::strcpy(text, "Argument not in the domain of the function");
    case error_range: return std::strcpy(text, "Function result out of range");
    case error_illegal_sequence: return std::strcpy(text, "Illegal multibyte character sequence");
  }
  // "Error SYS00000" with the decimal digits written over the zeros from the
  // right, and "-" just before them for a negative number; a number wider
  // than the five places is written in full rather than over "SYS".
  char field[24];
  char* p = field + sizeof field;
  *--p = '\0';
  unsigned long value = number < 0 ? 0ul - static_cast<unsigned long>(static_cast<long>(number))
                                   : static_cast<unsigned long>(number);
  do {
    *--p = static_cast<char>('0' + value % 10);
    value /= 10;
  } while (value != 0);
  if (number < 0) *--p = '-';
  while (field + sizeof field - 1 - p < 5) *--p = '0';
  std::strcpy(text, "Error SYS");
  std::strcat(text, p);
  return text;
}

void _terminate_with_message(int code, const char* text) {
  os::write_file(os::standard_handle(2), text, std::strlen(text));
  os::exit_process(code);
}

}  // namespace zvx
