// Opening, reading and writing files. Contents are only ever opened for
// regular files, never through a symbolic link, and never inherited by
// child processes unless asked for.
#pragma once
#include <cstddef>
#include <cstdint>

#include "platform/errors.h"

namespace zvx::os {

using FileHandle = int;
inline constexpr FileHandle no_handle = -1;

enum class Access { read, write, read_write };
enum class Share { deny_none, deny_read, deny_write, deny_read_write };

struct OpenRequest {
  Access access = Access::read;
  bool create_if_missing = false;  // else a missing file fails
  bool fail_if_exists = false;     // else an existing file is opened
  bool truncate = false;           // replace the contents of an existing file
  Share share = Share::deny_none;  // flock: deny write = shared, deny read = exclusive
  bool inherit = false;            // leave the handle open across exec
  bool write_through = false;      // O_DSYNC
  bool append = false;             // every write goes to the end (O_APPEND)
  std::uint32_t create_permissions = 0666;
};

APIRET open_file(const char* path, const OpenRequest& request, FileHandle& handle);
// Reads up to size bytes; count 0 means the end of the file.
APIRET read_file(FileHandle handle, void* buffer, std::size_t size, std::size_t& count);
// read_file for input that may have been left non-blocking by whoever handed
// it over (a shared pipe): when nothing is there yet, waits until something
// is, instead of failing.
APIRET read_input(FileHandle handle, void* buffer, std::size_t size, std::size_t& count);
// Reads until size bytes are in or the file ends; count < size only at the end.
APIRET read_fully(FileHandle handle, void* buffer, std::size_t size, std::size_t& count);
// Writes everything or fails.
APIRET write_file(FileHandle handle, const void* buffer, std::size_t size);
// One write: as much of buffer as the system takes now (count), or the
// error that stopped it. For writers that must know what reached the file
// when a write fails part-way.
APIRET write_part(FileHandle handle, const void* buffer, std::size_t size, std::size_t& count);
// write_file for output that may have been left non-blocking by whoever
// handed it over: when the reader is behind, waits instead of failing.
APIRET write_output(FileHandle handle, const void* buffer, std::size_t size);
enum class SeekFrom { begin, current, end };
APIRET seek_file(FileHandle handle, std::int64_t offset, SeekFrom from, std::uint64_t& position);
APIRET set_file_size(FileHandle handle, std::uint64_t size);
APIRET commit_file(FileHandle handle);
APIRET close_file(FileHandle handle);
// 0, 1 and 2: standard input, output and error.
FileHandle standard_handle(int number);
// Hints the kernel that a file will be read from start to end.
void advise_sequential(FileHandle handle);

}  // namespace zvx::os

// ---------------------------------------------------------------------------
// Directory search, attributes and extended attributes.
//
// A directory is read whole into a snapshot sorted by name (bytes), so the
// order is deterministic and an entry renamed during a walk is never seen
// twice. Entries are examined with lstat: a symbolic link is reported as
// itself (a system entry) and never followed. Operations on entries work
// relative to an open directory handle, so a link swapped in for a folder
// during a run redirects nothing.
#include <deque>
#include <memory>
#include <string>
#include <vector>

