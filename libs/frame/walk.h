// The file walk every file tool shares.
//
// A file specification is a directory part and a name pattern. The walk is
// post-order: the subdirectories the /S rule admits are walked first, each
// the same way, then the entries of the directory that pass the /A rule and
// the pattern are handed to the tool's action. Everything below a directory
// is therefore handled before the directory itself, so a tool may rename or
// delete what it is given.
//
// Each directory is read once into a snapshot sorted by name; entries are
// never reached through symbolic links, and a directory already entered
// (same device and inode, as through a bind mount) is not entered again.
// The action gets the open directory that holds the entry, so destructive
// operations can work relative to it.
#pragma once
#include <cstdint>
#include <functional>
#include <string>

#include "aid/attributes.h"
#include "platform/files.h"

namespace zvx {

struct WalkSettings {
  AttributeMask files = 0x21;    // /A: the entries acted on
  AttributeMask descent = 0x21;  // /S: the subdirectories walked into
  std::uint32_t quiet = 0;       // /E: search failures and empty matches not reported
  bool ea_sizes = false;         // entries carry their extended-attribute list size
  // The action uses the entries' read-only bits, sizes or times. When it
  // does not, the search leaves out what the /A mask does not need either.
  bool entry_details = true;
  bool skip_dot_entries = true;  // "." and ".." are passed over by name
  // The actions change nothing in the tree: subdirectories may be read
  // ahead of their turn, in the background.
  bool read_only = false;
};

struct WalkCounters {
  std::uint32_t examined = 0;  // entries the searches for the plain pattern returned
  std::uint32_t matched = 0;   // entries that passed the attribute and name tests
};

struct WalkEntry {
  const std::string& path;     // directory part + name
  std::size_t root_length;     // length of the directory part of the operand
  const char* name;            // the entry's own name
  os::DirHandle directory;     // the open directory that holds the entry
  const os::FileStatus& status;
};

enum class Descent { enter, skip, stop };

struct WalkActions {
  // Each matched entry; false stops the walk (the program ends with status 1).
  std::function<bool(const WalkEntry&)> file;
  // Optional: before a subdirectory is walked.
  std::function<Descent(const WalkEntry&)> enter_directory = nullptr;
  // Optional: after it; false stops the walk.
  std::function<bool(const WalkEntry&)> leave_directory = nullptr;
  // Optional: the work of a command line that names no file (filters read
  // standard input); without it such a command line is message 4. False
  // ends the program with status 1.
  std::function<bool()> no_operand = nullptr;
  // Optional: a search that failed (a folder that cannot be read) or found
  // nothing (ERROR_NO_MORE_FILES), reported here in place of the line on
  // standard error (window programs show their own); unless quiet.
  std::function<void(os::APIRET rc, const std::string& directory, const std::string& pattern)> search_failed =
      nullptr;
};

// Walks one directory part and pattern. Returns false when an action asked
// to stop; search failures are reported (unless quiet) and return true.
bool walk_filespec(const std::string& directory, const std::string& pattern, const WalkSettings& settings,
                   WalkCounters& counters, const WalkActions& actions);

// The same for a folder already open (`directory` is its path as listed):
// nothing on the way to it is looked up again.
bool walk_directory(os::DirHandle dir, const std::string& directory, const std::string& pattern,
                    const WalkSettings& settings, WalkCounters& counters, const WalkActions& actions);

// split_filespec, then walk_filespec. An empty operand is reported as an
// invalid name and walks nothing.
bool walk_operand(const char* operand, const WalkSettings& settings, WalkCounters& counters,
                  const WalkActions& actions);

// Whether an entry the walk listed is a regular file. The system bit alone
// does not tell: links, FIFOs and devices have it, and so does a regular
// file whose stored bits say so; such an entry is looked at again.
bool is_regular_file(const WalkEntry& entry);

struct ProgramInfo;

// Writes a tool's listing line for an entry (in the entry's colour) and
// flushes it, so the line reaches its reader before the change it reports:
// the listing and the file system agree even when the reader goes away.
// False when the line could not be written; the tool then stops its walk.
bool write_entry_line(const WalkEntry& entry, const std::string& text);

// The command line of a file tool: each operand is walked as soon as it is
// met, so a switch affects only the operands after it. An interruption
// (SIGINT, SIGTERM, SIGHUP) stops the walk between two entries; the program
// then ends by that signal once its output is flushed. `accept` may refuse an
// operand (it reports why; the program then ends with status 1) or adjust the
// settings first. Returns frame_continue after walking at least one operand
// (or doing the no-operand work), so the tool goes on to its summary; else
// the exit status (message 4 when there was no operand and no such work).
int walk_command_line(int argc, char** argv, const ProgramInfo& program, WalkSettings& settings,
                      WalkCounters& counters, const WalkActions& actions,
                      const std::function<bool(const char* operand)>& accept = nullptr);

}  // namespace zvx
