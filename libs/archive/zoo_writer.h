// Writes small ZOO archives (stored members) for tests and fuzz seeds: no
// archiver for the format is at hand, so the project makes its own.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "aid/crc.h"

namespace zvx::test {

struct ZooMember {
  std::string short_name;  // 8.3
  std::string long_name;   // empty: none
  std::string folder;      // empty: none
  std::string data;
  std::uint16_t date = 0, time = 0;
};

inline void put16(std::string& out, std::size_t at, std::uint32_t v) {
  out[at] = static_cast<char>(v & 0xFF);
  out[at + 1] = static_cast<char>(v >> 8 & 0xFF);
}
inline void put32(std::string& out, std::size_t at, std::uint32_t v) {
  put16(out, at, v & 0xFFFF);
  put16(out, at + 2, v >> 16);
}

// The archive; `next_override` (when not 0) replaces the next-entry
// position of the last member, to make damaged archives.
inline std::string zoo_archive(const std::vector<ZooMember>& members, std::uint32_t next_override = 0) {
  constexpr std::uint32_t tag = 0xFDC4A7DC;
  std::string out(42, '\0');
  const std::string text = "ZOO 2.10 Archive.\x1A";
  out.replace(0, text.size(), text);
  put32(out, 20, tag);
  put32(out, 24, 42);
  put32(out, 28, static_cast<std::uint32_t>(-42));
  out[32] = 2;  // the version needed to read it: 2.0
  out[33] = 0;
  out[34] = 1;  // archive header type
  for (std::size_t i = 0; i < members.size(); ++i) {
    const ZooMember& m = members[i];
    const std::size_t start = out.size();
    const std::size_t variable = 2 + m.long_name.size() + m.folder.size() + 2 + 3 + 1 + 2;
    std::string entry(56 + variable, '\0');
    put32(entry, 0, tag);
    entry[4] = 2;  // entry type
    entry[5] = 0;  // stored
    const std::uint32_t data_at = static_cast<std::uint32_t>(start + entry.size());
    const std::uint32_t next = static_cast<std::uint32_t>(data_at + m.data.size());
    put32(entry, 6, i + 1 == members.size() && next_override ? next_override : next);
    put32(entry, 10, data_at);
    put16(entry, 14, m.date);
    put16(entry, 16, m.time);
    CRC16 crc;
    crc.update(m.data.data(), m.data.size());
    put16(entry, 18, crc.value());
    put32(entry, 20, static_cast<std::uint32_t>(m.data.size()));
    put32(entry, 24, static_cast<std::uint32_t>(m.data.size()));
    entry[28] = 1;  // the version needed to extract it: 1.0
    entry[29] = 0;
    entry.replace(38, m.short_name.size(), m.short_name);
    put16(entry, 51, static_cast<std::uint32_t>(variable));
    entry[53] = 127;  // time zone not known
    entry[56] = static_cast<char>(m.long_name.size());
    entry[57] = static_cast<char>(m.folder.size());
    entry.replace(58, m.long_name.size(), m.long_name);
    entry.replace(58 + m.long_name.size(), m.folder.size(), m.folder);
    CRC16 entry_crc;
    entry_crc.update(entry.data(), entry.size());
    put16(entry, 54, entry_crc.value());
    out += entry;
    out += m.data;
  }
  // The end entry: a header whose next position is 0.
  std::string end(56, '\0');
  put32(end, 0, tag);
  end[4] = 2;
  put32(end, 10, static_cast<std::uint32_t>(out.size() + end.size()));
  out += end;
  return out;
}

}  // namespace zvx::test
