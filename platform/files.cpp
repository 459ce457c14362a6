#include "platform/files.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

namespace zvx::os {

namespace {

int open_flags(const OpenRequest& request) {
  int flags = O_NOFOLLOW | O_NONBLOCK;
  switch (request.access) {
    case Access::read: flags |= O_RDONLY; break;
    case Access::write: flags |= O_WRONLY; break;
    case Access::read_write: flags |= O_RDWR; break;
  }
  if (request.create_if_missing) flags |= O_CREAT;
  if (request.create_if_missing && request.fail_if_exists) flags |= O_EXCL;
  if (request.truncate) flags |= O_TRUNC;
  if (!request.inherit) flags |= O_CLOEXEC;
  if (request.write_through) flags |= O_DSYNC;
  return flags;
}

APIRET fail_and_close(int fd, APIRET code) {
  ::close(fd);
  return code;
}

// A missing entry is "file not found" when its folder exists, else "path not
// found", so the message tells which part of the name is wrong.
APIRET missing_entry(const char* path) {
  const char* slash = std::strrchr(path, '/');
  if (!slash || slash == path) return ERROR_FILE_NOT_FOUND;
  const std::string folder(path, static_cast<std::size_t>(slash - path));
  struct stat st;
  return ::stat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode) ? ERROR_FILE_NOT_FOUND : ERROR_PATH_NOT_FOUND;
}

}  // namespace

APIRET open_file(const char* path, const OpenRequest& request, FileHandle& handle) {
  handle = no_handle;
  if (request.fail_if_exists && !request.create_if_missing) {
    struct stat st;
    if (::lstat(path, &st) == 0) return ERROR_FILE_EXISTS;
  }
  // O_NONBLOCK keeps the open of a FIFO from hanging; it is cleared below
  // once the entry is known to be a regular file. O_TRUNC is applied only
  // after that check, so a device or FIFO is never truncated.
  int flags = open_flags(request);
  const bool truncate = flags & O_TRUNC;
  flags &= ~O_TRUNC;
  int fd = ::open(path, flags, request.create_permissions);
  if (fd < 0) {
    if (errno == EEXIST && request.fail_if_exists) return ERROR_FILE_EXISTS;
    if (errno == ENOENT) return missing_entry(path);
    return last_error();
  }
  struct stat st;
  if (::fstat(fd, &st) != 0) return fail_and_close(fd, last_error());
  if (!S_ISREG(st.st_mode)) return fail_and_close(fd, ERROR_NOT_REGULAR_FILE);
  const int status_flags = ::fcntl(fd, F_GETFL);
  if (status_flags < 0 || ::fcntl(fd, F_SETFL, status_flags & ~O_NONBLOCK) != 0)
    return fail_and_close(fd, last_error());
  if (request.share != Share::deny_none) {
    const int lock = request.share == Share::deny_write ? LOCK_SH : LOCK_EX;
    if (::flock(fd, lock | LOCK_NB) != 0)
      return fail_and_close(fd, errno == EWOULDBLOCK ? ERROR_SHARING_VIOLATION : last_error());
  }
  if (truncate && ::ftruncate(fd, 0) != 0) return fail_and_close(fd, last_error());
  handle = fd;
  return NO_ERROR;
}

APIRET read_file(FileHandle handle, void* buffer, std::size_t size, std::size_t& count) {
  count = 0;
  for (;;) {
    ssize_t n = ::read(handle, buffer, size);
    if (n >= 0) {
      count = static_cast<std::size_t>(n);
      return NO_ERROR;
    }
    if (errno != EINTR) return last_error();
  }
}

APIRET read_fully(FileHandle handle, void* buffer, std::size_t size, std::size_t& count) {
  count = 0;
  auto* bytes = static_cast<char*>(buffer);
  while (count < size) {
    std::size_t got = 0;
    if (APIRET rc = read_file(handle, bytes + count, size - count, got)) return rc;
    if (got == 0) break;
    count += got;
  }
  return NO_ERROR;
}

APIRET write_file(FileHandle handle, const void* buffer, std::size_t size) {
  const auto* bytes = static_cast<const char*>(buffer);
  while (size > 0) {
    ssize_t n = ::write(handle, bytes, size);
    if (n < 0) {
      if (errno == EINTR) continue;
      return last_error();
    }
    bytes += n;
    size -= static_cast<std::size_t>(n);
  }
  return NO_ERROR;
}

APIRET seek_file(FileHandle handle, std::int64_t offset, SeekFrom from, std::uint64_t& position) {
  const int whence = from == SeekFrom::begin ? SEEK_SET : from == SeekFrom::current ? SEEK_CUR : SEEK_END;
  off_t result = ::lseek(handle, offset, whence);
  if (result < 0) return errno == EINVAL ? ERROR_NEGATIVE_SEEK : last_error();
  position = static_cast<std::uint64_t>(result);
  return NO_ERROR;
}

APIRET set_file_size(FileHandle handle, std::uint64_t size) {
  return ::ftruncate(handle, static_cast<off_t>(size)) == 0 ? NO_ERROR : last_error();
}

APIRET commit_file(FileHandle handle) {
  return ::fdatasync(handle) == 0 ? NO_ERROR : last_error();
}

APIRET close_file(FileHandle handle) {
  if (handle < 0) return ERROR_INVALID_HANDLE;
  // After close, EINTR leaves the descriptor closed on Linux: never retry.
  return ::close(handle) == 0 || errno == EINTR ? NO_ERROR : last_error();
}

FileHandle standard_handle(int number) { return number; }

void advise_sequential(FileHandle handle) {
  ::posix_fadvise(handle, 0, 0, POSIX_FADV_SEQUENTIAL);
}

}  // namespace zvx::os
