/*
 * Reads and writes the fields of a raw disk sector: little-endian numbers, the partition entries
 * of a master boot record and the identifier of a boot manager. The number helpers carry the byte
 * order for the rest, so the result does not depend on the host's. None of the functions checks
 * offsets or indexes; callers keep them within the sector and the table.
 */
#include "disc/partitions.h"

#include <algorithm>

namespace zvx {

namespace {
// The six bytes shared by all the known kinds. The byte after them tells the kinds apart, and the
// eighth is zero.
constexpr std::uint8_t identifier_prefix[6] = {0x41, 0x50, 0x4A, 0x26, 0x57, 0x4E};
constexpr BootManagerKind known_kinds[] = {BootManagerKind::old_fdisk, BootManagerKind::new_fdisk,
                                           BootManagerKind::old_lvm, BootManagerKind::new_lvm};
}  // namespace

// The low byte comes first: the bytes 0x55 0xAA read as 0xAA55.
std::uint16_t get16(const Sector& s, std::size_t offset) {
  return static_cast<std::uint16_t>(s[offset] | s[offset + 1] << 8);
}
std::uint32_t get32(const Sector& s, std::size_t offset) {
  // Each byte is widened before the shift, since a byte of 0x80 or more shifted by 24 as an int
  // would reach the sign bit.
  return std::uint32_t{s[offset]} | std::uint32_t{s[offset + 1]} << 8 | std::uint32_t{s[offset + 2]} << 16 |
         std::uint32_t{s[offset + 3]} << 24;
}
void put16(Sector& s, std::size_t offset, std::uint16_t value) {
  s[offset] = static_cast<std::uint8_t>(value);
  s[offset + 1] = static_cast<std::uint8_t>(value >> 8);
}
void put32(Sector& s, std::size_t offset, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) s[offset + i] = static_cast<std::uint8_t>(value >> (8 * i));
}

bool has_boot_signature(const Sector& s) { return get16(s, boot_signature_offset) == boot_signature; }

PartitionEntry MasterBootRecord::entry(int index) const {
  // An entry is laid out as indicator (byte 0), start (1-3), type (4), end (5-7), first sector
  // (8-11) and sector count (12-15). set_entry uses the same offsets, and the two must change
  // together.
  const std::size_t at = table_offset + static_cast<std::size_t>(index) * PartitionEntry::size;
  PartitionEntry e;
  e.boot_indicator = bytes[at];
  std::copy_n(&bytes[at + 1], 3, e.start_chs);
  e.type = bytes[at + 4];
  std::copy_n(&bytes[at + 5], 3, e.end_chs);
  e.first_sector = get32(bytes, at + 8);
  e.sector_count = get32(bytes, at + 12);
  return e;
}

// Overwrites only the 16 bytes of this entry; the other entries and the boot signature stay as
// they are.
void MasterBootRecord::set_entry(int index, const PartitionEntry& e) {
  const std::size_t at = table_offset + static_cast<std::size_t>(index) * PartitionEntry::size;
  bytes[at] = e.boot_indicator;
  std::copy_n(e.start_chs, 3, &bytes[at + 1]);
  bytes[at + 4] = e.type;
  std::copy_n(e.end_chs, 3, &bytes[at + 5]);
  put32(bytes, at + 8, e.first_sector);
  put32(bytes, at + 12, e.sector_count);
}

// A single entry with another indicator or the protective type rejects the whole table. The boot
// signature is not looked at, and several entries marked 0x80 are accepted.
bool MasterBootRecord::is_classic_partition_table() const {
  for (int i = 0; i < primary_entries; ++i) {
    const PartitionEntry e = entry(i);
    if (e.boot_indicator != 0x00 && e.boot_indicator != 0x80) return false;
    if (e.type == partition_type_protective) return false;
  }
  return true;
}

BootManagerKind boot_manager_kind(const Sector& s) {
  using namespace boot_manager;
  if (!std::equal(std::begin(identifier_prefix), std::end(identifier_prefix), &s[identifier_offset]))
    return BootManagerKind::unrecognised;
  if (s[identifier_offset + 7] != 0) return BootManagerKind::unrecognised;
  // Returns only listed values, so an unknown seventh byte never becomes an enum value without a
  // name. A new kind has to be added to this list and to the switch in boot_manager_kind_name.
  for (const BootManagerKind kind : known_kinds)
    if (s[identifier_offset + 6] == static_cast<std::uint8_t>(kind)) return kind;
  return BootManagerKind::unrecognised;
}

// The view refers to a string literal and stays valid; an unrecognised kind gives an empty one.
std::string_view boot_manager_kind_name(BootManagerKind kind) {
  switch (kind) {
    case BootManagerKind::old_fdisk: return "IBM's old FDISK";
    case BootManagerKind::new_fdisk: return "IBM's new FDISK";
    case BootManagerKind::old_lvm: return "IBM's old LVM";
    case BootManagerKind::new_lvm: return "IBM's new LVM";
    case BootManagerKind::unrecognised: break;
  }
  return {};
}

// The counterpart of boot_manager_kind: for a known kind, these bytes placed at identifier_offset
// are recognised as that kind again. The eighth byte is zero from the initialisation.
std::array<std::uint8_t, 8> boot_manager_identifier(BootManagerKind kind) {
  std::array<std::uint8_t, 8> id{};
  std::copy(std::begin(identifier_prefix), std::end(identifier_prefix), id.begin());
  id[6] = static_cast<std::uint8_t>(kind);
  return id;
}

}  // namespace zvx
