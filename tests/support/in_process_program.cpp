/*
 * Runs a program's main function on a second thread while the test thread watches its windows
 * through the window system. The constructor prepares the environment, the arguments and the
 * output capture before the thread starts; find and close then act from the test's side, and wait
 * ends the capture, after which the output can be read. The two threads share the atomics status_
 * and finished_.
 */
#include "support/in_process_program.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/pmharness.h"
#include "support/child.h"
#include "support/run.h"

namespace zvx::test {

InProcessProgram::InProcessProgram(int (*run)(int, char**), const std::string& name, std::vector<std::string> args)
    : args_(std::move(args)) {
  ::setenv("ZVX_PM_BACKEND", "headless", 1);
  // The built help library lies beside the built message files.
  const char* messages = std::getenv("ZVX_MSGPATH");
  ::setenv("HELP", messages ? messages : (bin_dir() + "/../share/zvx").c_str(), 0);
  args_.insert(args_.begin(), name);
  // argv_ points into the strings of args_, so args_ must not change after this.
  for (std::string& a : args_) argv_.push_back(a.data());
  argv_.push_back(nullptr);
  ::testing::internal::CaptureStdout();
  thread_ = std::thread([this, run] {
    // argc comes from args_, which lacks argv_'s closing null pointer. status_ is stored before
    // finished_, so whoever sees finished_ set also sees the exit status.
    status_ = run(int(args_.size()), argv_.data());
    finished_ = true;
  });
}

// A std::thread destroyed while joinable ends the whole process, so wait must have run; after an
// earlier call it does nothing more.
InProcessProgram::~InProcessProgram() { wait(); }

HWND InProcessProgram::find(const std::string& title) const {
  HWND found = 0;
  // Each round starts a new enumeration, so windows created since the last one are seen.
  eventually([&] {
    HENUM e = WinBeginEnumWindows(HWND_DESKTOP);
    for (HWND w; !found && (w = WinGetNextWindow(e));)
      if (WinQueryWindowString(w) == title && WinIsWindowVisible(w)) found = w;
    WinEndEnumWindows(e);
    return found != 0;
  });
  return found;
}

void InProcessProgram::close(HWND frame) {
  // The message is posted, not sent: the call returns before the program has handled it, and wait
  // is what tells when it has ended.
  WinPostMsg(frame, WM_SYSCOMMAND, MPFROMSHORT(SC_CLOSE), MPFROM2SHORT(CMDSRC_MENU, 0));
}

int InProcessProgram::wait() {
  // Joining the thread and fetching the captured output can each be done only once.
  if (!waited_) {
    waited_ = true;
    if (eventually([&] { return finished_.load(); })) {
      thread_.join();
    } else {
      // Stuck (in a box no one answers): the thread is left behind.
      ADD_FAILURE() << args_[0] << " did not end";
      thread_.detach();
    }
    output_ = ::testing::internal::GetCapturedStdout();
  }
  return status_;
}

void expect_help_request(int (*run)(int, char**), const std::string& name, const std::vector<std::string>& args,
                         const std::string& window, const std::string& viewer, const std::string& usage_line) {
  InProcessProgram program(run, name, args);
  // Finding the window first gives the program time to start, so the tree is read only after the
  // window is visible.
  const HWND frame = program.find(window);
  EXPECT_NE(frame, 0u) << name << ": no window \"" << window << "\"";
  const std::string tree = harness::window_tree(HWND_DESKTOP);
  EXPECT_NE(tree.find(" \"" + viewer + "\""), std::string::npos) << tree;
  // A message box (help not available, a command-line error) is a fault;
  // it is answered so that the program can end.
  HENUM e = WinBeginEnumWindows(HWND_DESKTOP);
  for (HWND w; (w = WinGetNextWindow(e));) {
    const std::string title = WinQueryWindowString(w);
    if (title.ends_with(" Error")) {
      ADD_FAILURE() << "a message box was shown: " << title << "\n" << harness::window_tree(w);
      WinPostMsg(w, WM_COMMAND, MPFROMSHORT(MBID_OK), MPFROM2SHORT(CMDSRC_PUSHBUTTON, 0));
    }
  }
  WinEndEnumWindows(e);
  // Without a window there is nothing to close.
  if (frame) program.close(frame);
  EXPECT_EQ(program.wait(), 0);
  // The output is checked last because it is filled in by wait.
  EXPECT_NE(program.output().find(usage_line + "\n"), std::string::npos) << program.output();
}

int run_program(int (*run)(int, char**), const std::string& name, std::vector<std::string> args) {
  std::string program = name;
  std::vector<char*> argv{program.data()};
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  // The closing null pointer is not counted: two args make four entries and an argc of 3.
  return run(int(argv.size() - 1), argv.data());
}

}  // namespace zvx::test
