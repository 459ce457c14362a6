#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "platform/pipes.h"
#include "service/control.h"
#include "service/runfile.h"
#include "support/child.h"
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
  RunOptions options(int cycle_ms = 50) const {
    return {.env = {"ZVX_PIPE_DIR=" + pipes_, "ZVX_TEST_BRAIDER_CYCLE_MS=" + std::to_string(cycle_ms),
                    "ZVX_TEST_WARDEN_THROTTLE_MS=0"},
            .directory = scratch.path()};
  }
  // A service folder whose run file starts the probe with the arguments.
  void add_service(const std::string& name, const std::string& arguments, const std::string& config = "") {
    const std::string folder = services_ + "/" + name;
    std::filesystem::create_directories(folder);
    scratch.write("svc/" + name + "/Service.RUN", run_file(arguments));
    if (!config.empty()) scratch.write("svc/" + name + "/Braider.CFG", config);
  }
  std::string run_file(const std::string& arguments) const {
    return "program " + quote_argument(probe_path()) + "\nargument probe\nargument " + arguments + "\n";
  }
  std::unique_ptr<Background> start_braider(int cycle_ms = 50) {
    return std::make_unique<Background>(std::vector<std::string>{bin_dir() + "/braider", "svc/"}, options(cycle_ms),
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

// The processes whose parent is pid, with their states ("Z" for a zombie).
std::vector<std::string> children_of(int pid) {
  std::vector<std::string> found;
  for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
    std::ifstream in(entry.path() / "stat");
    std::string line;
    if (!std::getline(in, line)) continue;
    const std::size_t close = line.rfind(')');
    if (close == std::string::npos) continue;
    char state = 0;
    int parent = 0;
    if (std::sscanf(line.c_str() + close + 1, " %c %d", &state, &parent) == 2 && parent == pid)
      found.push_back(entry.path().filename().string() + " " + state);
  }
  return found;
}

// What a process's descriptors refer to, one text per descriptor.
std::vector<std::string> descriptors_of(int pid) {
  std::vector<std::string> found;
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/fd", ec))
    found.push_back(std::filesystem::read_symlink(entry.path(), ec).string());
  return found;
}

std::size_t count_matching(const std::vector<std::string>& texts, const std::string& part) {
  std::size_t n = 0;
  for (const std::string& t : texts) n += t.find(part) != std::string::npos;
  return n;
}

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

// 500 services with the usual soft limit of 1024 descriptors: two pipe ends
// and a process handle each would not fit without raising it.
TEST_F(Braider, FiveHundredServices) {
  const std::string log = scratch / "all.log";
  for (int i = 0; i < 500; ++i) add_service("s" + std::to_string(i), "serve " + log);
  rlimit saved{};
  getrlimit(RLIMIT_NOFILE, &saved);
  rlimit low = saved;
  low.rlim_cur = std::min<rlim_t>(1024, saved.rlim_max);
  setrlimit(RLIMIT_NOFILE, &low);
  auto braider = start_braider();
  setrlimit(RLIMIT_NOFILE, &saved);
  EXPECT_TRUE(wait_for_count(log, "start ", 500, 60000)) << count_text(log, "start ");
  EXPECT_TRUE(reachable("s0"));
  EXPECT_TRUE(reachable("s499"));
  EXPECT_EQ(read_file(scratch / "braider.err"), "");
}

// Services added and removed again and again: each is started once and shut
// down once, and afterwards Braider holds no pipe, no process handle and no
// child (no zombie, no Warden left running), and no control pipe is left.
// The benchmark braider_churn runs 1,000 cycles; 100 keep the test short.
TEST_F(Braider, ChurnLeavesNothingBehind) {
  const std::string log = scratch / "churn.log", staging = scratch.mkdir("staging");
  auto braider = start_braider(1);
  const std::vector<std::string> inherited = descriptors_of(braider->pid());
  constexpr int cycles = 100;
  for (int i = 0; i < cycles; ++i) {
    const std::string name = "c" + std::to_string(i);
    scratch.write("staging/" + name + "/Service.RUN", run_file("serve " + log));
    std::filesystem::rename(staging + "/" + name, services_ + "/" + name);
    ASSERT_TRUE(wait_for_count(log, "start ", i + 1)) << name;
    std::filesystem::rename(services_ + "/" + name, staging + "/" + name);
    ASSERT_TRUE(wait_for_count(log, "TERM", i + 1)) << name;
  }
  EXPECT_TRUE(eventually([&] { return children_of(braider->pid()).empty(); }, 10))
      << testing::PrintToString(children_of(braider->pid()));
  const std::vector<std::string> held = descriptors_of(braider->pid());
  EXPECT_EQ(count_matching(held, "pipe:"), count_matching(inherited, "pipe:")) << testing::PrintToString(held);
  EXPECT_EQ(count_matching(held, "pidfd"), 0u) << testing::PrintToString(held);
  const auto left = [&] {
    std::vector<std::string> files;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(pipes_))
      if (!entry.is_directory()) files.push_back(entry.path().string());
    return files;
  };
  EXPECT_TRUE(eventually([&] { return left().empty(); }, 10)) << testing::PrintToString(left());
  EXPECT_EQ(count_text(log, "start "), static_cast<std::size_t>(cycles));
  EXPECT_EQ(read_file(scratch / "braider.err"), "");
}

