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
  std::uint32_t create_permissions = 0666;
};

APIRET open_file(const char* path, const OpenRequest& request, FileHandle& handle);
// Reads up to size bytes; count 0 means the end of the file.
APIRET read_file(FileHandle handle, void* buffer, std::size_t size, std::size_t& count);
// Reads until size bytes are in or the file ends; count < size only at the end.
APIRET read_fully(FileHandle handle, void* buffer, std::size_t size, std::size_t& count);
// Writes everything or fails.
APIRET write_file(FileHandle handle, const void* buffer, std::size_t size);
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
