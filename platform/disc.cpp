/*
 * Gives sector access to disc images and block devices found through environment variables or
 * named by path. Disc::open and Disc::open_path differ only in where the path and geometry come
 * from and in locking; both close the old disc first, then go through open_named, which checks the
 * opened handle and fills in the members. Reads and writes rely on the sector count and write
 * protection recorded there, so a later change of the file's size or mode is not picked up until
 * the next open.
 */
#include "platform/disc.h"

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <cstring>

namespace zvx::os {

namespace {

std::string disc_variable(std::uint32_t number) { return "ZVX_DISC_" + std::to_string(number); }

const char* disc_path(std::uint32_t number) {
  const char* path = std::getenv(disc_variable(number).c_str());
  // A variable set to an empty string counts as unset.
  return path && *path ? path : nullptr;
}

bool real_discs_allowed() {
  const char* allow = std::getenv("ZVX_ALLOW_REAL_DISCS");
  return allow && std::strcmp(allow, "1") == 0;
}

// "heads,sectors", each 0 to 65535 (0 is passed on for the caller to refuse).
bool parse_geometry(const char* text, std::uint32_t& heads, std::uint32_t& sectors) {
  const char* end = text + std::strlen(text);
  const char* comma = std::strchr(text, ',');
  if (!comma) return false;
  auto read = [](const char* first, const char* last, std::uint32_t& value) {
    // An empty field is refused, so ",5" fails. from_chars takes no sign or leading space for an
    // unsigned value, and ptr == last rejects trailing text: "1,2,3" fails because the second
    // field is "2,3".
    if (first == last) return false;
    const auto [ptr, ec] = std::from_chars(first, last, value);
    return ec == std::errc() && ptr == last && value <= 0xFFFF;
  };
  return read(text, comma, heads) && read(comma + 1, end, sectors);
}

}  // namespace

APIRET count_discs(std::uint32_t& count) {
  // Counting stops at the first gap: with variables 1, 2 and 4 set the result is 2. Only the
  // variables are looked at, so one naming a missing file still counts.
  count = 0;
  while (count < 0xFFFF && disc_path(count + 1)) ++count;
  return NO_ERROR;
}

std::string disc_designation(std::uint32_t number) { return std::to_string(number) + ":"; }

Disc::~Disc() { close(); }

void Disc::close() {
  // Closing the descriptor also releases the lock taken for a volume.
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  geometry_ = {};
  write_protected_ = false;
}

APIRET Disc::open(std::uint32_t number) {
  close();
  const char* path = number ? disc_path(number) : nullptr;
  if (!path) return ERROR_INVALID_DRIVE;

  std::uint32_t heads = 255, sectors = 63;
  if (const char* setting = std::getenv((disc_variable(number) + "_GEOMETRY").c_str()))
    if (!parse_geometry(setting, heads, sectors)) return ERROR_INVALID_PARAMETER;
  return open_named(path, heads, sectors, false);
}

APIRET Disc::open_path(const char* path) {
  close();
  if (!path || !*path) return ERROR_INVALID_NAME;
  const APIRET rc = open_named(path, 255, 63, true);
  // open_named accepts a read-only image, so the refusal comes here, and close() gives up the
  // descriptor and its lock.
  if (rc == NO_ERROR && write_protected_) {
    close();
    return ERROR_WRITE_PROTECT;
  }
  return rc;
}

APIRET Disc::open_named(const char* path, std::uint32_t heads, std::uint32_t sectors, bool volume) {
  // The name is followed when it is a link to an image or a device; what it
  // leads to is checked on the open handle. O_NONBLOCK keeps a FIFO from
  // hanging the open. A block device opened for a volume is opened
  // exclusively, which fails while it is mounted or opened so elsewhere.
  const int exclusive = volume && real_discs_allowed() ? O_EXCL : 0;
  int fd = ::open(path, O_RDWR | O_CLOEXEC | O_NONBLOCK | exclusive);
  bool write_protected = false;
  // Only a refusal of write access is tried again for reading; a missing file or a busy device
  // fails straight away.
  if (fd < 0 && (errno == EACCES || errno == EROFS || errno == EPERM)) {
    fd = ::open(path, O_RDONLY | O_CLOEXEC | O_NONBLOCK | exclusive);
    write_protected = true;
  }
  // EBUSY is mapped here because from_errno would give ERROR_BUSY, not the sharing violation
  // promised for a device in use.
  if (fd < 0) return errno == EISDIR ? ERROR_NOT_REGULAR_FILE : errno == EBUSY ? ERROR_SHARING_VIOLATION : last_error();

  // The argument is evaluated before the lambda runs, so ::close cannot disturb the errno it was
  // made from.
  auto fail = [&](APIRET rc) {
    ::close(fd);
    return rc;
  };
  struct stat st;
  if (::fstat(fd, &st) != 0) return fail(last_error());
  std::uint64_t size = 0;
  if (S_ISREG(st.st_mode)) {
    size = static_cast<std::uint64_t>(st.st_size);
    // The image's own mode decides, whoever runs the program.
    if (!(st.st_mode & S_IWUSR)) write_protected = true;
  } else if (S_ISBLK(st.st_mode) && real_discs_allowed()) {
    // fstat reports no size for a block device, so the driver is asked for its length in bytes.
    if (::ioctl(fd, BLKGETSIZE64, &size) != 0) return fail(last_error());
    int read_only = 0;
    if (::ioctl(fd, BLKROGET, &read_only) == 0 && read_only) write_protected = true;
  } else {
    return fail(ERROR_NOT_REGULAR_FILE);
  }
  if (volume && ::flock(fd, LOCK_EX | LOCK_NB) != 0)
    return fail(errno == EWOULDBLOCK ? ERROR_SHARING_VIOLATION : last_error());
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);

