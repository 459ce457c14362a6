/*
 * Writes numbered messages, with their inserts, to standard output or standard error. The public
 * functions differ only in stream, message file and fallback prefix; they pack their arguments
 * into an array and pass it through the emit templates to emit_numbered_message. That routine
 * fetches the text or builds a substitute line, and its caller ends the line. File errors take a
 * separate path through strerror.
 */
#include "con/messages.h"

#include <iostream>
#include <string>

#include "platform/messages.h"
#include "rtl/streams.h"

namespace zvx {

void emit_numbered_message(std::ostream& stream, unsigned number, const char* file, unsigned count,
                           const char* const* inserts, const char* fallback_prefix) {
  // What was listed on standard output comes first also when the message
  // goes to standard error: a terminal shows both in the order written.
  if (&stream != &std::cout) std::cout.flush();
  // Flushed before each change of mode, so buffered text leaves under the mode it was written in.
  stream.flush();
  const unsigned previous_mode = setbinary(stream.rdbuf(), open_binary);
  char text[4096];
  std::size_t length = 0;
  if (os::get_message(inserts, count, text, sizeof text, number, file, length) == os::NO_ERROR) {
    // Only one pair goes, as the caller adds a line end: "two\r\n\r\n" keeps its first CR LF. The
    // length test guards the indexes for texts under two bytes.
    if (length >= 2 && text[length - 2] == '\r' && text[length - 1] == '\n') length -= 2;
    stream.write(text, static_cast<std::streamsize>(length));
  } else {
    // Message 3 with "abc" and "USAGE" gives: Message ZVX3: %1="abc" %2="USAGE". A null insert
    // shows as an empty string here.
    std::string line = fallback_prefix + std::to_string(number) + ":";
    for (unsigned k = 0; k < count; ++k)
      line += " %" + std::to_string(k + 1) + "=\"" + (inserts[k] ? inserts[k] : "") + "\"";
    stream << line;
  }
  stream.flush();
  setbinary(stream.rdbuf(), previous_mode);
}

namespace {

// N is deduced from the braced list, so the count passed on cannot differ from the number of
// inserts.
template <unsigned N>
void emit(std::ostream& stream, unsigned n, const char* file, const char* prefix,
          const char* const (&inserts)[N]) {
  emit_numbered_message(stream, n, file, N, inserts, prefix);
  stream << std::endl;
}

template <unsigned N>
void zvx_out(unsigned n, const char* const (&inserts)[N]) {
  emit(std::cout, n, "ZVX.msg", "Message ZVX", inserts);
}

template <unsigned N>
void zvx_err(unsigned n, const char* const (&inserts)[N]) {
  emit(std::cerr, n, "ZVX.msg", "Message ZVX", inserts);
}

}  // namespace

void print_message(unsigned n, const char* i1) { zvx_out(n, {i1}); }
void print_message(unsigned n, const char* i1, const char* i2) { zvx_out(n, {i1, i2}); }
void print_message(unsigned n, const char* i1, const char* i2, const char* i3) { zvx_out(n, {i1, i2, i3}); }
void print_message(unsigned n, const char* i1, const char* i2, const char* i3, const char* i4) {
  zvx_out(n, {i1, i2, i3, i4});
}

void print_error_message(unsigned n, const char* i1) { zvx_err(n, {i1}); }
void print_error_message(unsigned n, const char* i1, const char* i2) { zvx_err(n, {i1, i2}); }
void print_error_message(unsigned n, const char* i1, const char* i2, const char* i3) {
  zvx_err(n, {i1, i2, i3});
}
void print_error_message(unsigned n, const char* i1, const char* i2, const char* i3, const char* i4) {
  zvx_err(n, {i1, i2, i3, i4});
}

void print_help_message(unsigned n, const char* notice, const char* usage) {
  emit(std::cout, n, "ZVXH.msg", "Message ZVXH", {notice, usage});
}

void print_syserror_message(unsigned code, const char* i1) {
  emit(std::cerr, code, "OSO001.msg", "Message SYS", {i1});
}

// An array cannot have zero elements, so this form bypasses emit and adds the line end itself.
void print_syserror_message(unsigned code) {
  emit_numbered_message(std::cerr, code, "OSO001.msg", 0, nullptr, "Message SYS");
  std::cerr << std::endl;
}

}  // namespace zvx

#include "rtl/errors.h"

namespace zvx {

// Standard output is flushed first to keep the order on a terminal. The name must not be null, as
// it goes straight to the stream.
void print_file_error(int error, const char* name) {
  std::cout.flush();
  std::cerr << strerror(error) << " \"" << name << "\"\n";
  std::cerr.flush();
}

}  // namespace zvx
