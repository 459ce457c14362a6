// Error numbers and their texts.
//
// The per-thread error number holds, when positive, a system return code;
// the library's own conditions are negative.
#pragma once

namespace zvx {

enum : int {
  error_name_exists = -16,         // setenv without overwrite on a present name
  error_domain = -33,              // argument outside the function's domain
  error_range = -34,               // result out of range
  error_illegal_sequence = -36,    // illegal multibyte character sequence
};

// The address of the calling thread's error number.
int* _Errno();
inline int& error_number() { return *_Errno(); }

// The text for an error number: a positive number is the system message of
// that code; the library's own numbers have their own texts; anything else
// reads "Error SYS" and five digits. The text lives in a per-thread buffer
// that the next call overwrites.
const char* strerror(int number);

// Writes text to standard error and ends the process with the given code.
[[noreturn]] void _terminate_with_message(int code, const char* text);

}  // namespace zvx
