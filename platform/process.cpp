/*
 * Wraps the Linux calls for the process itself and for its children. start_process prepares
 * everything that needs memory, then vforks; become_child sets up the child with system calls
 * alone and either execs or sends a StartError back through a close-on-exec pipe, so end of file
 * on that pipe means the program started. A watched child is then reached through its pidfd:
 * wait_for_handles sees it end, signal_process signals it and reap_process collects it and closes
 * the handle. Signal dispositions and masks set for this process are undone in each child before
 * exec.
 */
#include "platform/process.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <ctime>

namespace zvx::os {

const std::string& executable_path() {
  // Worked out once, on the first call; later calls return the same string. readlink adds no
  // terminating zero, so the length has to come from its result.
  static const std::string path = [] {
    char buffer[PATH_MAX];
    const ssize_t n = ::readlink("/proc/self/exe", buffer, sizeof buffer);
    // A path that fills the buffer may have been cut short.
    if (n <= 0 || static_cast<std::size_t>(n) >= sizeof buffer) return std::string();
    return std::string(buffer, static_cast<std::size_t>(n));
  }();
  return path;
}

const std::string& executable_directory() {
  static const std::string directory = [] {
    const std::string& path = executable_path();
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash);
  }();
  return directory;
}

// _exit skips atexit handlers and static destructors as well as stream buffers, so anything still
// buffered must be flushed before the call.
void exit_process(int status) { ::_exit(status); }

void ensure_standard_handles() {
  // Goes upwards so that every lower number is already taken when a closed one is found; that is
  // what makes open return this number.
  for (int fd = 0; fd <= 2; ++fd) {
    if (::fcntl(fd, F_GETFD) != -1) continue;
    // open returns the lowest free number, which is this one. Opened for
    // reading only: a closed input reads as empty, and writing to a closed
    // output fails (and is reported) instead of vanishing.
    const int opened = ::open("/dev/null", O_RDONLY);
    if (opened >= 0 && opened != fd) ::close(opened);
  }
}

namespace {

// Zero means no request yet; otherwise the number of the latest signal. A handler may portably
// write only a lock-free atomic or a volatile sig_atomic_t.
volatile sig_atomic_t interruption = 0;

extern "C" void note_interruption(int signal_number) { interruption = signal_number; }

}  // namespace

void watch_interruptions() {
  struct sigaction action {};
  action.sa_handler = note_interruption;
  sigemptyset(&action.sa_mask);
  // Restarted calls hide the signal from the code around them, so a long loop has to ask
  // interrupted() itself. poll and nanosleep are not restarted by this flag, but wait_for_handles
  // and sleep_milliseconds retry them, so they do not return early either.
  action.sa_flags = SA_RESTART;
  for (int signal_number : {SIGINT, SIGTERM, SIGHUP}) ::sigaction(signal_number, &action, nullptr);
}

bool interrupted() { return interruption != 0; }

void end_by_interruption() {
  // The default action has to be restored before the raise; with note_interruption still
  // installed, the raise would only set the flag again.
  const int signal_number = interruption;
  if (signal_number == 0) return;
  ::signal(signal_number, SIG_DFL);
  ::raise(signal_number);
}

void report_write_failures_as_errors() {
  ::signal(SIGPIPE, SIG_IGN);
  ::signal(SIGXFSZ, SIG_IGN);
}

void sleep_milliseconds(unsigned milliseconds) {
  // 1500 ms becomes 1 s and 500000000 ns; the remainder keeps the nanoseconds below one second, as
  // nanosleep requires. When interrupted, nanosleep stores the time left in rest, so the loop
  // sleeps only what remains.
  struct timespec rest{static_cast<time_t>(milliseconds / 1000), static_cast<long>(milliseconds % 1000) * 1000000L};
  while (::nanosleep(&rest, &rest) != 0 && errno == EINTR) {
  }
}

}  // namespace zvx::os

// ---------------------------------------------------------------------------
// Child processes.

#include <poll.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/signalfd.h>
#include <sys/syscall.h>
#include <sys/utsname.h>
#include <sys/wait.h>
#include <time.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

extern char** environ;

