// The archive walk Packlist and Packtouch share.
#include "archive/archive.h"
#include "con/messages.h"
#include "frame/frame.h"
#include "frame/walk.h"

namespace zvx {

// The kind's name follows an optional ":" or "=" and runs to the cursor's terminator or NUL. On
// success the cursor moves to its end; on failure it stays at the name's first character.
bool read_archive_kind_switch(ArgumentCursor& cursor, ArchiveKind& kind, const char* usage) {
  if (*cursor.rest() == ':' || *cursor.rest() == '=') cursor.advance(1);
  const char* start = cursor.rest();
  const char* end = start;
  while (*end != '\0' && *end != cursor.terminator()) ++end;
  if (!parse_archive_kind(std::string(start, end), kind)) {
    print_error_message(23, start, usage);
    return false;
  }
  cursor.set(end);
  return true;
}

bool walk_archives(const std::string& directory, const std::string& pattern, const ArchiveWalkSettings& settings,
                   ArchiveWalkCounters& counters, const std::function<void(const ArchiveFile&)>& per_archive) {
  WalkSettings walk{.files = settings.files, .descent = settings.descent, .quiet = settings.quiet};
  // "." and ".." are archive files like any other entry: the /A rule decides.
  walk.skip_dot_entries = false;
  // This call counts into a fresh record and adds it to the caller's at the end, so one
  // ArchiveWalkCounters can total several walks.
  WalkCounters found;
  const WalkActions actions{.file = [&](const WalkEntry& entry) {
    os::FileHandle handle = os::no_handle;
    if (os::APIRET rc = os::open_file(entry.path.c_str(), {.access = os::Access::read}, handle)) {
      if (!settings.quiet) print_file_error(static_cast<int>(rc), entry.path.c_str());
      // A file that cannot be opened gives the same result as one that was read. There is no
      // handle to close on this path.
      return true;
    }
    const ArchiveKind kind = choose_archive_kind(entry.name, settings.forced);
    if (kind == ArchiveKind::by_extension) {
      print_error_message(46, entry.path.c_str());
    } else {
      // per_archive must not keep the stream or the handle: the stream ends with this block and
      // the handle is closed right after it.
      ByteStream stream(handle);
      per_archive(ArchiveFile{entry.path, entry.name, stream, handle, entry.status, kind});
    }
    os::close_file(handle);
    return true;
  }};
  const bool go_on = walk_filespec(directory, pattern, walk, found, actions);
  counters.examined += found.examined;
  counters.selected += found.matched;
  return go_on;
}

}  // namespace zvx
