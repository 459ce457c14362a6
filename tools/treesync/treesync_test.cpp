/*
 * Runs the treesync program on small source and destination trees in a scratch folder and checks
 * its exit status, exact messages and what is left on disk. A typical test builds `src` and `dst`
 * with `file`, which pins modification times so that which side is newer never depends on the
 * clock, runs the program through `sync` or `run`, then reads files back or compares `snapshot`
 * maps taken before and after. The swapped-folder test calls the `os` functions directly instead,
 * and tests that depend on missing rights drop to an unprivileged user when started as root.
 */
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "platform/files.h"
#include "support/scratch.h"

namespace zvx::test {
namespace {

namespace fs = std::filesystem;

// Everything a tree holds that a copy must reproduce: per entry its kind,
// contents or link target, modification time (files) and user attributes.
std::map<std::string, std::string> snapshot(const std::string& root, bool with_folder_times = false) {
  std::map<std::string, std::string> result;
  // A missing root gives an empty map; the iterator below would throw on it.
  if (!fs::exists(fs::symlink_status(root))) return result;
  // The iterator does not descend through links by default, so a linked folder is one entry and
  // nothing behind it is recorded.
  for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator(); ++it) {
    const std::string path = it->path().string();
    // The extra 1 skips the slash, so `root` must not end in one: root `/t/dst` and path
    // `/t/dst/sub/a` give `sub/a`. Relative names let two different trees compare equal.
    const std::string name = path.substr(root.size() + 1);
    struct stat st;
    ::lstat(path.c_str(), &st);
    std::string line;
    if (S_ISLNK(st.st_mode)) {
      line = "link " + fs::read_symlink(path).string();
    } else if (S_ISDIR(st.st_mode)) {
      line = "folder";
      // Adding or removing an entry changes its folder's time, so folder times count only where a
      // test expects no change whatsoever.
      if (with_folder_times) line += " " + std::to_string(st.st_mtim.tv_sec) + "." + std::to_string(st.st_mtim.tv_nsec);
    } else {
      // Nanoseconds are not padded: a whole second ends in `.0`, which the expected strings in the
      // tests rely on.
      line = "file " + read_file(path) + " @" + std::to_string(st.st_mtim.tv_sec) + "." +
             std::to_string(st.st_mtim.tv_nsec) + ((st.st_mode & S_IWUSR) ? "" : " read-only");
    }
    char names[4096];
    // The call returns -1 where attributes cannot be listed, and the loop then does not run.
    const ssize_t n = ::llistxattr(path.c_str(), names, sizeof names);
    // Names lie end to end, each closed by a NUL. For `user.a` and `user.b`, n is 14 and i goes 0,
    // 7, 14.
    for (ssize_t i = 0; i < n; i += static_cast<ssize_t>(std::strlen(names + i)) + 1) {
      // Other namespaces, such as `security.`, may be filled in by the system and would make equal
      // trees differ.
      if (std::strncmp(names + i, "user.", 5) != 0) continue;
      char value[256];
      const ssize_t v = ::lgetxattr(path.c_str(), names + i, value, sizeof value);
      line += std::string(" ") + (names + i) + "=" + std::string(value, v > 0 ? static_cast<std::size_t>(v) : 0);
    }
    result[name] = line;
  }
  return result;
}

// An ASSERT returns only from the function holding it and needs that function to be void. A
// failure here marks the test as failed, but the caller carries on.
void set_time(const std::string& path, std::int64_t seconds, long nanoseconds = 0) {
  // The first element is the access time, the second the modification time; both get the same
  // value.
  const struct timespec times[2] = {{seconds, nanoseconds}, {seconds, nanoseconds}};
  ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW), 0) << path;
}

void set_attribute(const std::string& path, const std::string& name, const std::string& value) {
  ASSERT_EQ(::setxattr(path.c_str(), name.c_str(), value.data(), value.size(), 0), 0) << path;
}

// Tests state ages as offsets from this point: a file at offset 100 is newer than one at the
// default 0.
constexpr std::int64_t base_time = 1700000000;

