// Runs a built program the way a user would: an argument vector (no shell),
// standard input from a string, standard output and error captured.
#pragma once
#include <string>
#include <vector>

namespace zvx::test {

struct RunResult {
  int status = -1;  // exit status, or 128 + signal number
  std::string out;
  std::string err;
};

struct RunOptions {
  std::string input = {};             // standard input
  std::vector<std::string> env = {};  // "NAME=VALUE" added or replaced, "NAME" removed
  std::string directory = {};         // working folder; empty: the current one
};

// The folder of the built programs, and the source tree.
std::string bin_dir();
std::string source_dir();

// The environment a program is started with: the test's own, LC_ALL=C,
// then the options' changes.
std::vector<std::string> make_environment(const RunOptions& options);

// Runs bin_dir()/program with args. The environment is the test's own, with
// LC_ALL=C unless the options set it, then the options applied.
RunResult run(const std::string& program, const std::vector<std::string>& args, const RunOptions& options = {});

// Runs any executable found on PATH or by its path (oracles such as cmp).
RunResult run_command(const std::vector<std::string>& argv, const RunOptions& options = {});

}  // namespace zvx::test

namespace zvx::test {

// The probe program that tests start through run files (tests/probe).
std::string probe_path();

// A program left running in the background, leading a process group of its
// own, with standard output and error appended to log_path (when given) and
// standard input from /dev/null. Its whole group is killed and it is reaped
// when the object goes, so no test leaves a process behind.
class Background {
 public:
  Background(const std::vector<std::string>& argv, const RunOptions& options = {}, const std::string& log_path = "");
  ~Background();
  Background(const Background&) = delete;
  Background& operator=(const Background&) = delete;
  int pid() const { return pid_; }
  bool running() const { return pid_ > 0; }
  // Waits up to timeout_ms for the end; true (with the status, or 128 + the
  // signal) once it has ended.
  bool wait(int timeout_ms, int& status);
  void signal(int signal_number);

 private:
  int pid_ = -1;
  int pidfd_ = -1;
};

// Waits until the file contains text (at most timeout_ms); its contents.
bool wait_for_text(const std::string& path, const std::string& text, int timeout_ms = 10000);
// Waits until the file contains text at least count times (at most
// timeout_ms).
bool wait_for_count(const std::string& path, const std::string& text, std::size_t count, int timeout_ms = 10000);
// Counts the occurrences of text in a file.
std::size_t count_text(const std::string& path, const std::string& text);

}  // namespace zvx::test
