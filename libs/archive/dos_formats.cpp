// The ARC, ARJ and ZOO readers.
#include "archive/reader.h"

namespace zvx::archive {

void read_arc(ReaderContext& c) {
  ByteStream& s = c.stream;
  for (bool first = true;; first = false) {
    // Every header starts with the marker byte 0x1A and the method; method 0
    // ends the archive, method 1 headers lack the unpacked size.
    Header h(2);
    const bool valid = !s.failed() && !s.at_end() && h.read_from(s) && h.u8(0) == 0x1A;
    if (!valid) {
      if (first) report_not_read(c.path, c.quiet);
      return;
    }
    const std::uint8_t method = h.u8(1);
    if (method == 0 || !h.extend(s, method == 1 ? 23 : 27)) return;
    const std::string_view name = h.text(2, 13);
    const std::uint32_t packed = h.u32(15);
    const std::uint32_t unpacked = method == 1 ? packed : h.u32(25);
    c.delivery.deliver(name, 0, unpacked, packed, h.u16(19), h.u16(21), 0);
    s.skip(packed);
  }
}

namespace {

// ARJ's host systems whose headers hold Unix times and modes.
constexpr std::uint8_t arj_host_unix = 2;
constexpr std::size_t arj_largest_header = 2600;

}  // namespace

void read_arj(ReaderContext& c) {
  ByteStream& s = c.stream;
  for (bool first = true;; first = false) {
    Header id(4);
    const bool valid = !s.failed() && !s.at_end() && id.read_from(s) && id.u16(0) == 0xEA60;
    if (!valid) {
      if (first) report_not_read(c.path, c.quiet);
      return;
    }
    const std::size_t size = id.u16(2);
    if (size == 0) return;  // the end of the archive
    Header h(size + 4);     // the basic header and its CRC
    const bool readable = size <= arj_largest_header && h.read_from(s);
    const std::size_t first_size = h.u8(0);
    // The first header is the archive's own (file type 2).
    if (!readable || first_size < 30 || first_size > size || (first && h.u8(6) != 2)) {
      if (first) report_not_read(c.path, c.quiet);
      return;
    }
    const std::uint8_t type = h.u8(6);
    if (type != 2) {
      const std::string_view name = h.text(first_size, size - first_size);
      std::uint16_t date = h.u16(10), time = h.u16(8), attributes = h.u16(26);
      if (h.u8(3) == arj_host_unix) {
        unix_time_words(h.u32(8), date, time);
        attributes = unix_mode_attributes(attributes);
      }
      if (type == 3) attributes |= 0x10;  // a folder
      c.delivery.deliver(name, h.u16(24), h.u32(16), h.u32(12), date, time, attributes);
    }
    // Extended headers, each with its CRC, up to an empty one.
    for (;;) {
      Header ext(2);
      if (!ext.read_from(s)) return;
      if (ext.u16(0) == 0) break;
      s.skip(ext.u16(0) + 4u);
    }
    if (type != 2) s.skip(h.u32(12));
  }
}

void read_zoo(ReaderContext& c) {
  ByteStream& s = c.stream;
  // The part of the archive header every version has: text, tag, the first
  // entry's position and its negation.
  Header a(34);
  if (!a.read_from(s) || static_cast<std::uint32_t>(a.u32(24) + a.u32(28)) != 0 || a.u32(24) < 34) {
    report_not_read(c.path, c.quiet);
    return;
  }
  s.skip(a.u32(24) - 34u);
  while (!s.failed() && !s.at_end()) {
    Header e(58);
    if (!e.read_from(s)) return;
    const std::uint32_t next = e.u32(6);
    if (next == 0) return;  // the end entry
    // Entries of type 2 and later carry a long name and a folder name.
    const bool long_names = e.u8(4) >= 2;
    const std::size_t long_length = long_names ? e.u8(56) : 0, folder_length = long_names ? e.u8(57) : 0;
    if (!e.extend(s, long_length + folder_length)) return;
    const std::string_view long_name = e.text(58, long_length);
    const std::string_view folder = e.text(58 + long_length, folder_length);
    std::string name(folder);
    if (!folder.empty()) name.push_back('/');
    name.append(long_length ? long_name : e.text(38, 13));
    c.delivery.deliver(name, folder.empty() ? 0 : folder.size() + 1, e.u32(20), e.u32(24), e.u16(14), e.u16(16), 0);
    // Only forward: a pointer back into what was read would loop.
    if (next < s.tell() || !s.seek(next)) return;
  }
}

}  // namespace zvx::archive