// Adds file building and a quieter run to the scratch folder and `run` that come from
// `ProgramTest`.
class Treesync : public ProgramTest {
 protected:
  // A file with contents and a modification time.
  std::string file(const std::string& name, const std::string& contents, std::int64_t offset = 0) {
    const std::string path = scratch.write(name, contents);
    // The time is set after the write, since writing would move it to the present. Setting an
    // attribute on the returned path later leaves the modification time alone.
    set_time(path, base_time + offset);
    return path;
  }
  RunResult sync(std::vector<std::string> args) {
    // With this switch the two closing lines of totals are not printed, so tests can compare the
    // listing alone. `args` is a copy, so the caller's list is unchanged.
    args.insert(args.begin(), "-U-");
    return run("treesync", args);
  }
};

TEST_F(Treesync, CopiesNewerAndDeletesOrphansNamingEachChange) {
  file("src/new.txt", "new");
  file("src/changed.txt", "v2", 100);
  file("dst/changed.txt", "v1");
  file("src/same.txt", "s");
  file("dst/same.txt", "s");
  file("src/older.txt", "old");
  file("dst/older.txt", "kept", 100);  // the destination is newer: left alone
  file("dst/orphan.txt", "gone");
  file("src/sub/inner.txt", "i");
  file("dst/gone/deep/x", "x");
  // `run` rather than `sync`, so that the totals are printed and can be checked.
  const auto r = run("treesync", {"-S", "src/", "dst/"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "No more files match. \"dst/gone/*\"\n");  // it holds only a folder
  // The order is part of the check: a folder is created before its contents but deleted after
  // them, as only an empty folder can be removed. The 4 copied are `sub` and three files; the 4
  // deleted are two folders and two files.
  EXPECT_EQ(r.out,
            "COPY src/sub dst/sub\n"
            "COPY src/sub/inner.txt dst/sub/inner.txt\n"
            "COPY src/changed.txt dst/changed.txt\n"
            "COPY src/new.txt dst/new.txt\n"
            "DEL dst/gone/deep/x\n"
            "DEL dst/gone/deep\n"
            "DEL dst/gone\n"
            "DEL dst/orphan.txt\n"
            "        4 entries copied,         5 matched,         5 examined.\n"
            "        4 entries deleted,        10 matched,         7 examined.\n");
  auto after = snapshot(scratch / "dst");
  EXPECT_EQ(after["changed.txt"], "file v2 @" + std::to_string(base_time + 100) + ".0");
  EXPECT_EQ(after["older.txt"], "file kept @" + std::to_string(base_time + 100) + ".0");
  // `count` rather than `[]`, which would insert the missing name.
  EXPECT_EQ(after.count("orphan.txt"), 0u);
  EXPECT_EQ(after.count("gone"), 0u);
  // A second run has nothing to do.
  EXPECT_EQ(sync({"-S", "src/", "dst/"}).out, "");
}

TEST_F(Treesync, SwitchesChooseThePasses) {
  struct Case {
    std::vector<std::string> switches;
    bool copies, deletes;
  };
  // The signs read backwards at first sight: `-NOCOPY-` means the same as a bare `-NOCOPY`, while
  // `-NOCOPY+` turns copying back on. The last case shows that a later switch overrides an earlier
  // one.
  const Case cases[] = {
      {{}, true, true},
      {{"-NOCOPY"}, false, true},
      {{"-NODELETE"}, true, false},
      {{"-NOCOPY", "-NODELETE"}, false, false},
      {{"-NOCOPY-", "-NODELETE+"}, false, true},
      {{"-NOCOPY", "-NOCOPY+"}, true, true},
  };
  for (const Case& c : cases) {
    // The previous case may have copied `a` or left `b` behind, so each case starts from a fresh
    // destination.
    fs::remove_all(scratch / "dst");
    file("src/a", "a");
    file("dst/b", "b");
    auto args = c.switches;
    args.insert(args.end(), {"-Q", "src/", "dst/"});
    const auto r = sync(args);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(fs::exists(scratch / "dst/a"), c.copies) << c.switches.size();
    EXPECT_EQ(fs::exists(scratch / "dst/b"), !c.deletes) << c.switches.size();
  }
}

// The same result as the peer on a tree with additions, changes,
// deletions, a renamed folder, files facing folders both ways, attributes,
// hidden entries and a pattern.
TEST_F(Treesync, AgreesWithRsync) {
  if (run_command({"rsync", "--version"}).status != 0) GTEST_SKIP() << "rsync is not installed";
  struct Case {
    const char* source_pattern;
    const char* target_pattern;
    std::vector<std::string> filters;  // the peer's form of the patterns
    const char* errors;               // what cannot be done, reported on every run
    const char* again;
  };
  // In the second case `original/a.txt` is deleted but `b.doc` is outside the pattern. Removing
  // the folder is therefore tried, listed and refused on the first run and again on the second.
  const Case cases[] = {
      {"", "", {}, "", ""},
      // A folder the source lacks stays while it holds names outside the set.
      {"*.txt", "", {"--include=*/", "--include=*.txt", "--exclude=*"},
       "The directory is not empty. \"dst/original\"\n", "DEL dst/original\n"},
  };
  // A fixed seed gives the same file sizes on every run, so a failure can be repeated.
  std::mt19937 random(7);
  for (const Case& c : cases) {
    fs::remove_all(scratch / "src");
    fs::remove_all(scratch / "dst");
    fs::remove_all(scratch / "peer");
    for (int i = 0; i < 60; ++i) {
      // i % 6 below also fixes i % 2 and i % 3: added and unchanged files land at the top level,
      // and the added, deleted and newer-there files are all `.doc`. For example, i = 7 gives
      // `d3/f7.txt`, a changed file.
      const std::string folder = i % 3 == 0 ? "" : "d" + std::to_string(i % 4) + "/";
      const std::string name = folder + "f" + std::to_string(i) + (i % 2 ? ".txt" : ".doc");
      const std::string contents(random() % 3000, static_cast<char>('a' + i % 26));
      switch (i % 6) {
        case 0: file("src/" + name, contents); break;                                  // added
        case 1: file("src/" + name, contents, 50); file("dst/" + name, "old"); break;  // changed
        case 2: file("dst/" + name, contents); break;                                  // deleted
        case 3: file("src/" + name, contents); file("dst/" + name, contents); break;   // the same
        case 4: file("src/" + name, "older"); file("dst/" + name, contents, 50); break;  // newer there
        case 5: set_attribute(file("src/" + name, contents, 9), "user.note", "n" + std::to_string(i)); break;
      }
    }
    // These fixed entries add what the loop lacks, such as a `.txt` file to delete, which gives
    // the second case a deletion to make.
    file("src/renamed/a.txt", "a");
    file("src/renamed/b.doc", "b");
    file("dst/original/a.txt", "a");
    file("dst/original/b.doc", "b");
    file("src/facing.txt", "file where a folder is");
    file("dst/facing.txt/inside.txt", "in the way");
    file("src/upside.txt/in.txt", "folder where a file is");
    file("dst/upside.txt", "in the way");
    file("src/.hidden.txt", "h");
    file("dst/.kept.txt", "k");
    // The peer must start from the same destination, so this copy is made before either program
    // runs.
    fs::copy(scratch / "dst", scratch / "peer", fs::copy_options::recursive | fs::copy_options::copy_symlinks);
    // The copy keeps no times: take them from the first tree.
    for (auto& e : fs::recursive_directory_iterator(scratch / "dst")) {
      // Folders can be skipped because the comparison below leaves their times out.
      if (!e.is_regular_file()) continue;
      struct stat st;
      ::stat(e.path().c_str(), &st);
      set_time((scratch / "peer/") + e.path().string().substr((scratch / "dst/").size()), st.st_mtim.tv_sec,
               st.st_mtim.tv_nsec);
    }
    const auto before = snapshot(scratch / "dst");
    // rsync applies the first filter that matches. `--exclude=.*` has to precede the case's
    // filters, or `--include=*.txt` would admit `.hidden.txt`. `-u` keeps files that are newer in
    // the destination, and the exclusion also shields `.kept.txt` from `--delete`.
    std::vector<std::string> peer = {"rsync", "-rtXu", "--delete", "--modify-window=1", "--exclude=.*",
                                     "--no-links", "--no-specials", "--no-devices"};
    peer.insert(peer.end(), c.filters.begin(), c.filters.end());
    peer.insert(peer.end(), {"src/", "peer/"});
    const auto expected = run_command(peer, {.directory = scratch.path()});
    // Without a good run of the peer there is nothing to compare with, so the test stops here.
    ASSERT_EQ(expected.status, 0) << expected.err;
    const auto r = sync({"-S", "-E", std::string("src/") + c.source_pattern, std::string("dst/") + c.target_pattern});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, c.errors) << c.source_pattern;
    const auto ours = snapshot(scratch / "dst"), theirs = snapshot(scratch / "peer");
    EXPECT_EQ(ours, theirs) << c.source_pattern;
    // `diff` checks the contents again without relying on `snapshot`.
    EXPECT_EQ(run_command({"diff", "-r", "dst", "peer"}, {.directory = scratch.path()}).status, 0);
    // The listing names every entry that was added, changed or removed.
    std::map<std::string, std::string> changed;
    // First the entries that are new or differ from before, then those that vanished; only the
    // names are used afterwards.
    for (const auto& [name, line] : ours)
      if (before.count(name) == 0 || before.at(name) != line) changed[name] = line;
    for (const auto& [name, line] : before)
      if (ours.count(name) == 0) changed[name] = line;
    for (const auto& [name, line] : changed) {
      // The leading space and the newline pin the whole name, so `f1.txt` cannot match inside a
      // longer one. The destination comes last in both COPY and DEL lines, so one search serves
      // both.
      const bool listed = r.out.find(" dst/" + name + "\n") != std::string::npos;
      EXPECT_TRUE(listed) << name << " changed without a line";
    }
    EXPECT_EQ(sync({"-S", "-E", std::string("src/") + c.source_pattern, std::string("dst/") + c.target_pattern}).out,
              c.again)
        << "a second run changes nothing";
  }
}

