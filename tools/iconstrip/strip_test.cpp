#include <gtest/gtest.h>
#include <unistd.h>
#include <sys/stat.h>
#include <sys/xattr.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "support/scratch.h"

namespace zvx::test {
namespace {

class Strip : public ProgramTest {
 protected:
  void SetUp() override {
    const std::string probe = scratch.write("probe", "");
    if (::setxattr(probe.c_str(), "user.probe", "1", 1, 0) != 0)
      GTEST_SKIP() << "the scratch folder's file system has no user extended attributes (errno " << errno << ")";
    ::unlink(probe.c_str());
  }
  std::string file(const std::string& name, const std::vector<std::pair<std::string, std::string>>& attributes) {
    const std::string path = scratch.write(name, "contents");
    for (const auto& [n, v] : attributes) EXPECT_EQ(::setxattr(path.c_str(), n.c_str(), v.data(), v.size(), 0), 0);
    return path;
  }
  // The user attributes of a file, sorted.
  std::string attributes(const std::string& name) {
    char list[4096];
    const ssize_t n = ::llistxattr((scratch / name).c_str(), list, sizeof list);
    std::vector<std::string> names;
    for (ssize_t i = 0; i < n; i += static_cast<ssize_t>(std::strlen(list + i)) + 1) names.emplace_back(list + i);
    std::sort(names.begin(), names.end());
    std::string joined;
    for (const std::string& s : names) joined += s + " ";
    return joined;
  }
  static std::string summary(const char* deleted, const char* matched, const char* examined) {
    return std::string(deleted) + " attributes deleted, " + matched + " files matched, " + examined + " entries examined.\n";
  }
};

TEST_F(Strip, IconstripListsSizesAndDeletes) {
  file("a.ico", {{"user..ICON", std::string(1000, 'i')}, {"user..SUBJECT", "topic"}});
  file("b.txt", {});
  file("c.dat", {{"user..icon", "x"}});  // names compare without regard to case
  // /N lists the list size less 4: (5 + 5 + 1000) + (5 + 8 + 5) = 1028.
  const auto listed = run("iconstrip", {"/N", "*"});
  EXPECT_EQ(listed.status, 0) << listed.err;
  EXPECT_EQ(listed.out, "     1,028 a.ico\n         0 b.txt\n        11 c.dat\n" +
                            summary("        0", "        3", "        3"));
  EXPECT_EQ(attributes("a.ico"), "user..ICON user..SUBJECT ");
  // Deleting counts every file whose attribute is gone afterwards.
  const auto stripped = run("iconstrip", {"*"});
  EXPECT_EQ(stripped.status, 0) << stripped.err;
  EXPECT_EQ(stripped.err, "");
  EXPECT_NE(stripped.out.find(summary("        3", "        3", "        3")), std::string::npos) << stripped.out;
  EXPECT_EQ(attributes("a.ico"), "user..SUBJECT ");
  EXPECT_EQ(attributes("c.dat"), "");
  EXPECT_EQ(scratch.read("a.ico"), "contents");
  const auto again = run("iconstrip", {"/N", "/U-", "a.ico"});
  EXPECT_EQ(again.out, "        18 a.ico\n");
}

TEST_F(Strip, TitlestripDeletesOnlyTheLongName) {
  file("f", {{"user..LONGNAME", "A long name"}, {"user..ICON", "i"}});
  const auto r = run("titlestrip", {"/Q", "f"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, summary("        1", "        1", "        1"));
  EXPECT_EQ(attributes("f"), "user..ICON ");
  const auto help = run("titlestrip", {"/?"});
  EXPECT_NE(help.out.find("Usage: TITLESTRIP [/?]"), std::string::npos);
  EXPECT_NE(help.out.find(".LONGNAME"), std::string::npos);
}

TEST_F(Strip, SelectionQuietAndSubdirectories) {
  file(".hidden", {{"user..ICON", "i"}});
  file("sub/deep", {{"user..ICON", "i"}});
  file("top", {{"user..ICON", "i"}});
  const auto silent = run("iconstrip", {"/Q/U-", "*"});
  EXPECT_EQ(silent.out, "");
  EXPECT_EQ(silent.err, "");
  EXPECT_EQ(attributes("top"), "");
  EXPECT_EQ(attributes(".hidden"), "user..ICON ");  // hidden files are skipped
  EXPECT_EQ(attributes("sub/deep"), "user..ICON ");  // no descent by default
  const auto all = run("iconstrip", {"-A+H", "-S", "-Q", "*"});
  EXPECT_EQ(all.status, 0) << all.err;
  EXPECT_EQ(all.out, summary("        3", "        3", "        3"));
  EXPECT_EQ(attributes(".hidden"), "");
  EXPECT_EQ(attributes("sub/deep"), "");
}

TEST_F(Strip, ReadOnlyFileIsCountedOrReported) {
  const std::string path = file("ro", {{"user..ICON", "i"}});
  ::chmod(path.c_str(), 0444);
  const auto r = run("iconstrip", {"-Q", "ro"});
  EXPECT_EQ(r.status, 0);
  if (::geteuid() == 0) {
    // The owner's permission does not bind the superuser.
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(attributes("ro"), "");
  } else {
    EXPECT_EQ(r.err, "Access is denied. \"ro\"\n");
    EXPECT_EQ(r.out, summary("        0", "        1", "        1"));
  }
}

// Links and FIFOs cannot carry user attributes on Linux: with /A+S they are
// listed and counted as done (the attribute is not there afterwards), with
// no error line. The target of the link keeps its attribute.
TEST_F(Strip, EntriesThatCannotHoldAttributesCountAsDone) {
  ASSERT_EQ(::mkfifo((scratch / "pipe").c_str(), 0644), 0);
  file("target", {{"user..ICON", "i"}, {"user..LONGNAME", "n"}});
  ASSERT_EQ(::symlink("target", (scratch / "link").c_str()), 0);
  for (const char* program : {"iconstrip", "titlestrip"}) {
    const auto r = run(program, {"-A+S", "-Q", "pipe", "link"});
    EXPECT_EQ(r.status, 0) << program;
    EXPECT_EQ(r.err, "") << program;
    EXPECT_EQ(r.out, summary("        2", "        2", "        2")) << program;
  }
  EXPECT_EQ(attributes("target"), "user..ICON user..LONGNAME ");
}

// A folder whose names may be listed but not searched is a refusal, not an
// empty folder. Needs a user that permissions apply to: as root the test
// drops to "nobody".
TEST_F(Strip, ListableButUnsearchableFolderIsDenied) {
  scratch.write("listonly/f", "");
  ::chmod(scratch.path().c_str(), 0777);
  ::chmod((scratch / "listonly").c_str(), 0444);
  std::vector<std::string> argv;
  if (::geteuid() == 0) argv = {"setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"};
  argv.push_back(bin_dir() + "/iconstrip");
  argv.push_back("listonly/*");
  RunOptions in_scratch;
  in_scratch.directory = scratch.path();
  const auto r = run_command(argv, in_scratch);
  ::chmod((scratch / "listonly").c_str(), 0755);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "Access is denied. \"listonly/*\"\n");
}

TEST_F(Strip, NoFileSpecification) {
  const auto r = run("iconstrip", {"/N"});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("Usage: ICONSTRIP"), std::string::npos);
}

}  // namespace
}  // namespace zvx::test
