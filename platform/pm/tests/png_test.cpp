// Writing PNG files: the target is replaced in one step, and only ever a
// regular file.
#include "platform/pmgpi.h"
#include "support/scratch.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <filesystem>
#include <string>

namespace zvx {
namespace {

std::size_t entries_in(const std::string& folder) {
  std::size_t n = 0;
  for ([[maybe_unused]] auto& e : std::filesystem::directory_iterator(folder)) ++n;
  return n;
}

mode_t type_of(const std::string& path) {
  struct stat st;
  return ::lstat(path.c_str(), &st) == 0 ? st.st_mode & S_IFMT : 0;
}

// A device, a FIFO, a folder or a symbolic link at the target was replaced
// by a regular file (as root even a device node such as /dev/full).
TEST(Png, TargetNotRegularFileIsRefusedAndKept) {
  test::ScratchDir scratch;
  pm::Surface s(4, 2, 0x336699);
  const std::string victim = scratch.write("victim", "keep");
  ASSERT_EQ(::mkfifo((scratch / "fifo").c_str(), 0600), 0);
  scratch.mkdir("folder");
  ASSERT_EQ(::symlink(victim.c_str(), (scratch / "link").c_str()), 0);
  struct Case {
    const char* name;
    os::APIRET code;
  };
  std::vector<Case> cases = {{"fifo", os::ERROR_NOT_REGULAR_FILE},
                             {"folder", os::ERROR_NOT_REGULAR_FILE},
                             {"link", os::ERROR_TOO_MANY_LINKS}};
  // The same device as /dev/full, where this user may make one.
  if (::mknod((scratch / "full").c_str(), S_IFCHR | 0600, makedev(1, 7)) == 0)
    cases.push_back({"full", os::ERROR_NOT_REGULAR_FILE});
  const std::size_t before = entries_in(scratch.path());
  for (const Case& c : cases) {
    const std::string target = scratch / c.name;
    const mode_t type = type_of(target);
    EXPECT_EQ(pm::write_png(s, target), c.code) << c.name;
    EXPECT_EQ(type_of(target), type) << c.name;
  }
  EXPECT_EQ(scratch.read("victim"), "keep");
  EXPECT_EQ(entries_in(scratch.path()), before) << "no temporary file left behind";
}

TEST(Png, ReplacingKeepsThePermissionBits) {
  test::ScratchDir scratch;
  const std::string path = scratch.write("shot.png", "old");
  ASSERT_EQ(::chmod(path.c_str(), 0640), 0);
  ASSERT_EQ(pm::write_png(pm::Surface(3, 3, 0xFF0000), path), os::NO_ERROR);
  struct stat st;
  ASSERT_EQ(::stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0640u);
  pm::Surface back;
  ASSERT_EQ(pm::read_png(path, back), os::NO_ERROR);
  EXPECT_EQ(back.at_point(1, 1), 0xFF0000u);
  EXPECT_EQ(entries_in(scratch.path()), 1u);
}

}  // namespace
}  // namespace zvx
