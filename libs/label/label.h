// Time labels at the start of log lines.
//
// A seconds label is "@", the count of seconds since 1970-01-01 00:00:00 UTC
// in lower-case hexadecimal, and one space, followed by the line's text. It
// has no fraction and no zone: every line labelled within one second carries
// the same label. Writers that pad give the count at least 8 digits (exactly
// 8 from 1978-07-04 21:24:16 to 2106-02-07 06:28:15 UTC); nothing limits the
// width.
//
// A TAI64N label, read only, is "@", 16 hexadecimal digits of the TAI64
// second count (2^62 + the seconds since 1970, no leap-second table) and 8
// hexadecimal digits of nanoseconds, in either case.
//
// A label is only ever recognised at the very start of a line, and its
// digits follow the "@" directly: no blanks, signs or "0x" are taken inside
// a label. The readers stop at the first character that is not a
// hexadecimal digit; that is where the rest of the line starts.
#pragma once
#include <cstddef>
#include <cstdint>
#include <ostream>

#include "rtl/time.h"

namespace zvx {

// The longest label format_seconds_label writes: "@", 16 digits and a space.
inline constexpr std::size_t seconds_label_capacity = 18;

// Writes the label of `seconds` into buffer (seconds_label_capacity bytes at
// least) and returns its length. With pad the count has at least 8 digits,
// filled with "0" on the left. A time before 1970 is written as its 64-bit
// two's complement (the label has no sign).
std::size_t format_seconds_label(char* buffer, time_value seconds, bool pad);

// Writes the label of the clock's current reading (or of `seconds`) to out.
// The stream's base, fill and width are not touched, so later output on it
// is not affected.
void write_seconds_label(std::ostream& out, bool pad);
void write_seconds_label(std::ostream& out, bool pad, time_value seconds);

// Reads a seconds label at the start of text[0, length). False when the text
// does not start with "@" followed by a hexadecimal digit (not a label).
// Otherwise seconds is the count, saturated at the largest 32-bit value, and
// end the offset just after the digits.
bool read_seconds_label(const char* text, std::size_t length, std::uint32_t& seconds, std::size_t& end);

// Reads a TAI64N label at the start of text[0, length): at most 16 digits of
// the second count S, then at most 8 digits of nanoseconds N, each stopping
// early at a character that is not a hexadecimal digit. False when no digit
// follows the "@". Otherwise seconds is S - 2^62 (modulo 2^64, as a signed
// count since 1970), nanoseconds is N and end the offset after the digits.
bool read_tai64n_label(const char* text, std::size_t length, std::int64_t& seconds, std::uint32_t& nanoseconds,
                       std::size_t& end);

}  // namespace zvx
