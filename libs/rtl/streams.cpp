/*
 * Implements a stream buffer over a system file handle. Opening turns the mode word into an open
 * request and passes the handle to attach, which sets up the buffers. Reads and writes share that
 * one handle, so pending output is written out before more input is fetched. Failures to open go
 * to the error number, failed reads and writes to the code that last_error() returns.
 */
#include "rtl/streams.h"

#include <algorithm>
#include <cstring>

#include "rtl/errors.h"

namespace zvx {

// The result of the final flush is lost here; a caller that needs it calls close() first.
filebuf::~filebuf() { close(); }

void filebuf::allocate(std::size_t buffer_size) {
  // The minimum also ensures that underflow has room to read at least one byte after a held CR.
  buffer_size_ = std::max<std::size_t>(buffer_size, 16);
  buffer_ = std::make_unique<char[]>(buffer_size_ + putback);
  char* data = buffer_.get() + putback;
  // Three equal pointers mark the get area as empty, so the first read goes to underflow.
  setg(data, data, data);
  if (mode_ & open_output) {
    out_buffer_ = std::make_unique<char[]>(buffer_size_);
    setp(out_buffer_.get(), out_buffer_.get() + buffer_size_);
  } else {
    out_buffer_.reset();
    setp(nullptr, nullptr);
  }
}

filebuf* filebuf::open(const char* name, unsigned mode, std::size_t buffer_size) {
  if (is_open() || !(mode & (open_input | open_output))) {
    error_number() = error_domain;
    return nullptr;
  }
  os::OpenRequest request;
  const bool in = mode & open_input, out = mode & open_output;
  request.access = in && out ? os::Access::read_write : out ? os::Access::write : os::Access::read;
  request.create_if_missing = !(mode & open_no_create);
  request.truncate = mode & open_truncate;
  // Truncation wins: with both bits set, an existing file is emptied instead of refused.
  request.fail_if_exists = (mode & open_no_replace) && !(mode & open_truncate);
  switch (mode & open_share_mask) {
    case open_deny_read: request.share = os::Share::deny_read; break;
    case open_deny_write: request.share = os::Share::deny_write; break;
    case open_deny_read_write: request.share = os::Share::deny_read_write; break;
    default: request.share = os::Share::deny_none; break;
  }
  request.inherit = !(mode & open_no_inherit);
  request.write_through = mode & open_write_through;
  os::FileHandle handle = os::no_handle;
  if (os::APIRET rc = os::open_file(name, request, handle)) {
    error_number() = static_cast<int>(rc);
    return nullptr;
  }
  // The position moves to the end once, at opening; later writes simply go on from there.
  if (mode & open_at_end) {
    std::uint64_t position = 0;
    if (os::APIRET rc = os::seek_file(handle, 0, os::SeekFrom::end, position)) {
      // The handle is not attached yet, so nothing else would close it.
      os::close_file(handle);
      error_number() = static_cast<int>(rc);
      return nullptr;
    }
  }
  attach(handle, mode, buffer_size);
  // Must follow attach, which marks the handle as not owned.
  owns_handle_ = true;
  return this;
}

filebuf* filebuf::attach(os::FileHandle handle, unsigned mode, std::size_t buffer_size) {
  if (is_open()) {
    error_number() = error_domain;
    return nullptr;
  }
  handle_ = handle;
  owns_handle_ = false;
  mode_ = mode;
  error_ = os::NO_ERROR;
  // A CR left from an earlier file must not show up in this one.
  held_cr_ = false;
  allocate(buffer_size);
  return this;
}

// Flushing comes first because it needs both the handle and the output buffer. The rest is torn
// down even if the flush fails, and null reports a failure of either step.
filebuf* filebuf::close() {
  if (!is_open()) return nullptr;
  const bool flushed = flush_output();
  const os::APIRET rc = owns_handle_ ? os::close_file(handle_) : os::NO_ERROR;
  handle_ = os::no_handle;
  buffer_.reset();
  out_buffer_.reset();
  setg(nullptr, nullptr, nullptr);
  setp(nullptr, nullptr);
  return flushed && rc == os::NO_ERROR ? this : nullptr;
}

// Affects later reads from the system; text already in the buffer stays as it was translated.
unsigned filebuf::setbinary(unsigned mode) {
  const unsigned previous = mode_;
  mode_ = (mode_ & ~open_binary) | (mode & open_binary);
  return previous;
}

// Works in place, as the write index never passes the read index. "a\r\nb" (4 bytes) becomes
// "a\nb" and returns 3; "x\r" returns 1 and sets held_cr_.
std::size_t filebuf::translate(char* data, std::size_t count) {
  // CR LF becomes LF; a CR at the very end is held back for the next read.
  std::size_t out = 0;
  for (std::size_t i = 0; i < count; ++i) {
    if (data[i] == '\r' && i + 1 < count && data[i + 1] == '\n') continue;
    if (data[i] == '\r' && i + 1 == count) {
      held_cr_ = true;
      break;
    }
    data[out++] = data[i];
  }
  return out;
}

filebuf::int_type filebuf::underflow() {
  if (gptr() < egptr()) return traits_type::to_int_type(*gptr());
  if (!is_open() || !(mode_ & open_input)) return traits_type::eof();
  if (!flush_output()) return traits_type::eof();
  char* base = buffer_.get() + putback;
  // Keep the last bytes for putback.
  const std::size_t keep = std::min<std::size_t>(putback, static_cast<std::size_t>(gptr() - eback()));
  std::memmove(buffer_.get() + putback - keep, gptr() - keep, keep);
  for (;;) {
    std::size_t start = 0;
    if (held_cr_) {
      // Placed before the new bytes so that translate sees the CR next to a possible LF.
      base[0] = '\r';
      start = 1;
      held_cr_ = false;
    }
    std::size_t count = 0;
    error_ = os::read_file(handle_, base + start, buffer_size_ - start, count);
    if (error_ != os::NO_ERROR || count == 0) {
      // A CR held at the end of the file is an ordinary character.
      if (start == 1) {
        setg(buffer_.get() + putback - keep, base, base + 1);
        return traits_type::to_int_type('\r');
      }
      setg(base, base, base);
      return traits_type::eof();
    }
    count += start;
    if (!(mode_ & open_binary)) count = translate(base, count);
    // The next pass starts with that CR in base[0], so it yields a character or reaches the end.
    if (count == 0) continue;  // only a held CR so far
    setg(buffer_.get() + putback - keep, base, base + count);
    return traits_type::to_int_type(*gptr());
  }
}

std::streamsize filebuf::xsgetn(char* s, std::streamsize n) {
  std::streamsize done = 0;
  // Serve what is buffered, then read large requests straight into the
  // caller's memory (binary mode only: text mode must translate).
  while (done < n) {
    const std::streamsize avail = egptr() - gptr();
    if (avail > 0) {
      const std::streamsize take = std::min(avail, n - done);
      std::memcpy(s + done, gptr(), static_cast<std::size_t>(take));
      gbump(static_cast<int>(take));
      done += take;
      continue;
    }
    const std::size_t want = static_cast<std::size_t>(n - done);
    // Only with the get area empty does control reach this point, so a direct read cannot overtake
    // buffered bytes.
    if ((mode_ & open_binary) && want >= buffer_size_ && is_open() && (mode_ & open_input)) {
      if (!flush_output()) break;
      std::size_t count = 0;
      error_ = os::read_fully(handle_, s + done, want, count);
      // Bytes that arrived before an error still count; last_error() tells an error from the end
      // of the file.
      done += static_cast<std::streamsize>(count);
      break;
    }
    // underflow consumes nothing; it refills the buffer and the next turn copies from it.
    if (traits_type::eq_int_type(underflow(), traits_type::eof())) break;
  }
  return done;
}

bool filebuf::flush_output() {
  if (!pbase() || pptr() == pbase()) return true;
  const std::size_t count = static_cast<std::size_t>(pptr() - pbase());
  error_ = os::write_file(handle_, pbase(), count);
  // The put area is emptied even when the write failed, so that block is not sent again.
  setp(pbase(), epptr());
  return error_ == os::NO_ERROR;
}

// After the flush the put area has at least 16 free bytes, so storing c always fits. For an EOF
// argument not_eof returns another value, which keeps a plain flush distinct from a failure.
filebuf::int_type filebuf::overflow(int_type c) {
  if (!is_open() || !(mode_ & open_output)) return traits_type::eof();
  if (!flush_output()) return traits_type::eof();
  if (!traits_type::eq_int_type(c, traits_type::eof())) {
    *pptr() = traits_type::to_char_type(c);
    pbump(1);
  }
  return traits_type::not_eof(c);
}

std::streamsize filebuf::xsputn(const char* s, std::streamsize n) {
  if (!is_open() || !(mode_ & open_output)) return 0;
  const std::size_t count = static_cast<std::size_t>(n);
  if (count < buffer_size_) return std::streambuf::xsputn(s, n);
  // Blocks of buffer size or more skip the buffer, so earlier output must go out first to keep the
  // file in order.
  if (!flush_output()) return 0;
  error_ = os::write_file(handle_, s, count);
  return error_ == os::NO_ERROR ? n : 0;
}

int filebuf::sync() { return flush_output() ? 0 : -1; }

unsigned setbinary(std::streambuf* buffer, unsigned mode) {
  // A null pointer also fails the cast and gives 0.
  if (auto* file = dynamic_cast<filebuf*>(buffer)) return file->setbinary(mode);
  return 0;
}

}  // namespace zvx
