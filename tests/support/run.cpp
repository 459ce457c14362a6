/*
 * Starts test programs and collects what they do. run() puts the build folder before a program
 * name and hands over to run_command(), which spawns the program, moves its three standard streams
 * through pipes in one poll loop and then reaps it. Background instead leaves a program running
 * and writes its output to a log, which wait_for_text() and wait_for_count() poll from the test.
 * Both ways of starting build the child's variables with make_environment().
 */
#include "support/run.h"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <map>
#include <stdexcept>

extern char** environ;

namespace zvx::test {

std::string bin_dir() { return ZVX_BUILD_BIN_DIR; }

std::string source_dir() { return ZVX_SOURCE_TREE; }

namespace {
// In-process tests read the built message files through ZVX_MSGPATH (a test
// that wants other files, or none, points it elsewhere).
const bool message_path_set = [] {
  // The last argument, 0, keeps a value that is already in the environment.
  setenv("ZVX_MSGPATH", ZVX_BUILD_SHARE_DIR, 0);
  return true;
}();
}  // namespace

// Goes through a map, so a later setting of a name replaces the earlier one and the result is
// sorted by name. Entries are split at the first '=': "A=b=c" sets A to "b=c", while a bare
// "LC_ALL" removes even the default set here.
std::vector<std::string> make_environment(const RunOptions& options) {
  std::map<std::string, std::string> vars;
  for (char** e = environ; *e; ++e) {
    std::string entry = *e;
    const auto eq = entry.find('=');
    if (eq != std::string::npos) vars[entry.substr(0, eq)] = entry.substr(eq + 1);
  }
  vars["LC_ALL"] = "C";
  for (const std::string& entry : options.env) {
    const auto eq = entry.find('=');
    if (eq == std::string::npos)
      vars.erase(entry);
    else
      vars[entry.substr(0, eq)] = entry.substr(eq + 1);
  }
  std::vector<std::string> result;
  for (const auto& [name, value] : vars) result.push_back(name + "=" + value);
  return result;
}

RunResult run_command(const std::vector<std::string>& argv, const RunOptions& options) {
  int in[2], out[2], err[2];
  // Close-on-exec keeps these descriptors out of the child; the dup2 actions below give it copies
  // on 0, 1 and 2 without the flag. If the child inherited in[1], it would hold its own input open
  // and never read end of file.
  if (pipe2(in, O_CLOEXEC) || pipe2(out, O_CLOEXEC) || pipe2(err, O_CLOEXEC)) throw std::runtime_error("pipe");
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, in[0], 0);
  posix_spawn_file_actions_adddup2(&actions, out[1], 1);
  posix_spawn_file_actions_adddup2(&actions, err[1], 2);
  if (!options.directory.empty()) posix_spawn_file_actions_addchdir_np(&actions, options.directory.c_str());

  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  const std::vector<std::string> env = make_environment(options);
  std::vector<char*> envp;
  for (const std::string& e : env) envp.push_back(const_cast<char*>(e.c_str()));
  envp.push_back(nullptr);

  pid_t pid = 0;
  RunResult result;
  const int rc = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  // The child's ends must be closed here too: while this process held out[1] or err[1], the reads
  // below would never see end of file.
  close(in[0]);
  close(out[1]);
  close(err[1]);
  // posix_spawnp returns the error number instead of setting errno. The status stays -1, which
  // tells a failed start from an exit status.
  if (rc != 0) {
    close(in[1]);
    close(out[0]);
    close(err[0]);
    result.err = std::string("cannot start ") + argv[0] + ": " + std::strerror(rc);
    return result;
  }
  std::size_t written = 0;
  int in_fd = in[1];
  if (options.input.empty()) {
    close(in_fd);
    in_fd = -1;
  } else {
    // A writable pipe may have room for only part of the input. A blocking write could then wait
    // for the child while the child waits for its full output pipe to be read.
    fcntl(in_fd, F_SETFL, O_NONBLOCK);
  }
  bool out_open = true, err_open = true;
  char buffer[65536];
  // Runs until both outputs reach end of file and the input is closed, so a descendant that keeps
  // an output open prolongs the call.
  while (out_open || err_open || in_fd >= 0) {
    pollfd fds[3];
    int n = 0;
    if (out_open) fds[n++] = {out[0], POLLIN, 0};
    if (err_open) fds[n++] = {err[0], POLLIN, 0};
    if (in_fd >= 0) fds[n++] = {in_fd, POLLOUT, 0};
    if (poll(fds, static_cast<nfds_t>(n), -1) < 0) {
      if (errno == EINTR) continue;
      break;
    }
    for (int i = 0; i < n; ++i) {
      // Any event counts, not just POLLIN: a hangup without data must reach read(), whose 0 closes
      // the stream.
      if (!fds[i].revents) continue;
      if (fds[i].fd == in_fd) {
        ssize_t w = write(in_fd, options.input.data() + written, options.input.size() - written);
        if (w > 0) written += static_cast<std::size_t>(w);
        if (w < 0 && errno != EAGAIN) written = options.input.size();
        if (written == options.input.size()) {
          close(in_fd);
          in_fd = -1;
        }
        continue;
      }
      ssize_t r = read(fds[i].fd, buffer, sizeof buffer);
      if (r <= 0) {
        close(fds[i].fd);
        (fds[i].fd == out[0] ? out_open : err_open) = false;
      } else {
        (fds[i].fd == out[0] ? result.out : result.err).append(buffer, static_cast<std::size_t>(r));
      }
    }
  }
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  // A program killed by signal 9 gives 128 + 9 = 137.
  result.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return result;
}

