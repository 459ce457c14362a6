#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstring>

#include "support/scratch.h"

namespace zvx::test {
namespace {

// A ZIP archive of stored members with the given DOS dates and times.
std::string le(std::uint32_t v, int n) {
  std::string s;
  for (int i = 0; i < n; ++i) s.push_back(static_cast<char>(i < 4 ? v >> (8 * i) & 0xFF : 0));
  return s;
}
struct Stamp {
  const char* name;
  std::uint16_t date, time;
};
std::string zip(const std::vector<Stamp>& members) {
  std::string central;
  for (const Stamp& m : members) {
    central += le(0x02014B50, 4) + le(20, 2) + le(20, 2) + le(0, 4) + le(m.time, 2) + le(m.date, 2) + le(0, 12) +
               le(std::strlen(m.name), 2) + le(0, 8) + le(0, 4) + le(0, 4) + m.name;
  }
  return central + le(0x06054B50, 4) + le(0, 4) + le(members.size(), 2) + le(members.size(), 2) +
         le(central.size(), 4) + le(0, 4) + le(0, 2);
}
constexpr std::uint16_t d2000 = 20 << 9 | 1 << 5 | 2, d2010 = 30 << 9 | 6 << 5 | 15;

std::int64_t mtime(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 ? st.st_mtime : -1;
}
std::int64_t atime(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 ? st.st_atime : -1;
}

class Packtouch : public ProgramTest {};

TEST_F(Packtouch, SetsTheNewestMemberTime) {
  scratch.write("a.zip", zip({{"old.txt", d2000, 0}, {"new.txt", d2010, 12 << 11 | 30 << 5 | 5}, {"zero", 0, 0}}));
  scratch.write("zero.zip", zip({{"z", 0, 0}}));
  // The archive is newer than its members: it is set back all the same.
  const RunResult r = run("packtouch", {"*.zip"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out.substr(r.out.find("-> ")), "-> 2010-06-15 12:30:10  a.zip\n        1 archives changed,         2 selected,         2 examined.\n");
  EXPECT_EQ(mtime(scratch / "a.zip"), 1276605010);  // 2010-06-15 12:30:10 UTC
  // Members all at zero: left alone, no line.
  EXPECT_NE(mtime(scratch / "zero.zip"), 315532800);
  // Patterns choose the members that count.
  EXPECT_EQ(run("packtouch", {"-Q", "-U-", "a.zip", "old*"}).out, "");
  EXPECT_EQ(mtime(scratch / "a.zip"), 946771200);
  EXPECT_EQ(run("packtouch", {"-Q", "a.zip", "none"}).out.find("0 archives changed") != std::string::npos, true);
}

TEST_F(Packtouch, ShowOnlyReadOnlyAndStamps) {
  const std::string path = scratch.write("a.zip", zip({{"m", d2000, 0}}));
  const std::int64_t before = mtime(path);
  const RunResult shown = run("packtouch", {"-N", "a.zip"});
  EXPECT_EQ(shown.out.substr(20), " -> 2000-01-02 00:00:00  a.zip\n        0 archives changed,         1 selected,         1 examined.\n");
  EXPECT_EQ(mtime(path), before);
  chmod(path.c_str(), 0444);
  const RunResult denied = run("packtouch", {"-U-", "a.zip"});
  EXPECT_NE(denied.err.find("\"a.zip\""), std::string::npos);
  EXPECT_EQ(mtime(path), before);
  // /Z: read-only archives too (the file is only opened for reading).
  EXPECT_EQ(run("packtouch", {"-Z", "-U-", "-Q", "a.zip"}).err, "");
  EXPECT_EQ(mtime(path), 946771200);
  // Access and write times, in the order given; creation cannot be set.
  chmod(path.c_str(), 0644);
  scratch.write("a.zip", zip({{"m", d2010, 0}}));
  const RunResult both = run("packtouch", {"-Maw", "-U-", "a.zip"});
  EXPECT_EQ(atime(path), 1276560000);
  EXPECT_EQ(mtime(path), 1276560000);
  EXPECT_EQ(both.out.find(" -> "), 20u);
  EXPECT_NE(both.out.find(" -> ", 21), std::string::npos);  // two pairs on the line
  const RunResult creation = run("packtouch", {"-Mc", "-U-", "-Q", "a.zip"});
  EXPECT_NE(creation.err.find("\"a.zip\""), std::string::npos);
}

TEST_F(Packtouch, CommandLineErrors) {
  for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{{}, {"-Mx", "a.zip"}, {"-Tgz", "a"}, {"-Y", "a"}}) {
    const RunResult r = run("packtouch", args);
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err, "");
  }
}

}  // namespace
}  // namespace zvx::test
