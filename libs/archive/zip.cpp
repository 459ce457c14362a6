// The ZIP reader: the central directory, found from the end record, with
// the 64-bit records of large archives.
#include <vector>

#include "archive/reader.h"
#include "con/messages.h"

namespace zvx::archive {

namespace {

constexpr std::uint32_t end_signature = 0x06054B50, locator_signature = 0x07064B50, end64_signature = 0x06064B50,
                        central_signature = 0x02014B50;
constexpr std::size_t end_size = 22, largest_comment = 65535;
constexpr std::uint32_t saturated = 0xFFFFFFFF;

// The directory's place as the end records give it.
struct Directory {
  std::uint64_t disk = 0, directory_disk = 0, entries = 0, offset = 0;
  std::uint64_t limit = 0;  // where the end records start
};

// Reads the 64-bit end record that a locator just before the end record
// points to, when there is one.
void read_end64(ByteStream& s, std::uint64_t end_position, Directory& d) {
  Header locator(20);
  if (end_position < 20 || !s.seek(end_position - 20) || !locator.read_from(s) || locator.u32(0) != locator_signature)
    return;
  const std::uint64_t at = locator.u64(8);
  Header end64(56);
  if (at > end_position - 20 || end_position - 20 - at < 56 || !s.seek(at) || !end64.read_from(s) ||
      end64.u32(0) != end64_signature)
    return;
  d.disk = end64.u32(16);
  d.directory_disk = end64.u32(20);
  d.entries = end64.u64(32);
  d.offset = end64.u64(48);
  d.limit = at;
}

// The 64-bit sizes of a central header's extra field: each replaces a field
// that holds 0xFFFFFFFF, in the order unpacked, packed.
void read_sizes64(const Header& h, std::size_t at, std::size_t length, std::uint64_t& unpacked, std::uint64_t& packed) {
  const std::size_t end = at + length;
  while (at + 4 <= end) {
    const std::size_t id = h.u16(at), size = h.u16(at + 2);
    const std::size_t data = at + 4;
    if (data + size > end) return;
    if (id == 0x0001) {
      std::size_t p = data;
      if (unpacked == saturated && p + 8 <= data + size) unpacked = h.u64(p), p += 8;
      if (packed == saturated && p + 8 <= data + size) packed = h.u64(p);
      return;
    }
    at = data + size;
  }
}

}  // namespace

void read_zip(ReaderContext& c) {
  ByteStream& s = c.stream;
  // The end record lies in the last 22 bytes plus the longest comment.
  const std::uint64_t tail = std::min<std::uint64_t>(s.size(), end_size + largest_comment + 1);
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(tail));
  if (!s.seek_from_end(tail) || !s.read(bytes.data(), bytes.size())) {
    if (s.error() != os::NO_ERROR) {
      if (!c.quiet) print_file_error(static_cast<int>(s.error()), c.path);
    } else {
      report_not_read(c.path, c.quiet);
    }
    return;
  }
  std::size_t found = bytes.size();
  for (std::size_t p = bytes.size() >= end_size ? bytes.size() - end_size + 1 : 0; p-- > 0;) {
    if (bytes[p] == 0x50 && bytes[p + 1] == 0x4B && bytes[p + 2] == 0x05 && bytes[p + 3] == 0x06) {
      found = p;
      break;
    }
  }
  if (found == bytes.size()) {
    report_not_read(c.path, c.quiet);
    return;
  }
  Header end(end_size);
  std::copy(bytes.begin() + static_cast<std::ptrdiff_t>(found), bytes.begin() + static_cast<std::ptrdiff_t>(found + end_size),
            end.data());
  const std::uint64_t end_position = s.size() - tail + found;
  Directory d{end.u16(4), end.u16(6), end.u16(10), end.u32(16), end_position};
  read_end64(s, end_position, d);
  s.clear_failure();
  if (d.disk != d.directory_disk || d.offset > d.limit || !s.seek(d.offset)) {
    report_not_read(c.path, c.quiet);
    return;
  }
  Header h;
  for (std::uint64_t i = 0; i < d.entries; ++i) {
    h.resize(46);
    if (!h.read_from(s)) return;
    if (h.u32(0) != central_signature) {
      report_not_read(c.path, c.quiet);
      return;
    }
    const std::size_t name_length = h.u16(28), extra_length = h.u16(30), comment_length = h.u16(32);
    if (!h.extend(s, name_length)) return;
    std::uint64_t packed = h.u32(20), unpacked = h.u32(24);
    std::size_t skipped = extra_length;
    if (packed == saturated || unpacked == saturated) {
      if (!h.extend(s, extra_length)) return;
      read_sizes64(h, 46 + name_length, extra_length, unpacked, packed);
      skipped = 0;
    }
    const std::string_view name = h.text(46, name_length);
    c.delivery.deliver(name, base_name_offset(name, false), unpacked, packed, h.u16(14), h.u16(12),
                       static_cast<std::uint16_t>(h.u32(38) & 0xFFFF));
    if (s.at_end()) return;
    s.skip(skipped + comment_length);
  }
}

}  // namespace zvx::archive