namespace zvx::os {

using DirHandle = int;
// Names relative to the current directory, for calls that take a path.
inline constexpr DirHandle current_directory = -100;  // AT_FDCWD

// Attribute bits of a directory entry.
enum : std::uint8_t {
  file_read_only = 0x01,
  file_hidden = 0x02,
  file_system = 0x04,
  file_directory = 0x10,
  file_archived = 0x20,
};

struct FileTime {
  std::int64_t seconds = 0;  // since 1970-01-01 UTC
  std::uint32_t nanoseconds = 0;
};

struct FileStatus {
  std::uint8_t attributes = 0;
  std::uint64_t size = 0;       // directories report 0
  std::uint64_t allocated = 0;  // st_blocks * 512
  FileTime creation, access, write;  // creation: birth time, else status change
  // Packed date (year-1980 << 9 | month << 5 | day) and time (hour << 11 |
  // minute << 5 | second / 2), in UTC, clamped to 1980-2107.
  std::uint16_t creation_date = 0, creation_time = 0;
  std::uint16_t access_date = 0, access_time = 0;
  std::uint16_t write_date = 0, write_time = 0;
  std::uint32_t ea_size = 0;  // size of the extended-attribute list, where asked for
  std::uint64_t device = 0, inode = 0;
  std::uint64_t links = 0;  // names of the file; only query_file_status tells
};

struct DirectoryEntry {
  std::string name;
  FileStatus status;
};

// Opens a directory for searching and relative operations; never through a
// symbolic link at the last component. An empty path is the current folder.
// A missing directory is ERROR_PATH_NOT_FOUND.
APIRET open_directory(const char* path, DirHandle& handle);
// Opens the subdirectory `name` of an open directory, never through a link.
APIRET open_subdirectory(DirHandle parent, const char* name, DirHandle& handle);
// open_file for the entry `name` of an open directory: a folder renamed or
// replaced by a link after it was opened redirects nothing, and a link at
// `name` itself is refused (ERROR_TOO_MANY_LINKS).
APIRET open_file_at(DirHandle dir, const char* name, const OpenRequest& request, FileHandle& handle);
// Deleting an entry of an open directory: delete_entry, below.
// Size, write time, device and inode of an open file, and the number of
// names it has.
APIRET query_file_status(FileHandle handle, FileStatus& status);
APIRET close_directory(DirHandle handle);

// How much a directory search finds out about each entry.
enum class EntryDetail {
  // Only what selection by hidden, system and directory bits needs: the
  // name, the type and the stored bits. Entries other than directories then
  // have the read-only bit clear and no sizes or times; directories are
  // always complete.
  selection,
  // The same without the stored bits: hidden only from a leading dot,
  // system from the type, archived for every regular file. For walks whose
  // rules cannot depend on the stored bits; it asks nothing per entry.
  names_and_types,
  full,
  full_and_ea_size,  // also the size of the extended-attribute list
};

// The entries of a directory, sorted by name. "." and ".." are included only
// when `with_dot_entries` is set. An entry that vanishes while it is read is
// left out.
APIRET read_directory(DirHandle handle, bool with_dot_entries, EntryDetail detail,
                      std::vector<DirectoryEntry>& entries);

// Opens and reads subdirectories ahead of their turn on helper threads, as
// open_subdirectory and read_directory would, for walks whose actions change
// nothing in the tree. Reads are taken in the order they were started; those
// never taken are closed at the end.
class DirectoryReadAhead {
 public:
  DirectoryReadAhead(bool with_dot_entries, EntryDetail detail);
  ~DirectoryReadAhead();
  DirectoryReadAhead(const DirectoryReadAhead&) = delete;
  DirectoryReadAhead& operator=(const DirectoryReadAhead&) = delete;

  // Whether reading ahead can gain anything here (helper threads, and
  // attribute queries that need no change of the working directory).
  static bool available();
  void start(DirHandle parent, const std::string& name);
  std::size_t pending() const { return reads_.size(); }
  // The oldest read: the result of opening it (handle then set) and, in
  // read_rc, the result of reading it.
  APIRET take(DirHandle& handle, APIRET& read_rc, std::vector<DirectoryEntry>& entries);
  void drop();  // closes the oldest read unseen

