// TREESYNC: makes a destination tree a copy of a source tree. The copy pass
// copies every selected source file that is missing in the destination or
// newer than its counterpart there, creating missing folders on the way; the
// delete pass deletes every selected destination entry that has no
// counterpart in the source. Both trees are walked through open folder
// handles, links are never followed on either side, and the delete pass
// only ever touches names that the source pattern maps to.
#include <cstdint>
#include <cstring>
#include <iostream>
#include <string>
#include <vector>

#include "aid/wildcard.h"
#include "con/messages.h"
#include "con/summary.h"
#include "frame/frame.h"
#include "frame/walk.h"
#include "platform/process.h"
#include "rtl/fnmatch.h"

namespace zvx {
namespace {

const char notice[] = "TREESYNC (zvx) 1.0 - makes one directory tree a copy of another. Copyright (C) 2026 the zvx developers.";
const char usage[] =
    "TREESYNC [/?] [/A[[+|-]drash]] [/S[[+|-]drash]] [/NOCOPY[+|-]] [/NODELETE[+|-]] [/E/Q/U/N[+|-]] Filespec1 Filespec2";

WalkSettings walk{.files = 0x21, .descent = 0x21};
std::uint32_t copy_on = 1;
std::uint32_t delete_on = 1;
std::uint32_t quiet = 0;
std::uint32_t summary = 1;
std::uint32_t no_action = 0;
std::uint32_t copied = 0, deleted = 0;
WalkCounters copy_counters, delete_counters;

const Switch switches[] = {
    flag_switch("nocopy", copy_on),
    flag_switch("nodelete", delete_on),
    attribute_switch("A", walk.files),
    flag_switch("E", walk.quiet),
    flag_switch("N", no_action),
    flag_switch("Q", quiet),
    flag_switch("U", summary),
    attribute_switch("S", walk.descent),
};

struct Side {
  std::string directory;  // with its trailing "/", or empty
  std::string pattern;
  os::DirHandle handle = -1;
};
Side source, target;

bool found(os::APIRET rc) { return rc != os::ERROR_FILE_NOT_FOUND && rc != os::ERROR_PATH_NOT_FOUND; }

void report(os::APIRET rc, const std::string& name, bool always = false) {
  if (always || !walk.quiet) print_file_error(static_cast<int>(rc), name.c_str());
}

// Writes a "COPY " or "DEL " line before the change it reports; false when
// standard output has failed (the run then stops).
bool list(const std::string& line) {
  if (quiet) return true;
  std::cout << line << '\n';
  return static_cast<bool>(std::cout.flush());
}

// A destination name belongs to the synchronised set when the source name
// it stands for matches the source pattern and maps back to it: only such
// names are ever deleted.
bool source_name_of(const std::string& name, std::string& source_name) {
  std::string back;
  return fnmatch(target.pattern.c_str(), name.c_str(), 0) == 0 && edit_name(name, source.pattern, source_name) &&
         fnmatch(source.pattern.c_str(), source_name.c_str(), 0) == 0 &&
         edit_name(source_name, target.pattern, back) && back == name;
}

// Whether a source time is later than a destination time, at the resolution
// both sides have: sub-second parts count only when both have them.
bool newer(const os::FileTime& a, const os::FileTime& b) {
  if (a.seconds != b.seconds) return a.seconds > b.seconds;
  return a.nanoseconds != 0 && b.nanoseconds != 0 && a.nanoseconds > b.nanoseconds;
}

bool is_directory(const os::FileStatus& s) { return s.attributes & os::file_directory; }
bool is_read_only_file(const os::FileStatus& s) {
  return (s.attributes & os::file_read_only) && !(s.attributes & (os::file_directory | os::file_system));
}

// ---------------------------------------------------------------------------
// Delete pass: the destination is walked; each folder on the way has its
// source counterpart open beside it, or is known to have none.

enum class Counterpart { present, absent };
struct SourceFolder {
  os::DirHandle handle;
  Counterpart state;
};
std::vector<SourceFolder> sources;

// Whether the source has an entry `name` in the folder the delete pass is
// in; false with `known` cleared when that cannot be told (reported).
bool source_has(const std::string& name, const std::string& shown, bool& known) {
  known = true;
  const SourceFolder& folder = sources.back();
  if (folder.state == Counterpart::absent) return false;
  os::FileStatus status;
  const os::APIRET rc = os::query_kind(folder.handle, name.c_str(), status);
  if (rc == os::NO_ERROR) return true;
  if (!found(rc)) return false;
  report(rc, shown);
  known = false;
  return false;
}

// Deletes a destination entry (a folder only when empty). False when the
// run must stop.
bool delete_entry(const WalkEntry& entry) {
  os::FileStatus now;  // the delete pass lists entries without their details
  if (os::query_kind(entry.directory, entry.name, now) == os::NO_ERROR && is_read_only_file(now)) {
    report(os::ERROR_ACCESS_DENIED, entry.path);  // read-only files are kept
    return true;
  }
  if (!list("DEL " + entry.path)) return false;
  if (no_action) return true;
  const os::APIRET rc = os::delete_entry(entry.directory, entry.name, is_directory(entry.status));
  if (rc == os::NO_ERROR) ++deleted;
  else report(rc, entry.path, true);
  return true;
}

bool delete_if_orphaned(const WalkEntry& entry) {
  std::string source_name;
  if (!source_name_of(entry.name, source_name)) return true;  // not one of the synchronised names
  bool known = true;
  const std::string shown = source.directory + entry.path.substr(entry.root_length, entry.path.size() - entry.root_length - std::strlen(entry.name)) + source_name;
  if (source_has(source_name, shown, known) || !known) return true;
  return delete_entry(entry);
}

Descent enter_destination_folder(const WalkEntry& entry) {
  const SourceFolder& parent = sources.back();
  if (parent.state == Counterpart::absent) {
    sources.push_back({-1, Counterpart::absent});
    return Descent::enter;
  }
  os::DirHandle sub = -1;
  const os::APIRET rc = os::open_subdirectory(parent.handle, entry.name, sub);
  if (rc == os::NO_ERROR) {
    sources.push_back({sub, Counterpart::present});
    return Descent::enter;
  }
  // Nothing below a folder the source lacks (or holds as a file or a link)
  // can have a counterpart; any other failure leaves the folder alone.
  os::FileStatus status;
  const os::APIRET query = os::query_kind(parent.handle, entry.name, status);
  if (!found(query) || (query == os::NO_ERROR && !is_directory(status))) {
    sources.push_back({-1, Counterpart::absent});
    return Descent::enter;
  }
  const std::string shown = source.directory + entry.path.substr(entry.root_length);
  report(query == os::NO_ERROR ? rc : query, shown);
  return Descent::skip;
}

bool leave_destination_folder(const WalkEntry& entry) {
  if (sources.back().handle >= 0) os::close_directory(sources.back().handle);
  sources.pop_back();
  ++delete_counters.matched;
  // Folders correspond by their plain name.
  bool known = true;
  const std::string shown = source.directory + entry.path.substr(entry.root_length);
  if (source_has(entry.name, shown, known) || !known) return true;
  return delete_entry(entry);
}

const WalkActions delete_actions{
    .file = delete_if_orphaned, .enter_directory = enter_destination_folder, .leave_directory = leave_destination_folder};

// Empties and removes the destination folder `name`, which stands where the
// source has a file: only synchronised names inside it are deleted, so a
// folder holding anything else stays (and the failure is reported).
bool clear_folder(os::DirHandle parent, const std::string& path, const char* name) {
  os::DirHandle sub = -1;
  if (os::APIRET rc = os::open_subdirectory(parent, name, sub)) {
    report(rc, path, true);
    return false;
  }
  sources.push_back({-1, Counterpart::absent});
  WalkCounters unused;
  WalkSettings settings = walk;
  settings.quiet = 1;  // an empty folder is no failure here
  const bool go_on = walk_directory(sub, path + "/", "*", settings, unused, delete_actions);
  sources.pop_back();
  os::close_directory(sub);
  if (!go_on) return false;
  if (!list("DEL " + path)) return false;
  if (no_action) return true;
  const os::APIRET rc = os::delete_entry(parent, name, true);
  if (rc != os::NO_ERROR) {
    report(rc, path, true);
    return false;
  }
  ++deleted;
  return true;
}

// ---------------------------------------------------------------------------
// Copy pass: the source is walked; each folder on the way has its
// destination counterpart open beside it, or (with /N) planned.

struct TargetFolder {
  os::DirHandle handle;  // -1 when planned only
  std::string path;      // as listed, with its trailing "/" or empty
};
std::vector<TargetFolder> targets;

// Makes room for a new entry where the destination has one of another kind
// (a file or link where a folder goes, or a folder where a file goes). Only
// with the delete pass on, and only for a synchronised name.
bool make_room(const os::FileStatus& existing, const std::string& name, const std::string& path, bool& cleared) {
  cleared = false;
  std::string source_name;
  const TargetFolder& folder = targets.back();
  if (!delete_on || !source_name_of(name, source_name) || is_read_only_file(existing)) {
    report(os::ERROR_FILE_EXISTS, path, true);
    return true;
  }
  if (is_directory(existing)) {
    if (!clear_folder(folder.handle, path, name.c_str())) return !std::cout.fail();
  } else {
    if (!list("DEL " + path)) return false;
    if (!no_action) {
      if (os::APIRET rc = os::delete_entry(folder.handle, name.c_str(), false)) {
        report(rc, path, true);
        return true;
      }
      ++deleted;
    }
  }
  cleared = true;
  return true;
}

// Creates the destination folder `name` for the source folder of `entry`
// and opens it. False in `made` when it could not be made.
bool create_folder(const WalkEntry& entry, const std::string& name, const std::string& path, os::DirHandle& made) {
  made = -1;
  const TargetFolder& folder = targets.back();
  if (!list("COPY " + entry.path + " " + path)) return false;
  if (no_action) return true;
  if (os::APIRET rc = os::create_directory(folder.handle, name.c_str())) {
    report(rc, path, true);
    return true;
  }
  ++copied;
  if (os::APIRET rc = os::copy_directory_attributes(entry.directory, entry.name, folder.handle, name.c_str()))
    report(rc, path, true);  // the folder stays; its attributes are missing
  if (os::APIRET rc = os::open_subdirectory(folder.handle, name.c_str(), made)) report(rc, path, true);
  return true;
}

// The destination entry `name` for a source folder: opened when it is a
// folder, created when missing. Descent::skip when it cannot be had.
Descent enter_source_folder(const WalkEntry& entry) {
  const TargetFolder& parent = targets.back();
  const std::string name = entry.name;  // folders keep their names
  const std::string path = parent.path + name;
  if (parent.handle < 0) {  // planned only (/N)
    if (!list("COPY " + entry.path + " " + path)) return Descent::stop;
    targets.push_back({-1, path + "/"});
    return Descent::enter;
  }
  os::FileStatus existing;
  os::APIRET rc = os::query_kind(parent.handle, name.c_str(), existing);
  if (rc == os::NO_ERROR && !is_directory(existing)) {
    bool cleared = false;
    if (!make_room(existing, name, path, cleared)) return Descent::stop;
    if (!cleared) return Descent::skip;
    rc = os::ERROR_FILE_NOT_FOUND;
  }
  os::DirHandle sub = -1;
  if (rc == os::NO_ERROR) {
    rc = os::open_subdirectory(parent.handle, name.c_str(), sub);
  } else if (!found(rc)) {
    if (!create_folder(entry, name, path, sub)) return Descent::stop;
    if (sub < 0 && !no_action) return Descent::skip;
    rc = os::NO_ERROR;
  }
  if (rc != os::NO_ERROR) {
    report(rc, path);
    return Descent::skip;
  }
  targets.push_back({sub, path + "/"});
  return Descent::enter;
}

bool leave_source_folder(const WalkEntry&) {
  if (targets.back().handle >= 0) os::close_directory(targets.back().handle);
  targets.pop_back();
  return true;
}

bool copy_if_needed(const WalkEntry& entry) {
  std::string name;
  if (!edit_name(entry.name, target.pattern, name)) {
    report(os::ERROR_INVALID_NAME, target.pattern);
    return true;
  }
  const TargetFolder& folder = targets.back();
  const std::string path = folder.path + name;
  const bool source_is_folder = is_directory(entry.status);
  if (folder.handle >= 0) {
    os::FileStatus existing;
    const os::APIRET rc = os::query_kind(folder.handle, name.c_str(), existing);
    if (rc == os::NO_ERROR) {
      const bool link = (existing.attributes & os::file_system) && !is_directory(existing);
      if (source_is_folder == is_directory(existing)) {
        // A link is no counterpart: it is replaced by the file.
        if (source_is_folder || (!link && !newer(entry.status.write, existing.write))) return true;
        if (is_read_only_file(existing)) {
          report(os::ERROR_ACCESS_DENIED, path, true);
          return true;
        }
      } else {
        bool cleared = false;
        if (!make_room(existing, name, path, cleared)) return false;
        if (!cleared) return true;
      }
    } else if (found(rc)) {
      report(rc, path);
      return true;
    }
  }
  if (source_is_folder) {
    os::DirHandle made = -1;
    const bool go_on = create_folder(entry, name, path, made);
    if (made >= 0) os::close_directory(made);
    return go_on;
  }
  if (!list("COPY " + entry.path + " " + path)) return false;
  if (no_action || folder.handle < 0) return true;
  os::APIRET attributes = os::NO_ERROR;
  if (os::APIRET rc = os::copy_file(entry.directory, entry.name, folder.handle, name.c_str(), attributes)) {
    report(rc, path, true);
    return true;
  }
  ++copied;
  if (attributes != os::NO_ERROR) report(attributes, path, true);  // the data is there, the attributes are not
  return true;
}

const WalkActions copy_actions{
    .file = copy_if_needed, .enter_directory = enter_source_folder, .leave_directory = leave_source_folder};

// Opens a root folder; a missing or unreadable one is reported.
bool open_root(Side& side) {
  const std::string shown = side.directory.empty() ? "." : side.directory;
  os::APIRET rc = os::open_directory(side.directory.c_str(), side.handle);
  if (rc == os::NO_ERROR) {
    std::vector<os::DirectoryEntry> entries;
    rc = os::read_directory(side.handle, false, os::EntryDetail::selection, entries);
  }
  if (rc != os::NO_ERROR) print_file_error(static_cast<int>(rc), shown.c_str());
  return rc == os::NO_ERROR;
}

int run(int argc, char** argv) {
  std::vector<std::string> operands;
  const ProgramInfo program{.help_number = 212, .notice = notice, .usage = usage, .switches = switches, .uses_numeric = true};
  os::watch_interruptions();
  int status = parse_command_line(argc, argv, program, [&](const char* operand) {
    if (operands.size() == 2) {
      print_error_message(3, operand, usage);
      return false;
    }
    operands.emplace_back(operand);
    return true;
  });
  if (status != frame_continue) return status;
  if (operands.size() < 2) {
    print_error_message(4, usage);
    return 1;
  }
  for (std::size_t i = 0; i < 2; ++i) {
    if (operands[i].empty()) {  // names nothing, rather than the current folder
      print_file_error(static_cast<int>(os::ERROR_INVALID_NAME), "");
      return 1;
    }
  }
  split_filespec(operands[0].c_str(), source.directory, source.pattern);
  split_filespec(operands[1].c_str(), target.directory, target.pattern);
  walk.skip_dot_entries = true;

  // Without a readable source every destination entry would look orphaned:
  // a mistyped source must never empty the destination.
  if (!open_root(source) || !open_root(target)) return 1;
  bool inside = false, outside = false;
  if (os::APIRET rc = os::directory_contains(source.handle, target.handle, inside)) {
    print_file_error(static_cast<int>(rc), operands[1].c_str());
    return 1;
  }
  if (os::APIRET rc = os::directory_contains(target.handle, source.handle, outside)) {
    print_file_error(static_cast<int>(rc), operands[0].c_str());
    return 1;
  }
  if (inside || outside) {
    print_error_message(68, operands[0].c_str(), operands[1].c_str(), usage);
    return 1;
  }

  status = 0;
  if (copy_on) {
    targets.push_back({target.handle, target.directory});
    if (!walk_directory(source.handle, source.directory, source.pattern, walk, copy_counters, copy_actions)) status = 1;
    targets.clear();
  }
  if (status == 0 && delete_on) {
    sources.push_back({source.handle, Counterpart::present});
    WalkSettings listing = walk;
    listing.entry_details = false;  // names and kinds are enough to find orphans
    if (!walk_directory(target.handle, target.directory, target.pattern, listing, delete_counters, delete_actions))
      status = 1;
    sources.clear();
  }
  os::close_directory(source.handle);
  os::close_directory(target.handle);
  if (status != 0) return status;
  if (summary) {
    print_summary(65, copied, copy_counters.matched, copy_counters.examined);
    print_summary(66, deleted, delete_counters.matched, delete_counters.examined);
  }
  return 0;
}

}  // namespace
}  // namespace zvx

int main(int argc, char** argv) { return zvx::guarded_main(argc, argv, zvx::run); }
