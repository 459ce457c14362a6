// The running process: where its executable lives and how it ends.
#pragma once
#include <string>

namespace zvx::os {

// The full path of the running executable; empty when it cannot be found.
// The one place that asks the system for it.
const std::string& executable_path();

// The folder holding the running executable, without a trailing "/"; empty
// when it cannot be found.
const std::string& executable_directory();

// Ends the process at once with the given status; nothing is flushed.
[[noreturn]] void exit_process(int status);

// Opens /dev/null for reading on any of the standard handles 0, 1 and 2
// that is closed, so that a file opened later never takes a standard
// handle's number (and is then read or written as standard input or output
// by mistake). A closed input then reads as empty; writes to a closed output
// fail, so a program that reports through it ends with an error.
void ensure_standard_handles();

// From now on an interrupt, termination or hang-up request (SIGINT, SIGTERM,
// SIGHUP) only sets a flag, so that a long-running tool can stop between two
// entries instead of in the middle of one.
void watch_interruptions();
bool interrupted();
// Ends the process by the signal that interrupted it, as the shell expects
// (after the tool has flushed what it wrote). Returns when there was none.
void end_by_interruption();

// A write to a pipe whose reader has gone, or beyond the file-size limit,
// then fails with its error (ERROR_BROKEN_PIPE, ERROR_FILE_TOO_LARGE) instead
// of ending the process silently by SIGPIPE or SIGXFSZ.
void report_write_failures_as_errors();

// Suspends the calling thread for the given time.
void sleep_milliseconds(unsigned milliseconds);

}  // namespace zvx::os

// ---------------------------------------------------------------------------
// Starting and watching child processes.
//
// A child is started from a request that names its program file exactly (no
// search along PATH), its argument vector and its environment. It begins
// with default signal dispositions and an empty signal mask, and holds only
// the standard handles and the descriptors the request hands it. A failure
// of any step before the program runs (the folder change, the exec) is a
// start failure with its code, never an exit status of the child. Children
// that are watched are held by a pidfd, so a signal can never reach another
// process that happens to reuse the number.
#include <cstdint>
#include <span>
#include <vector>

#include "platform/errors.h"
#include "platform/files.h"

namespace zvx::os {

// A descriptor the child receives under the number `target`; `source` is
// the parent's descriptor whose open file it gets.
struct HandleGrant {
  int target;
  FileHandle source;
};

struct StartRequest {
  std::string program;                    // the file to run, used as written
  std::vector<std::string> arguments;     // argv, argv[0] included
  std::vector<std::string> environment;   // NAME=VALUE strings
  std::string directory;                  // entered by the child; empty: the parent's
  std::vector<HandleGrant> grants;        // applied in order after 0, 1 and 2
  bool own_process_group = false;         // the child leads a group of its own
  bool end_with_parent = false;           // SIGKILL when the parent dies
  bool watch = true;                      // keep a pidfd for waiting and signals
};

// The step of a start that failed.
enum class StartStep { none, directory, program };

struct ChildProcess {
  int pid = -1;
  FileHandle pidfd = no_handle;  // readable once the child has ended
};

// Starts a child. On failure `failed` names the step; nothing is left
// running and nothing is left to reap.
APIRET start_process(const StartRequest& request, ChildProcess& child, StartStep& failed);

// Sends a signal through the pidfd (ERROR_INVALID_PROCID when the child has
// ended or is not watched).
APIRET signal_process(const ChildProcess& child, int signal_number);

// True when the child has a handler for the signal (its caught-signal mask),
// so a request it does not handle is never sent as a fatal signal.
bool process_catches_signal(const ChildProcess& child, int signal_number);

// Collects an ended child: its status (exit code, or 128 + signal) and
// closes the pidfd. With `wait` clear, returns ERROR_BUSY while it runs.
APIRET reap_process(ChildProcess& child, bool wait, int& status);

// The signal numbers the suite sends.
enum : int {
  signal_interrupt = 2,   // SIGINT
  signal_break = 3,       // SIGQUIT
  signal_hangup = 1,      // SIGHUP, the request to reload
  signal_kill = 9,        // SIGKILL
  signal_terminate = 15,  // SIGTERM
  signal_continue = 18,   // SIGCONT
};

// From now on a broken pipe is a write error, not the end of the process.
void ignore_broken_pipes();

// Blocks the termination request (SIGTERM) for the process and returns a
// handle that becomes readable when one arrives; read it with
// take_termination_request. Blocked before anything else runs, a request
// that comes early is never lost and never ends the process half-way.
APIRET watch_termination_requests(FileHandle& handle);
bool take_termination_request(FileHandle handle);

// Children that end are collected by the system and never become zombies
// (for hosts that never wait for what they start). Not inherited by them:
// a child starts with default dispositions.
void discard_ended_children();

// Waiting on several handles at once. `ready` is set for each handle that
// can be read (or has been closed at the other end). A timeout below 0
// waits without limit. Interruptions are retried.
struct WaitItem {
  FileHandle handle = no_handle;
  bool ready = false;
};
APIRET wait_for_handles(std::span<WaitItem> items, int timeout_ms);

// Milliseconds of a clock that never steps.
std::int64_t monotonic_milliseconds();

// The name and release of the operating system (uname).
APIRET system_version(std::string& name, std::string& release);

// The current folder, whole, however long.
APIRET current_folder(std::string& path);

// The environment the process received, as NAME=VALUE strings.
std::vector<std::string> process_environment();

// Raises the soft limit of open descriptors to the hard limit.
void raise_descriptor_limit();

}  // namespace zvx::os

namespace zvx::os {

// True when path is a regular file this process may execute.
bool is_program_file(const std::string& path);

// Whether a file that says what runs can be trusted: a regular file (not a
// link) owned by this process's user or root and writable by no one else.
// ERROR_FILE_NOT_FOUND when it does not exist, ERROR_ACCESS_DENIED when it
// is not trusted.
APIRET check_trusted_file(const std::string& path);

// The folders of PATH in order; an unset PATH is the system's default
// path, and empty parts (which would mean the current folder) are dropped.
std::vector<std::string> search_path_folders();

}  // namespace zvx::os