 private:
  struct Read;
  bool with_dot_entries_;
  EntryDetail detail_;
  std::deque<std::shared_ptr<Read>> reads_;
};

// The status of one entry (relative to dir, or a path with current_directory).
APIRET query_status(DirHandle dir, const char* name, bool ea_size, FileStatus& status);

// A quicker status for telling what an entry is: its directory, system
// (anything but a folder or regular file) and read-only bits, its size and
// its modification time; no stored bits, no other times.
APIRET query_kind(DirHandle dir, const char* name, FileStatus& status);

// Sets the attributes read-only, hidden, system and archived of an entry:
// read-only changes the owner's write permission, the others are kept in the
// stored bits. The directory bit is ignored.
APIRET set_attributes(DirHandle dir, const char* name, std::uint8_t attributes);

// Renames an entry inside one directory without ever replacing another
// entry: an existing new name fails with ERROR_FILE_EXISTS, unless it is the
// same entry (a file system that ignores case).
APIRET rename_entry(DirHandle dir, const char* old_name, const char* new_name);

// Extended attributes. The attribute N is the user attribute "user." + N;
// names compare without regard to case; a value is kept as its bytes.
struct ExtendedAttribute {
  std::string name;  // without "user."
  std::string value;
};
APIRET list_extended_attributes(DirHandle dir, const char* name, std::vector<ExtendedAttribute>& attributes);
// Reads attribute `ea` (any case); ERROR_INVALID_EA_NAME when it is absent.
APIRET get_extended_attribute(DirHandle dir, const char* name, const char* ea, std::string& value);
// Writes attribute `ea`; an empty value removes it (every spelling of the
// name), and removing an attribute that is not there succeeds, also from a
// link, FIFO, socket or device, which cannot hold user attributes. A file system
// without extended attributes gives ERROR_EAS_NOT_SUPPORTED.
APIRET set_extended_attribute(DirHandle dir, const char* name, const char* ea, const std::string& value);
// 4 + the sum of (5 + name length + value length) over the attributes.
std::uint32_t extended_attribute_list_size(const std::vector<ExtendedAttribute>& attributes);

// Packs a UTC time into the date and time words above.
void pack_time(std::int64_t seconds, std::uint16_t& date, std::uint16_t& time);

// The UTC time of the date and time words (the inverse of pack_time).
std::int64_t unpack_time(std::uint16_t date, std::uint16_t time);

// Sets the last-access and last-write times of an open file (either may be
// null: left as it is). Needs no write access, only ownership.
APIRET set_file_times(FileHandle handle, const FileTime* access, const FileTime* write);

// What a handle refers to.
enum class HandleType { file, character_device, pipe, unknown };
HandleType query_handle_type(FileHandle handle);

}  // namespace zvx::os

// ---------------------------------------------------------------------------
// Replacing a file's contents in one step.
namespace zvx::os {

// Makes `path` a regular file holding exactly `size` bytes of `data`. The
// bytes go to a fresh, uniquely named file beside the target, which is
// flushed to the disc and then renamed over it: a reader sees the old
// contents or the new, and a failure leaves the target as it was and no
// temporary behind. An existing target keeps its permission bits (a new one
// gets 0666 less the umask). A target that is a symbolic link is refused
// with ERROR_TOO_MANY_LINKS, a directory, device or FIFO with
// ERROR_NOT_REGULAR_FILE: the name is never replaced by something else.
APIRET replace_file(const char* path, const void* data, std::size_t size);

// Copies the regular file `name` of the folder `from` to `to_name` in the
// folder `to` by the same mechanism: the data, the access and modification
// times, the permission bits (set-user and set-group bits dropped) and the
// user extended attributes go to a fresh file beside the target, which then
// replaces it by rename. The source is never read through a link; a link at
// the target is replaced, never written through; a directory, device or FIFO
// there is refused with ERROR_NOT_REGULAR_FILE. The new contents are not
// flushed one by one (as with a plain copy). When the target cannot hold the
// extended attributes, the data is copied all the same and attribute_error
// says why the attributes are missing.
APIRET copy_file(DirHandle from, const char* name, DirHandle to, const char* to_name, APIRET& attribute_error);
// Copies the user extended attributes of one folder to another.
APIRET copy_directory_attributes(DirHandle from, const char* name, DirHandle to, const char* to_name);

// Creating and deleting entries relative to an open folder, so a folder
// swapped for a link during a run cannot redirect them. A name with "/" is
// refused. delete_entry removes a file, link or other non-folder, or with
// `directory` an empty folder.
APIRET create_directory(DirHandle dir, const char* name);
// A link is deleted itself, never what it points to.
APIRET delete_entry(DirHandle dir, const char* name, bool directory = false);

// Opens the regular file `name` of an open folder for its contents: a link,
// FIFO or device there is refused before anything opens it (never created).
APIRET open_entry(DirHandle dir, const char* name, const OpenRequest& request, FileHandle& handle);

// Whether the folder `inner` is `outer` or lies somewhere below it.
APIRET directory_contains(DirHandle outer, DirHandle inner, bool& contains);

}  // namespace zvx::os
