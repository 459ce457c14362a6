/*
 * Gathers output in a buffer that is written when it would overflow or when its finished lines are
 * released. The pump loop alternates releasing, reading and consuming until the input ends or a
 * call fails.
 */
#include "label/lines.h"

#include <cstring>
#include <memory>

namespace zvx {

LineOutput::LineOutput(os::FileHandle handle, std::size_t capacity) : handle_(handle), capacity_(capacity) {
  buffer_.reserve(capacity);
}

void LineOutput::append(const char* data, std::size_t size) {
  if (buffer_.size() + size > capacity_) {
    write_out(buffer_.size());
    if (size >= capacity_) {
      // A long piece goes straight out: nothing is buffered before it.
      if (error_ == os::NO_ERROR) error_ = os::write_output(handle_, data, size);
      return;
    }
  }
  const std::size_t before = buffer_.size();
  buffer_.append(data, size);
  if (const void* last = ::memrchr(data, '\n', size))
    complete_ = before + static_cast<std::size_t>(static_cast<const char*>(last) - data) + 1;
}

void LineOutput::write_out(std::size_t size) {
  if (size == 0) return;
  if (error_ == os::NO_ERROR) error_ = os::write_output(handle_, buffer_.data(), size);
  buffer_.erase(0, size);
  // The mark moves with the erased front; erasing past it leaves no finished line.
  complete_ = complete_ > size ? complete_ - size : 0;
}

os::APIRET pump_input(os::FileHandle handle, LineOutput& out,
                      const std::function<void(const char* data, std::size_t size)>& consume) {
  constexpr std::size_t piece = 65536;
  const auto buffer = std::make_unique<char[]>(piece);
  for (;;) {
    out.release_lines();
    // An output failure is reported only through out.error(), not by the result.
    if (out.error() != os::NO_ERROR) return os::NO_ERROR;
    std::size_t count = 0;
    if (const os::APIRET rc = os::read_input(handle, buffer.get(), piece, count)) return rc;
    // An unfinished last line is still in out here; the caller has to flush it.
    if (count == 0) return os::NO_ERROR;
    consume(buffer.get(), count);
  }
}

}  // namespace zvx