namespace zvx::os {

namespace {

int open_pidfd(int pid) { return static_cast<int>(::syscall(SYS_pidfd_open, pid, 0)); }

// What the child reports through the error pipe when a step fails.
struct StartError {
  int step;
  int error;
};

// The record is far smaller than PIPE_BUF, so it arrives in one piece or not at all. Leaves by
// _exit because exit would run the parent's handlers in the borrowed memory.
void report_and_die(int pipe_fd, StartStep step, int error) {
  const StartError e{static_cast<int>(step), error};
  [[maybe_unused]] ssize_t n = ::write(pipe_fd, &e, sizeof e);
  ::_exit(127);
}

// Runs in the child between vfork and exec: only system calls, and no
// change to memory outside this frame.
[[noreturn]] void become_child(const StartRequest& request, char* const* argv, char* const* envp, int error_pipe,
                               int parent) {
  // Done before exec, and the parent stays suspended until then, so the group already exists when
  // start_process goes on.
  if (request.own_process_group) ::setpgid(0, 0);
  // The death signal covers only a parent that dies after the prctl. One that died earlier shows
  // up as a changed parent pid, which is why start_process takes its own pid before the vfork.
  if (request.end_with_parent) {
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (::getppid() != parent) ::_exit(127);  // the parent is already gone
  }
  struct sigaction default_action {};
  default_action.sa_handler = SIG_DFL;
  // Ignored signals stay ignored across exec, so SIGPIPE ignored here would reach the new program.
  // SIGKILL and SIGSTOP refuse the call, which does no harm as they are at their default anyway.
  // The parent's dispositions are separate and stay as they are.
  for (int s = 1; s < NSIG; ++s) ::sigaction(s, &default_action, nullptr);
  // The mask also survives exec: without this, a child of a process that called
  // watch_termination_requests would start with SIGTERM blocked.
  sigset_t empty;
  sigemptyset(&empty);
  ::sigprocmask(SIG_SETMASK, &empty, nullptr);

  // Every descriptor above the standard ones closes on exec unless granted.
  ::syscall(SYS_close_range, 3u, ~0u, 4u /* CLOSE_RANGE_CLOEXEC */);
  // Each source first moves above the highest target, so that placing one
  // grant never overwrites the source of a later one.
  int highest = 2;
  // With grants 3 from 5 and 5 from 3, highest is 5 and the copies land on 6 or above. Copying 5
  // straight onto 3 would have lost the file the second grant needs. As source and target then
  // differ, dup2 also clears close-on-exec on the target.
  for (const HandleGrant& g : request.grants) highest = g.target > highest ? g.target : highest;
  int moved[64];
  const std::size_t count = request.grants.size() < 64 ? request.grants.size() : 64;
  for (std::size_t i = 0; i < count; ++i) {
    moved[i] = ::fcntl(request.grants[i].source, F_DUPFD_CLOEXEC, highest + 1);
    if (moved[i] < 0) report_and_die(error_pipe, StartStep::program, errno);
  }
  for (std::size_t i = 0; i < count; ++i)
    if (::dup2(moved[i], request.grants[i].target) < 0) report_and_die(error_pipe, StartStep::program, errno);

  // Comes before the exec, so a relative program path is resolved against the new folder, not the
  // parent's.
  if (!request.directory.empty() && ::chdir(request.directory.c_str()) != 0)
    report_and_die(error_pipe, StartStep::directory, errno);
  ::execve(request.program.c_str(), argv, envp);
  report_and_die(error_pipe, StartStep::program, errno);
  ::_exit(127);
}

}  // namespace

APIRET start_process(const StartRequest& request, ChildProcess& child, StartStep& failed) {
  failed = StartStep::none;
  child = ChildProcess{};
  // Matches the fixed array in become_child, which cannot allocate; a longer list is refused here
  // instead of being cut short there.
  if (request.grants.size() > 64) {
    failed = StartStep::program;
    return ERROR_TOO_MANY_OPEN_FILES;
  }
  // Both vectors are built before the vfork, since allocating in the child would change the
  // parent's heap. They point into the strings of request, which must stay unchanged until the
  // exec.
  std::vector<char*> argv;
  for (const std::string& a : request.arguments) argv.push_back(const_cast<char*>(a.c_str()));
  if (argv.empty()) argv.push_back(const_cast<char*>(request.program.c_str()));
  argv.push_back(nullptr);
  std::vector<char*> envp;
  for (const std::string& e : request.environment) envp.push_back(const_cast<char*>(e.c_str()));
  envp.push_back(nullptr);

  int error_pipe[2];
  if (::pipe2(error_pipe, O_CLOEXEC) != 0) {
    failed = StartStep::program;
    return last_error();
  }
  const int parent = ::getpid();
  // vfork: the child borrows the parent's memory until its exec, so a
  // start costs no copy of the parent's page tables. It only makes system
  // calls on its own stack frame before it execs or exits.
  const pid_t pid = ::vfork();
  if (pid < 0) {
    // Taken before the closes, which may change errno.
    const APIRET code = last_error();
    ::close(error_pipe[0]);
    ::close(error_pipe[1]);
    failed = StartStep::program;
    return code;
  }
  if (pid == 0) {
    ::close(error_pipe[0]);
    become_child(request, argv.data(), envp.data(), error_pipe[1], parent);
  }
  ::close(error_pipe[1]);
  StartError e{};
  ssize_t n;
  // A successful exec closes the last write end and the read returns 0; a failed step delivers a
  // whole StartError.
  do n = ::read(error_pipe[0], &e, sizeof e);
  while (n < 0 && errno == EINTR);
  ::close(error_pipe[0]);
  if (n == static_cast<ssize_t>(sizeof e)) {
    int status;
    // The child has already left with 127; collecting it here keeps a failed start from leaving a
    // zombie.
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    failed = static_cast<StartStep>(e.step);
    return from_errno(e.error);
  }
  child.pid = pid;
  // Without watch only the pid is returned: signal_process and reap_process then refuse the child,
  // and collecting it is left to the caller or to discard_ended_children.
  if (request.watch) {
    child.pidfd = open_pidfd(pid);
    if (child.pidfd < 0) {
      // Without a pidfd the child cannot be watched safely: end it.
      const APIRET code = last_error();
      ::kill(pid, SIGKILL);
      int status;
      while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
      }
      child = ChildProcess{};
      failed = StartStep::program;
      return code;
    }
  }
  return NO_ERROR;
}

