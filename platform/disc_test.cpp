/*
 * Tests disc lookup, sector access, geometry, write protection and locking against small image
 * files in a scratch folder. The fixture's set() changes the process environment and remembers
 * each name, and TearDown removes them so that no disc leaks into the next test. Most tests put an
 * image in place, point ZVX_DISC_1 at it and open it through Disc; the last one passes paths to
 * open_path and needs no variables.
 */
#include "platform/disc.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>

#include "support/scratch.h"

namespace zvx::os {
namespace {

// Sets the disc variables for one test and removes them afterwards.
class DiscTest : public ::testing::Test {
 protected:
  void TearDown() override {
    // A name set several times is listed several times; unsetting an absent variable does no harm.
    for (const auto& name : set_) ::unsetenv(name.c_str());
  }
  void set(const std::string& name, const std::string& value) {
    ::setenv(name.c_str(), value.c_str(), 1);
    set_.push_back(name);
  }
  std::string image(const std::string& name, std::size_t sectors, char fill = 0) {
    return scratch.write(name, std::string(sectors * disc_sector_size, fill));
  }
  test::ScratchDir scratch;

 private:
  std::vector<std::string> set_;
};

TEST_F(DiscTest, DiscsAreTheConsecutiveVariables) {
  set("ZVX_DISC_1", image("a.img", 1));
  set("ZVX_DISC_2", image("b.img", 1));
  set("ZVX_DISC_4", image("d.img", 1));  // after a gap: not a disc
  std::uint32_t count = 0;
  ASSERT_EQ(count_discs(count), NO_ERROR);
  // Variable 4 is set but lies past the gap at 3, so it is not counted.
  EXPECT_EQ(count, 2u);
  Disc disc;
  EXPECT_EQ(disc.open(2), NO_ERROR);
  EXPECT_EQ(disc.open(3), ERROR_INVALID_DRIVE);
  EXPECT_EQ(disc.open(0), ERROR_INVALID_DRIVE);
  EXPECT_EQ(disc_designation(12), "12:");
}

TEST_F(DiscTest, SectorsAreAddressedByNumberAndEndWithTheImage) {
  // 1636 bytes: three whole sectors and a tail of 100 bytes that no sector number reaches.
  const std::string path = scratch.write("a.img", std::string(3 * 512 + 100, 'x'));
  set("ZVX_DISC_1", path);
  Disc disc;
  ASSERT_EQ(disc.open(1), NO_ERROR);
  EXPECT_EQ(disc.geometry().sectors, 3u);  // the partial sector is not one
  char sector[512];
  std::fill(std::begin(sector), std::end(sector), 'n');
  ASSERT_EQ(disc.write_sector(2, sector), NO_ERROR);
  EXPECT_EQ(disc.read_sector(3, sector), ERROR_SECTOR_NOT_FOUND);
  EXPECT_EQ(disc.write_sector(3, sector), ERROR_SECTOR_NOT_FOUND);
  // The largest sector number would wrap if multiplied by 512, so it has to be refused before an
  // offset is computed.
  EXPECT_EQ(disc.read_sector(0xFFFFFFFFFFFFFFFFull, sector), ERROR_SECTOR_NOT_FOUND);
  const std::string text = test::read_file(path);
  EXPECT_EQ(text.size(), 3 * 512 + 100u);
  // Sector 2 covers bytes 1024 to 1535; the tail from 1536 must come through the write unchanged.
  EXPECT_EQ(text.substr(1024, 512), std::string(512, 'n'));
  EXPECT_EQ(text.substr(1536), std::string(100, 'x'));
}

TEST_F(DiscTest, GeometryComesFromItsSetting) {
  set("ZVX_DISC_1", image("a.img", 255 * 63 * 2 + 5));
  // The null setting has to come first: it tests the default, and later cases leave the variable
  // set. "0,63" opens without error, as refusing a zero is left to the caller.
  const struct {
    const char* setting;
    APIRET rc;
    std::uint32_t heads = 0, sectors = 0;
  } cases[] = {
      {nullptr, NO_ERROR, 255, 63}, {"16,32", NO_ERROR, 16, 32}, {"0,63", NO_ERROR, 0, 63},
      {"255", ERROR_INVALID_PARAMETER}, {"a,b", ERROR_INVALID_PARAMETER}, {"1,65536", ERROR_INVALID_PARAMETER},
      {"-1,5", ERROR_INVALID_PARAMETER}, {",5", ERROR_INVALID_PARAMETER},
  };
  for (const auto& c : cases) {
    if (c.setting) set("ZVX_DISC_1_GEOMETRY", c.setting);
    Disc disc;
    EXPECT_EQ(disc.open(1), c.rc) << (c.setting ? c.setting : "default");
    if (c.rc != NO_ERROR) continue;
    EXPECT_EQ(disc.geometry().heads, c.heads);
    EXPECT_EQ(disc.geometry().sectors_per_track, c.sectors);
  }
  set("ZVX_DISC_1_GEOMETRY", "255,63");
  Disc disc;
  ASSERT_EQ(disc.open(1), NO_ERROR);
  // 255 * 63 * 2 + 5 sectors are two full cylinders of 16065; the 5 left over do not make a third.
  EXPECT_EQ(disc.geometry().cylinders, 2u);
}

TEST_F(DiscTest, ImagesWithoutWritePermissionAreWriteProtected) {
  const std::string path = image("ro.img", 2, 'r');
  // An ordinary user is refused write access at the open, while root is not and is caught by the
  // owner's mode bit; both must end up write-protected.
  ASSERT_EQ(::chmod(path.c_str(), 0444), 0);
  set("ZVX_DISC_1", path);
  Disc disc;
  ASSERT_EQ(disc.open(1), NO_ERROR);
  EXPECT_TRUE(disc.write_protected());
  char sector[512] = {};
  EXPECT_EQ(disc.read_sector(0, sector), NO_ERROR);
  EXPECT_EQ(disc.write_sector(0, sector), ERROR_WRITE_PROTECT);
  EXPECT_EQ(test::read_file(path), std::string(1024, 'r'));
}

TEST_F(DiscTest, OnlyRegularFilesAreImages) {
  const std::string fifo = scratch / "fifo";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  // Each entry fails at a different point: the FIFO and /dev/null open but have the wrong type,
  // the folder refuses to be opened for writing, and the missing name does not open at all.
  const struct {
    std::string path;
    APIRET rc;
  } cases[] = {
      {fifo, ERROR_NOT_REGULAR_FILE},
      {scratch.mkdir("folder"), ERROR_NOT_REGULAR_FILE},
      {"/dev/null", ERROR_NOT_REGULAR_FILE},
      {scratch / "missing.img", ERROR_FILE_NOT_FOUND},
  };
  for (const auto& c : cases) {
    set("ZVX_DISC_1", c.path);
    Disc disc;
    EXPECT_EQ(disc.open(1), c.rc) << c.path;
  }
}

TEST_F(DiscTest, NamedVolumesAreLockedWhileOpenAndMustBeWritable) {
  const std::string path = image("volume.img", 2);
  const std::string locked = image("locked.img", 2);
  ::chmod(locked.c_str(), 0444);
  const std::string fifo = scratch / "fifo";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  Disc first;
  ASSERT_EQ(first.open_path(path.c_str()), NO_ERROR);
  EXPECT_EQ(first.geometry().sectors, 2u);
  // `first` stays open throughout these cases. flock belongs to the open file description, so a
  // second open conflicts even within one process.
  const struct {
    std::string path;
    APIRET rc;
  } cases[] = {
      {path, ERROR_SHARING_VIOLATION},  // a second editor while the first holds it
      {locked, ERROR_WRITE_PROTECT},
      {fifo, ERROR_NOT_REGULAR_FILE},
      {scratch / "missing.img", ERROR_FILE_NOT_FOUND},
      {"", ERROR_INVALID_NAME},
  };
  for (const auto& c : cases) {
    Disc disc;
    EXPECT_EQ(disc.open_path(c.path.c_str()), c.rc) << c.path;
  }
  first.close();
  Disc again;
  // Succeeds only if close() released the lock.
  EXPECT_EQ(again.open_path(path.c_str()), NO_ERROR);
}

}  // namespace
}  // namespace zvx::os
