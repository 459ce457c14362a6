/*
 * Splits each piece at its line feeds and passes the bytes on unchanged, with a label wherever a
 * line begins.
 */
#include "stamp.h"

#include <cstring>

#include "label/label.h"

namespace zvx {

void Stamper::stamp(const char* data, std::size_t size) {
  char label[seconds_label_capacity];
  std::size_t label_length = 0;
  std::size_t i = 0;
  while (i < size) {
    // Tested only while bytes remain, so input that ends in a line feed gets no label after it.
    if (line_start_) {
      if (label_length == 0) label_length = format_seconds_label(label, clock_(), true);
      out_.append(label, label_length);
      line_start_ = false;
    }
    const void* end = std::memchr(data + i, '\n', size - i);
    if (!end) {
      out_.append(data + i, size - i);
      return;
    }
    const std::size_t next = static_cast<std::size_t>(static_cast<const char*>(end) - data) + 1;
    out_.append(data + i, next - i);
    i = next;
    line_start_ = true;
  }
}

}  // namespace zvx
