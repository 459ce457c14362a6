/*
 * Exercises the profile store through its public calls and then compares the raw bytes and the
 * folder listing on disk, so both the API and the file format are pinned down. Files live in a
 * ScratchDir made by the test or its fixture. Where a result must come from disk rather than from
 * a cache, a second Profile is opened on the same path. The last two tests change environment
 * variables or the process-wide profiles, so they run in a fixture that puts the variables back
 * afterwards.
 */
#include "platform/profile.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <thread>

#include "support/scratch.h"

namespace zvx::os {
namespace {

using test::ScratchDir;

// The status is checked here, so callers compare just the value: nullopt means the entry is
// absent, while an empty string means it is stored and empty.
std::optional<std::string> value_of(Profile& profile, std::string_view app, std::string_view key) {
  std::optional<std::string> value;
  EXPECT_EQ(profile.query(app, key, value), NO_ERROR);
  return value;
}

// Directory iteration has no defined order, so the names are sorted to make comparison with a
// fixed list possible.
std::vector<std::string> folder_names(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

TEST(ProfileFields, AnyByteSurvivesTheFileAndAFreshReader) {
  ScratchDir scratch;
  std::string every_byte;
  // Covers NUL, tab, line feed, backslash and the bytes above 0x7F, which would otherwise end a
  // string, split a field or break the line format.
  for (int c = 0; c < 256; ++c) every_byte += static_cast<char>(c);
  const struct {
    std::string app, key, value;
  } cases[] = {
      {"PM_Colors", "Background", "255 255 255"},
      {every_byte, every_byte, every_byte},
      {"app", "", "empty key"},
      {"app", "empty value", ""},
      {"", "empty application", "x"},
      {"tab\there", "line\nend", "back\\slash\r\n"},
  };
  const std::string path = scratch / "user.ini";
  {
    // The inner scope destroys the writer before the reader is made, so the values below can come
    // from nowhere but the file.
    Profile profile(path);
    for (const auto& c : cases) ASSERT_EQ(profile.write(c.app, c.key, c.value), NO_ERROR);
  }
  Profile reader(path);
  for (const auto& c : cases) EXPECT_EQ(value_of(reader, c.app, c.key), c.value);
  // An empty key is a key; a missing one is not.
  EXPECT_EQ(value_of(reader, "app", "missing"), std::nullopt);
  // The empty key exists under "app", so this shows that an absent application is still told apart
  // from an empty key.
  EXPECT_EQ(value_of(reader, "missing", ""), std::nullopt);

  const std::string text = test::read_file(path);
  EXPECT_EQ(text.substr(0, text.find('\n')), "zvx-profile 1");
  EXPECT_NE(text.find("PM_Colors\tBackground\t255 255 255\n"), std::string::npos);
  // In this literal "\\t" is the two characters backslash and t inside a field, while "\t" is the
  // real tab between fields. The final "\n" is the real line end.
  EXPECT_NE(text.find("tab\\there\tline\\nend\tback\\\\slash\\r\\n\n"), std::string::npos);
}

TEST(ProfileFields, MalformedEscapesAreRefused) {
  std::string field;
  // In order: a lone backslash, an unknown letter, no hex digits, one digit, a digit that is not
  // hex, and a raw tab and line end that should have been escaped.
  for (const char* bad : {"\\", "\\q", "\\x", "\\x4", "\\xg0", "a\tb", "a\nb"})
    EXPECT_FALSE(unescape_profile_field(bad, field)) << bad;
  // The reader accepts hex escapes for printable bytes too: \x41 decodes to "A".
  EXPECT_TRUE(unescape_profile_field("\\x41\\x7f", field));
  EXPECT_EQ(field, "A\x7f");
}

TEST(Profile, ListsApplicationsAndKeysInFileOrderAndRemovesThem) {
  ScratchDir scratch;
  Profile profile(scratch / "p.ini");
  ASSERT_EQ(profile.write("B", "k1", "1"), NO_ERROR);
  ASSERT_EQ(profile.write("A", "k2", "2"), NO_ERROR);
  ASSERT_EQ(profile.write("B", "k3", "3"), NO_ERROR);
  // Changing an existing key must keep its place, so k1 still comes before k3 in the listing
  // below.
  ASSERT_EQ(profile.write("B", "k1", "changed"), NO_ERROR);
  std::vector<std::string> names;
  ASSERT_EQ(profile.applications(names), NO_ERROR);
  EXPECT_EQ(names, (std::vector<std::string>{"B", "A"}));
  ASSERT_EQ(profile.keys("B", names), NO_ERROR);
  EXPECT_EQ(names, (std::vector<std::string>{"k1", "k3"}));
  // The list still holds k1 and k3 from the previous call; an absent application must empty it and
  // still succeed.
  ASSERT_EQ(profile.keys("none", names), NO_ERROR);
  EXPECT_TRUE(names.empty());
  EXPECT_EQ(value_of(profile, "B", "k1"), "changed");

  ASSERT_EQ(profile.remove_key("B", "k1"), NO_ERROR);
  EXPECT_EQ(value_of(profile, "B", "k1"), std::nullopt);
  ASSERT_EQ(profile.remove_key("A", "k2"), NO_ERROR);  // its last key: the application goes too
  ASSERT_EQ(profile.remove_application("B"), NO_ERROR);
  ASSERT_EQ(profile.remove_application("never there"), NO_ERROR);
  ASSERT_EQ(profile.applications(names), NO_ERROR);
  EXPECT_TRUE(names.empty());
  // Removing the last entry leaves a file with the header line alone; the file is not deleted.
  EXPECT_EQ(test::read_file(scratch / "p.ini"), "zvx-profile 1\n");
  // The lock file stays beside the profile after the changes, and no temporary file from the
  // replacement is left behind.
  EXPECT_EQ(folder_names(scratch.path()), (std::vector<std::string>{"p.ini", "p.ini.lock"}));
}

TEST(Profile, EmptyAndMissingFilesAreEmptyProfiles) {
  ScratchDir scratch;
  scratch.write("empty.ini", "");
  for (const char* name : {"empty.ini", "missing.ini"}) {
    Profile profile(scratch / name);
    // Starts with a stale entry, so the test fails if the call leaves the list untouched.
    std::vector<std::string> names{"x"};
    EXPECT_EQ(profile.applications(names), NO_ERROR) << name;
    EXPECT_TRUE(names.empty());
    EXPECT_EQ(profile.check(), NO_ERROR);
  }
}

TEST(Profile, FilesInAnotherFormatAreNeitherReadNorOverwritten) {
  ScratchDir scratch;
  const char* bad[] = {
      "[PM_Colors]\nBackground=1\n",             // some other ini file
      "zvx-profile 2\na\tb\tc\n",                // a later version
      "zvx-profile 1\nonly\tone tab\n",          // a short line
      "zvx-profile 1\na\tb\tbad \\q escape\n",  // a bad escape
  };
  for (const char* text : bad) {
    const std::string path = scratch.write("bad.ini", text);
    // A new Profile for each text keeps a result cached for the previous one out of the check.
    Profile profile(path);
    std::optional<std::string> value;
    EXPECT_EQ(profile.query("a", "b", value), ERROR_INVALID_DATA) << text;
    EXPECT_EQ(profile.write("a", "b", "c"), ERROR_INVALID_DATA) << text;
    EXPECT_EQ(test::read_file(path), text);
  }
}

TEST(Profile, ReadOnlyProfileIsRefusedBeforeAnythingIsWritten) {
  ScratchDir scratch;
  const std::string path = scratch.write("ro.ini", "zvx-profile 1\na\tb\tc\n");
  // Clears the owner's write bit, which is what marks a profile as read-only.
  ASSERT_EQ(::chmod(path.c_str(), 0444), 0);
  Profile profile(path);
  EXPECT_EQ(profile.write("a", "b", "new"), ERROR_ACCESS_DENIED);
  EXPECT_EQ(profile.remove_key("a", "b"), ERROR_ACCESS_DENIED);
  EXPECT_EQ(profile.remove_application("a"), ERROR_ACCESS_DENIED);
  EXPECT_EQ(test::read_file(path), "zvx-profile 1\na\tb\tc\n");
  // Not even a lock file appears, so the refusal comes before the lock is taken.
  EXPECT_EQ(folder_names(scratch.path()), std::vector<std::string>{"ro.ini"});
  EXPECT_EQ(value_of(profile, "a", "b"), "c");  // still readable
}

TEST(Profile, LinksAndFoldersAreNotProfiles) {
  ScratchDir scratch;
  const std::string target = scratch.write("target.ini", "zvx-profile 1\n");
  ASSERT_EQ(::symlink(target.c_str(), (scratch / "link.ini").c_str()), 0);
  Profile link(scratch / "link.ini");
  EXPECT_EQ(link.write("a", "b", "c"), ERROR_TOO_MANY_LINKS);
  // Had the link been followed, the entry would have landed in the target file.
  EXPECT_EQ(test::read_file(target), "zvx-profile 1\n");
  Profile folder(scratch.mkdir("folder.ini"));
  EXPECT_EQ(folder.check(), ERROR_NOT_REGULAR_FILE);
}

TEST(Profile, SeesChangesOfOtherWritersAndDropsItsCacheOnRequest) {
  ScratchDir scratch;
  const std::string path = scratch / "p.ini";
  // Two objects on one path have separate caches, so they act like two processes sharing the file.
  Profile first(path), second(path);
  ASSERT_EQ(first.write("a", "k", "1"), NO_ERROR);
  EXPECT_EQ(value_of(second, "a", "k"), "1");
  ASSERT_EQ(second.write("a", "k", "2"), NO_ERROR);
  EXPECT_EQ(value_of(first, "a", "k"), "2");
  // A write keeps what another writer added since this one last read.
  ASSERT_EQ(first.write("a", "other", "3"), NO_ERROR);
  EXPECT_EQ(value_of(second, "a", "k"), "2");
  EXPECT_EQ(value_of(second, "a", "other"), "3");
  // With the cache gone the value has to be read from disk again.
  first.drop_cache();
  EXPECT_EQ(value_of(first, "a", "other"), "3");
}

TEST(Profile, ConcurrentWritersLoseNothing) {
  ScratchDir scratch;
  const std::string path = scratch / "p.ini";
  // Each thread opens its own Profile, so the object's mutex cannot help; the lock file alone has
  // to order the two writers.
  auto writer = [&](std::string app) {
    Profile profile(path);
    for (int i = 0; i < 40; ++i) EXPECT_EQ(profile.write(app, std::to_string(i), "v"), NO_ERROR);
  };
  std::thread a(writer, "A"), b(writer, "B");
  a.join();
  b.join();
  Profile reader(path);
  std::vector<std::string> keys;
  for (const char* app : {"A", "B"}) {
    ASSERT_EQ(reader.keys(app, keys), NO_ERROR);
    // If one writer replaced the file from stale contents, entries of the other would vanish and a
    // count would fall below 40.
    EXPECT_EQ(keys.size(), 40u) << app;
  }
}

TEST(Profile, DefaultLocationIsCreatedOnFirstWrite) {
  ScratchDir scratch;
  // Neither "config" nor "config/zvx" exists yet; the true argument lets the first write create
  // both. Without it, as below, the write fails.
  Profile profile(scratch / "config/zvx/user.ini", true);
  ASSERT_EQ(profile.write("a", "b", "c"), NO_ERROR);
  EXPECT_EQ(test::read_file(scratch / "config/zvx/user.ini"), "zvx-profile 1\na\tb\tc\n");
  Profile elsewhere(scratch / "nowhere/user.ini");
  EXPECT_EQ(elsewhere.write("a", "b", "c"), ERROR_PATH_NOT_FOUND);
}

// Saves the four variables that decide the default paths and restores them after each test, since
// the environment is shared by the whole process.
class ProcessProfiles : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* name : {"USER_INI", "SYSTEM_INI", "XDG_CONFIG_HOME", "HOME"}) {
      const char* value = std::getenv(name);
      // The value is copied because a later setenv may invalidate the pointer from getenv. nullopt
      // records an unset variable, so TearDown unsets it instead of setting it to empty.
      saved.emplace_back(name, value ? std::optional<std::string>(value) : std::nullopt);
    }
  }
  void TearDown() override {
    for (const auto& [name, value] : saved)
      value ? ::setenv(name.c_str(), value->c_str(), 1) : ::unsetenv(name.c_str());
  }
  std::vector<std::pair<std::string, std::optional<std::string>>> saved;
  ScratchDir scratch;
};

