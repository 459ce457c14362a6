/*
 * Checks the partition and Boot Manager helpers on sectors built in memory: each test starts from
 * zeroed bytes, writes through a setter or identifier, and reads back through the matching
 * function. Raw byte checks accompany the round trip because a setter and getter sharing one wrong
 * offset would still agree with each other.
 */
#include "disc/partitions.h"

#include <gtest/gtest.h>

namespace zvx {
namespace {

TEST(Partitions, EntriesRoundTripLittleEndianAtTheirOffsets) {
  MasterBootRecord mbr;
  PartitionEntry e;
  e.boot_indicator = 0x80;
  e.type = 0x0A;
  e.first_sector = 0x01020304;
  e.sector_count = 0xA0B0C0D0;
  mbr.set_entry(2, e);
  // Entry 2 starts at 446 + 2 * 16 = 478; its sector count begins at byte 12, so byte 15 is the
  // top one, 0xA0.
  EXPECT_EQ(mbr.bytes[446 + 32], 0x80);
  EXPECT_EQ(mbr.bytes[446 + 32 + 4], 0x0A);
  EXPECT_EQ(mbr.bytes[446 + 32 + 8], 0x04);
  EXPECT_EQ(mbr.bytes[446 + 32 + 15], 0xA0);
  const PartitionEntry back = mbr.entry(2);
  EXPECT_EQ(back.first_sector, 0x01020304u);
  EXPECT_EQ(back.sector_count, 0xA0B0C0D0u);
  EXPECT_FALSE(mbr.has_signature());
  put16(mbr.bytes, boot_signature_offset, boot_signature);
  EXPECT_EQ(mbr.bytes[510], 0x55);
  EXPECT_EQ(mbr.bytes[511], 0xAA);
  EXPECT_TRUE(mbr.has_signature());
}

TEST(Partitions, ClassicTablesAreToldFromOtherSectorZeros) {
  const struct {
    std::uint8_t indicator, type;
    bool classic;
  } cases[] = {{0x00, 0x83, true}, {0x80, 0x07, true}, {0x7F, 0x83, false}, {0x00, 0xEE, false}, {0x01, 0x00, false}};
  for (const auto& c : cases) {
    MasterBootRecord mbr;
    PartitionEntry e;
    e.boot_indicator = c.indicator;
    e.type = c.type;
    // The other three entries stay zero, so slot 3 alone decides; no 0x55 0xAA is set, so the
    // signature plays no part.
    mbr.set_entry(3, e);
    EXPECT_EQ(mbr.is_classic_partition_table(), c.classic) << int(c.indicator) << " " << int(c.type);
  }
}

TEST(Partitions, BootManagerKindsComeFromTheIdentifier) {
  for (const auto kind : {BootManagerKind::old_fdisk, BootManagerKind::new_fdisk, BootManagerKind::old_lvm,
                          BootManagerKind::new_lvm}) {
    Sector s{};
    const auto id = boot_manager_identifier(kind);
    std::copy(id.begin(), id.end(), s.begin() + boot_manager::identifier_offset);
    EXPECT_EQ(boot_manager_kind(s), kind);
    EXPECT_FALSE(boot_manager_kind_name(kind).empty());
    s[boot_manager::identifier_offset + 7] = 1;  // the last byte must be 0
    EXPECT_EQ(boot_manager_kind(s), BootManagerKind::unrecognised);
  }
  Sector s{};
  auto id = boot_manager_identifier(BootManagerKind::old_fdisk);
  // 0x1B lies between the 0x1A and 0x1C kinds; a near match must not count as either.
  id[6] = 0x1B;
  std::copy(id.begin(), id.end(), s.begin() + boot_manager::identifier_offset);
  EXPECT_EQ(boot_manager_kind(s), BootManagerKind::unrecognised);
  EXPECT_EQ(boot_manager_kind_name(BootManagerKind::new_lvm), "IBM's new LVM");
}

}  // namespace
}  // namespace zvx
