// What the format readers share: a bounded view of the header in hand, the
// delivery of members to the consumer, and the conversions of times and
// Unix modes to the directory-entry words.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "archive/archive.h"

namespace zvx::archive {

// A header read whole into memory. Every accessor stays inside it: a field
// that does not fit reads as 0 (readers check the sizes they need first).
class Header {
 public:
  Header() = default;
  explicit Header(std::size_t size) : bytes_(size) {}
  std::uint8_t* data() { return bytes_.data(); }
  const std::uint8_t* data() const { return bytes_.data(); }
  std::size_t size() const { return bytes_.size(); }
  void resize(std::size_t size) { bytes_.resize(size); }
  // Reads the whole header from the stream.
  bool read_from(ByteStream& stream) { return stream.read(bytes_.data(), bytes_.size()); }
  // Reads n more bytes onto the end of the header.
  bool extend(ByteStream& stream, std::size_t n) {
    const std::size_t old = bytes_.size();
    bytes_.resize(old + n);
    return stream.read(bytes_.data() + old, n);
  }

  bool holds(std::size_t at, std::size_t n) const { return at <= bytes_.size() && n <= bytes_.size() - at; }
  std::uint8_t u8(std::size_t at) const { return holds(at, 1) ? bytes_[at] : 0; }
  std::uint16_t u16(std::size_t at) const { return holds(at, 2) ? static_cast<std::uint16_t>(bytes_[at] | bytes_[at + 1] << 8) : 0; }
  std::uint32_t u32(std::size_t at) const { return holds(at, 4) ? u16(at) | static_cast<std::uint32_t>(u16(at + 2)) << 16 : 0; }
  std::uint64_t u64(std::size_t at) const { return holds(at, 8) ? u32(at) | static_cast<std::uint64_t>(u32(at + 4)) << 32 : 0; }
  // n bytes at `at`, cut at the first NUL and at the header's end.
  std::string_view text(std::size_t at, std::size_t n) const;

 private:
  std::vector<std::uint8_t> bytes_;
};

// Hands members to the consumer with their selection.
class Delivery {
 public:
  Delivery(const FilespecList& patterns, EntryConsumer& consumer) : patterns_(patterns), consumer_(consumer) {}
  // base is the offset of the base name in name (clamped to it).
  void deliver(std::string_view name, std::size_t base, std::uint64_t unpacked, std::uint64_t packed, std::uint16_t date,
               std::uint16_t time, std::uint16_t attributes);

 private:
  const FilespecList& patterns_;
  EntryConsumer& consumer_;
  std::string name_;
};

// Where the base name starts: after the last "/" (or, with backslash_too,
// the last "\" when there is no "/"). A separator that ends the name (a
// folder member such as "dir/sub/") is part of the base name ("sub/").
std::size_t base_name_offset(std::string_view name, bool backslash_too);

// A Unix time in the directory-entry words (universal time, clamped to
// 1980-01-01 00:00:00 ... 2107-12-31 23:59:58).
void unix_time_words(std::int64_t seconds, std::uint16_t& date, std::uint16_t& time);
// A Windows file time (100 ns units since 1601) as a Unix time.
std::int64_t windows_to_unix_time(std::uint64_t filetime);
// The attribute bits of a Unix mode: directory 0x10, no owner write 0x01.
std::uint16_t unix_mode_attributes(std::uint32_t mode);

// Message 31 naming the archive, unless quiet.
void report_not_read(const char* path, bool quiet);

struct ReaderContext {
  ByteStream& stream;
  const char* path;
  bool quiet;
  Delivery& delivery;
};

void read_arc(ReaderContext& context);
void read_arj(ReaderContext& context);
void read_lzh(ReaderContext& context);
void read_rar(ReaderContext& context);
void read_zip(ReaderContext& context);
void read_zoo(ReaderContext& context);
void read_tar(ReaderContext& context);

}  // namespace zvx::archive
