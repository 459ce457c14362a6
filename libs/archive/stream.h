// The byte stream the archive readers read: a memory buffer, or a file read
// through a buffer. Reads are exact (a short read is a failure, and the
// stream stays failed), skips stop quietly at the end, and seeks stay within
// the input.
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>

#include "platform/files.h"

namespace zvx {

class ByteStream {
 public:
  // Reads the bytes of a buffer the caller keeps alive.
  ByteStream(const void* data, std::size_t size);
  // Reads an open file from its start; its size is taken now.
  explicit ByteStream(os::FileHandle file);
  ByteStream(const ByteStream&) = delete;
  ByteStream& operator=(const ByteStream&) = delete;

  // Exactly n bytes, or false (the stream is then failed).
  bool read(void* out, std::size_t n);
  // One byte, or -1 at the end or after a failure.
  int get();
  // Moves n bytes forward, at most to the end.
  void skip(std::uint64_t n);
  // To an absolute position inside the input; false (failed) past its end.
  bool seek(std::uint64_t position);
  // To `distance` bytes before the end; false when the input is shorter.
  bool seek_from_end(std::uint64_t distance);

  // Forgets a failed read, for a reader that looks again elsewhere.
  void clear_failure() { failed_ = false; }

  std::uint64_t tell() const { return position_; }
  std::uint64_t size() const { return size_; }
  std::size_t last_count() const { return last_count_; }
  bool at_end() const { return position_ >= size_; }
  bool failed() const { return failed_; }
  // The system error of a failed file read; NO_ERROR for a short input.
  os::APIRET error() const { return error_; }

 private:
  bool fill(std::uint64_t position, std::size_t wanted);

  static constexpr std::size_t buffer_size = 64 * 1024;
  os::FileHandle file_ = os::no_handle;
  std::unique_ptr<std::uint8_t[]> buffer_;
  const std::uint8_t* window_ = nullptr;  // bytes from window_start_
  std::uint64_t window_start_ = 0;
  std::size_t window_size_ = 0;
  std::uint64_t position_ = 0;
  std::uint64_t size_ = 0;
  std::size_t last_count_ = 0;
  bool failed_ = false;
  os::APIRET error_ = os::NO_ERROR;
};

}  // namespace zvx
