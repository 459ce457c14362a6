#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>

#include "platform/pipes.h"
#include "service/control.h"
#include "service/runfile.h"
#include "support/scratch.h"

namespace zvx::test {
namespace {

class Braider : public ProgramTest {
 protected:
  void SetUp() override {
    pipes_ = scratch.mkdir("p");
    services_ = scratch.mkdir("svc");
    setenv("ZVX_PIPE_DIR", pipes_.c_str(), 1);
  }
  RunOptions options() const {
    return {.env = {"ZVX_PIPE_DIR=" + pipes_, "ZVX_TEST_BRAIDER_CYCLE_MS=50", "ZVX_TEST_WARDEN_THROTTLE_MS=0"},
            .directory = scratch.path()};
  }
  // A service folder whose run file starts the probe with the arguments.
  void add_service(const std::string& name, const std::string& arguments, const std::string& config = "") {
    const std::string folder = services_ + "/" + name;
    std::filesystem::create_directories(folder);
    scratch.write("svc/" + name + "/Service.RUN",
                  "program " + quote_argument(probe_path()) + "\nargument probe\nargument " + arguments + "\n");
    if (!config.empty()) scratch.write("svc/" + name + "/Braider.CFG", config);
  }
  std::unique_ptr<Background> start_braider() {
    return std::make_unique<Background>(std::vector<std::string>{bin_dir() + "/braider", "svc/"}, options(),
                                        scratch / "braider.err");
  }
  static bool reachable(const std::string& id) {
    std::uint8_t byte = command_status;
    return os::send_to_named_pipe(control_pipe_name(id), &byte, 1, 10000) == os::NO_ERROR;
  }
  static bool wait_reachable(const std::string& id, bool wanted) {
    for (int i = 0; i < 5000; ++i) {
      if (reachable(id) == wanted) return true;
      usleep(2000);
    }
    return false;
  }
  std::string pipes_, services_;
};

// Added folders are picked up, removed ones shut down; A's standard output
// reaches B's standard input across restarts of both.
TEST_F(Braider, PicksUpWiresAndShutsDown) {
  const std::string out = scratch / "b.out";
  add_service("b", "cat " + out);
  scratch.write("svc/a/Service.RUN", "program /bin/sh\nargument sh\nargument -c \"echo line-$$; sleep 0.05\"\n");
  scratch.write("svc/a/Braider.CFG", "rem A's output feeds B\nredirect 1 B\nbeginup\n");
  auto braider = start_braider();
  // A restarts again and again; every line of every run reaches B.
  ASSERT_TRUE(wait_for_count(out, "line-", 5));
  ASSERT_TRUE(wait_reachable("b", true));
  std::uint8_t restart = command_terminate;
  ASSERT_EQ(os::send_to_named_pipe(control_pipe_name("b"), &restart, 1, 10000), os::NO_ERROR);
  const std::size_t before = count_text(out, "line-");
  ASSERT_TRUE(wait_for_count(out, "line-", before + 5));
  EXPECT_EQ(read_file(scratch / "braider.err"), "");

  add_service("late one", "serve " + scratch.path() + "/late.log");
  ASSERT_TRUE(wait_for_text(scratch / "late.log", "start "));
  std::filesystem::remove_all(services_ + "/late one");
  ASSERT_TRUE(wait_for_text(scratch / "late.log", "TERM"));
  EXPECT_TRUE(wait_reachable("late one", false));
}

TEST_F(Braider, ConfigurationMessagesAndUntrustedFiles) {
  add_service("x", "serve " + scratch.path() + "/x.log",
              "redirect 1\nredirect 1 nobody\nredirect 1x x\nbegindown now\nfrobnicate\n" + std::string(4100, 'r') +
                  "\nbeginonce\n");
  add_service("open", "serve " + scratch.path() + "/open.log");
  chmod((services_ + "/open/Service.RUN").c_str(), 0666);
  add_service("-dash \"q\"", "serve " + scratch.path() + "/dash.log");
  scratch.write("svc/garbage", "not a folder");
  scratch.mkdir("svc/.hidden");
  auto braider = start_braider();
  ASSERT_TRUE(wait_for_text(scratch / "x.log", "start "));
  ASSERT_TRUE(wait_for_text(scratch / "dash.log", "start "));
  const std::string cfg = "svc/x/Braider.CFG";
  ASSERT_TRUE(wait_for_text(scratch / "braider.err", "open/Service.RUN\"\n"));
  const std::string err = read_file(scratch / "braider.err");
  for (const std::string& line :
       {cfg + "(1): redirect needs an argument; the line is skipped.\n",
        cfg + "(2): \"nobody\" after redirect is not understood; the line is skipped.\n",
        cfg + "(3): \"1x\" after redirect is not understood; the line is skipped.\n",
        cfg + "(4): \"now\" after begindown is not understood; the line is skipped.\n",
        cfg + "(5): frobnicate is not a directive of this file; the line is skipped.\n",
        "Line 6 of \"" + cfg + "\" is too long; it was left out.\n",
        std::string("Access is denied. \"svc/open/Service.RUN\"\n")})
    EXPECT_NE(err.find(line), std::string::npos) << line << "\n" << err;
  EXPECT_FALSE(reachable("open"));
  EXPECT_TRUE(reachable("-DASH \"Q\""));
}

TEST_F(Braider, CommandLine) {
  const std::string usage = "Usage: BRAIDER [/?] [/PIPELENGTH[:n]] Directory/[Namespec]\n";
  const struct {
    std::vector<std::string> args;
    std::string err;
  } cases[] = {
      {{}, "Nothing to do: at least one operand is required.\n" + usage},
      {{"a/", "b/"}, "Too many operands: \"b/\".\n" + usage},
      {{"-PIPELENGTH:0", "a/"}, "The value of option PIPELENGTH is not acceptable.\n" + usage},
      {{"-PIPELENGTH", "a/"}, "Option PIPELENGTH needs a number.\n" + usage},
      {{"-X", "a/"}, "Unknown switch \"X\" in \"-X\".\n" + usage},
      {{"missing/"}, "The file was not found. \"missing/\"\n"},
  };
  for (const auto& c : cases) {
    const RunResult r = run("braider", c.args, options());
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, c.err);
  }
}

}  // namespace
}  // namespace zvx::test