APIRET signal_process(const ChildProcess& child, int signal_number) {
  if (child.pidfd < 0) return ERROR_INVALID_PROCID;
  if (::syscall(SYS_pidfd_send_signal, child.pidfd, signal_number, nullptr, 0) != 0) return last_error();
  return NO_ERROR;
}

bool process_catches_signal(const ChildProcess& child, int signal_number) {
  if (child.pid <= 0 || signal_number < 1 || signal_number > 64) return false;
  char path[64];
  std::snprintf(path, sizeof path, "/proc/%d/status", child.pid);
  FILE* f = std::fopen(path, "re");
  if (!f) return false;
  char line[256];
  unsigned long long caught = 0;
  bool found = false;
  while (std::fgets(line, sizeof line, f))
    if (std::sscanf(line, "SigCgt: %llx", &caught) == 1) {
      found = true;
      break;
    }
  std::fclose(f);
  // Bit 0 stands for signal 1. For SIGTERM, 15, a mask of 4000 hex shifted right by 14 gives 1, so
  // the signal is caught.
  return found && (caught >> (signal_number - 1) & 1);
}

APIRET reap_process(ChildProcess& child, bool wait, int& status) {
  if (child.pidfd < 0) return ERROR_INVALID_PROCID;
  siginfo_t info{};
  int rc;
  // With WNOHANG a child still running also gives 0, but leaves si_pid at the zero set above; that
  // is how ERROR_BUSY is told apart.
  do rc = ::waitid(static_cast<idtype_t>(P_PIDFD), static_cast<id_t>(child.pidfd), &info, WEXITED | (wait ? 0 : WNOHANG));
  while (rc < 0 && errno == EINTR);
  if (rc != 0) return last_error();
  if (info.si_pid == 0) return ERROR_BUSY;
  // Exit code 3 gives 3; death by SIGTERM gives 128 + 15 = 143. A program that itself exits with
  // 143 looks the same.
  status = info.si_code == CLD_EXITED ? info.si_status : 128 + info.si_status;
  ::close(child.pidfd);
  child = ChildProcess{};
  return NO_ERROR;
}

void ignore_broken_pipes() { ::signal(SIGPIPE, SIG_IGN); }

APIRET watch_termination_requests(FileHandle& handle) {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGTERM);
  // A signalfd delivers only blocked signals; unblocked, SIGTERM would still take its default
  // action. Threads started later inherit the mask, so this belongs before the first of them.
  if (::sigprocmask(SIG_BLOCK, &set, nullptr) != 0) return last_error();
  handle = ::signalfd(-1, &set, SFD_CLOEXEC | SFD_NONBLOCK);
  return handle < 0 ? last_error() : NO_ERROR;
}

// Reads until the non-blocking handle is empty, so several requests count as one and the handle
// stops being readable.
bool take_termination_request(FileHandle handle) {
  signalfd_siginfo info;
  bool any = false;
  while (::read(handle, &info, sizeof info) == static_cast<ssize_t>(sizeof info)) any = true;
  return any;
}

