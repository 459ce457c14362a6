// Labelling lines as they arrive.
#pragma once
#include <cstddef>
#include <functional>

#include "label/lines.h"
#include "rtl/time.h"

namespace zvx {

// Puts a padded seconds label in front of every line. The clock is read
// once per piece of input that starts a line: everything in one piece
// arrived by the time it was read, so a line carries the time at which its
// first character came in, not the time of its line end. The line-start
// state carries over from one piece (and one input) to the next.
class Stamper {
 public:
  Stamper(LineOutput& out, std::function<time_value()> clock) : out_(out), clock_(std::move(clock)) {}
  void stamp(const char* data, std::size_t size);

 private:
  LineOutput& out_;
  std::function<time_value()> clock_;
  bool line_start_ = true;
};

}  // namespace zvx