// A renamed folder is one service removed and one added in the same scan:
// the old one is told to stop once the new one has started (the generous
// wait only keeps a loaded machine from failing the test).
TEST_F(Braider, RenamedFolderOverlapsBriefly) {
  const std::string log = scratch / "r.log";
  add_service("old", "serve " + log);
  auto braider = start_braider(1000);
  ASSERT_TRUE(wait_for_text(log, "start "));
  std::filesystem::rename(services_ + "/old", services_ + "/new");
  ASSERT_TRUE(wait_for_count(log, "start ", 2));
  EXPECT_TRUE(wait_for_text(log, "TERM")) << read_file(log);
  EXPECT_TRUE(wait_reachable("old", false));
  EXPECT_TRUE(reachable("new"));
  EXPECT_EQ(read_file(scratch / "braider.err"), "");
}

// A writes a known text in short runs and B copies exactly 777 bytes a run,
// so both restart many times mid-stream; B's copy is the whole text.
TEST_F(Braider, PipeLosesNoByteAcrossRestarts) {
  const std::string runs = scratch / "a.runs", out = scratch / "b.out";
  scratch.write("svc/a/Service.RUN",
                "program /bin/sh\nargument sh\nargument -c \"n=$(cat " + runs +
                    " 2>/dev/null | wc -l); [ $n -ge 20 ] && exec sleep 600; i=0; while [ $i -lt 40 ]; do echo run $n "
                    "line $i of the text; i=$((i+1)); done; echo >> " + runs + "\"\n");
  scratch.write("svc/a/Braider.CFG", "redirect 1 b\n");
  scratch.write("svc/b/Service.RUN", "program /bin/dd\nargument dd\nargument bs=1 count=777 status=none \"oflag=append\" "
                                     "conv=notrunc \"of=" + out + "\"\n");
  std::string expected;
  for (int n = 0; n < 20; ++n)
    for (int i = 0; i < 40; ++i) expected += "run " + std::to_string(n) + " line " + std::to_string(i) + " of the text\n";
  auto braider = start_braider();
  EXPECT_TRUE(eventually([&] { return read_file(out).size() >= expected.size(); }, 60)) << read_file(out).size();
  EXPECT_EQ(read_file(out), expected);
  EXPECT_EQ(read_file(scratch / "braider.err"), "");
}

