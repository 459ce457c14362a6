// The tar reader: the old, ustar, GNU and pax formats.
#include <optional>

#include "archive/reader.h"

namespace zvx::archive {

namespace {

constexpr std::size_t block = 512;
// Long names and extended records larger than this are skipped, not read.
constexpr std::uint64_t largest_record = 1 << 20;

// A number field: octal text after white space, or base-256 (first byte
// 0x80 positive, 0xFF negative). Values beyond 64 bits saturate.
struct Number {
  std::uint64_t value = 0;
  bool negative = false;
};

Number number(const Header& h, std::size_t at, std::size_t width) {
  Number n;
  const std::uint8_t lead = h.u8(at);
  if (lead & 0x80) {
    n.negative = lead == 0xFF;
    std::uint64_t v = n.negative ? ~0ULL : 0;  // two's complement for negative values
    bool overflow = false;
    for (std::size_t i = 0; i < width; ++i) {
      std::uint8_t byte = h.u8(at + i);
      if (i == 0) byte = n.negative ? byte : byte & 0x7F;
      if (i + 8 < width && byte != (n.negative ? 0xFF : 0)) overflow = true;
      v = v << 8 | byte;
    }
    n.value = overflow ? (n.negative ? 0 : ~0ULL) : (n.negative ? ~v + 1 : v);
    return n;
  }
  std::size_t i = 0;
  while (i < width && (h.u8(at + i) == ' ' || (h.u8(at + i) >= '\t' && h.u8(at + i) <= '\r'))) ++i;
  for (; i < width && h.u8(at + i) >= '0' && h.u8(at + i) <= '7'; ++i) {
    if (n.value >> 61) return {~0ULL, false};
    n.value = n.value << 3 | (h.u8(at + i) - '0');
  }
  return n;
}

std::int64_t signed_value(const Number& n) {
  const std::uint64_t limit = 1ULL << 62;  // far beyond any date
  const std::int64_t magnitude = static_cast<std::int64_t>(std::min(n.value, limit));
  return n.negative ? -magnitude : magnitude;
}

// The checksum counts the field itself as blanks; both the unsigned and the
// signed byte sums are found in the wild.
bool checksum_right(const Header& h) {
  const Number stored = number(h, 148, 8);
  std::uint64_t sum = 0;
  std::int64_t signed_sum = 0;
  for (std::size_t i = 0; i < block; ++i) {
    const std::uint8_t byte = i >= 148 && i < 156 ? ' ' : h.u8(i);
    sum += byte;
    signed_sum += static_cast<std::int8_t>(byte);
  }
  return stored.value == sum || static_cast<std::int64_t>(stored.value) == signed_sum;
}

bool all_zero(const Header& h) {
  for (std::size_t i = 0; i < block; ++i) {
    if (h.u8(i) != 0) return false;
  }
  return true;
}

// What extended records and long-name records say about the next member.
struct Pending {
  std::optional<std::string> path;
  std::optional<std::uint64_t> size, real_size;
  std::optional<std::int64_t> mtime;
};

std::optional<std::uint64_t> decimal(std::string_view text) {
  std::uint64_t v = 0;
  if (text.empty()) return std::nullopt;
  for (const char ch : text) {
    if (ch < '0' || ch > '9' || v > (~0ULL - 9) / 10) return std::nullopt;
    v = v * 10 + static_cast<std::uint64_t>(ch - '0');
  }
  return v;
}

// Records "length key=value\n" of an extended header.
void read_pax(std::string_view data, Pending& p) {
  while (!data.empty()) {
    const std::size_t space = data.find(' ');
    if (space == std::string_view::npos) return;
    const auto length = decimal(data.substr(0, space));
    if (!length || *length <= space + 1 || *length > data.size()) return;
    std::string_view record = data.substr(space + 1, static_cast<std::size_t>(*length) - space - 1);
    data.remove_prefix(static_cast<std::size_t>(*length));
    if (!record.empty() && record.back() == '\n') record.remove_suffix(1);
    const std::size_t equals = record.find('=');
    if (equals == std::string_view::npos) continue;
    const std::string_view key = record.substr(0, equals), value = record.substr(equals + 1);
    if (key == "path" || key == "GNU.sparse.name") {
      p.path = std::string(value);
    } else if (key == "size") {
      p.size = decimal(value);
    } else if (key == "GNU.sparse.realsize" || key == "GNU.sparse.size") {
      p.real_size = decimal(value);
    } else if (key == "mtime") {
      // Seconds with an optional sign and fraction.
      const bool negative = !value.empty() && value[0] == '-';
      std::string_view digits = value.substr(negative ? 1 : 0);
      digits = digits.substr(0, digits.find('.'));
      if (const auto v = decimal(digits); v && *v < (1ULL << 62))
        p.mtime = negative ? -static_cast<std::int64_t>(*v) : static_cast<std::int64_t>(*v);
    }
  }
}

// Reads a record's data (rounded up to whole blocks); larger than the limit,
// it is skipped and nothing is returned.
std::optional<std::string> read_record(ByteStream& s, std::uint64_t size, bool& ok) {
  const std::uint64_t padded = size > ~0ULL - (block - 1) ? ~0ULL : (size + block - 1) / block * block;
  ok = true;
  if (size > largest_record) {
    s.skip(padded);
    return std::nullopt;
  }
  std::string data(static_cast<std::size_t>(padded), '\0');
  ok = s.read(data.data(), data.size());
  data.resize(static_cast<std::size_t>(size));
  return data;
}

bool is_hidden(std::string_view base) {
  if (!base.empty() && base.back() == '/') base.remove_suffix(1);
  return !base.empty() && base[0] == '.' && base != "." && base != "..";
}

}  // namespace

void read_tar(ReaderContext& c) {
  ByteStream& s = c.stream;
  Pending pending;
  Header h(block);
  for (bool first = true;; first = false) {
    const bool readable = !s.failed() && !s.at_end() && h.read_from(s);
    if (readable && all_zero(h)) return;  // the end of the archive
    if (!readable || !checksum_right(h)) {
      if (first) report_not_read(c.path, c.quiet);
      return;
    }
    const std::uint8_t type = h.u8(156);
    const Number size_field = number(h, 124, 12);
    if (size_field.negative) return;
    std::uint64_t size = size_field.value;
    if (type == 'L' || type == 'x' || type == 'K' || type == 'g') {
      bool ok = true;
      const std::optional<std::string> data = read_record(s, size, ok);
      if (!ok) return;
      if (data && type == 'L') pending.path = std::string(data->c_str());
      if (data && type == 'x') read_pax(*data, pending);
      continue;
    }
    std::string name;
    if (pending.path) {
      name = *pending.path;
    } else {
      // The prefix field exists only in the POSIX ustar layout.
      const std::string_view prefix = h.text(257, 6) == "ustar" && h.u8(262) == 0 ? h.text(345, 155) : std::string_view();
      name.assign(prefix);
      if (!prefix.empty()) name.push_back('/');
      name.append(h.text(0, 100));
    }
    if (pending.size) size = *pending.size;
    std::uint64_t unpacked = size;
    if (type == 'S') {
      // An old GNU sparse member: its real size, and perhaps more blocks of
      // sparse map before the data.
      unpacked = number(h, 483, 12).value;
      for (bool more = h.u8(482) != 0; more;) {
        Header map(block);
        if (!map.read_from(s)) return;
        more = map.u8(504) != 0;
      }
    }
    if (pending.real_size) unpacked = *pending.real_size;
    const std::int64_t mtime = pending.mtime ? *pending.mtime : signed_value(number(h, 136, 12));
    std::uint16_t date = 0, time = 0;
    unix_time_words(mtime, date, time);
    const std::uint64_t mode = number(h, 100, 8).value;
    const std::size_t base = base_name_offset(name, false);
    std::uint16_t attributes = 0;
    if (!(mode & 0200)) attributes |= 0x01;
    if (is_hidden(std::string_view(name).substr(base))) attributes |= 0x02;
    if (type == '5') attributes |= 0x10;
    if (type == '1' || type == '2' || type == '3' || type == '4' || type == '6') attributes |= 0x04;
    c.delivery.deliver(name, base, unpacked, size, date, time, attributes);
    pending = Pending();
    // Links, devices, folders and FIFOs have no data; every other type has.
    const bool has_data = !(type >= '1' && type <= '6');
    if (has_data) s.skip(size > ~0ULL - (block - 1) ? ~0ULL : (size + block - 1) / block * block);
  }
}

}  // namespace zvx::archive
