/*
 * Runs SHREDDER on files in a scratch folder and checks their contents, their permissions, the
 * messages and the closing counts. Since the last pass writes F6, a wiped file is recognised by
 * holding that byte over its old length. The order of the passes and their commits leaves no mark
 * in the file, so one test reads it from a system call trace. Others show which files are refused
 * or skipped, and that a failed write is reported but not counted.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <sys/sysmacros.h>

#include <cstdio>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "platform/files.h"
#include "support/scratch.h"

namespace zvx::test {
namespace {

namespace fs = std::filesystem;

class Shredder : public ProgramTest {
 protected:
  // Builds the expected last line; the nine-column numbers must agree with the program's summary
  // message, which is compared exactly.
  static std::string summary(int wiped, int matched, int examined) {
    char line[128];
    std::snprintf(line, sizeof line, "%9d files overwritten, %9d matched, %9d examined.\n", wiped, matched, examined);
    return line;
  }
  bool ends_with(const std::string& text, const std::string& tail) {
    // The length is tested first because the unsigned subtraction would wrap for a text shorter
    // than the tail.
    return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
  }
};

TEST_F(Shredder, SevenPassesEndInF6) {
  const std::string path = scratch.write("a.txt", "0123456789");
  ::chmod(path.c_str(), 0640);
  scratch.write("empty", "");
  const auto r = run("shredder", {"-LOCALFORMAT-", "a.txt", "empty"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  EXPECT_NE(r.out.find("           10       0 _____A a.txt\n"), std::string::npos) << r.out;
  // The empty file counts as overwritten too: its passes write nothing, but each is still
  // committed and succeeds.
  EXPECT_TRUE(ends_with(r.out, summary(2, 2, 2))) << r.out;
  EXPECT_EQ(scratch.read("a.txt"), std::string(10, '\xF6'));
  EXPECT_EQ(fs::status(path).permissions(), fs::perms(0640));
  EXPECT_EQ(scratch.read("empty"), "");
}

// Each pass is written whole and committed before the next begins.
TEST_F(Shredder, EveryPassIsCommitted) {
  if (run_command({"strace", "-V"}).status != 0) GTEST_SKIP() << "strace is not installed";
  // 3 MiB is less than the program's 4 MiB buffer, so a pass is one write and gives one entry in
  // the trace.
  scratch.write("big", std::string(3 << 20, 'x'));
  // -xx prints the data in hexadecimal and -s 1 cuts it to the first byte. Leak detection is
  // turned off because LeakSanitizer does not work under ptrace, which strace uses.
  const auto r = run_command({"strace", "-o", "trace", "-xx", "-s", "1", "-e", "trace=write,fdatasync",
                              bin_dir() + "/shredder", "-Q", "-U-", "big"},
                             {.env = {"ASAN_OPTIONS=detect_leaks=0"}, .directory = scratch.path()});
  ASSERT_EQ(r.status, 0) << r.err;
  // The first byte of each write to the file (the handle that is
  // committed), and the commits.
  std::vector<std::pair<std::string, std::string>> calls;  // handle, what
  std::string file_handle;
  std::istringstream trace(scratch.read("trace"));
  for (std::string line; std::getline(trace, line);) {
    // The first argument ends at a comma in write(3, ...) but at the bracket in fdatasync(3).
    const std::size_t open = line.find('('), comma = line.find_first_of(",)", open);
    if (open == std::string::npos || comma == std::string::npos) continue;
    const std::string handle = line.substr(open + 1, comma - open - 1);
    if (line.rfind("fdatasync(", 0) == 0) {
      file_handle = handle;
      calls.emplace_back(handle, "|");
    } else if (line.rfind("write(", 0) == 0) {
      // Skips the quote, the backslash and the x, so "\xff" gives ff.
      calls.emplace_back(handle, line.substr(line.find('"') + 3, 2));
    }
  }
  std::string seen;
  // Filtering has to wait until the whole trace is read: the file's handle is known only from its
  // first commit, which comes after its first write.
  for (const auto& [handle, what] : calls)
    if (handle == file_handle) seen += what;
  EXPECT_EQ(seen, "00|ff|00|ff|00|ff|f6|");
  EXPECT_EQ(scratch.read("big"), std::string(3 << 20, '\xF6'));
}

TEST_F(Shredder, ReadOnlyNeedsZAndStaysReadOnly) {
  const std::string path = scratch.write("ro", "secret");
  ::chmod(path.c_str(), 0444);
  const auto refused = run("shredder", {"-U-", "-Q", "ro"});
  // The refusal comes from the program's own test of the read-only attribute, before the file is
  // opened.
  EXPECT_EQ(refused.err, "Access is denied. \"ro\"\n");
  EXPECT_EQ(scratch.read("ro"), "secret");
  // -E silences this report; the file is still skipped.
  EXPECT_EQ(run("shredder", {"-U-", "-Q", "-E", "ro"}).err, "");
  const auto r = run("shredder", {"-Q", "-Z", "ro"});
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.out, summary(1, 1, 1));
  EXPECT_EQ(scratch.read("ro"), std::string(6, '\xF6'));
  // -Z takes the read-only attribute off for the overwriting, so the mode shows that it was put
  // back afterwards.
  EXPECT_EQ(fs::status(path).permissions(), fs::perms(0444));
}

TEST_F(Shredder, NoActionAndQuestions) {
  struct Case {
    std::vector<std::string> args;
    std::string input;
    bool wiped;
    int questions;
    const char* also;  // more text the output holds
  };
  // A line that is no answer brings the question again, hence two questions for "maybe" and for
  // the 600 letters, which exceed the limit of 511. With no input at all the program answers "No"
  // itself.
  const Case cases[] = {
      {{"-N"}, "", false, 0, ""},
      {{"-P"}, "maybe\nYES\n", true, 2, ""},
      {{"-P"}, "y\n", true, 1, ""},
      {{"-P"}, "no\n", false, 1, ""},
      {{"-P"}, "N\n", false, 1, ""},
      {{"-P"}, "", false, 1, "No\n"},
      {{"-P"}, std::string(600, 'y') + "\nyes\n", true, 2, ""},
  };
  for (const Case& c : cases) {
    // Written anew for each case, since an earlier one may have wiped it.
    scratch.write("f", "data");
    auto args = c.args;
    args.insert(args.end(), {"-U-", "f"});
    const auto r = run("shredder", args, {.input = c.input});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(scratch.read("f"), c.wiped ? std::string(4, '\xF6') : "data") << c.input;
    int questions = 0;
    // The step of one past each match keeps find from returning the same place for ever.
    for (std::size_t at = 0; (at = r.out.find("Overwrite \"f\"", at)) != std::string::npos; ++at) ++questions;
    EXPECT_EQ(questions, c.questions) << c.input;
    // An empty text is found in any output, so this tests something only where the case names a
    // text.
    EXPECT_NE(r.out.find(c.also), std::string::npos) << r.out;
  }
}

// Only regular files with one name are opened; links, hard-linked files,
// FIFOs and devices the /A rule lets through stay as they are.
TEST_F(Shredder, LeavesEverythingButPlainFilesAlone) {
  scratch.write("target", "linked to");
  scratch.write("shared", "two names");
  scratch.write(".hidden", "hidden");
  ASSERT_EQ(::symlink("target", (scratch / "link").c_str()), 0);
  ASSERT_EQ(::link((scratch / "shared").c_str(), (scratch / "other-name").c_str()), 0);
  ASSERT_EQ(::mkfifo((scratch / "fifo").c_str(), 0600), 0);
  // Making a device node needs privileges, so its check further down depends on whether this
  // worked.
  const bool device = ::mknod((scratch / "null").c_str(), S_IFCHR | 0600, makedev(1, 3)) == 0;
  const auto plain = run("shredder", {"-Q", "-U-", "*"});
  EXPECT_EQ(plain.err,
            "The file has other names (hard links); changing its contents would change them too. \"other-name\"\n"
            "The file has other names (hard links); changing its contents would change them too. \"shared\"\n");
  EXPECT_EQ(scratch.read("target"), std::string(9, '\xF6'));
  // Restored so that the next run can show whether the link was followed: none of its patterns
  // matches "target" itself.
  scratch.write("target", "linked to");
  // -A lets the link, the FIFO and the device through, so they now reach the test for regular
  // files. Refusing single entries does not change the status, which stays 0.
  const auto everything = run("shredder", {"-A", "-Q", "-U-", "-E", "l*", "f*", "n*", "sh*"});
  EXPECT_EQ(everything.status, 0) << everything.err;
  EXPECT_EQ(scratch.read("target"), "linked to");
  EXPECT_EQ(scratch.read("shared"), "two names");
  EXPECT_EQ(scratch.read(".hidden"), "hidden");
  EXPECT_TRUE(fs::is_symlink(fs::symlink_status(scratch / "link")));
  EXPECT_TRUE(fs::is_fifo(scratch / "fifo"));
  if (device) {
    EXPECT_TRUE(fs::is_character_file(scratch / "null"));
  }
  const auto hidden = run("shredder", {"-A+H", "-Q", "-U-", ".h*"});
  EXPECT_EQ(scratch.read(".hidden"), std::string(6, '\xF6'));
}

// A regular file marked system is overwritten once /A admits system entries.
TEST_F(Shredder, SystemMarkedFileIsOverwritten) {
  scratch.write("s", "secret");
  // This must succeed, as an unmarked file would be overwritten without the rule and prove
  // nothing.
  ASSERT_EQ(os::set_attributes(os::current_directory, (scratch / "s").c_str(), os::file_system | os::file_archived), 0);
  const auto r = run("shredder", {"-A+s", "-Q", "s"});
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.out, summary(1, 1, 1));
  EXPECT_EQ(scratch.read("s"), std::string(6, '\xF6'));
}

// A pass that cannot be written is reported and the file is not counted.
TEST_F(Shredder, FailedWriteIsNotCountedAsWiped) {
  scratch.mkdir("small");
  // The sparse file has a length of 1 MiB but takes up no space yet, so it fits on the 64 KiB file
  // system until the first pass writes real data.
  const std::string script = "mount -t tmpfs -o size=64k none small && truncate -s 1M small/sparse && " + bin_dir() +
                             "/shredder -Q small/sparse";
  // The new user and mount namespaces allow the mount without root, and it vanishes with them.
  const auto r = run_command({"unshare", "-rm", "sh", "-c", script}, {.directory = scratch.path()});
  // The summary goes to standard output, so no output at all means that the program was not
  // reached.
  if (r.out.empty()) GTEST_SKIP() << "no tmpfs to mount: " << r.err;
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "There is not enough space on the disc. \"small/sparse\"\n");
  // The file counts as matched and examined, but not as overwritten.
  EXPECT_EQ(r.out, summary(0, 1, 1));
}

TEST_F(Shredder, CommandLineErrors) {
  // Only the start of each message is given. Switches alone do not replace a file specification,
  // and Q is not an attribute letter.
  const std::pair<std::vector<std::string>, const char*> cases[] = {
      {{}, "A file specification is required."},
      {{"-Q"}, "A file specification is required."},
      {{"-X", "f"}, "Unknown switch \"X\""},
      {{"-AQ", "f"}, "The attribute rule starting at \"Q\""},
  };
  for (const auto& [args, start] : cases) {
    const auto r = run("shredder", args);
    EXPECT_EQ(r.status, 1);
    // rfind with position 0 tries only the beginning of the text, which makes it a prefix test.
    EXPECT_EQ(r.err.rfind(start, 0), 0u) << r.err;
  }
  const auto help = run("shredder", {"-?"});
  EXPECT_NE(help.out.find("copy-on-write"), std::string::npos);
}

}  // namespace
}  // namespace zvx::test