// Without a Warden beside Braider or along PATH each cycle says so; once one
// appears along PATH the service starts.
TEST_F(Braider, WardenNotFound) {
  const std::string alone = scratch.mkdir("alone"), path = scratch.mkdir("path");
  std::filesystem::copy_file(bin_dir() + "/braider", alone + "/braider");
  add_service("w", "serve " + scratch.path() + "/w.log");
  RunOptions o = options();
  o.env.push_back("PATH=" + path);
  o.env.push_back("LD_LIBRARY_PATH=" + bin_dir() + "/../lib");
  Background braider({alone + "/braider", "svc/"}, o, scratch / "braider.err");
  ASSERT_TRUE(wait_for_count(scratch / "braider.err", "The program was not found along PATH.", 2))
      << read_file(scratch / "braider.err");
  std::filesystem::create_symlink(bin_dir() + "/warden", path + "/warden");
  EXPECT_TRUE(wait_for_text(scratch / "w.log", "start "));
}

// A service folder full of junk: Braider keeps running and starts only what
// valid, trusted run files name. Every untrusted or misplaced run file would
// leave a mark if it were started.
TEST_F(Braider, GarbageStartsNothing) {
  const std::string mark = scratch / "mark";
  const std::string marking = "program " + quote_argument(probe_path()) + "\nargument probe\nargument count " + mark + "\n";
  scratch.write("svc/Service.RUN", marking);
  scratch.write("svc/Braider.CFG", "redirect 0 zz-good\n");
  scratch.write("elsewhere/Service.RUN", marking);
  std::filesystem::create_symlink(scratch / "elsewhere/Service.RUN", services_ + "/linked-run");
  scratch.mkdir("svc/linked");
  std::filesystem::create_symlink(scratch / "elsewhere/Service.RUN", services_ + "/linked/Service.RUN");
  scratch.write("svc/writable/Service.RUN", marking);
  chmod((services_ + "/writable/Service.RUN").c_str(), 0646);
  scratch.write("svc/groupcfg/Braider.CFG", "beginup\n");
  chmod((services_ + "/groupcfg/Braider.CFG").c_str(), 0664);
  scratch.mkdir("svc/empty");
  scratch.mkdir("svc/dir-run/Service.RUN");
  scratch.mkdir("svc/fifo");
  mkfifo((services_ + "/fifo/Service.RUN").c_str(), 0600);
  scratch.mkdir("svc/fifo-cfg");
  mkfifo((services_ + "/fifo-cfg/Braider.CFG").c_str(), 0600);
  std::filesystem::create_symlink(scratch / "nowhere", services_ + "/dangling");
  std::string noise;
  for (int i = 0; i < 4096; ++i) noise += static_cast<char>((i * 7919 + i / 13) % 256);
  scratch.write("svc/binary/Service.RUN", noise);
  scratch.write("svc/binary/Braider.CFG", noise);
  scratch.write(std::string("svc/\xff\xfe bad\nname/Braider.CFG"), noise);
  for (int i = 0; i < 200; ++i) scratch.write("svc/junk" + std::to_string(i), noise.substr(i, 100));
  add_service("zz-good", "serve " + scratch.path() + "/good.log");
  auto braider = start_braider();
  ASSERT_TRUE(wait_for_text(scratch / "good.log", "start "));
  // One more service, started a cycle later, shows that every entry above
  // has been taken at least once.
  add_service("zzz-later", "serve " + scratch.path() + "/later.log");
  ASSERT_TRUE(wait_for_text(scratch / "later.log", "start "));
  int status;
  EXPECT_FALSE(braider->wait(0, status)) << status;
  EXPECT_FALSE(std::filesystem::exists(mark));
  const std::string err = read_file(scratch / "braider.err");
  for (const std::string refused : {"svc/linked/Service.RUN", "svc/writable/Service.RUN", "svc/groupcfg/Braider.CFG",
                                     "svc/fifo/Service.RUN", "svc/fifo-cfg/Braider.CFG"})
    EXPECT_NE(err.find("Access is denied. \"" + refused + "\""), std::string::npos) << refused << "\n" << err.substr(0, 3000);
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
