// The RAR reader: archives of versions 1.5 to 4 and of version 5, after any
// self-extracting program in front of them.
#include <cstring>

#include "aid/crc.h"
#include "archive/reader.h"

namespace zvx::archive {

namespace {

const std::uint8_t marker[7] = {0x52, 0x61, 0x72, 0x21, 0x1A, 0x07, 0x00};  // "Rar!" 1A 07 00
const std::uint8_t marker5[8] = {0x52, 0x61, 0x72, 0x21, 0x1A, 0x07, 0x01, 0x00};
constexpr std::uint8_t unix_host = 3, unix_host5 = 1;
constexpr std::uint64_t largest_header5 = 2 * 1024 * 1024;

// A variable-length number of version 5, inside the header.
bool vint(const Header& h, std::size_t& at, std::uint64_t& value) {
  value = 0;
  for (unsigned shift = 0; shift < 64 && at < h.size(); shift += 7) {
    const std::uint8_t byte = h.u8(at++);
    value |= static_cast<std::uint64_t>(byte & 0x7F) << shift;
    if (!(byte & 0x80)) return true;
  }
  return false;
}

// A version 4 block: its 7-byte head and the rest of its header.
bool read_block(ByteStream& s, Header& h) {
  std::uint8_t head[7];
  if (!s.read(head, sizeof head)) return false;
  const std::size_t size = head[5] | head[6] << 8;
  if (size < sizeof head) return false;
  h.resize(size);
  std::copy(head, head + sizeof head, h.data());
  return s.read(h.data() + sizeof head, size - sizeof head);
}

// Whether a version 4 header's CRC (the low half of the CRC-32 of all its
// bytes after the CRC field) is right.
bool header_crc_right(const Header& h) {
  CRC32 crc;
  crc.update(h.data() + 2, h.size() - 2);
  return (crc.value() & 0xFFFF) == h.u16(0);
}

// A version 5 header: CRC-32, size, then the header itself.
bool read_header5(ByteStream& s, Header& h, bool check_crc) {
  Header crc_field(4);
  if (!crc_field.read_from(s)) return false;
  // The size is a variable-length number of at most three bytes.
  std::uint8_t size_bytes[3];
  std::uint64_t size = 0;
  std::size_t n = 0;
  for (;;) {
    const int byte = s.get();
    if (byte < 0 || n == 3) return false;
    size_bytes[n] = static_cast<std::uint8_t>(byte);
    size |= static_cast<std::uint64_t>(byte & 0x7F) << (7 * n);
    ++n;
    if (!(byte & 0x80)) break;
  }
  if (size == 0 || size > largest_header5) return false;
  h.resize(static_cast<std::size_t>(size));
  if (!h.read_from(s)) return false;
  if (check_crc) {
    CRC32 crc;
    crc.update(size_bytes, n);
    crc.update(h.data(), h.size());
    if (crc.value() != crc_field.u32(0)) return false;
  }
  return true;
}

void read_version4(ReaderContext& c, Header& main) {
  ByteStream& s = c.stream;
  // Encrypted headers cannot be read without the password.
  if (main.u16(3) & 0x0080) {
    report_not_read(c.path, c.quiet);
    return;
  }
  Header h;
  while (!s.failed() && !s.at_end()) {
    if (!read_block(s, h)) return;
    const std::uint8_t type = h.u8(2);
    const std::uint16_t flags = h.u16(3);
    if (type == 0x7B) return;  // the end block
    std::uint64_t data = flags & 0x8000 ? h.u32(7) : 0;
    if (type == 0x74) {
      // Large members carry the high halves of both sizes before the name.
      const bool large = flags & 0x0100;
      const std::size_t name_at = large ? 40 : 32, name_length = h.u16(26);
      if (!h.holds(name_at, name_length)) return;
      const std::uint64_t packed = h.u32(7) | (large ? static_cast<std::uint64_t>(h.u32(32)) << 32 : 0);
      const std::uint64_t unpacked = h.u32(11) | (large ? static_cast<std::uint64_t>(h.u32(36)) << 32 : 0);
      const std::uint32_t stored = h.u32(28);
      std::uint16_t attributes = h.u8(15) == unix_host ? unix_mode_attributes(stored) : stored & 0xFFFF;
      if ((flags & 0x00E0) == 0x00E0) attributes |= 0x10;  // a folder
      const std::string_view name = h.text(name_at, name_length);
      c.delivery.deliver(name, base_name_offset(name, true), unpacked, packed, h.u16(22), h.u16(20), attributes);
      if (flags & 0x8000) data = packed;
    }
    s.skip(data);
  }
}

void read_version5(ReaderContext& c) {
  ByteStream& s = c.stream;
  Header h;
  while (!s.failed() && !s.at_end()) {
    if (!read_header5(s, h, false)) return;
    std::size_t at = 0;
    std::uint64_t type = 0, flags = 0, extra = 0, data = 0;
    if (!vint(h, at, type) || !vint(h, at, flags)) return;
    if ((flags & 0x01) && !vint(h, at, extra)) return;
    if ((flags & 0x02) && !vint(h, at, data)) return;
    if (type == 5) return;  // the end of the archive
    if (type == 4) {        // encrypted headers
      report_not_read(c.path, c.quiet);
      return;
    }
    if (type == 2) {
      std::uint64_t file_flags = 0, unpacked = 0, stored = 0, method = 0, host = 0, name_length = 0;
      if (!vint(h, at, file_flags) || !vint(h, at, unpacked) || !vint(h, at, stored)) return;
      bool has_time = false;
      std::int64_t modified = 0;
      if (file_flags & 0x02) {
        modified = h.u32(at), has_time = true;
        at += 4;
      }
      if (file_flags & 0x04) at += 4;
      if (!vint(h, at, method) || !vint(h, at, host) || !vint(h, at, name_length)) return;
      if (!h.holds(at, name_length) || extra > h.size()) return;
      const std::string_view name = h.text(at, static_cast<std::size_t>(name_length));
      // The extra area at the header's end: records of size, type, data.
      for (std::size_t r = h.size() - static_cast<std::size_t>(extra); r < h.size() && !has_time;) {
        std::uint64_t record_size = 0, record_type = 0, time_flags = 0;
        if (!vint(h, r, record_size) || record_size == 0 || !h.holds(r, record_size)) break;
        const std::size_t record_end = r + static_cast<std::size_t>(record_size);
        std::size_t p = r;
        if (vint(h, p, record_type) && record_type == 3 && vint(h, p, time_flags) && (time_flags & 0x02)) {
          const bool unix_format = time_flags & 0x01;
          if (h.holds(p, unix_format ? 4 : 8) && p + (unix_format ? 4 : 8) <= record_end) {
            modified = unix_format ? h.u32(p) : windows_to_unix_time(h.u64(p));
            has_time = true;
          }
        }
        r = record_end;
      }
      std::uint16_t date = 0, time = 0;
      if (has_time) unix_time_words(modified, date, time);
      std::uint16_t attributes = host == unix_host5 ? unix_mode_attributes(static_cast<std::uint32_t>(stored))
                                                    : static_cast<std::uint16_t>(stored & 0xFFFF);
      if (file_flags & 0x01) attributes |= 0x10;  // a folder
      if (file_flags & 0x08) unpacked = 0;        // size not known
      c.delivery.deliver(name, base_name_offset(name, false), unpacked, data, date, time, attributes);
    }
    s.skip(data);
  }
}

}  // namespace

void read_rar(ReaderContext& c) {
  ByteStream& s = c.stream;
  // Find the marker, then make sure a real archive header follows it: a
  // self-extracting program may hold the marker's bytes by chance.
  std::uint8_t window[8] = {};
  std::size_t filled = 0;
  for (;;) {
    const int byte = s.get();
    if (byte < 0) {
      report_not_read(c.path, c.quiet);
      return;
    }
    if (filled == 8) {
      std::memmove(window, window + 1, 7);
      filled = 7;
    }
    window[filled++] = static_cast<std::uint8_t>(byte);
    std::uint64_t resume = 0;  // the byte after the marker's first
    if (filled >= 7 && std::memcmp(window + filled - 7, marker, 7) == 0) {
      resume = s.tell() - 6;
      Header main;
      if (read_block(s, main) && main.u8(2) == 0x73 && main.size() >= 13 && header_crc_right(main)) {
        read_version4(c, main);
        return;
      }
    } else if (filled == 8 && std::memcmp(window, marker5, 8) == 0) {
      resume = s.tell() - 7;
      Header main;
      std::size_t at = 0;
      std::uint64_t type = 0;
      if (read_header5(s, main, true) && vint(main, at, type) && type == 1) {
        read_version5(c);
        return;
      }
    } else {
      continue;
    }
    // Not an archive after all: search on from the byte after the match.
    filled = 0;
    s.clear_failure();
    if (!s.seek(resume)) {
      report_not_read(c.path, c.quiet);
      return;
    }
  }
}

}  // namespace zvx::archive
