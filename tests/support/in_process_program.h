// A window program's whole run, in-process on the headless window system:
// the program runs on a thread of its own, as its main thread would, while
// the test looks on from its thread and closes the window as a user would.
// Standard output is captured for the run.
#pragma once
#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "platform/pmwin.h"

namespace zvx::test {

// Runs run(argc, argv) on the calling thread with the program's name and
// `args` as its command line; returns its exit status.
int run_program(int (*run)(int, char**), const std::string& name, std::vector<std::string> args);

class InProcessProgram {
 public:
  // Starts run(argc, argv) with the program's name and `args`; the help
  // library is looked for beside the built message files.
  InProcessProgram(int (*run)(int, char**), const std::string& name, std::vector<std::string> args);
  ~InProcessProgram();
  InProcessProgram(const InProcessProgram&) = delete;
  InProcessProgram& operator=(const InProcessProgram&) = delete;

  // The top-level window titled `title` once it is shown (0 when none
  // appears in time).
  HWND find(const std::string& title) const;
  // Closes `frame` as its system menu's Close item does.
  static void close(HWND frame);
  // Waits for the end: the exit status (-1, and a test failure, when the
  // program does not end in time). Afterwards output() holds what the
  // program wrote on standard output.
  int wait();
  const std::string& output() const { return output_; }

 private:
  std::vector<std::string> args_;
  std::vector<char*> argv_;
  std::thread thread_;
  std::atomic<int> status_ = -1;
  std::atomic<bool> finished_ = false;
  bool waited_ = false;
  std::string output_;
};

// A help request as a user in a terminal makes it: the help text with
// `usage_line` on standard output, then the window titled `window` with the
// help viewer titled `viewer` in the window tree, no message box before it;
// closing the window ends the program with 0.
void expect_help_request(int (*run)(int, char**), const std::string& name, const std::vector<std::string>& args,
                         const std::string& window, const std::string& viewer, const std::string& usage_line);

}  // namespace zvx::test
