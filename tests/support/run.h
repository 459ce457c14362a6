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
