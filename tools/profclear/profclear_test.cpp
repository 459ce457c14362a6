/*
 * Runs the profclear program on scratch profiles and checks its status, its two output streams and
 * what it leaves on disc. The fixture writes both profiles and names them to the program through
 * USER_INI and SYSTEM_INI; a test changes a file's mode or points a member at another path, then
 * runs the program.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>

#include "support/scratch.h"

namespace zvx::test {
namespace {

const std::string usage = "PROFCLEAR [/?] [/Q]";

class Profclear : public ProgramTest {
 protected:
  // Reads the members at the time of the call, so a test that assigns user or system first
  // redirects the next run.
  RunResult profclear(const std::vector<std::string>& args, std::vector<std::string> env = {}) {
    env.push_back("USER_INI=" + user);
    env.push_back("SYSTEM_INI=" + system);
    return run("profclear", args, {.env = env});
  }
  std::string user = scratch.write("user.ini", "zvx-profile 1\napp\tkey\tvalue\n");
  std::string system = scratch.write("system.ini", "");
};

// The permission bits alone; 0 also stands for a file that cannot be examined.
mode_t mode_of(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 ? st.st_mode & 0777 : 0;
}

TEST_F(Profclear, ClearsReadOnlyAndShowsTheAttributes) {
  ASSERT_EQ(::chmod(user.c_str(), 0444), 0);
  const struct {
    std::vector<std::string> args;
    std::string out;
  } cases[] = {
      // A read-only profile loses R; a writable one is written back unchanged.
      {{}, "R____A -> _____A " + user + "\n_____A -> _____A " + system + "\nProfiles have been reset.\n"},
      {{"/Q"}, ""},
  };
  for (const auto& c : cases) {
    const RunResult r = profclear(c.args);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, c.out);
    EXPECT_EQ(r.err, "");
    // Only the owner's write bit comes back: 0444 turns into 0644, not 0666.
    EXPECT_EQ(mode_of(user), 0644u);
    EXPECT_EQ(read_file(user), "zvx-profile 1\napp\tkey\tvalue\n");
    // The run has made the file writable, so the next case needs it read-only again.
    ASSERT_EQ(::chmod(user.c_str(), 0444), 0);
  }
  // Group and others have no access here and must not gain it: 0400 turns into 0600.
  ASSERT_EQ(::chmod(system.c_str(), 0400), 0);
  const RunResult r = profclear({"-Q+"});
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(mode_of(system), 0600u);
}

TEST_F(Profclear, AMissingProfileIsReportedAndTheOtherStillHandled) {
  user = scratch / "missing.ini";
  ASSERT_EQ(::chmod(system.c_str(), 0444), 0);
  for (const char* quiet : {"", "/Q"}) {
    // The empty string stands for a run without arguments, not for an empty argument.
    const RunResult r = profclear(*quiet ? std::vector<std::string>{quiet} : std::vector<std::string>{});
    // clear_read_only reports the missing file and returns, and the reset that follows succeeds,
    // hence status 0.
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "The file was not found. \"" + user + "\"\n");
    EXPECT_EQ(r.out, *quiet ? "" : "R____A -> _____A " + system + "\nProfiles have been reset.\n");
  }
}

TEST_F(Profclear, AFailedResetIsAnErrorNotASuccess) {
  const std::string bad = scratch.write("bad.ini", "[PM_Colors]\nBackground=1\n");
  const std::string folder = scratch.mkdir("folder.ini");
  const struct {
    std::string system;
    std::string err;
  } cases[] = {
      {bad, "The profiles could not be reset: The data is not valid. \"" + bad + "\"\n"},
      {folder, "The profiles could not be reset: The name is a directory or a special file, not a regular file. \"" +
                   folder + "\"\n"},
  };
  for (const auto& c : cases) {
    system = c.system;
    const RunResult r = profclear({});
    EXPECT_EQ(r.status, 1) << c.system;
    // Only the closing line must be absent; the attribute lines are printed before the reset is
    // tried.
    EXPECT_EQ(r.out.find("Profiles have been reset."), std::string::npos) << c.system;
    EXPECT_EQ(r.err, c.err);
  }
  EXPECT_EQ(read_file(bad), "[PM_Colors]\nBackground=1\n");
}

TEST_F(Profclear, ProfilesThatCannotBeFound) {
  // Calls run directly, because profclear() would supply both paths.
  const RunResult r = run("profclear", {}, {.env = {"USER_INI", "SYSTEM_INI", "XDG_CONFIG_HOME", "HOME"}});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "The INI files could not be accessed!\n");
}

TEST_F(Profclear, CommandLineErrors) {
  const struct {
    std::vector<std::string> args;
    std::string err;
  } cases[] = {
      {{"/X"}, "Unknown switch \"X\" in \"/X\".\nUsage: " + usage + "\n"},
      {{"file"}, "Too many operands: \"file\".\nUsage: " + usage + "\n"},
  };
  for (const auto& c : cases) {
    const RunResult r = profclear(c.args);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, c.err);
    // Without /Q the attribute lines would show here, so empty output means that the program
    // stopped before it handled the profiles.
    EXPECT_EQ(r.out, "");
  }
  const RunResult help = profclear({"/?"});
  EXPECT_EQ(help.status, 0);
  EXPECT_NE(help.out.find("Usage: " + usage), std::string::npos);
}

}  // namespace
}  // namespace zvx::test
