/*
 * Serves exact reads from a window of bytes: the caller's whole buffer, or a piece of a file of up
 * to 64 KiB that is reloaded on demand. Skips and seeks only move the position; the file is
 * touched when a later read finds that position outside the window. A short read or a seek out of
 * range marks the stream failed, and reads are then refused until the failure is cleared.
 */
#include "archive/stream.h"

#include <algorithm>
#include <cstring>

namespace zvx {

ByteStream::ByteStream(const void* data, std::size_t size)
    : window_(static_cast<const std::uint8_t*>(data)), window_size_(size), size_(size) {}

ByteStream::ByteStream(os::FileHandle file) : file_(file), buffer_(new std::uint8_t[buffer_size]) {
  window_ = buffer_.get();
  std::uint64_t end = 0;
  // On failure the size stays 0 and the stream starts out failed, so the first read returns false.
  if (os::APIRET rc = os::seek_file(file, 0, os::SeekFrom::end, end)) {
    failed_ = true;
    error_ = rc;
    return;
  }
  size_ = end;
  os::advise_sequential(file);
}

// Loads the window at `position` with up to `wanted` bytes (at least one).
bool ByteStream::fill(std::uint64_t position, std::size_t wanted) {
  // A memory stream has its whole input in the window from the start, so there is nothing to load.
  if (file_ == os::no_handle) return false;
  std::uint64_t at = 0;
  std::size_t count = 0;
  os::APIRET rc = os::seek_file(file_, static_cast<std::int64_t>(position), os::SeekFrom::begin, at);
  if (rc == os::NO_ERROR) rc = os::read_fully(file_, buffer_.get(), std::min(wanted, buffer_size), count);
  window_start_ = position;
  // An error empties the window, so that bytes of the old position are not served for the new one.
  window_size_ = rc == os::NO_ERROR ? count : 0;
  if (rc != os::NO_ERROR) error_ = rc;
  return window_size_ > 0;
}

bool ByteStream::read(void* out, std::size_t n) {
  last_count_ = 0;
  if (failed_) return false;
  auto* to = static_cast<std::uint8_t*>(out);
  while (n > 0) {
    if (position_ >= size_) break;
    if (position_ < window_start_ || position_ >= window_start_ + window_size_) {
      // The window keeps its old range and stays valid for it. A short count leaves n above zero,
      // which marks the failure below.
      if (file_ != os::no_handle && n >= buffer_size) {
        // A large read goes straight to its destination.
        std::uint64_t at = 0;
        std::size_t count = 0;
        os::APIRET rc = os::seek_file(file_, static_cast<std::int64_t>(position_), os::SeekFrom::begin, at);
        if (rc == os::NO_ERROR) rc = os::read_fully(file_, to, n, count);
        if (rc != os::NO_ERROR) error_ = rc;
        position_ += count;
        last_count_ += count;
        n -= count;
        break;
      }
      if (!fill(position_, buffer_size)) break;
    }
    const std::size_t offset = static_cast<std::size_t>(position_ - window_start_);
    // A read may span windows: at 65530 with n = 10, six bytes come from the first window and four
    // from the next.
    const std::size_t take = std::min(n, window_size_ - offset);
    std::memcpy(to, window_ + offset, take);
    to += take;
    n -= take;
    position_ += take;
    last_count_ += take;
  }
  // The bytes that did arrive stay copied and counted in last_count_, and the position has moved
  // past them.
  if (n > 0) failed_ = true;
  return n == 0;
}

int ByteStream::get() {
  std::uint8_t byte = 0;
  return read(&byte, 1) ? byte : -1;
}

// Comparing n with what is left avoids overflow in the sum: with size 100 at position 90, a skip
// of 20 exceeds the 10 left and lands on 100.
void ByteStream::skip(std::uint64_t n) { position_ = n > size_ - std::min(position_, size_) ? size_ : position_ + n; }

bool ByteStream::seek(std::uint64_t position) {
  // The end itself is allowed. A refused seek leaves the position alone, and an earlier failure
  // still makes a valid seek return false although it moves.
  if (position > size_) {
    failed_ = true;
    return false;
  }
  position_ = position;
  return !failed_;
}

bool ByteStream::seek_from_end(std::uint64_t distance) {
  if (distance > size_) {
    failed_ = true;
    return false;
  }
  position_ = size_ - distance;
  return !failed_;
}

}  // namespace zvx