// ---------------------------------------------------------------------------
// Safety rules, each tried.

TEST_F(Treesync, DeletesOnlyNamesThePatternMaps) {
  file("src/A.TXT", "a", 100);
  file("dst/A.BAK", "old a");
  file("dst/B.BAK", "orphan");
  file("dst/notes.doc", "unmapped");
  file("dst/C.TXT", "unmapped too");
  // `A.TXT` maps to `A.BAK`. `B.BAK` maps back to `B.TXT`, which the source lacks, so it is
  // deleted; the other two names do not fit `*.BAK` and stay.
  const auto r = sync({"src/*.TXT", "dst/*.BAK"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "COPY src/A.TXT dst/A.BAK\nDEL dst/B.BAK\n");
  EXPECT_EQ(scratch.read("dst/A.BAK"), "a");
  EXPECT_EQ(scratch.read("dst/notes.doc"), "unmapped");
  EXPECT_EQ(scratch.read("dst/C.TXT"), "unmapped too");
  // A source pattern with an all-names destination: only names the pattern
  // gives back are the synchronised set.
  file("dst2/notes.doc", "keep");
  file("dst2/old.TXT", "orphan");
  const auto all = sync({"-S", "src/*.TXT", "dst2/"});
  EXPECT_EQ(all.status, 0) << all.err;
  EXPECT_EQ(scratch.read("dst2/notes.doc"), "keep");
  EXPECT_FALSE(fs::exists(scratch / "dst2/old.TXT"));
}

TEST_F(Treesync, BadRootsChangeNothing) {
  file("src/a", "a");
  file("src/inner/b", "b");
  file("dst/precious", "p");
  file("plain", "a file, not a folder");
  const auto before = snapshot(scratch.path());
  struct Case {
    std::vector<std::string> args;
    const char* error;  // the start of standard error
  };
  // An empty expected text matches any message, so those cases only require that something is
  // reported. Overlap is tried in both directions, for the same folder, and for the same folder
  // spelled differently.
  const Case cases[] = {
      {{"srcc/", "dst/"}, "The path was not found. \"srcc/\""},
      {{"plain/", "dst/"}, ""},
      {{"src/", "dstt/"}, "The path was not found. \"dstt/\""},
      {{"src/", "src/inner/"}, "The trees \"src/\" and \"src/inner/\" overlap"},
      {{"src/inner/", "src/"}, "The trees"},
      {{"src/", "src/"}, "The trees"},
      {{"src/", "./src/"}, "The trees"},
      {{"", "dst/"}, ""},
      {{"src/", "dst/", "third"}, "Too many operands: \"third\""},
      {{"src/"}, "A file specification is required."},
      {{"-K", "src/", "dst/"}, "Unknown switch \"K\""},
  };
  for (const Case& c : cases) {
    auto args = c.args;
    args.insert(args.begin(), "-S");
    const auto r = run("treesync", args);
    EXPECT_EQ(r.status, 1) << c.args[0];
    EXPECT_EQ(r.out, "") << c.args[0];
    // `rfind` with position 0 tests whether the message starts with the expected text.
    EXPECT_EQ(r.err.rfind(c.error, 0), 0u) << r.err;
    EXPECT_FALSE(r.err.empty());
  }
  // The snapshot covers the whole scratch folder, so it would also show a mistyped destination
  // having been created.
  EXPECT_EQ(snapshot(scratch.path()), before);
  const auto help = run("treesync", {"/?"});
  EXPECT_EQ(help.status, 0);
  EXPECT_NE(help.out.find("Usage: TREESYNC"), std::string::npos);
}

TEST_F(Treesync, UnreadableSourceFolderDeletesNothingBelowIt) {
  file("src/locked/a", "a");
  file("dst/locked/a", "a");
  // If a folder that cannot be read were taken for an empty one, this file would count as an
  // orphan and be deleted.
  file("dst/locked/b", "only here");
  ::chmod((scratch / "src/locked").c_str(), 0);
  // As root every folder is readable: run as nobody over a tree it owns.
  const bool root = ::geteuid() == 0;
  if (root) {
    // The iterator does not yield its own starting folder, which is why the scratch folder is
    // handed over separately.
    for (auto& e : fs::recursive_directory_iterator(scratch.path()))
      ::lchown(e.path().c_str(), 65534, 65534);
    ::chown(scratch.path().c_str(), 65534, 65534);
  }
  std::vector<std::string> argv;
  // Supplementary groups are dropped too, since one of them could still grant access.
  if (root) argv = {"setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"};
  argv.insert(argv.end(), {bin_dir() + "/treesync", "-S", "-U-", "src/", "dst/"});
  const auto r = run_command(argv, {.directory = scratch.path()});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.err.find("src/locked"), std::string::npos) << r.err;
  EXPECT_EQ(scratch.read("dst/locked/b"), "only here");
  ::chmod((scratch / "src/locked").c_str(), 0755);
}

