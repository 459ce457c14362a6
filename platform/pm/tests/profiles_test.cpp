// The window programs' profile calls over the profile files: a 36-byte
// placement record written and read back per instance, any bytes kept,
// removal, the combined view and switching the files.
#include "platform/pmprf.h"
#include "platform/profile.h"
#include "support/scratch.h"

#include <gtest/gtest.h>

#include <cstring>

namespace zvx {
namespace {

class ProfilesTest : public ::testing::Test {
protected:
  void SetUp() override {
    ASSERT_EQ(os::reset_process_profiles(dir / "user.ini", dir / "system.ini"), os::NO_ERROR);
  }
  test::ScratchDir dir;
};

TEST_F(ProfilesTest, DataWrittenIsReadBackWhole) {
  std::uint32_t placement[9] = {0x3, 220, 420, 9, 8, 3, 0x80000001, 0, 0};
  const char* app = "OS2ZVX Analogue Clock:Position";
  ASSERT_TRUE(PrfWriteProfileData(HINI_USERPROFILE, app, "a", placement, sizeof placement));
  ASSERT_TRUE(PrfWriteProfileData(HINI_USERPROFILE, app, "b", "\0\t\n\xff", 4));
  std::uint32_t back[9] = {};
  ULONG size = sizeof back;
  ASSERT_TRUE(PrfQueryProfileData(HINI_USERPROFILE, app, "a", back, &size));
  EXPECT_EQ(size, 36u);
  EXPECT_EQ(std::memcmp(back, placement, 36), 0);
  char bytes[8];
  size = sizeof bytes;
  ASSERT_TRUE(PrfQueryProfileData(HINI_PROFILE, app, "b", bytes, &size));
  EXPECT_EQ(std::string(bytes, size), std::string("\0\t\n\xff", 4));
  // A small buffer gets the first bytes and the call fails; the size query
  // tells how much is needed.
  size = 2;
  EXPECT_FALSE(PrfQueryProfileData(HINI_USERPROFILE, app, "a", back, &size));
  ASSERT_TRUE(PrfQueryProfileSize(HINI_USERPROFILE, app, "a", &size));
  EXPECT_EQ(size, 36u);
  // Missing entries, the system profile, removal.
  size = sizeof back;
  EXPECT_FALSE(PrfQueryProfileData(HINI_USERPROFILE, app, "c", back, &size));
  EXPECT_FALSE(PrfQueryProfileData(HINI_SYSTEMPROFILE, app, "a", back, &size));
  ASSERT_TRUE(PrfWriteProfileData(HINI_SYSTEMPROFILE, "sys", "k", "v", 1));
  size = sizeof bytes;
  EXPECT_TRUE(PrfQueryProfileData(HINI_PROFILE, "sys", "k", bytes, &size));
  ASSERT_TRUE(PrfWriteProfileData(HINI_USERPROFILE, app, "a", nullptr, 0));
  EXPECT_FALSE(PrfQueryProfileSize(HINI_USERPROFILE, app, "a", &size));
  ASSERT_TRUE(PrfWriteProfileData(HINI_USERPROFILE, app, nullptr, nullptr, 0));
  EXPECT_FALSE(PrfQueryProfileSize(HINI_USERPROFILE, app, "b", &size));
  EXPECT_FALSE(PrfWriteProfileData(12345, app, "a", "x", 1));
}

TEST_F(ProfilesTest, QueryAndResetTheFiles) {
  char user[256], sys[256];
  PRFPROFILE p{sizeof user, user, sizeof sys, sys};
  ASSERT_TRUE(PrfQueryProfile(0, &p));
  EXPECT_EQ(std::string(user), dir / "user.ini");
  EXPECT_EQ(p.cchUserName, (dir / "user.ini").size() + 1);
  std::string other_user = dir / "other-user.ini", other_sys = dir / "other-sys.ini";
  PRFPROFILE q{0, other_user.data(), 0, other_sys.data()};
  ASSERT_TRUE(PrfReset(0, &q));
  ASSERT_TRUE(PrfWriteProfileData(HINI_USERPROFILE, "a", "k", "1", 1));
  EXPECT_NE(dir.read("other-user.ini").find("a\tk\t1"), std::string::npos);
  // A file that is not a profile is refused and nothing switches.
  std::string bad = dir.write("bad.ini", "not a profile\n");
  PRFPROFILE r{0, bad.data(), 0, other_sys.data()};
  EXPECT_FALSE(PrfReset(0, &r));
  p = PRFPROFILE{sizeof user, user, sizeof sys, sys};
  ASSERT_TRUE(PrfQueryProfile(0, &p));
  EXPECT_EQ(std::string(user), other_user);
}

}  // namespace
}  // namespace zvx
