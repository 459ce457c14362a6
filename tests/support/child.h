// A program running beside the test: its standard input is written piece by
// piece, and its output is read until what the test waits for has come.
// Deadlines only guard against a program that hangs; they never stand in
// for waiting on output.
#pragma once
#include <sys/types.h>

#include <functional>
#include <string>
#include <vector>

#include "support/run.h"

namespace zvx::test {

class Child {
 public:
  // Starts bin_dir()/program (or argv[0] on PATH when program is empty).
  // With nonblocking_input the program's standard input is non-blocking, as
  // a parent sharing a pipe may leave it.
  Child(const std::string& program, const std::vector<std::string>& args, const RunOptions& options = {},
        bool nonblocking_input = false);
  ~Child();
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;

  pid_t pid() const { return pid_; }
  // Writes to the program's standard input; false once it is closed.
  bool write(const std::string& text);
  void close_input();
  // Reads standard output (and error) until done(out) holds; false when the
  // output ended or the deadline passed first.
  bool read_until(const std::function<bool(const std::string& out)>& done, int seconds = 30);
  bool read_until_contains(const std::string& text, int seconds = 30) {
    return read_until([&](const std::string& out) { return out.find(text) != std::string::npos; }, seconds);
  }
  bool read_err_until_contains(const std::string& text, int seconds = 30);
  // Closes the reading end of standard output: later writes fail.
  void close_output();
  void kill(int signal_number);
  // Reads what is left, waits for the end; the exit status or 128 + signal.
  int wait();

  const std::string& out() const { return out_; }
  const std::string& err() const { return err_; }

 private:
  bool pump(int timeout_ms);
  pid_t pid_ = -1;
  int in_ = -1, out_fd_ = -1, err_fd_ = -1;
  std::string out_, err_;
  int status_ = -1;
};

// Waits, checking every few milliseconds, until condition holds; false
// after the deadline.
bool eventually(const std::function<bool()>& condition, int seconds = 30);

}  // namespace zvx::test
