#include <gtest/gtest.h>

#include <dirent.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>

#include "platform/pipes.h"
#include "service/control.h"
#include "service/runfile.h"
#include "support/scratch.h"

namespace zvx::test {
namespace {

// The processes whose parent is pid.
std::vector<int> children_of(int pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/task/" + std::to_string(pid) + "/children");
  std::vector<int> result;
  for (int child; in >> child;) result.push_back(child);
  return result;
}

bool process_gone(int pid, int timeout_ms = 10000) {
  for (int waited = 0; waited < timeout_ms; waited += 2) {
    if (kill(pid, 0) != 0) return true;
    usleep(2000);
  }
  return false;
}

std::size_t open_descriptors(int pid) {
  std::size_t n = 0;
  for ([[maybe_unused]] auto& e : std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/fd")) ++n;
  return n;
}

// Every process whose command line mentions text (a test's own log path).
std::vector<int> processes_mentioning(const std::string& text) {
  std::vector<int> found;
  for (auto& e : std::filesystem::directory_iterator("/proc")) {
    const std::string name = e.path().filename();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    std::ifstream in(e.path() / "cmdline", std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    if (s.str().find(text) != std::string::npos) found.push_back(std::stoi(name));
  }
  return found;
}

class Warden : public ProgramTest {
 protected:
  void SetUp() override {
    pipes_ = scratch.mkdir("p");
    setenv("ZVX_PIPE_DIR", pipes_.c_str(), 1);
  }

  RunOptions options(int throttle_ms = 0) const {
    return {.env = {"ZVX_PIPE_DIR=" + pipes_, "ZVX_TEST_WARDEN_THROTTLE_MS=" + std::to_string(throttle_ms)},
            .directory = scratch.path()};
  }

  // A run file that starts the probe with the given arguments; its name
  // relative to the scratch folder, where Warden runs.
  std::string probe_run_file(const std::string& name, const std::string& arguments) const {
    scratch.write(name, "program " + quote_argument(probe_path()) + "\nargument probe\nargument " + arguments + "\n");
    return name;
  }

  std::unique_ptr<Background> start_warden(const std::vector<std::string>& args, int throttle_ms = 0) {
    std::vector<std::string> argv{bin_dir() + "/warden"};
    argv.insert(argv.end(), args.begin(), args.end());
    return std::make_unique<Background>(argv, options(throttle_ms), scratch / "warden.err");
  }

  // Sends one byte from this process; NO_ERROR once Warden has taken it.
  static os::APIRET send(const std::string& id, std::uint8_t byte) {
    return os::send_to_named_pipe(control_pipe_name(id), &byte, 1, 10000);
  }

  // Waits until the Warden of id takes commands.
  static bool ready(const std::string& id) {
    for (int i = 0; i < 5000; ++i) {
      if (send(id, command_status) == os::NO_ERROR) return true;
      usleep(2000);
    }
    return false;
  }

  RunResult service(const std::vector<std::string>& args) { return run("service", args, options()); }

  // The process ids of the "start" lines of a probe log.
  static std::vector<int> starts(const std::string& log) {
    std::istringstream in(read_file(log));
    std::vector<int> pids;
    for (std::string line; std::getline(in, line);)
      if (line.compare(0, 6, "start ") == 0) pids.push_back(std::stoi(line.substr(6)));
    return pids;
  }

  static std::set<std::string> signal_lines(const std::string& log) {
    std::istringstream in(read_file(log));
    std::set<std::string> lines;
    for (std::string line; std::getline(in, line);)
      if (line.compare(0, 6, "start ") != 0) lines.insert(line);
    return lines;
  }

  std::string pipes_;
};

// Every command byte in every start-up mode, against a child that logs the
// signals it gets and handles the reload signal.
TEST_F(Warden, EveryCommandInEveryMode) {
  struct Expect {
    std::set<std::string> signals;  // what the child logs (CONT may follow a TERM)
    std::size_t starts;             // children started in all
    std::size_t running;            // children running afterwards
    bool warden_ends;
  };
  // Sent with the Service client where a word exists, else as a raw byte.
  const char* words[] = {"status", "START", "restart", "Once", "STOP", "shutdown", "EXIT", "terminate",
                         "interrupt", "break", "reload", "forcereload"};
  const struct {
    const char* mode;
    std::vector<std::pair<int, Expect>> cases;
  } modes[] = {
      {"/BEGINUP",
       {{0, {{}, 1, 1, false}}, {1, {{}, 1, 1, false}}, {2, {{"HUP"}, 1, 1, false}}, {3, {{}, 1, 1, false}},
        {4, {{"TERM"}, 1, 0, false}}, {5, {{"TERM"}, 1, 0, true}}, {7, {{"TERM"}, 2, 1, false}},
        {8, {{"INT"}, 1, 1, false}}, {9, {{"QUIT"}, 1, 1, false}}, {10, {{"HUP"}, 1, 1, false}},
        {11, {{"HUP"}, 1, 1, false}}, {12, {{}, 1, 1, false}}, {255, {{}, 1, 1, false}}}},
      {"/BEGINONCE",
       {{0, {{}, 1, 1, false}}, {1, {{}, 1, 1, false}}, {2, {{"HUP"}, 1, 1, false}}, {4, {{"TERM"}, 1, 0, false}},
        {5, {{"TERM"}, 1, 0, true}}, {7, {{"TERM"}, 1, 0, false}}, {8, {{"INT"}, 1, 1, false}},
        {11, {{"HUP"}, 1, 1, false}}, {200, {{}, 1, 1, false}}}},
      {"-BEGINDOWN",
       {{0, {{}, 0, 0, false}}, {1, {{}, 1, 1, false}}, {2, {{}, 0, 0, false}}, {3, {{}, 1, 1, false}},
        {4, {{}, 0, 0, false}}, {5, {{}, 0, 0, true}}, {6, {{}, 0, 0, true}}, {7, {{}, 0, 0, false}},
        {8, {{}, 0, 0, false}}, {10, {{}, 0, 0, false}}, {11, {{}, 0, 0, false}}, {12, {{}, 0, 0, false}}}},
  };
  int serial = 0;
  for (const auto& m : modes) {
    for (const auto& [byte, expect] : m.cases) {
      SCOPED_TRACE(std::string(m.mode) + " byte " + std::to_string(byte));
      const std::string id = "svc" + std::to_string(++serial);
      const std::string log = scratch / (id + ".log");
      auto warden = start_warden({m.mode, id, probe_run_file(id + ".run", "serve " + log + " hup")});
      ASSERT_TRUE(ready(id));
      if (std::string(m.mode) != "-BEGINDOWN") {
ASSERT_TRUE(wait_for_text(log, "start "));
}
      const std::vector<int> first = starts(log);
      if (byte < 12) {
        const RunResult r = service({words[byte], id});
        EXPECT_EQ(r.status, 0) << r.err;
      } else {
        EXPECT_EQ(send(id, static_cast<std::uint8_t>(byte)), os::NO_ERROR);
      }
      for (const std::string& s : expect.signals) EXPECT_TRUE(wait_for_text(log, s)) << s;
      int status = -1;
      if (expect.warden_ends) {
        ASSERT_TRUE(warden->wait(10000, status));
        EXPECT_EQ(status, 0);
        EXPECT_EQ(service({"status", id}).status, 1);
      } else {
        // Settle: the first child's end (where one is expected) has been
        // collected, the restart (if any) made, and one more command taken.
        if (expect.signals.count("TERM") && !first.empty()) {
EXPECT_TRUE(process_gone(first[0]));
}
        EXPECT_TRUE(wait_for_count(log, "start ", expect.starts));
        ASSERT_EQ(send(id, command_status), os::NO_ERROR);
        EXPECT_EQ(children_of(warden->pid()).size(), expect.running);
      }
      EXPECT_EQ(starts(log).size(), expect.starts);
      std::set<std::string> seen = signal_lines(log);
      seen.erase("CONT");
      EXPECT_EQ(seen, expect.signals);
      if (!expect.warden_ends) {
        EXPECT_EQ(service({"shutdown", id}).status, 0);
        ASSERT_TRUE(warden->wait(10000, status));
        EXPECT_EQ(status, 0);
      }
      EXPECT_EQ(read_file(scratch / "warden.err"), "");
    }
  }
}

// Reload reaches only a child that handles it; otherwise RELOAD does
// nothing, and FORCERELOAD and RESTART stop the child (which comes back).
TEST_F(Warden, ReloadOnlyWhereHandled) {
  const std::string log = scratch / "plain.log";
  auto warden = start_warden({"plain", probe_run_file("run", "serve " + log)});
  ASSERT_TRUE(wait_for_text(log, "start "));
  ASSERT_EQ(service({"reload", "plain"}).status, 0);
  ASSERT_EQ(send("plain", command_status), os::NO_ERROR);
  EXPECT_EQ(children_of(warden->pid()).size(), 1u);
  EXPECT_EQ(starts(log).size(), 1u);
  const std::vector<std::string> forcing = {"forcereload", "restart"};
  for (std::size_t i = 0; i < forcing.size(); ++i) {
    const int before = starts(log).back();
    ASSERT_EQ(service({forcing[i], "plain"}).status, 0);
    EXPECT_TRUE(process_gone(before));
    EXPECT_TRUE(wait_for_count(log, "start ", i + 2));
    EXPECT_EQ(starts(log).size(), i + 2);
  }
  EXPECT_EQ(signal_lines(log).count("HUP"), 0u);
}

// STOP of a child that ignores the termination request: it keeps running,
// and when it ends by other means it is not started again.
TEST_F(Warden, StopOfAChildThatIgnoresTermination) {
  const std::string log = scratch / "stubborn.log";
  auto warden = start_warden({"stubborn", probe_run_file("run", "serve " + log + " ignore-term")});
  ASSERT_TRUE(wait_for_text(log, "start "));
  ASSERT_EQ(service({"stop", "stubborn"}).status, 0);
  EXPECT_TRUE(wait_for_text(log, "CONT"));
  const int pid = starts(log)[0];
  EXPECT_EQ(children_of(warden->pid()), std::vector<int>{pid});
  kill(pid, SIGKILL);
  EXPECT_TRUE(process_gone(pid));
  ASSERT_EQ(send("stubborn", command_status), os::NO_ERROR);
  EXPECT_TRUE(children_of(warden->pid()).empty());
  EXPECT_EQ(starts(log).size(), 1u);
}

// EXIT while the child runs: no new clients, and Warden ends with the
// child, without starting it again.
TEST_F(Warden, ExitWaitsForTheChild) {
  const std::string log = scratch / "exit.log";
  auto warden = start_warden({"ex", probe_run_file("run", "serve " + log)});
  ASSERT_TRUE(wait_for_text(log, "start "));
  ASSERT_EQ(service({"exit", "ex"}).status, 0);
  const RunResult winding = service({"status", "ex"});
  EXPECT_EQ(winding.status, 1);
  EXPECT_EQ(winding.err, "The file was not found. \"\\PIPE\\Service\\Control\\ex\"\n");
  int status = -1;
  EXPECT_FALSE(warden->wait(0, status));
  kill(starts(log)[0], SIGTERM);
  ASSERT_TRUE(warden->wait(10000, status));
  EXPECT_EQ(status, 0);
  EXPECT_EQ(starts(log).size(), 1u);
}

// A termination request to Warden takes the service down with it, also
// when it comes before or while the child is being started.
TEST_F(Warden, TerminationRequestTakesTheServiceDown) {
  for (const bool early : {false, true}) {
    SCOPED_TRACE(early ? "while starting" : "while running");
    const std::string log = scratch / (early ? "early.log" : "late.log");
    auto warden = start_warden({early ? "early" : "late", probe_run_file("run", "serve " + log)});
    if (early) {
      // As soon as Warden holds the request back: before its child exists,
      // or while it is being started.
      const std::string status = "/proc/" + std::to_string(warden->pid()) + "/status";
      ASSERT_TRUE(wait_for_text(status, "SigBlk:\t0000000000004000"));
    } else {
      ASSERT_TRUE(wait_for_text(log, "start "));
    }
    warden->signal(SIGTERM);
    int status = -1;
    ASSERT_TRUE(warden->wait(10000, status));
    EXPECT_EQ(status, 0);
    EXPECT_EQ(processes_mentioning(log), std::vector<int>{});
    if (!early) {
EXPECT_TRUE(wait_for_text(log, "TERM"));
}
  }
}

// A client that connects and sends nothing holds up neither restarts nor,
// for longer than its patience, other clients; 1 MB in one connection is
// one command.
TEST_F(Warden, SilentAndFloodingClients) {
  const std::string log = scratch / "c.log";
  auto warden = start_warden({"c", probe_run_file("run", "serve " + log)});
  ASSERT_TRUE(wait_for_text(log, "start "));
  std::string path;
  ASSERT_EQ(os::named_pipe_path(control_pipe_name("c"), false, path), os::NO_ERROR);
  auto connect_raw = [&] {
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strcpy(address.sun_path, path.c_str());
    EXPECT_EQ(connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    return fd;
  };
  const int silent = connect_raw();
  kill(starts(log)[0], SIGKILL);  // the service ends while the client waits
  EXPECT_TRUE(wait_for_count(log, "start ", 2));
  EXPECT_EQ(starts(log).size(), 2u);
  const RunResult r = service({"interrupt", "c"});  // served once the silent one has timed out
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(wait_for_text(log, "INT"));
  char byte;
  EXPECT_EQ(recv(silent, &byte, 1, 0), 0);  // closed by Warden
  close(silent);

  const int flood = connect_raw();
  std::string data(1 << 20, static_cast<char>(command_stop));
  data[0] = static_cast<char>(command_break);
  for (std::size_t sent = 0; sent < data.size();) {
    const ssize_t n = ::send(flood, data.data() + sent, data.size() - sent, MSG_NOSIGNAL);
    if (n <= 0) break;  // Warden closed the connection after its first byte
    sent += static_cast<std::size_t>(n);
  }
  close(flood);
  EXPECT_TRUE(wait_for_text(log, "QUIT"));
  ASSERT_EQ(send("c", command_status), os::NO_ERROR);
  EXPECT_EQ(signal_lines(log).count("TERM"), 0u);
  EXPECT_EQ(children_of(warden->pid()).size(), 1u);
}

// One Warden per service name, whatever its case; the socket of a killed
// Warden is stale and the next one replaces it.
TEST_F(Warden, OneWardenPerName) {
  const std::string log = scratch / "w.log";
  auto first = start_warden({"Web", probe_run_file("run", "serve " + log)});
  ASSERT_TRUE(wait_for_text(log, "start "));
  EXPECT_EQ(service({"status", "web"}).status, 0);
  const RunResult second = run("warden", {"WEB", "run"}, options());
  EXPECT_EQ(second.status, 1);
  EXPECT_EQ(second.err, "The pipe is busy.\n");

  const int child = starts(log)[0];
  first->signal(SIGKILL);
  int status = -1;
  ASSERT_TRUE(first->wait(10000, status));
  EXPECT_TRUE(process_gone(child));  // the service went with its Warden
  std::string path;
  os::named_pipe_path(control_pipe_name("web"), false, path);
  EXPECT_TRUE(std::filesystem::exists(path));  // left behind
  const RunResult stale = service({"status", "web"});
  EXPECT_EQ(stale.status, 1);
  EXPECT_EQ(stale.err, "The file was not found. \"\\PIPE\\Service\\Control\\web\"\n");

  auto third = start_warden({"wEb", probe_run_file("run", "serve " + log)});
  EXPECT_TRUE(ready("web"));
  EXPECT_TRUE(wait_for_count(log, "start ", 2));
}

// A service that ends at once, restarted 10,000 times: no zombie, no
// descriptor gained, and no socket left once Warden has gone.
TEST_F(Warden, CrashLoop) {
  const std::string counter = scratch / "count";
  auto warden = start_warden({"loop", probe_run_file("run", "count " + counter)});
  ASSERT_TRUE(ready("loop"));
  // The descriptors held with the service stopped, before and after.
  auto quiet_descriptors = [&] {
    EXPECT_EQ(service({"stop", "loop"}).status, 0);
    for (int child : children_of(warden->pid())) EXPECT_TRUE(process_gone(child));
    EXPECT_EQ(send("loop", command_status), os::NO_ERROR);
    EXPECT_TRUE(children_of(warden->pid()).empty());  // no zombie either
    return open_descriptors(warden->pid());
  };
  ASSERT_TRUE(wait_for_count(counter, "x", 100, 60000));
  const std::size_t descriptors = quiet_descriptors();
  EXPECT_EQ(service({"start", "loop"}).status, 0);
  ASSERT_TRUE(wait_for_count(counter, "x", 10000, 240000));
  EXPECT_EQ(quiet_descriptors(), descriptors);
  EXPECT_EQ(service({"exit", "loop"}).status, 0);
  int status = -1;
  ASSERT_TRUE(warden->wait(10000, status));
  EXPECT_EQ(status, 0);
  EXPECT_EQ(std::filesystem::directory_iterator(pipes_ + "/service/control"), std::filesystem::directory_iterator());
}

// Without the test setting, a service that fails at once is started again
// one second after its previous start, not at once.
TEST_F(Warden, CrashLoopIsThrottled) {
  const std::string counter = scratch / "count";
  auto warden = start_warden({"slow", probe_run_file("run", "count " + counter)}, 1000);
  ASSERT_TRUE(wait_for_text(counter, "x\nx\n", 10000));
  EXPECT_EQ(service({"shutdown", "slow"}).status, 0);
  int status = -1;
  ASSERT_TRUE(warden->wait(10000, status));
  // Two starts take at least the throttle; a spinning loop would have made thousands.
  EXPECT_LT(count_text(counter, "x"), 10u);
}

TEST_F(Warden, RunFileProblems) {
  // No program: Warden serves on with the service down, silently.
  scratch.write("empty.run", "rem nothing to run\n");
  auto idle = start_warden({"idle", "empty.run"});
  ASSERT_TRUE(ready("idle"));
  EXPECT_EQ(service({"start", "idle"}).status, 0);
  EXPECT_TRUE(children_of(idle->pid()).empty());
  EXPECT_EQ(service({"shutdown", "idle"}).status, 0);
  int status = -1;
  ASSERT_TRUE(idle->wait(10000, status));
  EXPECT_EQ(read_file(scratch / "warden.err"), "");

  // A faulty line is reported with its number; the rest still runs, with
  // %1 and %2 the service name and the run file.
  const std::string log = scratch / "f.log";
  const std::string run_file = "faulty.run";
  scratch.write(run_file, "program " + quote_argument(probe_path()) +
                                                               "\nfrobnicate\nargument probe\nargument serve " + log +
                                                               " %1 %2\n");
  auto faulty = start_warden({"faulty", run_file});
  ASSERT_TRUE(wait_for_text(log, "start "));
  EXPECT_EQ(read_file(scratch / "warden.err"),
            run_file + "(2): frobnicate is not a directive of this file; the line is skipped.\n");
  EXPECT_EQ(processes_mentioning(log + '\0' + "faulty" + '\0' + run_file).size(), 1u);
}

TEST_F(Warden, CommandLine) {
  const std::string usage = "Usage: WARDEN [/?] [/BEGINDOWN] [/BEGINONCE] [/BEGINUP] ServiceID RunFile\n";
  const struct {
    std::vector<std::string> args;
    std::string err;
  } cases[] = {
      {{}, "Nothing to do: at least one operand is required.\n" + usage},
      {{"web"}, "Nothing to do: at least one operand is required.\n" + usage},
      {{"a", "b", "c"}, "Too many operands: \"c\".\n" + usage},
      {{"/BEGINSIDEWAYS", "a", "b"}, "Unknown switch \"B\" in \"/BEGINSIDEWAYS\".\n" + usage},
      {{"--", std::string(10000, 'x'), "run"}, "The name is too long.\n"},
      {{"", "run"}, "The name is not valid.\n"},
  };
  for (const auto& c : cases) {
    const RunResult r = run("warden", c.args, options());
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, c.err);
  }
  const RunResult help = run("warden", {"-?"});
  EXPECT_EQ(help.status, 0);
  EXPECT_NE(help.out.find("Usage: WARDEN"), std::string::npos);
}

// Names that look like paths or switches stay inside the pipe folder.
TEST_F(Warden, NamesNeverLeaveThePipeFolder) {
  const std::string run_file = "empty.run";
  scratch.write(run_file, "");
  for (const std::string id : {"../../escape", "..", "a/b", "-dash", ".hidden", "100%"}) {
    SCOPED_TRACE(id);
    auto warden = start_warden({"--", id, run_file});
    ASSERT_TRUE(ready(id));
    std::string path;
    ASSERT_EQ(os::named_pipe_path(control_pipe_name(id), false, path), os::NO_ERROR);
    EXPECT_EQ(std::filesystem::path(path).parent_path(), pipes_ + "/service/control");
    EXPECT_TRUE(std::filesystem::is_socket(path));
    EXPECT_EQ(service({"exit", "--", id}).status, 0);
    int status = -1;
    ASSERT_TRUE(warden->wait(10000, status));
  }
  // Nothing was made anywhere else.
  std::vector<std::string> entries;
  for (auto& e : std::filesystem::recursive_directory_iterator(pipes_)) entries.push_back(e.path().string());
  EXPECT_EQ(entries, (std::vector<std::string>{pipes_ + "/service", pipes_ + "/service/control"}));
}

// Another local user reaches neither the Warden nor its pipe folder: it can
// send no command, list nothing and plant no socket or link there.
TEST_F(Warden, AnotherUserCannotReachThePipeFolder) {
  if (geteuid() != 0 || run_command({"setpriv", "--version"}).status != 0) GTEST_SKIP() << "needs root and setpriv";
  // The folders above the pipe folder are open to all, as /tmp is.
  std::filesystem::permissions(scratch.path(), std::filesystem::perms(0755));
  std::filesystem::permissions(pipes_, std::filesystem::perms(0755));
  const std::string log = scratch / "guarded.log";
  auto warden = start_warden({"guarded", probe_run_file("guarded.run", "serve " + log)});
  ASSERT_TRUE(wait_for_text(log, "start "));
  const std::string control = pipes_ + "/service/control";
  const std::vector<std::string> nobody{"setpriv", "--reuid=65534", "--regid=65534", "--clear-groups", "--"};
  const std::vector<std::vector<std::string>> attempts = {
      {bin_dir() + "/service", "stop", "guarded"},
      {"ls", control},
      {"ln", "-s", "/tmp", control + "/planted"},
      {"ln", "-s", "/tmp", control + "/guarded"},
      {"touch", control + "/.planted.lock"},
  };
  for (const auto& attempt : attempts) {
    std::vector<std::string> argv = nobody;
    argv.insert(argv.end(), attempt.begin(), attempt.end());
    SCOPED_TRACE(attempt[0] + " " + attempt[1]);
    EXPECT_NE(run_command(argv, {.env = {"ZVX_PIPE_DIR=" + pipes_}}).status, 0);
  }
  // The service was never told anything, and only Warden's own entries exist.
  ASSERT_EQ(send("guarded", command_status), os::NO_ERROR);
  EXPECT_EQ(signal_lines(log), std::set<std::string>{});
  std::vector<std::string> entries;
  for (auto& e : std::filesystem::directory_iterator(control)) entries.push_back(e.path().filename());
  std::sort(entries.begin(), entries.end());
  EXPECT_EQ(entries, (std::vector<std::string>{".guarded.lock", "guarded"}));
  EXPECT_EQ(service({"shutdown", "guarded"}).status, 0);
  int status = -1;
  ASSERT_TRUE(warden->wait(10000, status));
}

TEST_F(Warden, ServiceClient) {
  const std::string usage = "Usage: SERVICE [/?] Action ServiceIDs ...\n";
  const std::string log_a = scratch / "a.log", log_b = scratch / "b.log";
  auto a = start_warden({"a", probe_run_file("a.run", "serve " + log_a)});
  auto b = start_warden({"b", probe_run_file("b.run", "serve " + log_b)});
  ASSERT_TRUE(wait_for_text(log_a, "start "));
  ASSERT_TRUE(wait_for_text(log_b, "start "));
  const struct {
    std::vector<std::string> args;
    int status;
    std::string err;
  } cases[] = {
      {{"status", "a", "B"}, 0, ""},
      {{"START"}, 1, "Nothing to do: at least one operand is required.\n" + usage},
      {{}, 1, "Nothing to do: at least one operand is required.\n" + usage},
      {{"FOO", "a"}, 1, "Too many operands: \"FOO\".\n" + usage},
      {{"START", "/X", "a"}, 1, "Unknown switch \"X\" in \"/X\".\n" + usage},
      {{"START", "/", "a"}, 0, ""},  // a lone switch character is nothing
      {{"interrupt", "a", "missing", "b"}, 1, "The file was not found. \"\\PIPE\\Service\\Control\\missing\"\n"},
  };
  for (const auto& c : cases) {
    const RunResult r = service(c.args);
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.err, c.err);
  }
  // The service after the one that failed was not contacted.
  EXPECT_TRUE(wait_for_text(log_a, "INT"));
  ASSERT_EQ(send("b", command_status), os::NO_ERROR);
  EXPECT_EQ(signal_lines(log_b).count("INT"), 0u);
  // "down" is STOP, for both services in order.
  EXPECT_EQ(service({"down", "a", "b"}).status, 0);
  EXPECT_TRUE(wait_for_text(log_a, "TERM"));
  EXPECT_TRUE(wait_for_text(log_b, "TERM"));

  const RunResult help = run("service", {"/?"});
  EXPECT_EQ(help.status, 0);
  EXPECT_NE(help.out.find("Usage: SERVICE"), std::string::npos);
}

}  // namespace
}  // namespace zvx::test
