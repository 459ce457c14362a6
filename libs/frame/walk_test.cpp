/*
 * Compares the file walk with find run on the same tree, then checks platform calls for extended
 * attributes, renaming, handle types and packed times. The walk tests record paths through an
 * action and compare them as relative names. In the masks the low byte holds the bits an entry may
 * have and the high byte those it must have: 0x01 read-only, 0x02 hidden, 0x04 system, 0x10
 * directory, 0x20 archived. So 0x37 allows all five and 0x1037 also requires a directory, while a
 * descent mask without 0x10 enters no subdirectory.
 */
#include "frame/walk.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <map>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "support/scratch.h"

namespace zvx {
namespace {

// The test framework constructs a new fixture for each test, so files and attributes a test adds
// to its tree do not reach the others.
class Walk : public ::testing::Test {
 protected:
  // A tree of random depth and width with hidden files and folders, links
  // into and out of the tree, a FIFO and read-only files.
  void SetUp() override {
    // The fixed seed makes the same tree on each run. Values are reduced with % because the
    // generator's sequence is set by the standard, while that of the library's distributions is
    // not. Adding or moving a draw changes everything after it.
    std::mt19937 random(7);
    outside = scratch.mkdir("outside");
    scratch.write("outside/secret.txt", "x");
    root = scratch.mkdir("tree");
    std::vector<std::string> folders = {""};
    // A parent is picked among the folders made so far, with "" standing for the root, so it
    // exists already. The first folder can only land in the root, and the link made in Dir0 below
    // needs the seed to leave that name without a dot. The number keeps names unique.
    for (int i = 0; i < 40; ++i) {
      const std::string parent = folders[random() % folders.size()];
      std::string name = random() % 5 == 0 ? ".Dir" : "Dir";
      name += std::to_string(i);
      folders.push_back(parent + name + "/");
      scratch.mkdir("tree/" + parent + name);
    }
    // The mixed case shows whether names are matched without regard to case, as find does with
    // -iname.
    const char* extensions[] = {".txt", ".TXT", ".doc", "", ".Txt"};
    for (int i = 0; i < 200; ++i) {
      const std::string folder = folders[random() % folders.size()];
      std::string name = random() % 6 == 0 ? ".f" : "f";
      name += std::to_string(i);
      name += extensions[random() % 5];
      const std::string path = scratch.write("tree/" + folder + name, "data");
      // Without the owner's write bit a file counts as read-only, which the masks without 0x01
      // must leave out.
      if (random() % 7 == 0) ::chmod(path.c_str(), 0444);
    }
    // Following this link would list paths that begin with "out/". A failed assertion in SetUp
    // also keeps the test body from running.
    ASSERT_EQ(::symlink(outside.c_str(), (root + "/out").c_str()), 0);
    ASSERT_EQ(::symlink("../outside/secret.txt", (root + "/Dir0/secret.txt").c_str()), 0);
    // The name matches "*.txt", so only the kind of entry keeps it out of searches for plain
    // files.
    ASSERT_EQ(::mkfifo((root + "/pipe.txt").c_str(), 0644), 0);
  }

  // Runs one walk from the root and returns the matched paths in the order the action received
  // them. Failures and empty matches are silenced in a copy of the settings, so a test may expect
  // an empty result without a message. The action never stops the walk, hence the expected true.
  std::vector<std::string> walk(const WalkSettings& settings, const std::string& pattern, WalkCounters* counters = nullptr) {
    std::vector<std::string> paths;
    WalkSettings quiet = settings;
    quiet.quiet = 1;
    WalkCounters own;
    const WalkActions actions{.file = [&](const WalkEntry& e) {
      // The root length includes the final slash: with "/t/tree/" it is 8, and "/t/tree/Dir0/f1"
      // becomes "Dir0/f1", the form that find() returns too.
      paths.push_back(e.path.substr(e.root_length));
      return true;
    }};
    EXPECT_TRUE(walk_filespec(root + "/", pattern, quiet, counters ? *counters : own, actions));
    return paths;
  }

  // Lists what find reports below the root for the given tests. The minimum depth of 1 leaves out
  // the root itself, which the walk does not hand to its action either. Output is split at line
  // ends, so names in the tree must not contain any.
  std::vector<std::string> find(const std::vector<std::string>& tests) {
    std::vector<std::string> argv = {"find", ".", "-depth", "-mindepth", "1"};
    argv.insert(argv.end(), tests.begin(), tests.end());
    test::RunOptions options;
    options.directory = root;
    const auto result = test::run_command(argv, options);
    EXPECT_EQ(result.status, 0) << result.err;
    std::vector<std::string> paths;
    std::istringstream lines(result.out);
    for (std::string line; std::getline(lines, line);) paths.push_back(line.substr(2));  // "./"
    return paths;
  }

