// File streams with the suite's open-mode word.
//
// In text mode, input turns each CR LF pair into "\n" (a CR at the end of a
// buffer waits for the next read), so text written on systems with CR LF
// line ends reads the same as Linux text. Output writes "\n" as it is: the
// line end of Linux text. The binary bit switches the input translation off.
#pragma once
#include <cstddef>
#include <istream>
#include <memory>
#include <ostream>
#include <streambuf>

#include "platform/files.h"

namespace zvx {

enum : unsigned {
  open_input = 0x0001,
  open_output = 0x0002,
  open_at_end = 0x0004,
  open_binary = 0x0010,
  open_truncate = 0x0020,
  open_no_replace = 0x0040,
  open_no_create = 0x0080,
  open_deny_none = 0x0000,
  open_deny_read = 0x0100,
  open_deny_write = 0x0200,
  open_deny_read_write = 0x0300,
  open_share_mask = 0x0300,
  open_no_inherit = 0x0400,
  open_write_through = 0x0800,
  open_no_cache = 0x1000,
};

class filebuf : public std::streambuf {
 public:
  static constexpr std::size_t default_buffer_size = 4096;

  filebuf() = default;
  ~filebuf() override;
  filebuf(const filebuf&) = delete;
  filebuf& operator=(const filebuf&) = delete;

  // Opens a file; on failure returns null with the error number set to the
  // system return code (or error_domain for a mode without input or output,
  // or a stream already open; no system call is made then). `buffer_size` is
  // the data part of the stream buffer.
  filebuf* open(const char* name, unsigned mode, std::size_t buffer_size = default_buffer_size);
  // Serves an open handle (for example standard input); the handle stays
  // open when the stream is closed.
  filebuf* attach(os::FileHandle handle, unsigned mode, std::size_t buffer_size = default_buffer_size);
  filebuf* close();
  bool is_open() const { return handle_ != os::no_handle; }
  os::FileHandle handle() const { return handle_; }
  // The system return code of the last failed read or write, else 0.
  os::APIRET last_error() const { return error_; }

  // Sets or clears the binary bit from the same bit of mode; returns the
  // previous mode word.
  unsigned setbinary(unsigned mode);
  unsigned mode() const { return mode_; }

 protected:
  int_type underflow() override;
  int_type overflow(int_type c) override;
  int sync() override;
  std::streamsize xsgetn(char* s, std::streamsize n) override;
  std::streamsize xsputn(const char* s, std::streamsize n) override;

 private:
  static constexpr std::size_t putback = 4;
  bool flush_output();
  std::size_t translate(char* data, std::size_t count);
  void allocate(std::size_t buffer_size);

  os::FileHandle handle_ = os::no_handle;
  bool owns_handle_ = false;
  unsigned mode_ = 0;
  os::APIRET error_ = os::NO_ERROR;
  std::unique_ptr<char[]> buffer_;      // putback room, then input data
  std::unique_ptr<char[]> out_buffer_;  // output data
  std::size_t buffer_size_ = 0;
  bool held_cr_ = false;  // a CR from the end of the last read, in text mode
};

// The binary switch for any stream buffer: a file stream changes its mode,
// any other buffer returns 0 and changes nothing.
unsigned setbinary(std::streambuf* buffer, unsigned mode);

class ifstream : public std::istream {
 public:
  ifstream() : std::istream(&buffer_) {}
  ifstream(const char* name, unsigned mode, std::size_t buffer_size = filebuf::default_buffer_size)
      : std::istream(&buffer_) {
    open(name, mode, buffer_size);
  }
  void open(const char* name, unsigned mode, std::size_t buffer_size = filebuf::default_buffer_size) {
    if (!buffer_.open(name, mode | open_input, buffer_size)) setstate(failbit);
  }
  bool is_open() const { return buffer_.is_open(); }
  filebuf* rdbuf() { return &buffer_; }

 private:
  filebuf buffer_;
};

class ofstream : public std::ostream {
 public:
  ofstream() : std::ostream(&buffer_) {}
  ofstream(const char* name, unsigned mode, std::size_t buffer_size = filebuf::default_buffer_size)
      : std::ostream(&buffer_) {
    open(name, mode, buffer_size);
  }
  void open(const char* name, unsigned mode, std::size_t buffer_size = filebuf::default_buffer_size) {
    if (!buffer_.open(name, mode | open_output, buffer_size)) setstate(failbit);
  }
  bool is_open() const { return buffer_.is_open(); }
  filebuf* rdbuf() { return &buffer_; }

 private:
  filebuf buffer_;
};

}  // namespace zvx
