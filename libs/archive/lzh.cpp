// The LZH reader: header levels 0 to 3.
#include "archive/reader.h"

namespace zvx::archive {

namespace {

constexpr std::size_t lzh_largest_header = 1 << 20;

// What the extended headers of levels 1 to 3 say.
struct Extensions {
  std::string file_name;
  std::string folder;
  bool has_file_name = false;
  bool has_dos_attributes = false;
  std::uint16_t dos_attributes = 0;
  bool has_unix_time = false;
  std::int64_t unix_time = 0;
};

// One extended header: its type byte at `at`, its data up to the size field
// that ends it (`size_width` bytes).
void read_extension(const Header& h, std::size_t at, std::size_t length, std::size_t size_width, Extensions& x) {
  if (length < 1 + size_width) return;
  const std::size_t data = at + 1, data_length = length - 1 - size_width;
  switch (h.u8(at)) {
    case 0x01:
      x.file_name.assign(reinterpret_cast<const char*>(h.data() + data), data_length);
      x.has_file_name = true;
      break;
    case 0x02:
      // Folder names separate their parts with 0xFF.
      x.folder.assign(reinterpret_cast<const char*>(h.data() + data), data_length);
      for (char& ch : x.folder) {
        if (static_cast<unsigned char>(ch) == 0xFF) ch = '/';
      }
      if (!x.folder.empty() && x.folder.back() != '/') x.folder.push_back('/');
      break;
    case 0x40:
      if (data_length >= 2) x.dos_attributes = h.u16(data), x.has_dos_attributes = true;
      break;
    case 0x54:
      if (data_length >= 4) x.unix_time = h.u32(data), x.has_unix_time = true;
      break;
  }
}

// The chain of extended headers inside a header, from the size field at
// `at`; a size that leaves the header ends the chain.
void read_extensions(const Header& h, std::size_t at, std::size_t size_width, Extensions& x) {
  const auto size_at = [&](std::size_t p) -> std::uint64_t { return size_width == 2 ? h.u16(p) : h.u32(p); };
  std::uint64_t length = size_at(at);
  at += size_width;
  while (length >= 1 + size_width && h.holds(at, length)) {
    read_extension(h, at, static_cast<std::size_t>(length), size_width, x);
    const std::size_t size_field = at + static_cast<std::size_t>(length) - size_width;
    at += static_cast<std::size_t>(length);
    length = size_at(size_field);
  }
}

}  // namespace

void read_lzh(ReaderContext& c) {
  ByteStream& s = c.stream;
  for (bool first = true;; first = false) {
    const int size_byte = s.failed() || s.at_end() ? -1 : s.get();
    if (size_byte == 0) return;  // the end of the archive
    // The fixed part up to the name length, in every level.
    Header h(22);
    h.data()[0] = static_cast<std::uint8_t>(size_byte < 0 ? 0 : size_byte);
    const bool valid = size_byte > 0 && s.read(h.data() + 1, 21) && h.u8(2) == '-' && h.u8(6) == '-';
    if (!valid) {
      if (first) report_not_read(c.path, c.quiet);
      return;
    }
    const std::uint8_t level = h.u8(20);
    std::uint64_t packed = h.u32(7);
    std::uint16_t date = h.u16(17), time = h.u16(15);
    std::uint16_t attributes = 0;
    std::string name;
    Extensions x;
    if (level == 0 || level == 1) {
      const std::size_t total = static_cast<std::size_t>(size_byte) + 2;
      const std::size_t name_length = h.u8(21);
      if (total < 22 + name_length || !h.extend(s, total - 22)) return;
      name.assign(h.text(22, name_length));
      if (level == 1) {
        // Extended headers follow the basic header; the packed size counts them.
        std::uint64_t length = h.u16(total - 2), read = 0;
        while (length != 0) {
          Header e(length);
          if (length < 3 || !e.read_from(s)) return;
          read_extension(e, 0, length, 2, x);
          read += length;
          length = e.u16(length - 2);
        }
        if (read > packed) return;
        packed -= read;
      }
    } else if (level == 2 || level == 3) {
      // Level 3 keeps its header size after the fixed part, level 2 in front.
      const bool wide = level == 3;
      const std::size_t fixed = wide ? 32 : 26, chain = wide ? 28 : 24;
      if (!h.extend(s, fixed - 22)) return;
      const std::uint64_t total = wide ? h.u32(24) : h.u16(0);
      if ((wide && h.u16(0) != 4) || total < fixed || total > lzh_largest_header) {
        if (first) report_not_read(c.path, c.quiet);
        return;
      }
      if (!h.extend(s, static_cast<std::size_t>(total) - fixed)) return;
      read_extensions(h, chain, wide ? 4 : 2, x);
      unix_time_words(h.u32(15), date, time);
    } else {
      report_not_read(c.path, c.quiet);  // a header level this reader does not know
      return;
    }
    if (x.has_file_name) name = x.file_name;
    name.insert(0, x.folder);
    if (x.has_unix_time) unix_time_words(x.unix_time, date, time);
    // Every level keeps a DOS attribute byte; an extended header may say more.
    attributes = x.has_dos_attributes ? x.dos_attributes : h.u8(19);
    if (h.u8(3) == 'l' && h.u8(4) == 'h' && h.u8(5) == 'd') attributes |= 0x10;  // a folder
    c.delivery.deliver(name, base_name_offset(name, true), h.u32(11), packed, date, time, attributes);
    s.skip(packed);
  }
}

}  // namespace zvx::archive