  // find does not promise the walk's order among siblings, so the two lists are compared sorted,
  // and order is checked separately.
  static std::vector<std::string> sorted(std::vector<std::string> v) {
    std::sort(v.begin(), v.end());
    return v;
  }

  // Post-order: no directory comes before an entry inside it.
  static void expect_post_order(const std::vector<std::string>& paths) {
    // Each prefix that ends before a slash is an ancestor: for "Dir0/Dir3/f1" these are "Dir0" and
    // "Dir0/Dir3". An ancestor missing from the list is passed over, since a mask or pattern may
    // have left it out.
    std::map<std::string, std::size_t> position;
    for (std::size_t i = 0; i < paths.size(); ++i) position[paths[i]] = i;
    for (std::size_t i = 0; i < paths.size(); ++i) {
      for (std::size_t slash = paths[i].find('/'); slash != std::string::npos; slash = paths[i].find('/', slash + 1)) {
        const auto parent = position.find(paths[i].substr(0, slash));
        if (parent != position.end()) {
          EXPECT_GT(parent->second, i) << paths[i];
        }
      }
    }
  }

  test::ScratchDir scratch;
  std::string root, outside;
};

TEST_F(Walk, EveryEntryLikeFindDepth) {
  WalkCounters counters;
  const auto ours = walk({.files = 0x37, .descent = 0x37}, "*", &counters);
  EXPECT_EQ(sorted(ours), sorted(find({})));
  expect_post_order(ours);
  // The counter rises just before each call of the action, so it must equal the number of paths
  // recorded.
  EXPECT_EQ(counters.matched, ours.size());
  // The links are listed, never followed.
  for (const std::string& p : ours) EXPECT_EQ(p.find("out/"), std::string::npos) << p;
  // The same walk twice gives the same order.
  EXPECT_EQ(walk({.files = 0x37, .descent = 0x37}, "*"), ours);
}

// Each find expression restates a mask. Links and the FIFO have the system bit, so a mask without
// 0x04 corresponds to "-type f". Mask 0x20 does not allow read-only, hence the test for the
// owner's write bit. Descent 0x35 lacks only the hidden bit, so nothing below a dot folder may
// appear, and descent 0x21 lacks 0x10, which corresponds to "-maxdepth 1".
TEST_F(Walk, SelectionLikeFind) {
  // Default mask: read-only and archived files, nothing hidden or system.
  EXPECT_EQ(sorted(walk({.files = 0x21, .descent = 0x37}, "*.txt")),
            sorted(find({"-type", "f", "!", "-name", ".*", "-iname", "*.txt"})));
  // No descent into hidden folders, and no read-only files.
  EXPECT_EQ(sorted(walk({.files = 0x20, .descent = 0x35}, "*.{txt,doc}")),
            sorted(find({"!", "-path", "*/.*", "-type", "f", "-perm", "-u=w", "(", "-iname", "*.txt", "-o",
                         "-iname", "*.doc", ")"})));
  // Only directories, and no descent at all.
  EXPECT_EQ(sorted(walk({.files = 0x1037, .descent = 0x21}, "dir[0-9]")),
            sorted(find({"-maxdepth", "1", "-type", "d", "-iname", "dir[0-9]"})));
  // Hidden files only, a must-have bit.
  EXPECT_EQ(sorted(walk({.files = 0x0223, .descent = 0x37}, "*")),
            sorted(find({"-type", "f", "-name", ".*"})));
}

// Tools that let the /A mask decide about "." and "..": they are plain
// folders, returned only when directories are asked for.
TEST_F(Walk, DotEntriesWhenAskedFor) {
  // find leaves out its starting point and has no entry for the parent, so both names are added by
  // hand.
  auto expected = sorted(find({"-maxdepth", "1", "-type", "d"}));
  expected.insert(expected.begin(), {".", ".."});
  EXPECT_EQ(sorted(walk({.files = 0x1037, .descent = 0x21, .skip_dot_entries = false}, "*")), sorted(expected));
  // Mask 0x1031 does not allow hidden entries, so the dot folders of the tree drop out although
  // ".*" matches them; "." and ".." stay because their leading dot does not make them hidden.
  EXPECT_EQ(walk({.files = 0x1031, .descent = 0x21, .skip_dot_entries = false}, ".*"),
            (std::vector<std::string>{".", ".."}));
  EXPECT_TRUE(walk({.files = 0x21, .descent = 0x21, .skip_dot_entries = false}, ".*").empty());
}

// The file's name has no leading dot, so only the stored bit can hide it: mask 0x21 must miss it
// and 0x23, which adds 0x02, must find it. Setting attributes replaces the whole set, so read-only
// alone clears hidden and archived.
TEST_F(Walk, StoredBitsTakePart) {
  scratch.write("tree/plain.dat", "x");
  ASSERT_EQ(os::set_attributes(os::current_directory, (root + "/plain.dat").c_str(), os::file_hidden | os::file_archived),
            os::NO_ERROR);
  os::FileStatus status;
  ASSERT_EQ(os::query_status(os::current_directory, (root + "/plain.dat").c_str(), false, status), os::NO_ERROR);
  EXPECT_EQ(status.attributes, os::file_hidden | os::file_archived);
  EXPECT_TRUE(walk({.files = 0x21, .descent = 0x21}, "plain.dat").empty());
  EXPECT_EQ(walk({.files = 0x23, .descent = 0x21}, "plain.dat"), std::vector<std::string>{"plain.dat"});
  // Clearing archived on a regular file is kept too; a read-only bit is the mode.
  ASSERT_EQ(os::set_attributes(os::current_directory, (root + "/plain.dat").c_str(), os::file_read_only), os::NO_ERROR);
  ASSERT_EQ(os::query_status(os::current_directory, (root + "/plain.dat").c_str(), false, status), os::NO_ERROR);
  EXPECT_EQ(status.attributes, os::file_read_only);
  struct stat st;
  ASSERT_EQ(::stat((root + "/plain.dat").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & S_IWUSR, 0u);
}

// A folder large enough for its attribute queries to be shared out, with
// stored bits on a few entries: every rule sees them, whether or not the
// action asks for the entries' details.
TEST_F(Walk, StoredBitsTakePartInLargeFolders) {
  scratch.mkdir("tree/big");
  std::vector<std::string> all;
  for (int i = 0; i < 100; ++i) {
    // Padding to three digits makes the order of creation the sorted order, f007 before f042, so
    // the expected lists can be compared with the walk's result without sorting.
    const std::string name = "f" + std::string(i < 10 ? "00" : "0") + std::to_string(i);
    scratch.write("tree/big/" + name, "x");
    all.push_back(name);
  }
  const std::string big = root + "/big/";
  // The first two keep the archived bit so that only hidden or system tells them apart from the
  // rest. The third has its archived bit cleared, which ordinary files have without anything
  // stored.
  for (const auto& [name, bits] : {std::pair{"f007", os::file_hidden | os::file_archived},
                                   std::pair{"f042", os::file_system | os::file_archived}, std::pair{"f077", 0}}) {
    if (os::set_attributes(os::current_directory, (big + name).c_str(), static_cast<std::uint8_t>(bits)) != os::NO_ERROR)
      GTEST_SKIP() << "the scratch folder's file system has no user extended attributes";
  }
  auto without = [&](std::initializer_list<const char*> names) {
    std::vector<std::string> kept;
    for (const std::string& path : all)
      if (std::none_of(names.begin(), names.end(), [&](const char* n) { return path == n; }))
        kept.push_back(path);
    return kept;
  };
  // With details off, the walk chooses from the mask how much to read. Mask 0x37 allows every
  // stored bit and requires none, so names and types are enough; the other four forbid or require
  // a stored bit, so those bits must be read. With details on, entries are read in full. The
  // expected names are the same either way.
  const struct {
    AttributeMask files;
    std::vector<std::string> expected;
  } cases[] = {
      {0x31, without({"f007", "f042"})},        // hidden and system not allowed
      {0x37, all},                              // nothing depends on stored bits
      {0x2037, without({"f077"})},              // archived required
      {0x17, {"f077"}},                         // archived not allowed
      {0x0237, {"f007"}},                       // hidden required
  };
  for (const auto& c : cases)
    for (const bool details : {true, false}) {
      std::vector<std::string> names;
      WalkCounters counters;
      const WalkSettings settings{.files = c.files, .descent = 0x21, .quiet = 1, .entry_details = details};
      walk_filespec(big, "f*", settings, counters, {.file = [&](const WalkEntry& e) {
                      names.push_back(e.name);
                      return true;
                    }});
      EXPECT_EQ(names, c.expected) << std::hex << c.files << " details " << details;
    }
}

// Walks that read subdirectories ahead see the same entries in the same
// order, with the same counts, as those that read each on entering it;
// also when stored bits keep a folder out, an action skips one or stops.
TEST_F(Walk, ReadingAheadKeepsOrderAndCounts) {
  scratch.mkdir("tree/Stored");
  scratch.write("tree/Stored/inside.txt", "x");
  if (os::set_attributes(os::current_directory, (root + "/Stored").c_str(), os::file_hidden) != os::NO_ERROR)
    GTEST_SKIP() << "the scratch folder's file system has no user extended attributes";
  // The limit is passed by value, so each run counts down its own copy.
  const auto walk_with = [&](WalkSettings settings, int stop_after) {
    std::vector<std::string> seen;
    WalkCounters counters;
    settings.quiet = 1;
    const WalkActions actions{
        .file =
            [&](const WalkEntry& e) {
              seen.push_back(e.path.substr(e.root_length));
              // A limit of 0 goes to -1 at the first entry and never comes back to zero, so the
              // walk runs to its end. With 50 the fiftieth call returns false, after its entry was
              // recorded.
              return --stop_after != 0;
            },
        .enter_directory = [&](const WalkEntry& e) { return e.name == std::string("Dir5") ? Descent::skip : Descent::enter; }};
    walk_filespec(root + "/", "*", settings, counters, actions);
    // Appending the counts as a last line lets one comparison cover order, entries and counters.
    seen.push_back(std::to_string(counters.examined) + " examined, " + std::to_string(counters.matched) + " matched");
    return seen;
  };
  for (const AttributeMask descent : {0x21, 0x37, 0x23})
    for (const int stop_after : {0, 50}) {
      WalkSettings settings{.files = 0x31, .descent = descent};
      const auto expected = walk_with(settings, stop_after);
      // Nothing else differs between the two runs. The setting is allowed here because the actions
      // only record and change nothing in the tree.
      settings.read_only = true;
      EXPECT_EQ(walk_with(settings, stop_after), expected) << std::hex << descent << " stop " << stop_after;
    }
}

TEST_F(Walk, ActionCanStopTheWalk) {
  int calls = 0;
  WalkCounters counters;
  // The third call returns false, since 3 < 3 does not hold. A count that stays at 3 shows that
  // the stop passes up through every level without another entry being handed over.
  const WalkActions actions{.file = [&](const WalkEntry&) { return ++calls < 3; }};
  EXPECT_FALSE(walk_filespec(root + "/", "*", {.files = 0x37, .descent = 0x37}, counters, actions));
  EXPECT_EQ(calls, 3);
}

TEST(ExtendedAttributes, NamesIgnoreCaseAndEmptyValuesRemove) {
  test::ScratchDir scratch;
  const std::string path = scratch.write("f", "data");
  os::DirHandle dir;
  ASSERT_EQ(os::open_directory((scratch.path() + "/").c_str(), dir), os::NO_ERROR);
  // The first write also finds out whether the file system supports these attributes. The skip
  // leaves the test at once, so the directory is closed before it.
  if (os::set_extended_attribute(dir, "f", ".SUBJECT", "first") == os::ERROR_EAS_NOT_SUPPORTED) {
    os::close_directory(dir);
    GTEST_SKIP() << "the scratch folder's file system has no user extended attributes";
  }
  std::string value;
  EXPECT_EQ(os::get_extended_attribute(dir, "f", ".subject", value), os::NO_ERROR);
  EXPECT_EQ(value, "first");
  // Writing under another spelling replaces the value; the name stays.
  EXPECT_EQ(os::set_extended_attribute(dir, "f", ".Subject", std::string("b\0c", 3)), os::NO_ERROR);
  std::vector<os::ExtendedAttribute> list;
  ASSERT_EQ(os::list_extended_attributes(dir, "f", list), os::NO_ERROR);
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0].name, ".SUBJECT");
  EXPECT_EQ(list[0].value, std::string("b\0c", 3));
  // The 8 and the 3 are the lengths of ".SUBJECT" and of the value, zero byte included, for a
  // total of 20. The status query below must give the same size even with attribute bits stored.
  EXPECT_EQ(os::extended_attribute_list_size(list), 4u + 5 + 8 + 3);
  // The stored attribute bits are not one of the file's attributes.
  ASSERT_EQ(os::set_attributes(dir, "f", os::file_hidden), os::NO_ERROR);
  os::FileStatus status;
  ASSERT_EQ(os::query_status(dir, "f", true, status), os::NO_ERROR);
  EXPECT_EQ(status.ea_size, 4u + 5 + 8 + 3);
  EXPECT_EQ(status.attributes, os::file_hidden);
  EXPECT_EQ(os::set_extended_attribute(dir, "f", ".subject", ""), os::NO_ERROR);
  EXPECT_EQ(os::get_extended_attribute(dir, "f", ".SUBJECT", value), os::ERROR_INVALID_EA_NAME);
  EXPECT_EQ(os::set_extended_attribute(dir, "f", ".SUBJECT", ""), os::NO_ERROR);  // gone already
  EXPECT_EQ(test::read_file(path), "data");
  os::close_directory(dir);
}

TEST(RenameEntry, NeverReplaces) {
  test::ScratchDir scratch;
  scratch.write("a", "1");
  scratch.write("b", "2");
  os::DirHandle dir;
  ASSERT_EQ(os::open_directory((scratch.path() + "/").c_str(), dir), os::NO_ERROR);
  // The refused calls come first and must leave "a" in place, or the rename to "c" would have
  // nothing to work on. The contents read at the end show that "b" was not overwritten and that
  // "c" holds the data of "a".
  EXPECT_EQ(os::rename_entry(dir, "a", "b"), os::ERROR_FILE_EXISTS);
  EXPECT_EQ(os::rename_entry(dir, "a", "x/y"), os::ERROR_INVALID_NAME);
  EXPECT_EQ(os::rename_entry(dir, "a", "c"), os::NO_ERROR);
  EXPECT_EQ(os::rename_entry(dir, "missing", "d"), os::ERROR_FILE_NOT_FOUND);
  os::close_directory(dir);
  EXPECT_EQ(scratch.read("b"), "2");
  EXPECT_EQ(scratch.read("c"), "1");
}

// Colours are used only on terminals: a terminal is a character device.
TEST(HandleType, FilesPipesAndDevices) {
  test::ScratchDir scratch;
  const std::string path = scratch.write("f", "");
  const int file = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  const int device = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
  int pipe_ends[2];
  ASSERT_EQ(::pipe2(pipe_ends, O_CLOEXEC), 0);
  EXPECT_EQ(os::query_handle_type(file), os::HandleType::file);
  EXPECT_EQ(os::query_handle_type(device), os::HandleType::character_device);
  EXPECT_EQ(os::query_handle_type(pipe_ends[0]), os::HandleType::pipe);
  for (int fd : {file, device, pipe_ends[0], pipe_ends[1]}) ::close(fd);
  // The number must be queried before anything else is opened, as the system hands out the lowest
  // free descriptor and would soon use it again.
  EXPECT_EQ(os::query_handle_type(file), os::HandleType::unknown);
}

TEST(PackTime, UniversalTimeClamped) {
  struct Case {
    // The last case exceeds 32 bits, so the seconds need a 64-bit type.
    std::int64_t seconds;
    unsigned year, month, day, hour, minute, second;
  };
  const Case cases[] = {
      {0, 1980, 1, 1, 0, 0, 0},                    // before 1980
      {951782399, 2000, 2, 28, 23, 59, 58},        // odd seconds drop to even
      {951782400 + 86400, 2000, 3, 1, 0, 0, 0},    // leap day passed
      {1798761599, 2026, 12, 31, 23, 59, 58},
      {99999999999, 2107, 12, 31, 23, 59, 58},     // after 2107
  };
  for (const Case& c : cases) {
    std::uint16_t date, time;
    os::pack_time(c.seconds, date, time);
    // The date holds years since 1980 above bit 8, the month in four bits and the day in five. For
    // 28 February 2000 it is 20 * 512 + 2 * 32 + 28 = 10332. Seven bits for the year reach 127,
    // which is why 2107 is the last one.
    EXPECT_EQ((date >> 9) + 1980u, c.year) << c.seconds;
    EXPECT_EQ((date >> 5) & 15u, c.month) << c.seconds;
    EXPECT_EQ(date & 31u, c.day) << c.seconds;
    EXPECT_EQ(time >> 11, c.hour) << c.seconds;
    EXPECT_EQ((time >> 5) & 63u, c.minute) << c.seconds;
    // Five bits cannot hold 59, so seconds are stored halved: 59 becomes 29 and reads back as 58.
    EXPECT_EQ((time & 31u) * 2, c.second) << c.seconds;
  }
}

}  // namespace
}  // namespace zvx