TEST_F(Treesync, LinksAreNeverFollowed) {
  const std::string outside = scratch.mkdir("outside");
  file("outside/victim", "must stay");
  file("src/real", "new contents", 100);
  file("src/folder/inside", "i");
  file("src/asfolder/x", "x");
  ASSERT_EQ(::symlink(outside.c_str(), (scratch / "src/linkdir").c_str()), 0);
  ASSERT_EQ(::symlink((outside + "/victim").c_str(), (scratch / "src/linkfile").c_str()), 0);
  scratch.mkdir("dst");
  // Destination links where a file and where a folder go.
  ASSERT_EQ(::symlink((outside + "/victim").c_str(), (scratch / "dst/real").c_str()), 0);
  ASSERT_EQ(::symlink(outside.c_str(), (scratch / "dst/folder").c_str()), 0);
  ASSERT_EQ(::symlink(outside.c_str(), (scratch / "dst/asfolder").c_str()), 0);
  ASSERT_EQ(::symlink(outside.c_str(), (scratch / "dst/orphanlink").c_str()), 0);
  const auto outside_before = snapshot(outside);

  // Without the delete pass a link where a folder goes stays, unentered.
  const auto kept = sync({"-S", "-NODELETE", "src/", "dst/"});
  EXPECT_EQ(kept.status, 0);
  EXPECT_NE(kept.err.find("\"dst/folder\""), std::string::npos) << kept.err;
  EXPECT_TRUE(fs::is_symlink(fs::symlink_status(scratch / "dst/folder")));
  // A link where a file goes is replaced by the file even without the delete pass.
  EXPECT_FALSE(fs::is_symlink(fs::symlink_status(scratch / "dst/real")));  // replaced
  EXPECT_EQ(snapshot(outside), outside_before);

  const auto r = sync({"-S", "src/", "dst/"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(snapshot(outside), outside_before);
  EXPECT_EQ(scratch.read("dst/real"), "new contents");
  // `symlink_status` looks at the entry itself; a plain `is_directory` would also accept the old
  // link to a folder.
  EXPECT_TRUE(fs::is_directory(fs::symlink_status(scratch / "dst/folder")));
  EXPECT_EQ(scratch.read("dst/folder/inside"), "i");
  EXPECT_FALSE(fs::exists(fs::symlink_status(scratch / "dst/linkdir")));   // source links are not copied
  EXPECT_FALSE(fs::exists(fs::symlink_status(scratch / "dst/linkfile")));
  EXPECT_TRUE(fs::is_symlink(fs::symlink_status(scratch / "dst/orphanlink")));  // not selected by -A
}

// Deletion and copying go through the open folder: once a folder is open,
// a link swapped in for it redirects nothing.
TEST_F(Treesync, OpenFolderSwappedForALink) {
  file("src/a", "copied");
  file("dst/sub/old", "deleted");
  const std::string outside = scratch.mkdir("outside");
  file("outside/old", "must stay");
  // The calls are made directly because the swap has to fall between opening a folder and using
  // it, which cannot be timed against a running program.
  os::DirHandle source, target;
  ASSERT_EQ(os::open_directory((scratch / "src").c_str(), source), 0u);
  ASSERT_EQ(os::open_directory((scratch / "dst/sub").c_str(), target), 0u);
  // An open handle stays with the folder itself, so `target` now means `dst/moved`, while the path
  // `dst/sub` leads outside.
  fs::rename(scratch / "dst/sub", scratch / "dst/moved");
  ASSERT_EQ(::symlink(outside.c_str(), (scratch / "dst/sub").c_str()), 0);
  os::APIRET attributes = 0;
  EXPECT_EQ(os::copy_file(source, "a", target, "a", attributes), 0u);
  EXPECT_EQ(os::delete_entry(target, "old", false), 0u);
  os::close_directory(source);
  os::close_directory(target);
  EXPECT_EQ(scratch.read("dst/moved/a"), "copied");
  EXPECT_FALSE(fs::exists(scratch / "dst/moved/old"));
  // A redirected copy would have left a second entry, `a`, here.
  EXPECT_EQ(snapshot(outside).size(), 1u);
  EXPECT_EQ(scratch.read("outside/old"), "must stay");
}

TEST_F(Treesync, NoActionChangesNothing) {
  file("src/new", "n");
  file("src/newer", "2", 100);
  file("dst/newer", "1");
  file("src/folder/deep/x", "x");
  file("dst/orphan/y", "y");
  file("src/facing", "f");
  file("dst/facing/z", "z");
  // Folder times are included so that even an entry created and removed again would show.
  const auto before = snapshot(scratch.path(), true);
  const auto r = sync({"-S", "-N", "src/", "dst/"});
  EXPECT_EQ(r.status, 0) << r.err;
  // `dst/facing/z` is listed twice. The copy pass names it while clearing the way for the file
  // `src/facing`; as nothing is really removed, the delete pass finds it again. `dst/facing`
  // itself has a counterpart in the source and is not repeated.
  EXPECT_EQ(r.out,
            "COPY src/folder dst/folder\n"
            "COPY src/folder/deep dst/folder/deep\n"
            "COPY src/folder/deep/x dst/folder/deep/x\n"
            "DEL dst/facing/z\n"
            "DEL dst/facing\n"
            "COPY src/facing dst/facing\n"
            "COPY src/new dst/new\n"
            "COPY src/newer dst/newer\n"
            "DEL dst/facing/z\n"
            "DEL dst/orphan/y\n"
            "DEL dst/orphan\n");
  EXPECT_EQ(snapshot(scratch.path(), true), before);
}

TEST_F(Treesync, ReadOnlyFilesAreNeitherReplacedNorDeleted) {
  file("src/locked", "new", 100);
  file("dst/locked", "old");
  file("dst/orphan", "orphan");
  ::chmod((scratch / "dst/locked").c_str(), 0444);
  ::chmod((scratch / "dst/orphan").c_str(), 0444);
  // The system checks the folder's rights, not the file's, when a file is replaced by renaming or
  // deleted. The refusal must therefore come from the program's own look at the mode.
  const auto r = sync({"src/", "dst/"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "Access is denied. \"dst/locked\"\nAccess is denied. \"dst/orphan\"\n");
  EXPECT_EQ(scratch.read("dst/locked"), "old");
  EXPECT_EQ(scratch.read("dst/orphan"), "orphan");
}

// Times compare at full resolution: a change within the same second is
// copied, as is one in a repeated hour (the clock is universal time).
TEST_F(Treesync, ChangesWithinOneSecondAreCopied) {
  const std::string source = file("src/a", "first");
  set_time(source, base_time, 300000000);
  EXPECT_EQ(sync({"src/", "dst2/"}).status, 1);  // no destination: an error
  scratch.mkdir("dst");
  EXPECT_EQ(sync({"src/", "dst/"}).out, "COPY src/a dst/a\n");
  scratch.write("src/a", "second");
  // Only the fraction differs from the last run, 0.3 against 0.9 of the same second; comparing
  // whole seconds would miss it.
  set_time(source, base_time, 900000000);
  EXPECT_EQ(sync({"src/", "dst/"}).out, "COPY src/a dst/a\n");
  EXPECT_EQ(scratch.read("dst/a"), "second");
  EXPECT_EQ(snapshot(scratch / "dst")["a"], "file second @" + std::to_string(base_time) + ".900000000");
  EXPECT_EQ(sync({"src/", "dst/"}).out, "");
}

// A name as long as the file system allows is copied: the temporary beside
// the target must fit too.
TEST_F(Treesync, LongNameIsCopied) {
  // 255 bytes is the usual Linux limit for one name, so a temporary made by appending to this one
  // would be refused.
  const std::string name(255, 'n');
  file("src/" + name, "data");
  scratch.mkdir("dst");
  const auto r = sync({"-Q", "src/", "dst/"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(snapshot(scratch / "dst"), snapshot(scratch / "src"));
}

// Trees below a folder that may only be passed through (no read right) are
// still told apart: they do not overlap.
TEST_F(Treesync, TreesBelowAPassThroughFolderAreNotOverlapping) {
  file("pass/src/a", "a");
  scratch.mkdir("pass/dst");
  const bool root = ::geteuid() == 0;
  if (root) {
    // `pass` is left out on purpose: it stays with root, so under mode 0311 the unprivileged user
    // may only pass through it.
    for (const char* tree : {"pass/src", "pass/src/a", "pass/dst"}) ::chown((scratch / tree).c_str(), 65534, 65534);
    ::chown(scratch.path().c_str(), 65534, 65534);
  }
  ::chmod((scratch / "pass").c_str(), 0311);
  std::vector<std::string> argv;
  if (root) argv = {"setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"};
  argv.insert(argv.end(), {bin_dir() + "/treesync", "-U-", "pass/src/", "pass/dst/"});
  const auto r = run_command(argv, {.directory = scratch.path()});
  ::chmod((scratch / "pass").c_str(), 0755);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "COPY pass/src/a pass/dst/a\n");
  EXPECT_EQ(scratch.read("pass/dst/a"), "a");
}

// A FIFO (or device) in the source that /A admits is refused without being
// opened: opening one can block, or act on a device.
TEST_F(Treesync, SpecialSourceEntriesAreNeverOpened) {
  scratch.mkdir("src");
  scratch.mkdir("dst");
  ASSERT_EQ(::mkfifo((scratch / "src/fifo").c_str(), 0600), 0);
  // Non-blocking, so that the read below returns -1 when no event is queued instead of waiting
  // forever.
  const int watch = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  ASSERT_GE(watch, 0);
  // The watch must be in place before the run, as earlier opens are not reported.
  ASSERT_GE(::inotify_add_watch(watch, (scratch / "src/fifo").c_str(), IN_OPEN), 0);
  const auto r = sync({"-A+s", "-Q", "src/", "dst/"});
  char events[4096];
  const ssize_t n = ::read(watch, events, sizeof events);  // what the run opened is queued by now
  ::close(watch);
  EXPECT_EQ(r.status, 0);
  EXPECT_NE(r.err.find("dst/fifo"), std::string::npos) << r.err;
  // A negative count means that no open event was queued.
  EXPECT_LT(n, 0) << "the FIFO was opened";
  EXPECT_FALSE(fs::exists(fs::symlink_status(scratch / "dst/fifo")));
}

// A destination that cannot hold extended attributes keeps the data and
// names the file whose attributes are missing.
TEST_F(Treesync, DestinationWithoutAttributes) {
  set_attribute(file("src/a", "data"), "user.note", "x");
  scratch.mkdir("dst");
  // The mount exists only inside the namespace, so the copied file has to be read by the same
  // shell. `cat` runs only if treesync returned 0, so `data` in the output also proves its status.
  const std::string script = "mount -t ramfs none dst && " + bin_dir() + "/treesync -U- src/ dst/ && cat dst/a";
  // `-r` maps the user to root in a new user namespace, which lets an ordinary user mount where
  // the system permits it.
  const auto r = run_command({"unshare", "-rm", "sh", "-c", script}, {.directory = scratch.path()});
  // Skips only when nothing was printed; a failure after a COPY line still reaches the checks.
  if (r.status != 0 && r.out.empty()) GTEST_SKIP() << "no ramfs to mount: " << r.err;
  EXPECT_EQ(r.out, "COPY src/a dst/a\ndata");
  EXPECT_EQ(r.err, "The file system does not support extended attributes. \"dst/a\"\n");
}

}  // namespace
}  // namespace zvx::test
