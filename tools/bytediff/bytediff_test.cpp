/*
 * Exercises the built BYTEDIFF program from outside: each test writes its inputs, starts the
 * program as a child process and compares its exit status, standard output and error text with
 * exact expectations. Most tests go through the fixture's run helper; those that need shell
 * redirection use run_command, and the one that needs special pipes spawns the program itself.
 * Expected totals are built by count_line, which must match the program's closing line byte for
 * byte. The random test has no stored expectations: it reduces the output of BYTEDIFF and of cmp
 * to sets of line offsets and compares those.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <random>
#include <set>
#include <sstream>
#include <string>

#include "support/scratch.h"

extern char** environ;

namespace zvx::test {
namespace {

// Ends the error text of command line mistakes only; errors about a file that cannot be opened
// come without it.
const char usage[] = "Usage: BYTEDIFF [/?] [/M[n]] [/U[+|-]] File1 File2\n";

// The number is padded to ten columns, so every count of up to ten digits gives a text of 24
// bytes. Tests rely on that when they use its size to cut the tail off the output.
std::string count_line(long n) {
  char text[32];
  std::snprintf(text, sizeof text, "%10ld differences.\n", n);
  return text;
}

class Bytediff : public ProgramTest {};

// The last of the 20 bytes is a space, which counts as printable: the second line shows three
// markers, that space itself and 12 columns of padding.
TEST_F(Bytediff, LineLayout) {
  // 20 bytes against nothing: a full line and a line of 4 bytes, the second
  // lines all blanks.
  scratch.write("a", "0123456789abcdef\x01\x02\x03 ");
  scratch.write("empty", "");
  const RunResult r = run("bytediff", {"a", "empty"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out,
            "00000000: 30 31 32 33 34 35 36 37 38 39 61 62 63 64 65 66 : 0123456789abcdef\n"
            "00000000:                                                 :                 \n"
            "\n"
            "00000010: 01 02 03 20                                     : \xFA\xFA\xFA             \n"
            "00000010:                                                 :                 \n"
            "\n" +
                count_line(2));
  EXPECT_EQ(r.err, "");
}

// Byte 4 differs (6f against 4f) and is shown in hex. The twelfth byte of b has no counterpart in
// a, so it is also shown in hex rather than as a ditto mark.
TEST_F(Bytediff, DittoMarksBytesEqualToFile1) {
  scratch.write("a", "hello world");
  scratch.write("b", "hellO world!");
  const RunResult r = run("bytediff", {"a", "b"});
  EXPECT_EQ(r.out,
            "00000000: 68 65 6c 6c 6f 20 77 6f 72 6c 64                : hello world     \n"
            "00000000: \"\" \"\" \"\" \"\" 4f \"\" \"\" \"\" \"\" \"\" \"\" 21             : hellO world!    \n"
            "\n" +
                count_line(1));
}

TEST_F(Bytediff, NonPrintableMarkerFollowsTheLocale) {
  scratch.write("a", std::string("\x00\xE9z", 3));
  scratch.write("b", "");
  const RunResult utf8 = run("bytediff", {"a", "b"}, {.env = {"LC_ALL=C.UTF-8"}});
  // Padding counts columns, not bytes: the UTF-8 marker takes two bytes but one column, so three
  // characters are followed by 16 - 3 = 13 blanks in both locales.
  EXPECT_NE(utf8.out.find(": \xC2\xB7\xC2\xB7z" + std::string(13, ' ') + "\n"), std::string::npos) << utf8.out;
  const RunResult c = run("bytediff", {"a", "b"});
  EXPECT_NE(c.out.find(": \xFA\xFAz" + std::string(13, ' ') + "\n"), std::string::npos) << c.out;
}

// 80 bytes make five lines, and all five differ. When a limit is reached, the next differing line
// stops the comparison and is counted but not listed: /M2 lists two pairs and reports 3, /M0 lists
// none and reports 1.
TEST_F(Bytediff, LimitsAndCountLine) {
  scratch.write("empty1", "");
  scratch.write("empty2", "");
  std::string five(80, 'x'), other(80, 'y');
  scratch.write("five", five);
  scratch.write("other", other);
  const struct {
    std::vector<std::string> args;
    int status;
    std::string out;  // "" = no output at all; else the count line, checked as the tail
    int pairs;
  } cases[] = {
      {{"empty1", "empty2"}, 0, count_line(0), 0},
      {{"-U-", "empty1", "empty2"}, 0, "", 0},
      {{"-U-", "five", "five"}, 0, "", 0},
      {{"/M0", "five", "other"}, 1, count_line(1), 0},
      {{"/M2", "five", "other"}, 1, count_line(3), 2},
      {{"/M", "2", "five", "other"}, 1, count_line(3), 2},
      {{"five", "/M:4", "other"}, 1, count_line(5), 4},  // operands are collected first
      {{"five", "other"}, 1, count_line(5), 5},
      {{"/U-", "five", "other"}, 1, "", 5},
  };
  for (const auto& c : cases) {
    const RunResult r = run("bytediff", c.args);
    std::string line;
    for (const auto& a : c.args) line += a + " ";
    EXPECT_EQ(r.status, c.status) << line;
    EXPECT_EQ(r.err, "") << line;
    // One row is the offset with its colon and blank (10), 16 hex columns of 3 (48), the separator
    // (2), 16 characters and a newline; a pair is two rows and a blank line, 155 bytes. This holds
    // for offsets of eight digits and one-byte characters, as here.
    const std::size_t pair_bytes = 2 * (10 + 48 + 2 + 16 + 1) + 1;
    // The exact size is what proves that nothing else was printed; where no count line is
    // expected, the tail check below compares two empty strings.
    EXPECT_EQ(r.out.size(), c.pairs * pair_bytes + c.out.size()) << line << "\n" << r.out;
    EXPECT_EQ(r.out.substr(r.out.size() - c.out.size()), c.out) << line;
  }
}

TEST_F(Bytediff, ComparesWithStandardInputUntranslated) {
  const std::string text = "line one\r\nline two\r\n\x1A";
  scratch.write("a", text);
  RunResult r = run("bytediff", {"a"}, {.input = text});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, count_line(0));
  // If CR LF were turned into LF and 0x1A taken as the end of the text, File1 would equal this
  // input. Read untranslated, 21 bytes stand against 18 and both lines differ.
  r = run("bytediff", {"a"}, {.input = "line one\nline two\n"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out.substr(r.out.size() - count_line(3).size()), count_line(2));
}

// The limit is an unsigned 32-bit number, so 4294967296 is the first value too large. A name that
// cannot be opened is reported before any comparison, so standard output stays empty in every
// case.
TEST_F(Bytediff, CommandLineErrors) {
  scratch.write("a", "x");
  const struct {
    std::vector<std::string> args;
    std::string err;
  } cases[] = {
      {{}, "A file specification is required.\n" + std::string(usage)},
      {{"a", "a", "a"}, "Too many operands: \"a\".\n" + std::string(usage)},
      {{"-X", "a"}, "Unknown switch \"X\" in \"-X\".\n" + std::string(usage)},
      {{"a", "/?"}, "Unknown switch \"?\" in \"/?\".\n" + std::string(usage)},
      {{"a", "a", "/M"}, "Option /M needs a number.\n" + std::string(usage)},
      {{"-Mx", "a"}, "Option -M needs a number.\n" + std::string(usage)},
      {{"-M4294967296", "a"}, "The value of option -M is not acceptable.\n" + std::string(usage)},
      {{"-M-1", "a"}, "The value of option -M is not acceptable.\n" + std::string(usage)},
      {{"missing", "a"}, "The file was not found. \"missing\"\n"},
      {{"a", "nowhere/b"}, "The path was not found. \"nowhere/b\"\n"},
      {{"a", "."}, "The name is a directory or a special file, not a regular file. \".\"\n"},
  };
  for (const auto& c : cases) {
    const RunResult r = run("bytediff", c.args);
    EXPECT_EQ(r.status, 1) << c.err;
    EXPECT_EQ(r.out, "") << c.err;
    EXPECT_EQ(r.err, c.err);
  }
}

TEST_F(Bytediff, HelpPrintsUsageAndSucceeds) {
  const RunResult r = run("bytediff", {"-?"});
  EXPECT_EQ(r.status, 0);
  EXPECT_NE(r.out.find("BYTEDIFF [/?] [/M[n]] [/U[+|-]] File1 File2"), std::string::npos);
}

TEST_F(Bytediff, FullOutputDiscIsAFailure) {
  scratch.write("a", "x");
  scratch.write("b", "y");
  // The shell takes the argument after its script as $0, which passes the program's path without
  // quoting it into the script.
  const RunResult r = run_command({"sh", "-c", "\"$0\" a b > /dev/full", bin_dir() + "/bytediff"},
                                  {.directory = scratch.path()});
  // Differing files give status 1 as well, so only the error text shows that the failed write was
  // noticed.
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "The device cannot be written to. \"standard output\"\n");
}

// With standard input closed, File1 must not take its handle and be compared
// with itself: standard input reads as empty.
TEST_F(Bytediff, ClosedStandardInputReadsAsEmpty) {
  scratch.write("a", "x");
  const RunResult r = run_command({"sh", "-c", "\"$0\" a <&-", bin_dir() + "/bytediff"}, {.directory = scratch.path()});
  // Status 1 could also mean an error; the count of 1 shows that the single byte was compared with
  // nothing, since File1 against itself would give 0.
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out.substr(r.out.size() - count_line(1).size()), count_line(1));
}

TEST_F(Bytediff, ReadErrorIsReportedNotTakenAsTheEnd) {
  // Reading /proc/self/mem at offset 0 fails with an input/output error.
  const RunResult r = run("bytediff", {"--", "/proc/self/mem", "/proc/self/mem"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "The device reported an input/output error. \"/proc/self/mem\"\n");
  EXPECT_EQ(r.out, "");
}

// A read error after thousands of listed lines comes after them when both
// streams go to one place (a terminal): the listing is flushed first.
// Standard input is an empty pipe that does not block once 64 KiB are read,
// so the third block fails.
TEST_F(Bytediff, ReadErrorComesAfterTheLinesListedBeforeIt) {
  scratch.write("a", std::string(1 << 17, '\0'));
  int in[2], out[2];
  ASSERT_EQ(::pipe(in), 0);
  ASSERT_EQ(::pipe(out), 0);
  // The write below happens before there is a reader, so the pipe must hold all 64 KiB or the test
  // would block.
  ASSERT_EQ(::fcntl(in[1], F_SETPIPE_SZ, 1 << 16), 1 << 16);
  const std::string input(1 << 16, '\xFF');
  ASSERT_EQ(::write(in[1], input.data(), input.size()), static_cast<ssize_t>(input.size()));
  // The flag belongs to the open pipe end, so the child's duplicate has it too. The write end
  // stays open until the child is done; otherwise the drained pipe would report its end instead of
  // an error.
  ASSERT_EQ(::fcntl(in[0], F_SETFL, O_NONBLOCK), 0);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, in[0], 0);
  posix_spawn_file_actions_adddup2(&actions, out[1], 1);
  posix_spawn_file_actions_adddup2(&actions, out[1], 2);
  posix_spawn_file_actions_addchdir_np(&actions, scratch.path().c_str());
  const std::string program = bin_dir() + "/bytediff";
  char* argv[] = {const_cast<char*>(program.c_str()), const_cast<char*>("a"), nullptr};
  pid_t pid = 0;
  ASSERT_EQ(::posix_spawn(&pid, program.c_str(), &actions, nullptr, argv, environ), 0);
  posix_spawn_file_actions_destroy(&actions);
  ::close(in[0]);
  ::close(out[1]);
  std::string both;
  char buffer[65536];
  // Read to the end before waiting for the child: the listing is far larger than a pipe holds by
  // default, so waiting first would leave both processes stuck. The end arrives only because the
  // parent has closed its own copy of the write end.
  for (ssize_t n; (n = ::read(out[0], buffer, sizeof buffer)) > 0;) both.append(buffer, static_cast<std::size_t>(n));
  ::close(out[0]);
  ::close(in[1]);
  int status = 0;
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  EXPECT_EQ(WEXITSTATUS(status), 1);
  ASSERT_FALSE(both.empty());
  // Dropping the final newline lets the search find the start of the last line, and leaves the
  // error message out of the newline count.
  both.pop_back();
  const std::string last_line = both.substr(both.rfind('\n') + 1);
  EXPECT_NE(last_line.find(" \"-\""), std::string::npos) << last_line;
  EXPECT_EQ(std::count(both.begin(), both.end(), '\n'), 3 * 4096) << last_line;  // two rows and a blank line each
}

// The offsets of the 16-byte lines in which two files differ, from cmp -l
// (1-based offsets of differing bytes) and the two sizes.
std::set<long> lines_from_cmp(const std::string& listing, std::size_t size1, std::size_t size2) {
  std::set<long> lines;
  std::istringstream in(listing);
  long offset;
  int x, y;
  while (in >> offset >> x >> y) lines.insert((offset - 1) / 16 * 16);
  // cmp stops at the end of the shorter file, so the lines of the longer one's tail are added from
  // the sizes: with 20 and 40 bytes these are 16 and 32.
  for (std::size_t at = std::min(size1, size2); at < std::max(size1, size2); ++at)
    lines.insert(static_cast<long>(at / 16 * 16));
  return lines;
}

std::set<long> lines_from_bytediff(const std::string& out) {
  // Both rows of a pair carry the same offset, which the set keeps once. The colon test skips
  // blank lines and the count line, and accepts only offsets of eight digits, enough for the sizes
  // used here.
  std::set<long> lines;
  std::istringstream in(out);
  std::string line;
  while (std::getline(in, line))
    if (line.size() > 10 && line[8] == ':') lines.insert(std::stol(line.substr(0, 8), nullptr, 16));
  return lines;
}

TEST_F(Bytediff, AgreesWithCmpOnRandomPairs) {
  std::mt19937 random(20261222);
  for (int round = 0; round < 40; ++round) {
    // Sizes around the 256 KiB block, the 16-byte line and zero.
    const std::size_t sizes[] = {0, 1, 15, 16, 17, 4096, 262143, 262144, 262145, 600000};
    // 262144 is also a multiple of the program's 32 KiB block, so the sizes around it end just
    // before, at and just after a block boundary.
    const std::size_t size1 = sizes[random() % 10] + random() % 3;
    std::string a(size1, '\0');
    for (char& c : a) c = static_cast<char>(random());
    std::string b = a;
    if (random() % 3 == 0) b.resize(sizes[random() % 10]);
    const int changes = static_cast<int>(random() % 5);
    // The mask is never zero, so each step alters its byte, though two steps on the same byte may
    // cancel out.
    for (int i = 0; i < changes && !b.empty(); ++i) b[random() % b.size()] ^= static_cast<char>(1 + random() % 255);
    scratch.write("a", a);
    scratch.write("b", b);
    const RunResult ours = run("bytediff", {"a", "b"});
    const RunResult cmp = run_command({"cmp", "-l", "a", "b"}, {.directory = scratch.path()});
    ASSERT_EQ(ours.status, cmp.status) << round;
    EXPECT_EQ(lines_from_bytediff(ours.out), lines_from_cmp(cmp.out, a.size(), b.size())) << round;
    // The expected total comes from the program's own listing, so the count line must agree with
    // the lines actually shown.
    const std::string count = count_line(static_cast<long>(lines_from_bytediff(ours.out).size()));
    ASSERT_GE(ours.out.size(), count.size());
    EXPECT_EQ(ours.out.substr(ours.out.size() - count.size()), count) << round;
  }
}

TEST_F(Bytediff, OffsetsBeyondFourGibibytesKeepTheirDigits) {
  // Sparse files: equal zeros up to 4 GiB + 32, then one differing byte.
  const long long at = 4LL * 1024 * 1024 * 1024 + 32;
  for (const char* name : {"a", "b"}) {
    FILE* f = std::fopen((scratch / name).c_str(), "wb");
    ASSERT_TRUE(f);
    // Seeking past the end and writing one byte leaves a hole that reads as zeros, so the files
    // take almost no disc space.
    ASSERT_EQ(fseeko(f, at, SEEK_SET), 0);
    std::fputc(name[0], f);
    std::fclose(f);
  }
  const RunResult r = run("bytediff", {"a", "b"});
  EXPECT_EQ(r.status, 1);
  // 4 GiB + 32 is 100000020 in hex, nine digits; an offset cut to 32 bits would show as 00000020.
  EXPECT_EQ(r.out.substr(0, 11), "100000020: ") << r.out.substr(0, 100);
}

}  // namespace
}  // namespace zvx::test