TEST_F(ProcessProfiles, PathsComeFromTheEnvironment) {
  ::unsetenv("USER_INI");
  ::unsetenv("SYSTEM_INI");
  ::setenv("XDG_CONFIG_HOME", "/cfg", 1);
  EXPECT_EQ(default_profile_path(ProfileKind::user), "/cfg/zvx/user.ini");
  EXPECT_EQ(default_profile_path(ProfileKind::system), "/cfg/zvx/system.ini");
  ::setenv("XDG_CONFIG_HOME", "relative", 1);  // not absolute: ignored
  ::setenv("HOME", "/home/u", 1);
  EXPECT_EQ(default_profile_path(ProfileKind::user), "/home/u/.config/zvx/user.ini");
  ::setenv("USER_INI", "/x/u.ini", 1);
  ::setenv("SYSTEM_INI", "", 1);  // empty: as if unset
  // USER_INI gives the complete path, so no zvx folder or file name is added.
  EXPECT_EQ(default_profile_path(ProfileKind::user), "/x/u.ini");
  EXPECT_EQ(default_profile_path(ProfileKind::system), "/home/u/.config/zvx/system.ini");
  ::unsetenv("HOME");
  // SYSTEM_INI is empty, XDG_CONFIG_HOME is relative and HOME is unset, so no source of a folder
  // is left.
  EXPECT_EQ(default_profile_path(ProfileKind::system), "");
  Profile nowhere("");
  EXPECT_EQ(nowhere.write("a", "b", "c"), ERROR_PATH_NOT_FOUND);
}

