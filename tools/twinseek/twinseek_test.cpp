/*
 * Runs the built twinseek program on small file trees made in a scratch folder and checks its
 * output, messages and exit status. Where the expected lines are known beforehand they are
 * compared as text, and there walk order matters, because the earliest file of a group becomes the
 * companion. For the generated tree the expectation comes from jdupes and fdupes instead: both
 * outputs are reduced to sets of path groups, so neither the order of groups nor the choice of
 * companion counts.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "platform/files.h"
#include "support/scratch.h"

namespace zvx::test {
namespace {

namespace fs = std::filesystem;
using Groups = std::set<std::set<std::string>>;

class Twinseek : public ProgramTest {
 protected:
  // Groups from the peers' output: paths, a blank line after each group.
  static Groups peer_groups(const std::string& out) {
    Groups groups;
    std::set<std::string> group;
    std::istringstream in(out);
    for (std::string line; std::getline(in, line);) {
      if (line.empty()) {
        if (!group.empty()) groups.insert(group);
        group.clear();
      } else {
        // A leading "./" is dropped so that a path is spelt alike on both sides of the comparison.
        group.insert(line.rfind("./", 0) == 0 ? line.substr(2) : line);
      }
    }
    // Output that ends without a blank line still leaves its last group here.
    if (!group.empty()) groups.insert(group);
    return groups;
  }
  // Groups from our "duplicate (companion)" lines, brief form.
  static Groups our_groups(const std::string& out) {
    std::map<std::string, std::set<std::string>> by_first;
    std::istringstream in(out);
    for (std::string line; std::getline(in, line);) {
      // The last " (" is taken, so a duplicate's own name may contain one. For "b (a)" it is found
      // at 1, and the 5 - 1 - 3 = 1 character from position 3 gives "a".
      const std::size_t open = line.rfind(" (");
      if (open == std::string::npos || line.back() != ')') continue;
      const std::string first = line.substr(open + 2, line.size() - open - 3);
      // The companion has no line of its own, so it joins its group here. Duplicates of one group
      // name the same earliest file, which makes that path a sound key.
      by_first[first].insert(first);
      by_first[first].insert(line.substr(0, open));
    }
    Groups groups;
    for (const auto& [first, group] : by_first) groups.insert(group);
    return groups;
  }
};

TEST_F(Twinseek, EachDuplicateWithItsEarliestCompanion) {
  scratch.write("a", "same");
  scratch.write("b", "same");
  scratch.write("c", "same");
  scratch.write("d", "diff");  // the same size, other contents
  scratch.write("sub/e", "diff");
  scratch.write("sub/f", "same");
  scratch.write("e1", "");
  scratch.write("e2", "");
  // The walk handles subfolders first, so sub/e and sub/f come first.
  const auto r = run("twinseek", {"-B", "-S", "*"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  // Lines follow walk order although files are compared size by size in ascending order: the empty
  // pair is settled first, yet e2 is printed last.
  EXPECT_EQ(r.out,
            "a (sub/f)\nb (sub/f)\nc (sub/f)\nd (sub/e)\ne2 (e1)\n"
            "        5 duplicates,         8 files matched,         8 examined.\n");
  struct Case {
    std::vector<std::string> args;
    std::string out;
  };
  // "?" matches only the one-letter names a to d, hence 4 files matched. In the second case sub/
  // is walked before a, so sub/f is the companion, and -F- cuts it to "f".
  const Case cases[] = {
      {{"-B", "-NZ", "?"}, "b (a)\nc (a)\n        2 duplicates,         4 files matched,         4 examined.\n"},
      {{"-B", "-F-", "-U-", "sub/", "a"}, "a (f)\n"},
      {{"-B", "-C-", "-U-", "a", "b"}, "b\n"},
      {{"-Q", "-B", "a", "b", "c"}, "        2 duplicates,         3 files matched,         3 examined.\n"},
      {{"-U-", "-Q", "a", "b"}, ""},
  };
  for (const Case& c : cases) EXPECT_EQ(run("twinseek", c.args).out, c.out) << c.args[0];
  // Columns: the chosen times, size, attribute size and letters.
  const auto columns = run("twinseek", {"-Tcw", "-U-", "a", "b"});
  // The dates in this model line only supply its width; the check after it pins the part that does
  // not depend on the times.
  EXPECT_EQ(columns.out.size(), std::string("2026-01-01 00:00:00 2026-01-01 00:00:00             4       0 _____A b (a)\n").size())
      << columns.out;
  EXPECT_NE(columns.out.find("            4       0 _____A b (a)\n"), std::string::npos) << columns.out;
  const auto totals = run("twinseek", {"a", "b", "c"});
  // Only the duplicates are added up, not the file they repeat: 2 files of 4 bytes make 8.
  EXPECT_NE(totals.out.find("              8 bytes in         2 duplicates,         3 files matched,         3 examined.\n"),
            std::string::npos)
      << totals.out;
  // The allocated amount depends on the file system, so only the wording is checked.
  EXPECT_NE(totals.out.find(" bytes allocated.\n"), std::string::npos);
  // No operand: the current folder.
  EXPECT_EQ(run("twinseek", {"-B", "-U-", "-NZ"}).out, run("twinseek", {"-B", "-U-", "-NZ", "*"}).out);
}

// A regular file marked system takes part once /A admits system entries;
// links and FIFOs, which are system entries too, still do not.
TEST_F(Twinseek, SystemMarkedFilesAreCompared) {
  scratch.write("a", "same");
  scratch.write("s", "same");
  ASSERT_EQ(os::set_attributes(os::current_directory, (scratch / "s").c_str(), os::file_system | os::file_archived), 0);
  ASSERT_EQ(::symlink("a", (scratch / "l").c_str()), 0);
  ASSERT_EQ(::mkfifo((scratch / "f").c_str(), 0600), 0);
  // Without /A+s the walk leaves out s, so a has nothing to be compared with.
  EXPECT_EQ(run("twinseek", {"-B", "-U-", "*"}).out, "");
  // This run also admits the link l and the FIFO f. If collect() let links through, l would be
  // listed as a copy of a.
  const auto r = run("twinseek", {"-B", "-U-", "-A+s", "*"});
  EXPECT_EQ(r.out, "s (a)\n");
  EXPECT_EQ(r.err, "");
}

// The same groups as both peers on a generated tree.
TEST_F(Twinseek, AgreesWithJdupesAndFdupes) {
  // The fixed seed gives the same tree on each run, so a mismatch can be reproduced.
  std::mt19937 random(11);
  int n = 0;
  // The running number keeps names unique and picks the folder and the hidden names: with the stem
  // "dup", 7 gives "x/.dup7" and 9 gives "dup9".
  auto name = [&](const char* stem) {
    ++n;
    const std::string folder = n % 3 == 0 ? "" : n % 3 == 1 ? "x/" : "x/y/";
    return folder + (n % 7 == 0 ? "." : "") + stem + std::to_string(n);
  };
  for (int g = 0; g < 12; ++g) {
    // Sizes from 1 to 9000 fall on both sides of the 4096-byte first block, so groups settled
    // after one fingerprint and groups needing a second both occur.
    std::string contents(1 + random() % 9000, '\0');
    for (char& ch : contents) ch = static_cast<char>(random());
    const int copies = 2 + static_cast<int>(random() % 19);
    for (int k = 0; k < copies; ++k) scratch.write("t/" + name("dup"), contents);
    // The same size, differing in the last byte only; and other contents.
    std::string last = contents;
    // Above 4096 bytes this file has the same first-block fingerprint as the copies, and only
    // reading the whole contents tells it apart.
    last.back() = static_cast<char>(last.back() + 1);
    scratch.write("t/" + name("last"), last);
    std::string other(contents.size(), 'q');
    scratch.write("t/" + name("other"), other);
  }
  scratch.write("t/empty1", "");
  scratch.write("t/x/empty2", "");
  scratch.write("t/.hid/h1", "hidden twin");
  scratch.write("t/h2", "hidden twin");
  ASSERT_EQ(::symlink("h2", (scratch / "t/link").c_str()), 0);
  ASSERT_EQ(::mkfifo((scratch / "t/fifo").c_str(), 0600), 0);

  struct Peer {
    std::vector<std::string> peer;
    std::vector<std::string> ours;
  };
  // The options must select the same files on both sides. jdupes skips empty files unless given
  // -z, while fdupes includes them unless given -n, so /NZ goes with the first and last cases. The
  // last also admits system entries, which must not bring in the link or the FIFO.
  const Peer peers[] = {
      {{"jdupes", "-r", "-q", "t"}, {"-S", "-A+H", "-NZ", "-B", "-E", "-U-", "t/"}},
      {{"jdupes", "-r", "-q", "-z", "t"}, {"-S", "-A+H", "-B", "-E", "-U-", "t/"}},
      {{"fdupes", "-r", "-q", "t"}, {"-S", "-A+H", "-B", "-E", "-U-", "t/"}},
      {{"fdupes", "-r", "-q", "-n", "t"}, {"-S", "-A+H+S", "-NZ", "-B", "-E", "-U-", "t/"}},
  };
  for (const Peer& p : peers) {
    const auto expected = run_command(p.peer, {.directory = scratch.path()});
    // 127 is the usual status for a command that was not found. A missing peer fails the test, but
    // the remaining ones are still tried.
    if (expected.status == 127 || (expected.status != 0 && expected.out.empty())) {
      ADD_FAILURE() << p.peer[0] << " did not run: " << expected.err;
      continue;
    }
    const auto r = run("twinseek", p.ours);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(our_groups(r.out), peer_groups(expected.out)) << p.peer[0] << " " << p.peer.back();
  }
}

TEST_F(Twinseek, WorstCases) {
  // With one more byte each file is 8192 bytes long and shares its first 4096 with the others, so
  // the first fingerprint separates nothing and the full one has to.
  const std::string block(8191, 'w');
  for (int i = 0; i < 2000; ++i) {
    scratch.write("last/" + std::to_string(10000 + i), block + static_cast<char>(i));  // 256 values, then repeats
    scratch.write("same/" + std::to_string(10000 + i), block + 'x');
  }
  const auto distinct = run("twinseek", {"-Q", "-B", "last/"});
  // Last bytes repeat every 256 files: 2000 - 256 files are copies.
  EXPECT_EQ(distinct.out, "    1,744 duplicates,     2,000 files matched,     2,000 examined.\n");
  const auto r = run("twinseek", {"-B", "-U-", "same/"});
  std::istringstream lines(r.out);
  int count = 0;
  // 13 is the length of " (same/10000)": every later file must name the first one, not its nearest
  // predecessor.
  for (std::string line; std::getline(lines, line); ++count) EXPECT_EQ(line.substr(line.size() - 13), " (same/10000)") << line;
  EXPECT_EQ(count, 1999);
  // File 10256 is written with i = 256, which wraps to the same last byte as i = 0, so its
  // companion is 10000.
  const auto first = run("twinseek", {"-B", "-U-", "last/1000?", "last/1025?"});
  EXPECT_NE(first.out.find("last/10256 (last/10000)\n"), std::string::npos) << first.out;
}

// Files and folders that cannot be read are reported once each; the run
// goes on and they take no part.
TEST_F(Twinseek, UnreadableEntriesReportedOnce) {
  scratch.write("a", "twin");
  scratch.write("b", "twin");
  scratch.write("c", "twin");
  scratch.write("closed/x", "twin");
  ::chmod(scratch.path().c_str(), 0755);  // searchable by the user the test runs as
  ::chmod((scratch / "b").c_str(), 0);
  ::chmod((scratch / "closed").c_str(), 0);
  std::vector<std::string> argv;
  // Root may read files whatever their mode, so the program is then started under an ordinary user
  // id, for which the closed entries really are closed.
  if (::geteuid() == 0) argv = {"setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"};
  argv.insert(argv.end(), {bin_dir() + "/twinseek", "-B", "-S", "-U-", "*"});
  const auto r = run_command(argv, {.directory = scratch.path()});
  ::chmod((scratch / "closed").c_str(), 0755);
  EXPECT_EQ(r.status, 0);
  // b fails at its first fingerprint and drops out of the class, which leaves a and c to be
  // paired.
  EXPECT_EQ(r.out, "c (a)\n");
  // The folder comes first because the walk ends before any file is opened for comparison.
  EXPECT_EQ(r.err, "Access is denied. \"closed/*\"\nAccess is denied. \"b\"\n");
}

TEST_F(Twinseek, CommandLineErrors) {
  const std::pair<std::vector<std::string>, const char*> cases[] = {
      {{"-Tx"}, "The time-stamp selector starting at \"x\""},
      {{"-T"}, "The time-stamp selector starting at \"\""},
      {{"-K"}, "Unknown switch \"K\""},
      {{"-A+"}, "The attribute rule starting at \"+\""},
  };
  for (const auto& [args, start] : cases) {
    const auto r = run("twinseek", args);
    EXPECT_EQ(r.status, 1);
    // Only the start of the message is compared, so the text after the quoted part may vary.
    EXPECT_EQ(r.err.rfind(start, 0), 0u) << r.err;
  }
}

}  // namespace
}  // namespace zvx::test
