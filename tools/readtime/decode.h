// Turning time labels at the start of lines into readable times.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

#include "label/lines.h"

namespace zvx {

struct DecodeSettings {
  std::string format = "%F %T %z";  // strftime; a result over 31 characters shows as "?"
  bool tai64n = false;              // TAI64N labels instead of seconds labels
  bool utc = false;                 // universal time instead of local time
};

// A time format cut right after its first seconds field (%S, %s, or the
// seconds inside %T, %X, %c or %r, which are spelled out), where a fraction
// of a second belongs. Without a seconds field, head is the whole format
// and has_seconds is false.
struct SecondsSplit {
  std::string head, tail;
  bool has_seconds = false;
};
SecondsSplit split_at_seconds(const std::string& format);

// Decodes the lines of one input after another. Each line gives exactly one
// output line ending in a line end: a line whose label can be read and
// converted shows the formatted time followed by the rest of the line
// (after the label's digits); any other line is copied unchanged. A CR
// before a line end is dropped, as text input reads. TAI64N nanoseconds
// follow the seconds as "." and 9 digits.
class Decoder {
 public:
  Decoder(LineOutput& out, const DecodeSettings& settings);
  // Starts an input: its name in messages, line numbers from 1.
  void begin(const char* name);
  void feed(const char* data, std::size_t size);
  // Ends the input: a last line without a line end is decoded too.
  void end();

 private:
  void decode(const char* line, std::size_t length);
  // Makes the cached texts those of `seconds`; false when the time cannot
  // be converted.
  bool prepare(std::int64_t seconds);
  void take_piece(const char* data, std::size_t size);

  LineOutput& out_;
  DecodeSettings settings_;
  SecondsSplit split_;
  std::string name_;
  std::uint64_t line_number_ = 0;
  std::string carry_;     // the start of a line whose end has not come
  bool skipping_ = false;  // the rest of a line too long for memory
  // The texts of the last time formatted.
  bool cached_ = false;
  bool cached_ok_ = false;
  std::int64_t cached_seconds_ = 0;
  std::string head_text_, tail_text_;
  bool fraction_ = false;
};

}  // namespace zvx