TEST_F(ProcessProfiles, ResetSwitchesFilesOnlyWhenBothAreProfiles) {
  const std::string user = scratch.write("u.ini", "zvx-profile 1\napp\tkey\tuser\n");
  const std::string system = scratch.write("s.ini", "zvx-profile 1\napp\tkey\tsystem\n");
  const std::string bad = scratch.write("bad.ini", "not a profile\n");
  ASSERT_EQ(reset_process_profiles(user, system), NO_ERROR);
  EXPECT_EQ(process_profile(ProfileKind::user).path(), user);
  EXPECT_EQ(value_of(process_profile(ProfileKind::user), "app", "key"), "user");
  EXPECT_EQ(value_of(process_profile(ProfileKind::system), "app", "key"), "system");

  // The first argument is a valid profile different from the current one, so a reset that switched
  // the user file before checking the second would show in the next line.
  EXPECT_EQ(reset_process_profiles(system, bad), ERROR_INVALID_DATA);
  EXPECT_EQ(process_profile(ProfileKind::user).path(), user);
  // A missing file counts as an empty profile, so the switch succeeds and the key is then absent.
  EXPECT_EQ(reset_process_profiles(scratch / "missing.ini", system), NO_ERROR);
  EXPECT_EQ(value_of(process_profile(ProfileKind::user), "app", "key"), std::nullopt);
}

}  // namespace
}  // namespace zvx::os
