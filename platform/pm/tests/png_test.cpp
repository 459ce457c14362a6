// Writing PNG files: the target is replaced in one step, and only ever a
// regular file.
#include "platform/pm/dialogs/template.h"
#include "platform/pmgpi.h"
#include "platform/pmwin.h"
#include "support/scratch.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace zvx {
namespace {

// Counts everything in the folder whatever its type, so a temporary file left by a write shows up
// as one entry more.
std::size_t entries_in(const std::string& folder) {
  std::size_t n = 0;
  for ([[maybe_unused]] auto& e : std::filesystem::directory_iterator(folder)) ++n;
  return n;
}

// lstat does not follow a symbolic link, so a link is reported as a link and not as the file it
// points to. A missing path gives 0.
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
  // A symbolic link is refused with a code of its own, apart from the other types. The device case
  // is added only if mknod succeeds, which usually needs root, so other users run the remaining
  // three.
  std::vector<Case> cases = {{"fifo", os::ERROR_NOT_REGULAR_FILE},
                             {"folder", os::ERROR_NOT_REGULAR_FILE},
                             {"link", os::ERROR_TOO_MANY_LINKS}};
  // The same device as /dev/full, where this user may make one.
  if (::mknod((scratch / "full").c_str(), S_IFCHR | 0600, makedev(1, 7)) == 0)
    cases.push_back({"full", os::ERROR_NOT_REGULAR_FILE});
  // Counted after all the targets have been made, so that only the writes can change the number.
  const std::size_t before = entries_in(scratch.path());
  for (const Case& c : cases) {
    const std::string target = scratch / c.name;
    const mode_t type = type_of(target);
    EXPECT_EQ(pm::write_png(s, target), c.code) << c.name;
    // The target must still have its old type, which shows that the refused write neither removed
    // nor replaced it.
    EXPECT_EQ(type_of(target), type) << c.name;
  }
  // The link points to this file, so its content shows that the write did not go through the link
  // either.
  EXPECT_EQ(scratch.read("victim"), "keep");
  EXPECT_EQ(entries_in(scratch.path()), before) << "no temporary file left behind";
}

TEST(Png, ReplacingKeepsThePermissionBits) {
  test::ScratchDir scratch;
  const std::string path = scratch.write("shot.png", "old");
  // Setting the mode with chmod after the file exists makes it independent of the umask.
  ASSERT_EQ(::chmod(path.c_str(), 0640), 0);
  ASSERT_EQ(pm::write_png(pm::Surface(3, 3, 0xFF0000), path), os::NO_ERROR);
  struct stat st;
  ASSERT_EQ(::stat(path.c_str(), &st), 0);
  // The mask keeps the permission and special bits and drops the file type.
  EXPECT_EQ(st.st_mode & 07777, 0640u);
  pm::Surface back;
  ASSERT_EQ(pm::read_png(path, back), os::NO_ERROR);
  EXPECT_EQ(back.at_point(1, 1), 0xFF0000u);
  // Only the target itself is in the folder, so the replacement left no second file.
  EXPECT_EQ(entries_in(scratch.path()), 1u);
}

}  // namespace
}  // namespace zvx

namespace zvx {
namespace {

TEST(ResourceImages, LoadedAndDrawn) {
  // A 2x2 image: red, green on the top row, blue, white below.
  pm::Surface image(2, 2);
  image.row(0)[0] = 0xFF0000, image.row(0)[1] = 0x00FF00;
  image.row(1)[0] = 0x0000FF, image.row(1)[1] = 0xFFFFFF;
  std::string path = ::testing::TempDir() + "/zvx-image-" + std::to_string(::getpid()) + ".png";
  ASSERT_EQ(pm::write_png(image, path), os::NO_ERROR);
  std::ifstream in(path, std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::remove(path.c_str());
  // The flag tells pointers from bitmaps: 7001 is registered as a pointer, 7002 as a bitmap from
  // the same bytes. 7003 is registered although its bytes are no image, so that loading it can
  // fail.
  pm::register_image(7001, true, reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
  pm::register_image(7002, false, reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
  pm::register_image(7003, false, reinterpret_cast<const unsigned char*>("junk"), 4);

  HPOINTER ptr = WinLoadPointer(HWND_DESKTOP, 0, 7001);
  ASSERT_NE(ptr, 0u);
  // The last two arguments ask for a size, so the 2x2 image is stretched and each of its pixels
  // covers 2x2 of the bitmap.
  HBITMAP big = GpiLoadBitmap(0, 0, 7002, 4, 4);
  ASSERT_NE(big, 0u);
  SIZEL size{};
  EXPECT_TRUE(GpiQueryBitmapSize(big, &size));
  EXPECT_EQ(size.cx, 4);
  // The kinds are kept apart: 7002 cannot be loaded as a pointer, nor 7001 as a bitmap. Bytes that
  // are no image and an unknown id give 0 as well.
  struct Missing {
    ULONG id;
    bool pointer;
  } missing[] = {{7002, true}, {7001, false}, {7003, false}, {9999, false}};
  for (const Missing& m : missing)
    EXPECT_EQ(m.pointer ? WinLoadPointer(HWND_DESKTOP, 0, m.id) : GpiLoadBitmap(0, 0, m.id, 0, 0), 0u) << m.id;

  pm::Surface target(10, 10, 0);
  HPS hps = GpiCreateSurfacePS(&target, {0, 0}, RECTL{0, 0, 10, 10});
  ASSERT_TRUE(WinDrawPointer(hps, 1, 1, ptr, 0));
  // From 8,8 the 4x4 bitmap would reach 11,11, but the surface ends at 9,9. Only its lower left
  // 2x2 is drawn, and that part is all blue.
  POINTL at{8, 8};
  ASSERT_TRUE(WinDrawBitmap(hps, big, nullptr, &at));  // clipped at the edge
  GpiDestroyPS(hps);
  struct Pixel {
    LONG x, y;
    std::uint32_t rgb;
  } pixels[] = {{1, 2, 0xFF0000}, {2, 2, 0x00FF00}, {1, 1, 0x0000FF}, {2, 1, 0xFFFFFF},
                {0, 0, 0}, {8, 8, 0x0000FF}, {9, 9, 0x0000FF}};
  // Points count y from the bottom, so the pointer drawn at 1,1 has its top row, red and green, at
  // y 2 and its lower row at y 1.
  for (const Pixel& p : pixels) EXPECT_EQ(target.at_point(p.x, p.y), p.rgb) << p.x << "," << p.y;
  EXPECT_TRUE(WinDestroyPointer(ptr));
  EXPECT_FALSE(WinDrawPointer(hps, 0, 0, ptr, 0));
  EXPECT_TRUE(GpiDeleteBitmap(big));
}

}  // namespace
}  // namespace zvx