// Waiting for a child afterwards ends with ECHILD and its exit status is lost, so this does not go
// together with reap_process.
void discard_ended_children() {
  struct sigaction action {};
  action.sa_handler = SIG_DFL;
  action.sa_flags = SA_NOCLDWAIT;
  sigemptyset(&action.sa_mask);
  ::sigaction(SIGCHLD, &action, nullptr);
}

APIRET wait_for_handles(std::span<WaitItem> items, int timeout_ms) {
  std::vector<pollfd> fds;
  for (WaitItem& item : items) {
    item.ready = false;
    fds.push_back({item.handle, POLLIN, 0});
  }
  const std::int64_t deadline = monotonic_milliseconds() + timeout_ms;
  for (;;) {
    const int rc = ::poll(fds.data(), fds.size(), timeout_ms);
    if (rc >= 0) break;
    if (errno != EINTR) return last_error();
    // The deadline keeps repeated signals from stretching the wait: 500 ms interrupted after 200
    // goes on with 300. A negative timeout is passed on unchanged.
    if (timeout_ms >= 0) {
      const std::int64_t left = deadline - monotonic_milliseconds();
      timeout_ms = left > 0 ? static_cast<int>(left) : 0;
    }
  }
  // poll skips negative handles, so an item without one stays not ready. Any event counts,
  // including hang-up and error, which poll reports unasked.
  for (std::size_t i = 0; i < fds.size(); ++i) items[i].ready = fds[i].fd >= 0 && fds[i].revents != 0;
  return NO_ERROR;
}

std::int64_t monotonic_milliseconds() {
  timespec ts;
  ::clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<std::int64_t>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

APIRET system_version(std::string& name, std::string& release) {
  utsname u;
  if (::uname(&u) != 0) return last_error();
  name = u.sysname;
  release = u.release;
  return NO_ERROR;
}

APIRET current_folder(std::string& path) {
  std::vector<char> buffer(4096);
  for (;;) {
    if (::getcwd(buffer.data(), buffer.size())) {
      path = buffer.data();
      return NO_ERROR;
    }
    // ERANGE alone means the buffer was too small, so it doubles from 4096 to 8192 and on; other
    // errors end the search.
    if (errno != ERANGE) return last_error();
    buffer.resize(buffer.size() * 2);
  }
}

std::vector<std::string> process_environment() {
  // Copied on the first call; changes made to the environment after that do not show up here.
  static const std::vector<std::string> saved = [] {
    std::vector<std::string> result;
    for (char** e = environ; e && *e; ++e) result.emplace_back(*e);
    return result;
  }();
  return saved;
}

void raise_descriptor_limit() {
  rlimit limit;
  if (::getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur >= limit.rlim_max) return;
  limit.rlim_cur = limit.rlim_max;
  ::setrlimit(RLIMIT_NOFILE, &limit);
}

}  // namespace zvx::os

#include <sys/stat.h>

namespace zvx::os {

bool is_program_file(const std::string& path) {
  struct stat st;
  // stat follows links, so a link to a program counts. The file type is tested because folders
  // usually have execute permission too.
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(path.c_str(), X_OK) == 0;
}

APIRET check_trusted_file(const std::string& path) {
  struct stat st;
  if (::lstat(path.c_str(), &st) != 0) return errno == ENOENT ? ERROR_FILE_NOT_FOUND : last_error();
  // lstat describes a link itself, so a link fails the regular-file test. 022 is write permission
  // for group and others: mode 0644 passes, 0664 is refused.
  if (!S_ISREG(st.st_mode) || (st.st_uid != ::geteuid() && st.st_uid != 0) || (st.st_mode & 022))
    return ERROR_ACCESS_DENIED;
  return NO_ERROR;
}

std::vector<std::string> search_path_folders() {
  const char* path = std::getenv("PATH");
  // Only an unset PATH gets the default; one set to nothing yields no folders. "/usr/bin::/bin"
  // gives /usr/bin and /bin.
  const std::string list = path ? path : "/usr/local/bin:/usr/bin:/bin";
  std::vector<std::string> folders;
  std::size_t start = 0;
  for (;;) {
    const std::size_t colon = list.find(':', start);
    std::string part = list.substr(start, colon == std::string::npos ? std::string::npos : colon - start);
    if (!part.empty()) folders.push_back(std::move(part));
    if (colon == std::string::npos) return folders;
    start = colon + 1;
  }
}

}  // namespace zvx::os
