// Comparing a window with a committed reference picture. Text may be drawn
// a little differently by another FreeType, shapes not: at most 2 % of the
// pixels may differ by more than a little. ZVX_UPDATE_REFERENCES=1 writes
// the picture instead.
#pragma once
#include "platform/pm/core/core.h"
#include "platform/pmharness.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

namespace zvx {

// The share of pixels that differ by more than a little in any channel.
inline double differing(const pm::Surface& a, const pm::Surface& b) {
  if (a.width != b.width || a.height != b.height) return 1.0;
  std::size_t n = 0;
  for (LONG r = 0; r < a.height; ++r)
    for (LONG x = 0; x < a.width; ++x) {
      std::uint32_t p = a.at(x, r), q = b.at(x, r);
      for (int shift : {0, 8, 16})
        if (std::abs(int((p >> shift) & 0xFF) - int((q >> shift) & 0xFF)) > 48) {
          ++n;
          break;
        }
    }
  return double(n) / double(a.width * a.height);
}

inline void expect_reference_picture(HWND top, const std::string& name) {
  std::string shot = ::testing::TempDir() + "/zvx-" + name + "-" + std::to_string(::getpid()) + ".png";
  ASSERT_EQ(harness::picture(top, shot), os::NO_ERROR);
  std::string reference = std::string(ZVX_PM_REFERENCE_DIR) + "/" + name + ".png";
  pm::Surface seen, wanted;
  ASSERT_EQ(pm::read_png(shot, seen), os::NO_ERROR);
  std::remove(shot.c_str());
  if (const char* update = std::getenv("ZVX_UPDATE_REFERENCES"); update && *update == '1') {
    ASSERT_EQ(pm::write_png(seen, reference), os::NO_ERROR);
  }
  ASSERT_EQ(pm::read_png(reference, wanted), os::NO_ERROR) << reference;
  EXPECT_LT(differing(seen, wanted), 0.02) << name;
}

}  // namespace zvx
