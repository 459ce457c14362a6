/*
 * Runs a program behind three pipes and lets a test drive it piece by piece. The constructor
 * spawns it, and every call that reads goes through pump, which moves what both output streams
 * hold into out_ and err_, so neither pipe fills up while the other is being watched. A descriptor
 * of -1 marks a closed stream. A negative status_ marks a process not yet reaped, which decides
 * whether pid_ may still be signalled or waited for.
 */
#include "support/child.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <stdexcept>
#include <thread>

namespace zvx::test {

namespace {

using Clock = std::chrono::steady_clock;

}  // namespace

Child::Child(const std::string& program, const std::vector<std::string>& args, const RunOptions& options,
             bool nonblocking_input) {
  int in[2], out[2], err[2];
  if (pipe2(in, O_CLOEXEC) || pipe2(out, O_CLOEXEC) || pipe2(err, O_CLOEXEC)) throw std::runtime_error("pipe");
  if (nonblocking_input) fcntl(in[0], F_SETFL, O_NONBLOCK);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // The copies made at 0, 1 and 2 lose close-on-exec, so they survive the exec while the pipe
  // descriptors themselves close.
  posix_spawn_file_actions_adddup2(&actions, in[0], 0);
  posix_spawn_file_actions_adddup2(&actions, out[1], 1);
  posix_spawn_file_actions_adddup2(&actions, err[1], 2);
  if (!options.directory.empty()) posix_spawn_file_actions_addchdir_np(&actions, options.directory.c_str());
  // With an empty program, args[0] names it and must exist, since at(0) throws on an empty list;
  // the insert below then skips it.
  std::vector<std::string> argv{program.empty() ? args.at(0) : bin_dir() + "/" + program};
  argv.insert(argv.end(), args.begin() + (program.empty() ? 1 : 0), args.end());
  std::vector<char*> arg_pointers;
  // The pointers lead into argv's strings, so argv must not change from here until the spawn.
  for (std::string& a : argv) arg_pointers.push_back(a.data());
  arg_pointers.push_back(nullptr);
  std::vector<std::string> env = make_environment(options);
  std::vector<char*> env_pointers;
  for (std::string& e : env) env_pointers.push_back(e.data());
  env_pointers.push_back(nullptr);
  const int rc = posix_spawnp(&pid_, arg_pointers[0], &actions, nullptr, arg_pointers.data(), env_pointers.data());
  posix_spawn_file_actions_destroy(&actions);
  // The child's ends must be closed here: while the parent held out[1] or err[1], reading would
  // never see the end of the output.
  close(in[0]);
  close(out[1]);
  close(err[1]);
  in_ = in[1];
  out_fd_ = out[0];
  err_fd_ = err[0];
  // posix_spawnp returns the error number instead of setting errno.
  if (rc != 0) {
    pid_ = -1;
    throw std::runtime_error("cannot start " + argv[0] + ": " + std::strerror(rc));
  }
}

Child::~Child() {
  // Once wait has reaped the process its number may belong to another, so only an unreaped one is
  // killed.
  if (pid_ > 0 && status_ < 0) {
    ::kill(pid_, SIGKILL);
    int status = 0;
    waitpid(pid_, &status, 0);
  }
  for (int fd : {in_, out_fd_, err_fd_})
    if (fd >= 0) close(fd);
}

bool Child::write(const std::string& text) {
  std::size_t done = 0;
  while (done < text.size()) {
    if (in_ < 0) return false;
    const ssize_t n = ::write(in_, text.data() + done, text.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      if (errno == EAGAIN) {
        pump(10);
        continue;
      }
      return false;
    }
    done += static_cast<std::size_t>(n);
  }
  return true;
}

void Child::close_input() {
  if (in_ >= 0) close(in_);
  in_ = -1;
}

void Child::close_output() {
  if (out_fd_ >= 0) close(out_fd_);
  out_fd_ = -1;
}

// Reads whatever is ready within timeout_ms; false when both outputs ended.
bool Child::pump(int timeout_ms) {
  pollfd fds[2];
  int n = 0;
  if (out_fd_ >= 0) fds[n++] = {out_fd_, POLLIN, 0};
  if (err_fd_ >= 0) fds[n++] = {err_fd_, POLLIN, 0};
  if (n == 0) return false;
  // A timeout also gives true, because the streams are still open.
  if (poll(fds, static_cast<nfds_t>(n), timeout_ms) <= 0) return true;
  char buffer[65536];
  for (int i = 0; i < n; ++i) {
    if (!fds[i].revents) continue;
    // A hang-up sets revents too; remaining bytes are read first, and a later read of 0 closes the
    // stream.
    const ssize_t r = read(fds[i].fd, buffer, sizeof buffer);
    const bool is_out = fds[i].fd == out_fd_;
    if (r <= 0) {
      close(fds[i].fd);
      (is_out ? out_fd_ : err_fd_) = -1;
    } else {
      (is_out ? out_ : err_).append(buffer, static_cast<std::size_t>(r));
    }
  }
  return true;
}

bool Child::read_until(const std::function<bool(const std::string& out)>& done, int seconds) {
  const auto deadline = Clock::now() + std::chrono::seconds(seconds);
  // The condition sees everything read since the start, so text that came earlier satisfies it at
  // once.
  while (!done(out_)) {
    if (Clock::now() > deadline || out_fd_ < 0) return done(out_);
    pump(100);
  }
  return true;
}

bool Child::read_err_until_contains(const std::string& text, int seconds) {
  const auto deadline = Clock::now() + std::chrono::seconds(seconds);
  while (err_.find(text) == std::string::npos) {
    if (Clock::now() > deadline || err_fd_ < 0) return err_.find(text) != std::string::npos;
    pump(100);
  }
  return true;
}

void Child::kill(int signal_number) {
  if (pid_ > 0 && status_ < 0) ::kill(pid_, signal_number);
}

int Child::wait() {
  // A program that reads to the end of its input can finish only after this. Its output is then
  // drained before waitpid, as a full pipe would block it.
  close_input();
  while (pump(1000)) {
  }
  if (status_ < 0 && pid_ > 0) {
    int status = 0;
    while (waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
    }
    // Signal 9 gives 137. The stored value lets a second call return without waiting again.
    status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }
  return status_;
}

bool eventually(const std::function<bool()>& condition, int seconds) {
  const auto deadline = Clock::now() + std::chrono::seconds(seconds);
  // The condition is tested before the deadline, so it runs at least once even with 0 seconds.
  while (!condition()) {
    if (Clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

}  // namespace zvx::test
