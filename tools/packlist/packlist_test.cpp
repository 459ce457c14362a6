/*
 * Runs the packlist program on small tar files built in a scratch directory and compares its
 * output, messages and exit status. The fixture writes a.tar with five members whose types, sizes,
 * times and modes differ, so that each sort key has something to tell apart. The member function
 * makes one header with its data, and an archive is a row of such members followed by the end
 * blocks.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstring>

#include "support/scratch.h"

namespace zvx::test {
namespace {

// A ustar member with its checksum.
std::string member(const std::string& name, std::size_t size, long mtime, char type = '0', int mode = 0644) {
  std::string h(512, '\0');
  h.replace(0, name.size(), name);
  char text[16];
  std::snprintf(text, sizeof text, "%07o", mode);
  // Seven octal digits and the NUL from snprintf fill the eight-byte field; size and time do the
  // same with eleven digits in twelve bytes.
  h.replace(100, 8, text, 8);
  std::snprintf(text, sizeof text, "%011zo", size);
  h.replace(124, 12, text, 12);
  std::snprintf(text, sizeof text, "%011lo", mtime);
  h.replace(136, 12, text, 12);
  h[156] = type;
  // The literal is in two parts because "\000" would be read as a single octal escape and lose the
  // version digits.
  h.replace(257, 8, std::string("ustar\0" "00", 8));
  // The tar checksum is taken with its own field filled with blanks, so they go in before the sum.
  std::memset(h.data() + 148, ' ', 8);
  unsigned sum = 0;
  for (unsigned char c : h) sum += c;
  std::snprintf(text, sizeof text, "%06o", sum);
  h.replace(148, 7, text, 7);
  // Data is rounded up to whole 512-byte blocks: 1234567 bytes take 2412 blocks, and size 0 takes
  // none.
  return h + std::string((size + 511) / 512 * 512, 'x');
}
// Two blocks of zeros mark the end of a tar archive.
const std::string end(1024, '\0');
// 2000-01-01 00:00:00 UTC in Unix seconds.
constexpr long y2000 = 946684800;

class Packlist : public ProgramTest {
 protected:
  void SetUp() override {
    scratch.write("a.tar", member("dir/", 0, y2000 + 60, '5', 0755) + member("dir/b10.txt", 1234567, y2000 + 120) +
                               member("dir/.hid", 5, y2000, '0', 0444) + member("b9", 2, y2000 + 120) +
                               member("link", 0, y2000 + 30, '2') + end);
  }
  // Switches off the summary, the columns, the archive path and the directory part, so just the
  // base names remain, joined by blanks for a short comparison.
  std::string names(const std::vector<std::string>& args) {
    std::vector<std::string> all = {"-U-", "-B", "-C-", "-F-"};
    all.insert(all.end(), args.begin(), args.end());
    const RunResult r = run("packlist", all);
    EXPECT_EQ(r.status, 0) << r.err;
    std::string out = r.out;
    for (char& c : out) c = c == '\n' ? ' ' : c;
    return out;
  }
};

TEST_F(Packlist, ListingLineAndSummary) {
  const RunResult r = run("packlist", {"a.tar", "*.txt"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out,
            "2000-01-01 00:02:00        1,234,567     1,234,567 ______ (a.tar) dir/b10.txt\n"
            "        1 selected,         5 examined.\n"
            "        1 archive files listed,         1 examined.\n");
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(run("packlist", {"-B", "-C-", "-U-", "a.tar", "b9"}).out, "b9\n");
  EXPECT_EQ(run("packlist", {"-U-", "-C-", "a.tar", ".hid"}).out,
            "2000-01-01 00:00:00                5             5 RH____ dir/.hid\n");
}

TEST_F(Packlist, SortKeys) {
  // Several cases depend on ties. With -O-S the sizes are 1234567, 5, 2, 0 and 0, so dir/ and link
  // keep the order found. With -O-D the pair b10.txt and b9 shares one time, and a following N or
  // -N decides between them.
  const struct {
    std::vector<std::string> args;
    std::string names;
  } cases[] = {
      {{"a.tar"}, "dir/ b10.txt .hid b9 link "},
      {{"-O", "a.tar"}, "dir/ b10.txt .hid b9 link "},           // no keys: the order found
      {{"-ON", "a.tar"}, ".hid b10.txt b9 dir/ link "},
      {{"-OA", "a.tar"}, ".hid b9 b10.txt dir/ link "},          // numbers by value
      {{"-O-D", "a.tar"}, "b10.txt b9 dir/ link .hid "},         // newest first, found order among equals
      {{"-O-DN", "a.tar"}, "b10.txt b9 dir/ link .hid "},
      {{"-O-D-N", "a.tar"}, "b9 b10.txt dir/ link .hid "},
      {{"-ODND+N-D", "a.tar"}, ".hid link dir/ b10.txt b9 "},    // repeated keys change nothing
      {{"-OE", "a.tar"}, "dir/ b9 link .hid b10.txt "},          // no extension first
      {{"-OG", "a.tar"}, "dir/ link .hid b10.txt b9 "},          // folders, system, hidden, the rest
      {{"-O-S", "a.tar"}, "b10.txt .hid b9 dir/ link "},
  };
  for (const auto& c : cases) EXPECT_EQ(names(c.args), c.names) << c.args[0];
}

TEST_F(Packlist, FoldersOfArchivesAndBadInput) {
  scratch.write("sub/inner.tar", member("inner", 1, y2000) + end);
  scratch.write("sub/notes.gz", "not an archive");
  scratch.write("sub/bad.zip", "not a zip either, just text");
  scratch.write("top.tar", member("top", 1, y2000) + end);
  const RunResult r = run("packlist", {"-S", "-B", "-C-", "*"});
  // Files that are no archives give messages, but the status remains 0.
  EXPECT_EQ(r.status, 0);
  // Archives in subdirectories come first.
  EXPECT_EQ(r.out.substr(0, r.out.find("    ")), "inner\ndir/\ndir/b10.txt\ndir/.hid\nb9\nlink\ntop\n");
  EXPECT_NE(r.err.find("bad.zip\" is not an archive"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("notes.gz\" is not an archive this program knows"), std::string::npos) << r.err;
  // A forced kind that does not fit: message 31, and the walk goes on.
  const RunResult forced = run("packlist", {"-Tzip", "-U-", "*.tar"});
  EXPECT_EQ(forced.out, "");
  EXPECT_NE(forced.err.find("a.tar\""), std::string::npos);
  EXPECT_NE(forced.err.find("top.tar\""), std::string::npos);
  // -E silences the messages about archives that cannot be read.
  EXPECT_EQ(run("packlist", {"-E", "-Tzip", "-U-", "*.tar"}).err, "");
}

TEST_F(Packlist, CommandLineErrors) {
  const struct {
    std::vector<std::string> args;
    std::string start;
  } cases[] = {
      {{}, "A file specification is required."},
      {{"-OX", "a.tar"}, "The sort key \"X\" is not known."},
      {{"-Tgz", "a.tar"}, "The archive kind \"gz\" is not known."},
      {{"-AQ", "a.tar"}, "The attribute rule starting at \"Q\""},
      {{"-W", "a.tar"}, "Unknown switch \"W\""},
  };
  // Only the start of the message is compared, since more text may follow it. Nothing may reach
  // standard output.
  for (const auto& c : cases) {
    const RunResult r = run("packlist", c.args);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err.substr(0, c.start.size()), c.start) << r.err;
    EXPECT_EQ(r.out, "");
  }
  EXPECT_EQ(run("packlist", {"-?"}).status, 0);
}

}  // namespace
}  // namespace zvx::test
