// Numbered message output.
//
// Programs hold no texts of their own: they name a message by number and
// give its inserts; the text comes from a message file. When the text cannot
// be had, a fallback line names the file's prefix, the number and every
// insert, so no report is ever lost. Every message ends with a line end and a
// flush.
#pragma once
#include <ostream>

namespace zvx {

// The one routine behind the families below. Flushes the stream, fetches the
// message (at most 4095 bytes), drops one trailing CR LF, writes it (or the
// fallback line) and flushes again. The caller adds the line end.
void emit_numbered_message(std::ostream& stream, unsigned number, const char* file, unsigned count,
                           const char* const* inserts, const char* fallback_prefix);

// "ZVX.msg" on standard output.
void print_message(unsigned n, const char* i1);
void print_message(unsigned n, const char* i1, const char* i2);
void print_message(unsigned n, const char* i1, const char* i2, const char* i3);
void print_message(unsigned n, const char* i1, const char* i2, const char* i3, const char* i4);

// "ZVX.msg" on standard error.
void print_error_message(unsigned n, const char* i1);
void print_error_message(unsigned n, const char* i1, const char* i2);
void print_error_message(unsigned n, const char* i1, const char* i2, const char* i3);
void print_error_message(unsigned n, const char* i1, const char* i2, const char* i3, const char* i4);

// "ZVXH.msg" on standard output: %1 the copyright line, %2 the usage line.
void print_help_message(unsigned n, const char* notice, const char* usage);

// "OSO001.msg" on standard error: the text of a system return code.
void print_syserror_message(unsigned code, const char* i1);
void print_syserror_message(unsigned code);

}  // namespace zvx

namespace zvx {

// The report of a failure on one file: the run-time library's text for the
// error number, a space and the quoted name, on standard error.
void print_file_error(int error, const char* name);

}  // namespace zvx
