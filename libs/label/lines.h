// Output of the filters that copy log lines (labelling or decoding them).
//
// Lines are gathered in a buffer and handed on whenever the filter is about
// to wait for more input, up to the last complete line: a reader downstream
// gets every finished line as soon as no more input is at hand, and a
// partial line only once its line end has come (or when it alone fills the
// buffer). Large inputs thus cost one write per buffer, not one per line.
#pragma once
#include <cstddef>
#include <functional>
#include <string>

#include "platform/files.h"

namespace zvx {

class LineOutput {
 public:
  explicit LineOutput(os::FileHandle handle, std::size_t capacity = 65536);
  LineOutput(const LineOutput&) = delete;
  LineOutput& operator=(const LineOutput&) = delete;

  void append(const char* data, std::size_t size);
  void append(char c) {
    if (buffer_.size() >= capacity_) write_out(buffer_.size());
    buffer_.push_back(c);
    if (c == '\n') complete_ = buffer_.size();
  }
  // Writes what is gathered up to and including the last line end.
  void release_lines() { write_out(complete_); }
  // Writes everything gathered.
  void flush() { write_out(buffer_.size()); }
  // The first write failure; output is dropped after it.
  os::APIRET error() const { return error_; }

 private:
  void write_out(std::size_t size);

  os::FileHandle handle_;
  std::size_t capacity_;
  std::string buffer_;
  std::size_t complete_ = 0;  // bytes up to the last line end in the buffer
  os::APIRET error_ = os::NO_ERROR;
};

// Reads handle to its end in pieces, handing each to consume, and releases
// the finished lines of out before every read. Returns the read error, or
// NO_ERROR at the end of the input (or once out has failed).
os::APIRET pump_input(os::FileHandle handle, LineOutput& out,
                      const std::function<void(const char* data, std::size_t size)>& consume);

}  // namespace zvx
