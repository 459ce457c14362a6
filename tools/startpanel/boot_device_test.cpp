/*
 * Runs the device functions against scratch image files, opened either by path or as the first
 * disc through environment variables. Tables of cases pair an image with the expected report,
 * where an empty Outcome stands for success. The last test goes through the whole sequence of
 * open, read, write and close, and then compares the file's bytes.
 */
#include "startpanel/boot_device.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "support/scratch.h"

namespace zvx::startpanel {
namespace {

// A Boot Manager partition's first sector.
Sector boot_manager_sector(BootManagerKind kind = BootManagerKind::new_lvm) {
  Sector s{};
  const auto id = boot_manager_identifier(kind);
  std::copy(id.begin(), id.end(), s.begin() + boot_manager::identifier_offset);
  put16(s, boot_signature_offset, boot_signature);
  return s;
}

// Neighbouring bytes differ (3, 10, 17 and so on), so a record read a few bytes off would not
// compare equal.
Sector settings_sector() {
  Sector s;
  for (std::size_t i = 0; i < s.size(); ++i) s[i] = static_cast<std::uint8_t>(i * 7 + 3);
  return s;
}

std::string bytes_of(std::initializer_list<Sector> sectors) {
  std::string out;
  for (const Sector& s : sectors) out.append(reinterpret_cast<const char*>(s.data()), s.size());
  return out;
}

class BootDeviceTest : public ::testing::Test {
 protected:
  // The variables belong to the whole process and outlive a test that stops at a failed assertion,
  // so they are cleared here; otherwise a later test could still see this one's disc.
  void TearDown() override {
    ::unsetenv("ZVX_DISC_1");
    ::unsetenv("ZVX_DISC_1_GEOMETRY");
  }
  test::ScratchDir scratch;
};

TEST_F(BootDeviceTest, ImageOperands) {
  Sector zeros{};
  Sector unknown_kind = boot_manager_sector();
  // Only the identifier is spoilt and the boot signature stays valid, so it is the check of the
  // kind that has to refuse this sector.
  unknown_kind[boot_manager::identifier_offset + 6] = 0x55;
  Sector unsigned_sector = boot_manager_sector();
  // The other way round: the last byte of the signature is cleared and the identifier stays good.
  unsigned_sector[511] = 0;
  // Every row is expected to open, even the empty image, because open_operand does not look at the
  // contents. The faults appear in read_settings: the empty image fails at sector 0, the image of
  // one sector passes the check of sector 0 and fails at sector 1.
  struct Case {
    const char* what;
    std::string contents;
    Outcome opened, read;
  } cases[] = {
      {"a Boot Manager image", bytes_of({boot_manager_sector(), settings_sector()}), {}, {}},
      {"an old FDISK one", bytes_of({boot_manager_sector(BootManagerKind::old_fdisk), settings_sector()}), {}, {}},
      {"zeros", bytes_of({zeros, settings_sector()}), {}, Report{false, 82, {"img"}}},
      {"an unrecognised identifier", bytes_of({unknown_kind, settings_sector()}), {}, Report{false, 82, {"img"}}},
      {"no boot signature", bytes_of({unsigned_sector, settings_sector()}), {}, Report{false, 82, {"img"}}},
      {"one sector only", bytes_of({boot_manager_sector()}), {}, Report{true, os::ERROR_SECTOR_NOT_FOUND, {"img"}}},
      {"empty", "", {}, Report{true, os::ERROR_SECTOR_NOT_FOUND, {"img"}}},
  };
  for (const Case& c : cases) {
    const std::string path = scratch.write("img", c.contents);
    SectorDevice device;
    EXPECT_EQ(open_operand(path, device), c.opened) << c.what;
    BootMgrConfigInfo record{};
    EXPECT_EQ(read_settings(device, "img", record), c.read) << c.what;
    if (!c.read) EXPECT_EQ(record, settings_sector()) << c.what;
  }
  SectorDevice device;
  EXPECT_EQ(open_operand(scratch / "missing", device), (Report{true, os::ERROR_FILE_NOT_FOUND, {scratch / "missing"}}));
}

TEST_F(BootDeviceTest, TheFirstDiscsBootManagerPartition) {
  // Builds eight sectors: the partition table in 0, zeros in 1 and 2, Boot Manager sectors in 3 to
  // 6 and the record in 7. Each of the four possible partitions thus begins with a valid first
  // sector, and the base tells which entry was chosen: entry 3 gives 6, entry 1 gives 4.
  auto disc = [](std::initializer_list<std::pair<int, std::uint8_t>> entries, bool signature = true) {
    MasterBootRecord mbr;
    for (auto [index, type] : entries) {
      PartitionEntry e;
      e.type = type;
      e.first_sector = 3 + index;  // partition i starts at sector 3 + i
      e.sector_count = 2;
      mbr.set_entry(index, e);
    }
    if (signature) put16(mbr.bytes, boot_signature_offset, boot_signature);
    Sector marked = settings_sector();
    std::string image = bytes_of({mbr.bytes, Sector{}, Sector{}});
    for (int i = 0; i < 4; ++i) image += bytes_of({boot_manager_sector()});
    image += bytes_of({marked});  // sector 7: the record of the partition at 6
    return image;
  };
  struct Case {
    const char* what;
    std::string image;
    const char* geometry;
    Outcome opened;
    std::uint64_t base;
  } cases[] = {
      {"the first entry of type 0x0A", disc({{0, 0x07}, {3, 0x0A}, {2, 0x83}}), nullptr, {}, 6},
      {"the first of two", disc({{1, 0x0A}, {3, 0x0A}}), nullptr, {}, 4},
      {"none: the real cause", disc({{0, 0x07}}), nullptr, Report{false, 83, {"1:"}}, 0},
      {"no signature", disc({{3, 0x0A}}, false), nullptr, Report{true, os::ERROR_NOT_DOS_DISK, {"1:"}}, 0},
      {"no sectors per track", disc({{3, 0x0A}}), "255,0", Report{false, 39, {"sectors per track", "1:", "STARTPANEL"}}, 0},
      {"no heads", disc({{3, 0x0A}}), "0,63", Report{false, 39, {"heads", "1:", "STARTPANEL"}}, 0},
  };
  for (const Case& c : cases) {
    ::setenv("ZVX_DISC_1", scratch.write("disc.img", c.image).c_str(), 1);
    // The variable holds the heads first and the sectors per track second, so "255,0" lacks the
    // latter. It is unset for the other rows so that no row inherits the geometry of the one
    // before.
    if (c.geometry)
      ::setenv("ZVX_DISC_1_GEOMETRY", c.geometry, 1);
    else
      ::unsetenv("ZVX_DISC_1_GEOMETRY");
    SectorDevice device;
    EXPECT_EQ(open_first_disc(device), c.opened) << c.what;
    // A refused disc has been closed again, so there is nothing further to read.
    if (c.opened) continue;
    EXPECT_EQ(device.base, c.base) << c.what;
    BootMgrConfigInfo record{};
    EXPECT_EQ(read_settings(device, "1:", record), Outcome{}) << c.what;
    Sector beyond;
    // The partition has two sectors, so 2 is the first one outside. With base 4 it would be sector
    // 6 of the image, which exists: the refusal comes from the partition's count and not from the
    // end of the file.
    EXPECT_EQ(device.read(2, beyond), os::ERROR_SECTOR_NOT_FOUND) << "outside the partition: " << c.what;
  }
  ::unsetenv("ZVX_DISC_1");
  SectorDevice device;
  EXPECT_EQ(open_first_disc(device), (Report{true, os::ERROR_INVALID_DRIVE, {"1:"}}));
}

TEST_F(BootDeviceTest, WrittenBackOnlyWhenAChangeChangedBytes) {
  const std::string original = bytes_of({boot_manager_sector(), settings_sector()});
  BootMgrConfigInfo changed = settings_sector();
  // Flips the lowest bit of the timeout, 45 to 44 in its low byte, so the two records differ in a
  // single byte.
  changed[timeout_offset] ^= 1;
  struct Case {
    const char* what;
    bool modified;
    BootMgrConfigInfo after;
    bool written;
  } cases[] = {
      {"nothing edited", false, changed, false},
      {"edited back to the same bytes", true, settings_sector(), false},
      {"a change", true, changed, true},
  };
  for (const Case& c : cases) {
    const std::string path = scratch.write("img", original);
    SectorDevice device;
    ASSERT_EQ(open_operand(path, device), Outcome{});
    BootMgrConfigInfo before{};
    ASSERT_EQ(read_settings(device, path, before), Outcome{});
    // Starts as true so that the rows without a write prove that write_settings clears it.
    bool written = true;
    EXPECT_EQ(write_settings(device, c.modified, before, c.after, written), Outcome{}) << c.what;
    EXPECT_EQ(written, c.written) << c.what;
    // Closed first, so that the file is compared only once the device has let go of it.
    device.disc.close();
    EXPECT_EQ(test::read_file(path), c.written ? bytes_of({boot_manager_sector(), changed}) : original) << c.what;
  }
}

}  // namespace
}  // namespace zvx::startpanel