  // Members are set only after every check has passed, so a failed open leaves the object closed.
  fd_ = fd;
  write_protected_ = write_protected;
  geometry_.heads = heads;
  geometry_.sectors_per_track = sectors;
  geometry_.sectors = size / disc_sector_size;
  // With 255,63 a cylinder is 16065 sectors, so 32135 sectors make 2 cylinders and the rest is
  // dropped. A zero head or sector count gives 0 cylinders instead of a division by zero.
  const std::uint64_t per_cylinder = std::uint64_t{heads} * sectors;
  geometry_.cylinders = per_cylinder ? static_cast<std::uint32_t>(std::min<std::uint64_t>(
                                           geometry_.sectors / per_cylinder, 0xFFFFFFFFu))
                                     : 0;
  return NO_ERROR;
}

APIRET Disc::read_sector(std::uint64_t sector, void* buffer) const {
  if (fd_ < 0) return ERROR_INVALID_HANDLE;
  // The limit came from a byte size divided by 512, so passing this test also keeps sector * 512
  // from overflowing.
  if (sector >= geometry_.sectors) return ERROR_SECTOR_NOT_FOUND;
  std::size_t done = 0;
  auto* bytes = static_cast<char*>(buffer);
  while (done < disc_sector_size) {
    // A short read goes on from `done`. The explicit offset leaves the file position out of it.
    const ssize_t n = ::pread(fd_, bytes + done, disc_sector_size - done,
                              static_cast<off_t>(sector * disc_sector_size + done));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return ERROR_READ_FAULT;
    if (n == 0) return ERROR_SECTOR_NOT_FOUND;  // shrunk since it was opened
    done += static_cast<std::size_t>(n);
  }
  return NO_ERROR;
}

APIRET Disc::write_sector(std::uint64_t sector, const void* buffer) {
  if (fd_ < 0) return ERROR_INVALID_HANDLE;
  // The descriptor may be open for writing even so, as when root opens a 0444 image, so the flag
  // has to decide.
  if (write_protected_) return ERROR_WRITE_PROTECT;
  if (sector >= geometry_.sectors) return ERROR_SECTOR_NOT_FOUND;
  std::size_t done = 0;
  const auto* bytes = static_cast<const char*>(buffer);
  while (done < disc_sector_size) {
    const ssize_t n = ::pwrite(fd_, bytes + done, disc_sector_size - done,
                               static_cast<off_t>(sector * disc_sector_size + done));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return errno == ENOSPC ? ERROR_DISK_FULL : ERROR_WRITE_FAULT;
    done += static_cast<std::size_t>(n);
  }
  // A failed flush is a failed write, even though all 512 bytes were accepted.
  return ::fdatasync(fd_) == 0 ? NO_ERROR : ERROR_WRITE_FAULT;
}

}  // namespace zvx::os
