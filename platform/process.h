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
