// The on-disc structures of partitioned discs: the master boot record with
// its four primary partition entries, and the first sector of a Boot
// Manager partition with the fields the disc tools read and write. Every
// field is little-endian and read or written byte by byte, so a sector is
// never reinterpreted in place.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace zvx {

inline constexpr std::size_t sector_bytes = 512;
using Sector = std::array<std::uint8_t, sector_bytes>;

std::uint16_t get16(const Sector& s, std::size_t offset);
std::uint32_t get32(const Sector& s, std::size_t offset);
void put16(Sector& s, std::size_t offset, std::uint16_t value);
void put32(Sector& s, std::size_t offset, std::uint32_t value);

// Bytes 510 and 511 hold 0x55 0xAA.
inline constexpr std::size_t boot_signature_offset = 510;
inline constexpr std::uint16_t boot_signature = 0xAA55;
bool has_boot_signature(const Sector& s);

struct PartitionEntry {
  static constexpr std::size_t size = 16;
  std::uint8_t boot_indicator = 0;  // 0x80 active, 0x00 not
  std::uint8_t start_chs[3] = {};
  std::uint8_t type = 0;
  std::uint8_t end_chs[3] = {};
  std::uint32_t first_sector = 0;  // from the start of the disc (primary table)
  std::uint32_t sector_count = 0;
};

inline constexpr std::uint8_t partition_type_boot_manager = 0x0A;
inline constexpr std::uint8_t partition_type_protective = 0xEE;  // a GUID partition table follows

struct MasterBootRecord {
  static constexpr std::size_t table_offset = 446;
  static constexpr std::size_t disc_signature_offset = 440;  // 4-byte signature, 2 bytes beside it
  static constexpr std::size_t disc_signature_size = 6;
  static constexpr int primary_entries = 4;

  Sector bytes{};

  PartitionEntry entry(int index) const;
  void set_entry(int index, const PartitionEntry& entry);
  bool has_signature() const { return has_boot_signature(bytes); }
  // A table whose boot indicators are all 0x00 or 0x80 and which holds no
  // protective entry: what a classic partitioned disc has in sector 0.
  bool is_classic_partition_table() const;
};

// The first sector of a Boot Manager partition.
namespace boot_manager {
inline constexpr std::size_t identifier_offset = 3;  // 8 bytes
inline constexpr std::size_t sectors_per_cluster_offset = 13;
inline constexpr std::size_t reserved_sectors_offset = 14;
inline constexpr std::size_t root_entries_offset = 17;
inline constexpr std::size_t sectors_per_fat_offset = 22;
inline constexpr std::size_t extended_signature_offset = 38;
inline constexpr std::size_t file_system_type_offset = 54;  // 8 bytes
inline constexpr std::uint8_t extended_signature = 0x29;
inline constexpr std::uint8_t extended_signature_patched = 0x28;
}  // namespace boot_manager

enum class BootManagerKind : std::uint8_t {
  unrecognised = 0,
  old_fdisk = 0x1A,
  new_fdisk = 0x1C,
  old_lvm = 0x1E,
  new_lvm = 0x1F,
};

// The kind from the identifier at offset 3 of the partition's first sector.
BootManagerKind boot_manager_kind(const Sector& first_sector);
// "IBM's old FDISK" and so on; empty for an unrecognised one.
std::string_view boot_manager_kind_name(BootManagerKind kind);
// The eight identifier bytes of a kind, for building such a sector.
std::array<std::uint8_t, 8> boot_manager_identifier(BootManagerKind kind);

}  // namespace zvx