RunResult run(const std::string& program, const std::vector<std::string>& args, const RunOptions& options) {
  // The slash in the joined path makes posix_spawnp use it as it stands, without a search along
  // PATH.
  std::vector<std::string> argv{bin_dir() + "/" + program};
  argv.insert(argv.end(), args.begin(), args.end());
  return run_command(argv, options);
}

}  // namespace zvx::test

#include <signal.h>
#include <sys/syscall.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>

namespace zvx::test {

std::string probe_path() { return std::string(ZVX_BUILD_TEST_BIN_DIR) + "/zvx_probe"; }

Background::Background(const std::vector<std::string>& argv, const RunOptions& options, const std::string& log_path) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  if (!log_path.empty()) {
    posix_spawn_file_actions_addopen(&actions, 1, log_path.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
    // Both streams share one open file, so their lines land in the log in the order written.
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
  }
  if (!options.directory.empty()) posix_spawn_file_actions_addchdir_np(&actions, options.directory.c_str());
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
  // Group 0 means a new group numbered like the child's pid, which is what makes kill(-pid_) reach
  // its descendants.
  posix_spawnattr_setpgroup(&attributes, 0);
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  const std::vector<std::string> env = make_environment(options);
  std::vector<char*> envp;
  for (const std::string& e : env) envp.push_back(const_cast<char*>(e.c_str()));
  envp.push_back(nullptr);
  pid_t pid = 0;
  const int rc = posix_spawn(&pid, args[0], &actions, &attributes, args.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  if (rc != 0) throw std::runtime_error("cannot start " + argv[0]);
  pid_ = pid;
  // Opened before the child can be reaped, so the number still belongs to it. The descriptor
  // becomes readable when the child ends, which wait() polls for.
  pidfd_ = static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
}

Background::~Background() {
  if (pid_ > 0) {
    ::kill(-pid_, SIGKILL);
    if (pidfd_ >= 0) syscall(SYS_pidfd_send_signal, pidfd_, SIGKILL, nullptr, 0);
    int status;
    while (waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
    }
  }
  if (pidfd_ >= 0) close(pidfd_);
}

// A timeout returns false and changes nothing, so the call can be repeated. Once the program has
// been reaped, it returns true and leaves status untouched.
bool Background::wait(int timeout_ms, int& status) {
  if (pid_ <= 0) return true;
  pollfd p{pidfd_, POLLIN, 0};
  if (poll(&p, 1, timeout_ms) <= 0) return false;
  int raw = 0;
  while (waitpid(pid_, &raw, 0) < 0 && errno == EINTR) {
  }
  status = WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw);
  // Whatever the program left in its group goes with it.
  ::kill(-pid_, SIGKILL);
  // Marks the child as reaped, so that the destructor and signal() don't act on a number the
  // system may have given to another process.
  pid_ = -1;
  return true;
}

void Background::signal(int signal_number) {
  if (pidfd_ >= 0 && pid_ > 0) syscall(SYS_pidfd_send_signal, pidfd_, signal_number, nullptr, 0);
}

namespace {
std::string slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}
}  // namespace

// The file is read before the clock is checked, so even a timeout of 0 looks once. A log that
// doesn't exist yet reads as empty and is tried again.
bool wait_for_text(const std::string& path, const std::string& text, int timeout_ms) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  for (;;) {
    if (slurp(path).find(text) != std::string::npos) return true;
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
}

bool wait_for_count(const std::string& path, const std::string& text, std::size_t count, int timeout_ms) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  for (;;) {
    if (count_text(path, text) >= count) return true;
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
}

std::size_t count_text(const std::string& path, const std::string& text) {
  const std::string all = slurp(path);
  std::size_t n = 0;
  // The search resumes after each match, so overlaps don't count: "aa" occurs twice in "aaaa", at
  // 0 and 2.
  for (std::size_t at = all.find(text); at != std::string::npos; at = all.find(text, at + text.size())) ++n;
  return n;
}

}  // namespace zvx::test
