#include <gtest/gtest.h>
#include <sys/stat.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>

#include <algorithm>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "support/scratch.h"

extern char** environ;

namespace zvx::test {
namespace {

class Letterfold : public ProgramTest {
 protected:
  // The names in a folder of the scratch tree.
  std::set<std::string> names(const std::string& folder = "") {
    std::set<std::string> result;
    for (const auto& e : std::filesystem::directory_iterator(scratch / folder)) result.insert(e.path().filename());
    return result;
  }
  static std::string summary(const char* renamed, const char* matched, const char* examined) {
    return std::string(renamed) + " entries renamed, " + matched + " matched, " + examined + " examined.\n";
  }
};

TEST_F(Letterfold, LowerRenamesAndPrints) {
  scratch.write("README.TXT", "a");
  scratch.write("Other.Txt", "b");
  scratch.write("keep.doc", "c");
  const auto r = run("letterfold", {"/LOWER", "*.TXT"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "Other.Txt -> other.txt\nREADME.TXT -> readme.txt\n" +
                       summary("        2", "        2", "        2"));
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(names(), (std::set<std::string>{"readme.txt", "other.txt", "keep.doc"}));
  EXPECT_EQ(scratch.read("readme.txt"), "a");
}

// "Examined" counts what the search for the pattern returns, "matched" what
// also passes the attribute rule and the full pattern.
TEST_F(Letterfold, ExaminedCountsWhatThePatternSearchReturns) {
  for (const char* name : {"xa", "xb", "y"}) scratch.write(name, "");
  scratch.mkdir("x.d");
  const struct {
    std::vector<std::string> args;
    const char* summary_line;
  } cases[] = {
      {{"-N", "-UPPER", "x*"}, "        0 entries renamed,         3 matched,         3 examined.\n"},
      {{"-N", "-UPPER", "-A-D", "x*"}, "        0 entries renamed,         2 matched,         2 examined.\n"},
      {{"-N", "-UPPER", "x[a]"}, "        0 entries renamed,         1 matched,         2 examined.\n"},
      {{"-N", "-UPPER", "*"}, "        0 entries renamed,         4 matched,         4 examined.\n"},
  };
  for (const auto& c : cases) {
    const auto r = run("letterfold", c.args);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out.substr(r.out.rfind('\n', r.out.size() - 2) + 1), c.summary_line) << c.args.back();
  }
}

TEST_F(Letterfold, MixedCapitalisesWords) {
  scratch.write("HELLO WORLD.TXT", "");
  scratch.write("x2y_file", "");
  scratch.write("READ.ME", "");
  const auto r = run("letterfold", {"-MIXED", "-U-", "*"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(names(), (std::set<std::string>{"Hello World.Txt", "X2Y_File", "Read.Me"}));
}

TEST_F(Letterfold, NoActionListsOnly) {
  scratch.write("xa", "");
  scratch.write("xb", "");
  scratch.write("y", "");
  const auto r = run("letterfold", {"/N", "/UPPER", "x*"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "xa -> XA\nxb -> XB\n" + summary("        0", "        2", "        2"));
  EXPECT_EQ(names(), (std::set<std::string>{"xa", "xb", "y"}));
}

TEST_F(Letterfold, CommandLineErrors) {
  scratch.write("a.txt", "");
  struct Case {
    std::vector<std::string> args;
    const char* start;  // the message text begins so
  };
  const Case cases[] = {
      {{"*.txt", "/UPPER"}, "The file specification \"*.txt\" comes before a method"},
      {{"/UPPER"}, "A file specification is required."},
      {{}, "A file specification is required."},
      {{"/AX", "/UPPER", "*"}, "The attribute rule starting at \"X\""},
      {{"/A+", "/UPPER", "*"}, "The attribute rule starting at \"+\""},
      {{"/K", "/UPPER", "*"}, "Unknown switch \"K\""},
  };
  for (const Case& c : cases) {
    const auto r = run("letterfold", c.args);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err.rfind(c.start, 0), 0u) << r.err;
    EXPECT_NE(r.err.find("Usage: LETTERFOLD"), std::string::npos);
  }
  EXPECT_EQ(names(), std::set<std::string>{"a.txt"});
  const auto help = run("letterfold", {"/?"});
  EXPECT_EQ(help.status, 0);
  EXPECT_NE(help.out.find("Usage: LETTERFOLD [/?]"), std::string::npos);
}

// Two names that fold to the same one: the rename never replaces, both
// files keep their names and contents, and the error names the entry.
TEST_F(Letterfold, CollisionLeavesBothFiles) {
  scratch.write("README.TXT", "upper");
  scratch.write("readme.txt", "lower");
  const auto r = run("letterfold", {"-LOWER", "readme.*"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "The file already exists. \"README.TXT\"\n");
  // readme.txt is already lower case: counted, no rename needed.
  EXPECT_NE(r.out.find(summary("        1", "        2", "        2")), std::string::npos) << r.out;
  EXPECT_EQ(scratch.read("README.TXT"), "upper");
  EXPECT_EQ(scratch.read("readme.txt"), "lower");
  // /E keeps quiet about it.
  const auto quiet = run("letterfold", {"-LOWER", "-E", "-Q", "-U-", "readme.*"});
  EXPECT_EQ(quiet.err, "");
  EXPECT_EQ(quiet.out, "");
}

TEST_F(Letterfold, DirectoriesAndSubdirectoriesDeepestFirst) {
  scratch.write("A/B/C/f1", "");
  scratch.write("A/B/f2", "");
  scratch.write("A/f3", "");
  scratch.write("f4", "");
  const auto r = run("letterfold", {"-S", "-UPPER", "-U-", "*"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out,
            "A/B/C/f1 -> A/B/C/F1\n"
            "A/B/C -> A/B/C\n"
            "A/B/f2 -> A/B/F2\n"
            "A/B -> A/B\n"
            "A/f3 -> A/F3\n"
            "A -> A\n"
            "f4 -> F4\n");
  EXPECT_TRUE(std::filesystem::exists(scratch / "A/B/C/F1"));
  // Directories with lower-case names follow their contents; -A-D leaves them.
  scratch.mkdir("low/sub");
  scratch.write("low/sub/x", "");
  const auto files_only = run("letterfold", {"-S", "-A-D", "-UPPER", "-Q", "-U-", "low/"});
  EXPECT_EQ(files_only.status, 0);
  EXPECT_TRUE(std::filesystem::exists(scratch / "low/sub/X"));
  const auto with_dirs = run("letterfold", {"-S", "-UPPER", "-Q", "-U-", "low/"});
  EXPECT_EQ(with_dirs.err, "");
  EXPECT_TRUE(std::filesystem::exists(scratch / "low/SUB/X"));
}

TEST_F(Letterfold, HiddenEntriesAndLinksOutOfTheTree) {
  const std::string outside = scratch.mkdir("outside");
  scratch.write("outside/INNER", "");
  scratch.write("tree/.HIDDEN", "");
  scratch.write("tree/SEEN", "");
  ASSERT_EQ(::symlink(outside.c_str(), (scratch / "tree/LINK").c_str()), 0);
  const auto r = run("letterfold", {"-S", "-LOWER", "-Q", "tree/"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(names("tree"), (std::set<std::string>{".HIDDEN", "seen", "LINK"}));
  // Everything admitted: the link itself is renamed, never followed.
  const auto all = run("letterfold", {"-S", "-A", "-LOWER", "-Q", "-U-", "tree/"});
  EXPECT_EQ(all.status, 0) << all.err;
  EXPECT_EQ(names("tree"), (std::set<std::string>{".hidden", "seen", "link"}));
  EXPECT_EQ(names("outside"), std::set<std::string>{"INNER"});
  // With "-" switches a rule runs to the end of its argument: -A+H-D admits
  // hidden entries and leaves folders alone.
  scratch.write("tree/.AGAIN", "");
  scratch.mkdir("tree/FOLDER");
  const auto rule = run("letterfold", {"-A+H-D", "-LOWER", "-Q", "-U-", "tree/"});
  EXPECT_EQ(rule.status, 0) << rule.err;
  EXPECT_EQ(names("tree"), (std::set<std::string>{".hidden", ".again", "seen", "FOLDER", "link"}));
  EXPECT_EQ(std::filesystem::read_symlink(scratch / "tree/link"), outside);
}

TEST_F(Letterfold, ColouredLines) {
  scratch.write("A.TXT", "");
  scratch.mkdir("D.EXE");
  const std::string white = "\x1b[0;37;40m";
  RunOptions unset;
  unset.env = {"DIR_COLOURS"};
  // Standard output is a pipe: no colours unless /COLOUR+ asks for them.
  EXPECT_EQ(run("letterfold", {"-N", "-U-", "-LOWER", "A.TXT"}, unset).out, "A.TXT -> a.txt\n");
  EXPECT_EQ(run("letterfold", {"-COLOUR+", "-N", "-U-", "-LOWER", "A.TXT"}, unset).out,
            white + "A.TXT -> a.txt" + white + "\n");
  RunOptions set;
  set.env = {"DIR_COLOURS=:D bright blue;*.exe green on black; *.txt bri red on bright white"};
  EXPECT_EQ(run("letterfold", {"-N", "-U-", "-LOWER", "*"}, set).out, "A.TXT -> a.txt\nD.EXE -> d.exe\n");
  EXPECT_EQ(run("letterfold", {"-colour", "-N", "-U-", "-LOWER", "*"}, set).out,
            "\x1b[0;1;5;31;47mA.TXT -> a.txt" + white + "\n\x1b[0;1;34;40mD.EXE -> d.exe" + white + "\n");
}

TEST_F(Letterfold, QuietWithoutSummaryIsSilent) {
  scratch.write("ABC", "");
  const auto r = run("letterfold", {"/Q/U-", "/LOWER", "*"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(names(), std::set<std::string>{"abc"});
}

TEST_F(Letterfold, NoMatchIsReportedPerOperand) {
  scratch.write("a", "");
  const auto r = run("letterfold", {"-LOWER", "-Q", "-U-", "*.none", "missing/*"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err,
            "No more files match. \"*.none\"\n"
            "The path was not found. \"missing/*\"\n");
}

// In a UTF-8 locale a multi-byte letter changes as a whole; an invalid byte
// stays as it is.
TEST_F(Letterfold, Utf8NamesChangeByCharacter) {
  scratch.write("\xC3\x84rger.txt", "");  // Ärger
  scratch.write("caf\xC3\xA9", "");       // café
  scratch.write("bad\xFF" "x", "");
  RunOptions utf8;
  utf8.env = {"LC_ALL=C.UTF-8"};
  const auto r = run("letterfold", {"-MIXED", "-Q", "-U-", "*"}, utf8);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(names(), (std::set<std::string>{"\xC3\x84rger.Txt", "Caf\xC3\xA9", "Bad\xFFX"}));
  const auto upper = run("letterfold", {"-UPPER", "-Q", "-U-", "*"}, utf8);
  EXPECT_EQ(upper.status, 0) << upper.err;
  EXPECT_EQ(names(), (std::set<std::string>{"\xC3\x84RGER.TXT", "CAF\xC3\x89", "BAD\xFFX"}));
}

// In a UTF-8 locale patterns match by character and without regard to case
// beyond ASCII, for the walk and for the colour table alike.
TEST_F(Letterfold, Utf8PatternsMatchCharacters) {
  scratch.write("\xC3\x89" "clair.txt", "");  // Éclair.txt
  scratch.write("plain.txt", "");
  RunOptions utf8;
  utf8.env = {"LC_ALL=C.UTF-8", "DIR_COLOURS=\xC3\xA9* green"};
  for (const char* pattern : {"?clair.txt", "\xC3\xA9*", "[\xC3\xA0-\xC3\xBF]CLAIR.*"}) {
    const auto r = run("letterfold", {"-N", "-U-", "-UPPER", "-COLOUR+", pattern}, utf8);
    EXPECT_EQ(r.status, 0) << pattern << ": " << r.err;
    EXPECT_EQ(r.out, "\x1b[0;32;40m\xC3\x89" "clair.txt -> \xC3\x89" "CLAIR.TXT\x1b[0;37;40m\n") << pattern;
  }
}

// An unreadable directory is reported once and the walk goes on. Needs a
// user that permissions apply to: as root the test drops to "nobody".
TEST_F(Letterfold, UnreadableDirectoryReportedOnce) {
  scratch.write("top/locked/A", "");
  scratch.write("top/listonly/C", "");  // names can be read, details cannot
  scratch.write("top/open/B", "");
  ::chmod(scratch.path().c_str(), 0777);
  for (const char* d : {"top", "top/open"}) ::chmod((scratch / d).c_str(), 0777);
  ::chmod((scratch / "top/open/B").c_str(), 0666);
  ::chmod((scratch / "top/locked").c_str(), 0);
  ::chmod((scratch / "top/listonly").c_str(), 0444);
  std::vector<std::string> argv;
  if (::geteuid() == 0) argv = {"setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"};
  for (const char* a : {"-S", "-LOWER", "-Q", "-U-", "top/"}) argv.push_back(a);
  argv.insert(argv.begin() + (::geteuid() == 0 ? 4 : 0), bin_dir() + "/letterfold");
  RunOptions in_scratch;
  in_scratch.directory = scratch.path();
  const auto r = run_command(argv, in_scratch);
  ::chmod((scratch / "top/locked").c_str(), 0755);
  ::chmod((scratch / "top/listonly").c_str(), 0755);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "Access is denied. \"top/listonly/C\"\nAccess is denied. \"top/locked/*\"\n");
  EXPECT_TRUE(std::filesystem::exists(scratch / "top/listonly/C"));
  EXPECT_TRUE(std::filesystem::exists(scratch / "top/open/b"));
  EXPECT_TRUE(std::filesystem::exists(scratch / "top/locked/A"));
}

// With every file handle in use (a deep walk under a low limit) the error is
// still shown in words, not as its number.
TEST_F(Letterfold, ErrorsInWordsWithNoHandlesLeft) {
  scratch.write("tree/a/f", "");
  std::string deep = "tree/z";
  for (int i = 0; i < 40; ++i) deep += "/d";
  scratch.mkdir(deep);
  RunOptions in_scratch;
  in_scratch.directory = scratch.path();
  const auto r = run_command({"sh", "-c", "ulimit -n 16 && exec \"$0\" \"$@\"", bin_dir() + "/letterfold", "-N",
                              "-UPPER", "-S", "tree/"},
                             in_scratch);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("tree/a/f -> tree/a/F\n"), std::string::npos) << r.out;
  EXPECT_EQ(r.err.rfind("Too many files are open. \"tree/z/d/", 0), 0u) << r.err;
  EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
  EXPECT_NE(r.out.find(" examined."), std::string::npos) << r.out;
}

// An empty operand (an unset variable in a script) names nothing; it must not
// stand for every file of the current folder.
TEST_F(Letterfold, EmptyOperandRenamesNothing) {
  scratch.write("ONE", "");
  const auto r = run("letterfold", {"-LOWER", "", "-U-"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "The name is not valid. \"\"\n");
  EXPECT_TRUE(std::filesystem::exists(scratch / "ONE"));
}

// Interrupted in the middle of a large folder, the program stops between two
// entries: every rename it listed was made, none was made unlisted, and it
// ends by the signal.
TEST_F(Letterfold, InterruptionStopsBetweenEntries) {
  const int count = 20000;
  scratch.mkdir("big");
  for (int i = 0; i < count; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "F%05d.TXT", i);
    const int fd = ::open((scratch / (std::string("big/") + name)).c_str(), O_CREAT | O_WRONLY, 0644);
    ASSERT_GE(fd, 0);
    ::close(fd);
  }
  int out[2];
  ASSERT_EQ(::pipe(out), 0);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out[1], 1);
  posix_spawn_file_actions_addclose(&actions, out[0]);
  posix_spawn_file_actions_addchdir_np(&actions, scratch.path().c_str());
  const std::string program = bin_dir() + "/letterfold";
  char* argv[] = {const_cast<char*>(program.c_str()), const_cast<char*>("-LOWER"), const_cast<char*>("big/*"), nullptr};
  pid_t pid = 0;
  ASSERT_EQ(::posix_spawn(&pid, program.c_str(), &actions, nullptr, argv, environ), 0);
  posix_spawn_file_actions_destroy(&actions);
  ::close(out[1]);
  // The first listed line shows the walk is under way; the program then
  // fills the pipe and waits in a write while the signal arrives.
  std::string listing;
  char buffer[65536];
  for (ssize_t n; listing.find('\n') == std::string::npos && (n = ::read(out[0], buffer, 1)) > 0;)
    listing.append(buffer, static_cast<std::size_t>(n));
  ASSERT_EQ(::kill(pid, SIGINT), 0);
  for (ssize_t n; (n = ::read(out[0], buffer, sizeof buffer)) > 0;) listing.append(buffer, static_cast<std::size_t>(n));
  ::close(out[0]);
  int status = 0;
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFSIGNALED(status)) << status;
  EXPECT_EQ(WTERMSIG(status), SIGINT);
  int listed = 0;
  for (char c : listing) listed += c == '\n';
  int renamed = 0;
  for (const auto& e : std::filesystem::directory_iterator(scratch / "big"))
    renamed += e.path().filename().string()[0] == 'f';
  EXPECT_GT(listed, 0);
  EXPECT_LT(listed, count);
  EXPECT_EQ(renamed, listed);
  EXPECT_EQ(listing.back(), '\n');  // no line cut short
}

}  // namespace
}  // namespace zvx::test
