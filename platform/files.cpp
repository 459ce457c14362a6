#include "platform/files.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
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
  if (request.append) flags |= O_APPEND;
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

namespace {

// The checks after an open: a regular file only, blocking again, the share
// lock, then the truncation the request asked for.
APIRET finish_open(int fd, const OpenRequest& request, FileHandle& handle) {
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
  if (request.truncate && ::ftruncate(fd, 0) != 0) return fail_and_close(fd, last_error());
  handle = fd;
  return NO_ERROR;
}

APIRET open_relative(int dir, const char* path, const OpenRequest& request, FileHandle& handle) {
  handle = no_handle;
  if (request.fail_if_exists && !request.create_if_missing) {
    struct stat st;
    if (::fstatat(dir, path, &st, AT_SYMLINK_NOFOLLOW) == 0) return ERROR_FILE_EXISTS;
  }
  // O_NONBLOCK keeps the open of a FIFO from hanging; it is cleared once the
  // entry is known to be a regular file. O_TRUNC is applied only after that
  // check, so a device or FIFO is never truncated.
  const int flags = open_flags(request) & ~O_TRUNC;
  int fd = ::openat(dir, path, flags, request.create_permissions);
  if (fd < 0) {
    if (errno == EEXIST && request.fail_if_exists) return ERROR_FILE_EXISTS;
    if (errno == ENOENT) return dir == AT_FDCWD ? missing_entry(path) : ERROR_FILE_NOT_FOUND;
    return last_error();
  }
  return finish_open(fd, request, handle);
}

}  // namespace

APIRET open_file(const char* path, const OpenRequest& request, FileHandle& handle) {
  return open_relative(AT_FDCWD, path, request, handle);
}

APIRET open_file_at(DirHandle dir, const char* name, const OpenRequest& request, FileHandle& handle) {
  return open_relative(dir, name, request, handle);
}

APIRET query_file_status(FileHandle handle, FileStatus& status) {
  struct stat st;
  if (::fstat(handle, &st) != 0) return last_error();
  status.size = static_cast<std::uint64_t>(st.st_size);
  status.write = {st.st_mtim.tv_sec, static_cast<std::uint32_t>(st.st_mtim.tv_nsec)};
  status.device = (static_cast<std::uint64_t>(major(st.st_dev)) << 32) | minor(st.st_dev);
  status.inode = st.st_ino;
  status.links = st.st_nlink;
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

APIRET read_input(FileHandle handle, void* buffer, std::size_t size, std::size_t& count) {
  for (;;) {
    ssize_t n = ::read(handle, buffer, size);
    if (n >= 0) {
      count = static_cast<std::size_t>(n);
      return NO_ERROR;
    }
    count = 0;
    if (errno == EAGAIN) {
      pollfd wanted{handle, POLLIN, 0};
      if (::poll(&wanted, 1, -1) < 0 && errno != EINTR) return last_error();
    } else if (errno != EINTR) {
      return last_error();
    }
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

APIRET write_part(FileHandle handle, const void* buffer, std::size_t size, std::size_t& count) {
  count = 0;
  for (;;) {
    const ssize_t n = ::write(handle, buffer, size);
    if (n >= 0) {
      count = static_cast<std::size_t>(n);
      return NO_ERROR;
    }
    if (errno != EINTR) return last_error();
  }
}

APIRET write_output(FileHandle handle, const void* buffer, std::size_t size) {
  const auto* bytes = static_cast<const char*>(buffer);
  while (size > 0) {
    ssize_t n = ::write(handle, bytes, size);
    if (n < 0) {
      if (errno == EAGAIN) {
        pollfd wanted{handle, POLLOUT, 0};
        if (::poll(&wanted, 1, -1) < 0 && errno != EINTR) return last_error();
        continue;
      }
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

// ---------------------------------------------------------------------------
// Directory search, attributes and extended attributes.

#include <dirent.h>
#include <pthread.h>
#include <sys/xattr.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <functional>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>

namespace zvx::os {

namespace {

// The extended attribute that keeps the hidden, system and archived bits.
constexpr char stored_bits_name[] = "user.zvx.attrib";
constexpr char user_prefix[] = "user.";
constexpr std::size_t user_prefix_length = sizeof user_prefix - 1;

// A path that reaches `name` inside the open directory without resolving
// the directory's own path again: the extended-attribute calls have no
// *at form. The l* calls never follow the last component.
class EntryPath {
 public:
  EntryPath(DirHandle dir, const char* name) {
    if (dir == current_directory) {
      path_ = name;
    } else {
      char prefix[40];
      std::snprintf(prefix, sizeof prefix, "/proc/self/fd/%d/", dir);
      path_ = prefix;
      path_ += name;
    }
  }
  const char* c_str() const { return path_.c_str(); }

 private:
  std::string path_;
};

bool same_name_ignoring_case(const char* a, const char* b) {
  for (;; ++a, ++b) {
    unsigned char x = static_cast<unsigned char>(*a), y = static_cast<unsigned char>(*b);
    if (x >= 'A' && x <= 'Z') x = static_cast<unsigned char>(x + 32);
    if (y >= 'A' && y <= 'Z') y = static_cast<unsigned char>(y + 32);
    if (x != y) return false;
    if (x == 0) return true;
  }
}

// The names of all extended attributes of an entry (NUL-separated).
APIRET attribute_names(const EntryPath& path, std::vector<char>& names) {
  for (;;) {
    const ssize_t size = ::llistxattr(path.c_str(), nullptr, 0);
    if (size < 0) return last_error();
    names.resize(static_cast<std::size_t>(size));
    if (size == 0) return NO_ERROR;
    const ssize_t got = ::llistxattr(path.c_str(), names.data(), names.size());
    if (got >= 0) {
      names.resize(static_cast<std::size_t>(got));
      return NO_ERROR;
    }
    if (errno != ERANGE) return last_error();  // grew in between: again
  }
}

// Calls fn(full name, suite name) for each of the suite's attributes: user
// attributes other than the stored bits.
template <typename Fn>
void for_each_suite_attribute(const std::vector<char>& names, Fn fn) {
  for (std::size_t i = 0; i < names.size();) {
    const char* full = names.data() + i;
    const std::size_t length = ::strnlen(full, names.size() - i);
    i += length + 1;
    if (length <= user_prefix_length || std::strncmp(full, user_prefix, user_prefix_length) != 0) continue;
    if (std::strcmp(full, stored_bits_name) == 0) continue;
    fn(full, full + user_prefix_length);
  }
}

APIRET read_value(const EntryPath& path, const char* full_name, std::string& value) {
  for (;;) {
    const ssize_t size = ::lgetxattr(path.c_str(), full_name, nullptr, 0);
    if (size < 0) return last_error();
    value.resize(static_cast<std::size_t>(size));
    if (size == 0) return NO_ERROR;
    const ssize_t got = ::lgetxattr(path.c_str(), full_name, value.data(), value.size());
    if (got >= 0) {
      value.resize(static_cast<std::size_t>(got));
      return NO_ERROR;
    }
    if (errno != ERANGE) return last_error();
  }
}

APIRET ea_list_size(const EntryPath& path, std::uint32_t& size) {
  size = 4;
  std::vector<char> names;
  if (APIRET rc = attribute_names(path, names)) return rc == ERROR_EAS_NOT_SUPPORTED ? NO_ERROR : rc;
  std::uint64_t total = 4;
  for_each_suite_attribute(names, [&](const char* full, const char* name) {
    const ssize_t value = ::lgetxattr(path.c_str(), full, nullptr, 0);
    if (value >= 0) total += 5 + std::strlen(name) + static_cast<std::uint64_t>(value);
  });
  size = static_cast<std::uint32_t>(std::min<std::uint64_t>(total, 0xFFFFFFFFu));
  return NO_ERROR;
}

// getxattrat(2) (Linux 6.13): an attribute of an entry inside an open
// directory, with no path to resolve again and no working directory to
// change. Its number is the same on every architecture.
constexpr long getxattrat_number = 464;
struct XattrArgs {
  std::uint64_t value;
  std::uint32_t size;
  std::uint32_t flags;
};
std::atomic<bool> getxattrat_missing{false};

// The value of `attribute` of entry `name` in dir (without following a
// final link), as getxattrat gives it; ENOSYS where the kernel lacks it.
ssize_t attribute_at(DirHandle dir, const char* name, const char* attribute, char* value, std::size_t size) {
  if (getxattrat_missing.load(std::memory_order_relaxed)) {
    errno = ENOSYS;
    return -1;
  }
  XattrArgs args{reinterpret_cast<std::uintptr_t>(value), static_cast<std::uint32_t>(size), 0};
  const long n = ::syscall(getxattrat_number, dir, name, AT_SYMLINK_NOFOLLOW, attribute, &args, sizeof args);
  if (n < 0 && (errno == ENOSYS || errno == EPERM)) getxattrat_missing.store(true);  // EPERM: refused by a filter
  return n;
}

bool have_attribute_at() {
  if (getxattrat_missing.load(std::memory_order_relaxed)) return false;
  char probe;
  attribute_at(current_directory, ".", stored_bits_name, &probe, 0);
  return !getxattrat_missing.load();
}

// The stored bits, or -1 when the entry has none.
int stored_bits(DirHandle dir, const char* name) {
  char text[8];
  ssize_t n = attribute_at(dir, name, stored_bits_name, text, sizeof text - 1);
  if (n < 0 && errno == ENOSYS) {
    const EntryPath path(dir, name);
    // Most entries have no attributes at all; listing them is the cheaper
    // question and usually the only one.
    // Asking for the size of the list copies nothing.
    if (::llistxattr(path.c_str(), nullptr, 0) <= 0) return -1;
    n = ::lgetxattr(path.c_str(), stored_bits_name, text, sizeof text - 1);
  }
  if (n <= 0) return -1;
  text[n] = '\0';
  char* end = nullptr;
  const unsigned long bits = std::strtoul(text, &end, 16);
  return end == text ? -1 : static_cast<int>(bits & (file_hidden | file_system | file_archived));
}

FileTime file_time(const struct statx_timestamp& t) {
  return {t.tv_sec, t.tv_nsec};
}

// The attributes an entry shows, from its type, name and (when asked for)
// its stored bits.
std::uint8_t attributes_of(DirHandle dir, const char* name, mode_t type, bool writable, bool with_stored = true) {
  const bool is_dir = S_ISDIR(type), is_file = S_ISREG(type);
  std::uint8_t attributes = 0;
  if (!writable) attributes |= file_read_only;
  // A leading dot hides a name; "." and ".." themselves are plain folders.
  const bool dot_entry = name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'));
  if (name[0] == '.' && !dot_entry) attributes |= file_hidden;
  if (!is_dir && !is_file) attributes |= file_system;
  if (is_dir) attributes |= file_directory;
  // A symbolic link cannot carry user attributes: no need to ask.
  const int stored = S_ISLNK(type) || !with_stored ? -1 : stored_bits(dir, name);
  if (stored >= 0) attributes |= static_cast<std::uint8_t>(stored);
  else if (is_file) attributes |= file_archived;
  return attributes;
}

// Runs task(i) for every i below n, on this thread and a few helper threads
// started on first use and kept. Between two jobs a helper spins a little
// before it sleeps: a walk hands out one job per directory, and waking a
// sleeping thread would cost more than the job saves. The helpers block
// every signal, so an interruption reaches the main thread only; a child
// after fork starts its own. Few processors: everything runs on this thread.
class Helpers {
 public:
  static Helpers& instance() {
    static Helpers* helpers = new Helpers;  // kept to the end: helpers may still wait on it
    if (helpers->pid_ != ::getpid()) helpers = new Helpers;
    return *helpers;
  }

  void run(std::size_t n, const std::function<void(std::size_t)>& task) {
    // One job at a time: a second thread that asks meanwhile works alone.
    std::unique_lock<std::mutex> one_job(running_, std::try_to_lock);
    if (!one_job.owns_lock() || !started()) {
      for (std::size_t i = 0; i < n; ++i) task(i);
      return;
    }
    Job job{&task, n};
    job_.store(&job);
    generation_.fetch_add(1);
    if (sleepers_.load() > 0) {
      std::lock_guard<std::mutex> lock(mutex_);
      wake_.notify_all();
    }
    work(job);
    job_.store(nullptr);  // no helper joins it from now on
    // A helper may have been put off the processor mid-task: give way.
    for (unsigned spins = 0; active_.load() != 0; ++spins) spins < 256 ? pause() : std::this_thread::yield();
  }

  // Queues a task for the first free helper (none: runs it here).
  void post(std::function<void()> task) {
    if (!started()) {
      task();
      return;
    }
    {
      std::lock_guard<std::mutex> lock(mutex_);
      tasks_.push_back(std::move(task));
      queued_.fetch_add(1);
    }
    if (sleepers_.load() > 0) wake_.notify_one();
  }

  bool available() { return started(); }

 private:
  struct Job {
    const std::function<void(std::size_t)>* task;
    std::size_t count;
    std::atomic<std::size_t> next{0};
  };

  static void work(Job& job) {
    for (std::size_t i; (i = job.next.fetch_add(1)) < job.count;) (*job.task)(i);
  }

  static void pause() {
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#endif
  }

  bool started() {
    if (tried_) return helpers_ > 0;
    tried_ = true;
    const unsigned wanted = std::min(std::thread::hardware_concurrency(), 6u);
    sigset_t all, old;
    sigfillset(&all);
    pthread_sigmask(SIG_BLOCK, &all, &old);
    for (unsigned i = 1; i < wanted; ++i) {
      try {
        std::thread([this] { serve(); }).detach();
        ++helpers_;
      } catch (const std::system_error&) {
        break;  // fewer helpers, or none: the work still gets done
      }
    }
    pthread_sigmask(SIG_SETMASK, &old, nullptr);
    return helpers_ > 0;
  }

  void serve() {
    std::uint64_t seen = 0;
    for (;;) {
      auto spin_until = std::chrono::steady_clock::now() + std::chrono::microseconds(300);
      for (unsigned spins = 0; generation_.load() == seen; ++spins) {
        if (queued_.load() != 0) {
          run_queued();
          // The next read is usually queued soon after: stay awake for it.
          spin_until = std::chrono::steady_clock::now() + std::chrono::microseconds(300);
          spins = 0;
          continue;
        }
        if (spins < 64) {
          pause();
          continue;
        }
        // Then give way to other work on a busy machine until the time is up.
        if (std::chrono::steady_clock::now() < spin_until) {
          std::this_thread::yield();
          continue;
        }
        std::unique_lock<std::mutex> lock(mutex_);
        sleepers_.fetch_add(1);
        wake_.wait(lock, [&] { return generation_.load() != seen || queued_.load() != 0; });
        sleepers_.fetch_sub(1);
      }
      seen = generation_.load();
      active_.fetch_add(1);
      if (Job* job = job_.load()) work(*job);
      active_.fetch_sub(1);
    }
  }

  void run_queued() {
    std::function<void()> task;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      if (tasks_.empty()) return;
      task = std::move(tasks_.front());
      tasks_.pop_front();
      queued_.fetch_sub(1);
    }
    task();
  }

  const pid_t pid_ = ::getpid();
  std::deque<std::function<void()>> tasks_;  // guarded by mutex_
  std::atomic<std::size_t> queued_{0};
  bool tried_ = false;
  unsigned helpers_ = 0;
  std::mutex running_, mutex_;
  std::condition_variable wake_;
  std::atomic<std::uint64_t> generation_{0};
  std::atomic<Job*> job_{nullptr};
  std::atomic<unsigned> active_{0}, sleepers_{0};
};

void share_out(std::size_t n, const std::function<void(std::size_t)>& task) { Helpers::instance().run(n, task); }
void post(std::function<void()> task) { Helpers::instance().post(std::move(task)); }
bool helpers_available() { return Helpers::instance().available(); }

// The type a directory entry gives, or 0 when it gives none.
mode_t type_of_entry(unsigned char d_type) {
  switch (d_type) {
    case DT_REG: return S_IFREG;
    case DT_LNK: return S_IFLNK;
    case DT_FIFO: return S_IFIFO;
    case DT_SOCK: return S_IFSOCK;
    case DT_CHR: return S_IFCHR;
    case DT_BLK: return S_IFBLK;
    default: return 0;  // directories and unknown types are examined fully
  }
}

APIRET status_of(DirHandle dir, const char* name, bool ea_size, FileStatus& status) {
  struct statx sx;
  if (::statx(dir, name, AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT, STATX_BASIC_STATS | STATX_BTIME, &sx) != 0)
    return last_error();
  const mode_t mode = sx.stx_mode;
  const bool is_dir = S_ISDIR(mode);
  const EntryPath path(dir, name);
  status.attributes = attributes_of(dir, name, mode & S_IFMT, mode & S_IWUSR);
  status.size = is_dir ? 0 : sx.stx_size;
  status.allocated = sx.stx_blocks * 512;
  status.access = file_time(sx.stx_atime);
  status.write = file_time(sx.stx_mtime);
  status.creation = file_time((sx.stx_mask & STATX_BTIME) ? sx.stx_btime : sx.stx_ctime);
  pack_time(status.creation.seconds, status.creation_date, status.creation_time);
  pack_time(status.access.seconds, status.access_date, status.access_time);
  pack_time(status.write.seconds, status.write_date, status.write_time);
  status.device = (static_cast<std::uint64_t>(sx.stx_dev_major) << 32) | sx.stx_dev_minor;
  status.inode = sx.stx_ino;
  status.ea_size = 4;
  if (ea_size && !S_ISLNK(mode)) ea_list_size(path, status.ea_size);
  return NO_ERROR;
}

APIRET directory_open_result(int fd, DirHandle& handle) {
  if (fd < 0) return errno == ENOENT ? ERROR_PATH_NOT_FOUND : last_error();
  handle = fd;
  return NO_ERROR;
}

constexpr int directory_flags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

}  // namespace

APIRET open_directory(const char* path, DirHandle& handle) {
  handle = -1;
  return directory_open_result(::open(*path ? path : ".", directory_flags), handle);
}

APIRET open_subdirectory(DirHandle parent, const char* name, DirHandle& handle) {
  handle = -1;
  return directory_open_result(::openat(parent, name, directory_flags), handle);
}

APIRET close_directory(DirHandle handle) { return close_file(handle); }

namespace {

// Reads a directory; `background`: on a helper thread, which neither
// changes the working directory nor shares the queries out.
APIRET read_directory(DirHandle handle, bool with_dot_entries, EntryDetail detail,
                      std::vector<DirectoryEntry>& entries, bool background) {
  entries.clear();
  if (::lseek(handle, 0, SEEK_SET) < 0) return last_error();
  struct Found {
    std::string name;
    unsigned char type;
    std::uint64_t inode;
    bool operator<(const Found& other) const { return name < other.name; }
  };
  std::vector<Found> names;
  alignas(8) char buffer[32768];
  for (;;) {
    const ssize_t n = ::getdents64(handle, buffer, sizeof buffer);
    if (n < 0) {
      if (errno == EINTR) continue;
      return last_error();
    }
    if (n == 0) break;
    for (ssize_t offset = 0; offset < n;) {
      const auto* d = reinterpret_cast<const struct dirent64*>(buffer + offset);
      offset += d->d_reclen;
      const bool dot = std::strcmp(d->d_name, ".") == 0 || std::strcmp(d->d_name, "..") == 0;
      if (dot && !with_dot_entries) continue;
      names.push_back({d->d_name, d->d_type, d->d_ino});
    }
  }
  std::sort(names.begin(), names.end());
  // The attribute calls have no *at form before Linux 6.13. There,
  // reading them from inside the directory makes each a one-step lookup
  // (instead of one through /proc/self/fd); the working directory is put
  // back at once.
  const bool move_in = !background && !names.empty() && detail != EntryDetail::names_and_types && !have_attribute_at();
  const int saved = move_in ? ::open(".", O_PATH | O_DIRECTORY | O_CLOEXEC) : -1;
  const bool inside = saved >= 0 && ::fchdir(handle) == 0;
  const DirHandle lookup = inside ? current_directory : handle;
  const bool selection = detail == EntryDetail::selection || detail == EntryDetail::names_and_types;
  std::vector<DirectoryEntry> found_entries(names.size());
  std::vector<APIRET> results(names.size(), NO_ERROR);
  const auto examine = [&](std::size_t i) {
    Found& found = names[i];
    DirectoryEntry& entry = found_entries[i];
    const mode_t type = selection ? type_of_entry(found.type) : 0;
    try {
      if (type != 0) {
        entry.status.attributes =
            attributes_of(lookup, found.name.c_str(), type, true, detail != EntryDetail::names_and_types);
        entry.status.inode = found.inode;
      } else {
        results[i] = status_of(lookup, found.name.c_str(), detail == EntryDetail::full_and_ea_size, entry.status);
      }
    } catch (const std::bad_alloc&) {
      results[i] = ERROR_NOT_ENOUGH_MEMORY;
    }
  };
  // Each entry costs a query or two of its attributes; a large directory
  // shares them out among a few helper threads. Order is kept by slot.
  if (background || detail == EntryDetail::names_and_types || names.size() < 32)
    for (std::size_t i = 0; i < names.size(); ++i) examine(i);
  else
    share_out(names.size(), examine);
  APIRET failure = NO_ERROR;
  entries.reserve(names.size());
  for (std::size_t i = 0; i < names.size() && failure == NO_ERROR; ++i) {
    // A directory that may be listed but not searched shows its names
    // but none of their details: that is a refusal, not an empty folder.
    if (results[i] == ERROR_ACCESS_DENIED || results[i] == ERROR_NOT_ENOUGH_MEMORY) failure = results[i];
    if (results[i] != NO_ERROR) continue;  // removed since the listing
    found_entries[i].name = std::move(names[i].name);
    entries.push_back(std::move(found_entries[i]));
  }
  if (inside && ::fchdir(saved) != 0) {
    ::close(saved);
    return last_error();
  }
  if (saved >= 0) ::close(saved);
  if (failure != NO_ERROR) {
    entries.clear();
    return failure;
  }
  return NO_ERROR;
}

}  // namespace

APIRET read_directory(DirHandle handle, bool with_dot_entries, EntryDetail detail,
                      std::vector<DirectoryEntry>& entries) {
  return read_directory(handle, with_dot_entries, detail, entries, false);
}

// One read ahead: queued, then taken by a helper or by the reader itself.
struct DirectoryReadAhead::Read {
  enum State { queued, running, done };
  DirHandle parent;
  std::string name;
  bool with_dot_entries;
  EntryDetail detail;
  std::atomic<int> state{queued};
  APIRET open_rc = NO_ERROR, read_rc = NO_ERROR;
  DirHandle handle = -1;
  std::vector<DirectoryEntry> entries;

  void run(bool background) {
    try {
      open_rc = open_subdirectory(parent, name.c_str(), handle);
      if (open_rc == NO_ERROR) read_rc = read_directory(handle, with_dot_entries, detail, entries, background);
    } catch (const std::bad_alloc&) {
      read_rc = ERROR_NOT_ENOUGH_MEMORY;
    }
    state.store(done);
    state.notify_all();
  }
  // Runs it here unless a helper has it already; waits for it to end.
  void finish() {
    int expected = queued;
    if (state.compare_exchange_strong(expected, running)) run(false);
    for (int s; (s = state.load()) != done;) state.wait(s);
  }
};

DirectoryReadAhead::DirectoryReadAhead(bool with_dot_entries, EntryDetail detail)
    : with_dot_entries_(with_dot_entries), detail_(detail) {}

DirectoryReadAhead::~DirectoryReadAhead() {
  while (!reads_.empty()) drop();
}

bool DirectoryReadAhead::available() { return have_attribute_at() && helpers_available(); }

void DirectoryReadAhead::start(DirHandle parent, const std::string& name) {
  auto read = std::make_shared<Read>();
  read->parent = parent;
  read->name = name;
  read->with_dot_entries = with_dot_entries_;
  read->detail = detail_;
  reads_.push_back(read);
  post([read] {
    int expected = Read::queued;
    if (read->state.compare_exchange_strong(expected, Read::running)) read->run(true);
  });
}

APIRET DirectoryReadAhead::take(DirHandle& handle, APIRET& read_rc, std::vector<DirectoryEntry>& entries) {
  const std::shared_ptr<Read> read = reads_.front();
  reads_.pop_front();
  read->finish();
  handle = read->handle;
  read_rc = read->read_rc;
  entries = std::move(read->entries);
  return read->open_rc;
}

void DirectoryReadAhead::drop() {
  DirHandle handle;
  APIRET read_rc;
  std::vector<DirectoryEntry> entries;
  if (take(handle, read_rc, entries) == NO_ERROR) close_directory(handle);
}

APIRET query_status(DirHandle dir, const char* name, bool ea_size, FileStatus& status) {
  return status_of(dir, name, ea_size, status);
}

APIRET query_kind(DirHandle dir, const char* name, FileStatus& status) {
  struct stat st;
  if (::fstatat(dir, name, &st, AT_SYMLINK_NOFOLLOW) != 0) return last_error();
  status = {};
  const bool is_dir = S_ISDIR(st.st_mode), is_file = S_ISREG(st.st_mode);
  if (!(st.st_mode & S_IWUSR)) status.attributes |= file_read_only;
  if (is_dir) status.attributes |= file_directory;
  else if (is_file) status.attributes |= file_archived;
  else status.attributes |= file_system;
  status.size = is_dir ? 0 : static_cast<std::uint64_t>(st.st_size);
  status.write = {st.st_mtim.tv_sec, static_cast<std::uint32_t>(st.st_mtim.tv_nsec)};
  status.inode = st.st_ino;
  return NO_ERROR;
}

APIRET set_attributes(DirHandle dir, const char* name, std::uint8_t attributes) {
  struct stat st;
  if (::fstatat(dir, name, &st, AT_SYMLINK_NOFOLLOW) != 0) return last_error();
  if (!S_ISLNK(st.st_mode)) {
    const mode_t mode = (attributes & file_read_only) ? st.st_mode & ~mode_t{S_IWUSR} : st.st_mode | S_IWUSR;
    if (mode != st.st_mode && ::fchmodat(dir, name, mode & 07777, 0) != 0) return last_error();
  }
  const EntryPath path(dir, name);
  // What the entry shows without stored bits needs none.
  const int bits = attributes & (file_hidden | file_system | file_archived);
  const int natural = S_ISREG(st.st_mode) ? file_archived : 0;
  if (bits == natural) {
    if (::lremovexattr(path.c_str(), stored_bits_name) != 0 && errno != ENODATA && errno != ENOTSUP) return last_error();
    return NO_ERROR;
  }
  char text[4];
  std::snprintf(text, sizeof text, "%02x", bits);
  return ::lsetxattr(path.c_str(), stored_bits_name, text, 2, 0) == 0 ? NO_ERROR : last_error();
}

APIRET rename_entry(DirHandle dir, const char* old_name, const char* new_name) {
  if (std::strchr(new_name, '/') || !*new_name) return ERROR_INVALID_NAME;
  if (::renameat2(dir, old_name, dir, new_name, RENAME_NOREPLACE) == 0) return NO_ERROR;
  if (errno == EINVAL) return ERROR_NOT_SUPPORTED;  // the file system cannot rename without replacing
  if (errno != EEXIST) return last_error();
  // A file system that ignores case finds the entry itself under its new
  // spelling; only then may the plain rename run.
  struct stat a, b;
  if (::fstatat(dir, old_name, &a, AT_SYMLINK_NOFOLLOW) == 0 && ::fstatat(dir, new_name, &b, AT_SYMLINK_NOFOLLOW) == 0 &&
      a.st_dev == b.st_dev && a.st_ino == b.st_ino && (S_ISDIR(a.st_mode) || a.st_nlink == 1)) {
    return ::renameat(dir, old_name, dir, new_name) == 0 ? NO_ERROR : last_error();
  }
  return ERROR_FILE_EXISTS;
}

APIRET list_extended_attributes(DirHandle dir, const char* name, std::vector<ExtendedAttribute>& attributes) {
  attributes.clear();
  const EntryPath path(dir, name);
  std::vector<char> names;
  if (APIRET rc = attribute_names(path, names)) return rc;
  APIRET result = NO_ERROR;
  for_each_suite_attribute(names, [&](const char* full, const char* ea) {
    ExtendedAttribute a{ea, {}};
    const APIRET rc = read_value(path, full, a.value);
    if (rc == NO_ERROR) attributes.push_back(std::move(a));
    else if (rc != ERROR_INVALID_EA_NAME && result == NO_ERROR) result = rc;  // vanished: left out
  });
  return result;
}

APIRET get_extended_attribute(DirHandle dir, const char* name, const char* ea, std::string& value) {
  value.clear();
  const EntryPath path(dir, name);
  std::vector<char> names;
  if (APIRET rc = attribute_names(path, names)) return rc;
  std::string found;
  for_each_suite_attribute(names, [&](const char* full, const char* n) {
    if (found.empty() && same_name_ignoring_case(n, ea)) found = full;
  });
  if (found.empty()) return ERROR_INVALID_EA_NAME;
  return read_value(path, found.c_str(), value);
}

APIRET set_extended_attribute(DirHandle dir, const char* name, const char* ea, const std::string& value) {
  if (!*ea) return ERROR_INVALID_EA_NAME;
  const EntryPath path(dir, name);
  std::vector<char> names;
  if (APIRET rc = attribute_names(path, names)) return rc;
  std::vector<std::string> spellings;
  for_each_suite_attribute(names, [&](const char* full, const char* n) {
    if (same_name_ignoring_case(n, ea)) spellings.emplace_back(full);
  });
  const std::string own = std::string(user_prefix) + ea;
  if (value.empty()) {
    // Asking for the name even when no spelling is listed tells a file
    // system without extended attributes from a file without this one.
    if (spellings.empty()) spellings.push_back(own);
    for (const std::string& full : spellings) {
      if (::lremovexattr(path.c_str(), full.c_str()) == 0 || errno == ENODATA) continue;
      // Links, FIFOs, sockets and devices cannot hold user attributes at
      // all, so theirs is already gone.
      struct stat st;
      if (errno == EPERM && ::lstat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode)) continue;
      return last_error();
    }
    return NO_ERROR;
  }
  const std::string& target = spellings.empty() ? own : spellings.front();
  if (::lsetxattr(path.c_str(), target.c_str(), value.data(), value.size(), 0) != 0) return last_error();
  return NO_ERROR;
}

std::uint32_t extended_attribute_list_size(const std::vector<ExtendedAttribute>& attributes) {
  std::uint64_t total = 4;
  for (const ExtendedAttribute& a : attributes) total += 5 + a.name.size() + a.value.size();
  return static_cast<std::uint32_t>(std::min<std::uint64_t>(total, 0xFFFFFFFFu));
}

void pack_time(std::int64_t seconds, std::uint16_t& date, std::uint16_t& time) {
  // 1980-01-01 and 2107-12-31 23:59:58, the range the words can hold.
  constexpr std::int64_t earliest = 315532800, latest = 4354819198;
  seconds = std::clamp(seconds, earliest, latest);
  std::int64_t days = seconds / 86400;
  const std::int64_t rest = seconds % 86400;
  // Civil date from a day count (proleptic Gregorian calendar).
  days += 719468;
  const std::int64_t era = days / 146097;
  const std::int64_t doe = days - era * 146097;
  const std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const std::int64_t mp = (5 * doy + 2) / 153;
  const std::int64_t day = doy - (153 * mp + 2) / 5 + 1;
  const std::int64_t month = mp < 10 ? mp + 3 : mp - 9;
  const std::int64_t year = yoe + era * 400 + (month <= 2);
  date = static_cast<std::uint16_t>((year - 1980) << 9 | month << 5 | day);
  time = static_cast<std::uint16_t>((rest / 3600) << 11 | (rest / 60 % 60) << 5 | (rest % 60) / 2);
}

std::int64_t unpack_time(std::uint16_t date, std::uint16_t time) {
  // Days from a civil date (proleptic Gregorian calendar); out-of-range
  // months and days are taken as they come, the result stays a number.
  std::int64_t year = 1980 + (date >> 9), month = (date >> 5) & 0x0F, day = date & 0x1F;
  year -= month <= 2;
  const std::int64_t era = year / 400;
  const std::int64_t yoe = year - era * 400;
  const std::int64_t mp = month > 2 ? month - 3 : month + 9;
  const std::int64_t doy = (153 * mp + 2) / 5 + day - 1;
  const std::int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  const std::int64_t days = era * 146097 + doe - 719468;
  return days * 86400 + (time >> 11) * 3600 + ((time >> 5) & 0x3F) * 60 + (time & 0x1F) * 2;
}

APIRET set_file_times(FileHandle handle, const FileTime* access, const FileTime* write) {
  struct timespec times[2];
  const FileTime* given[2] = {access, write};
  for (int i = 0; i < 2; ++i) {
    times[i].tv_sec = given[i] ? static_cast<time_t>(given[i]->seconds) : 0;
    times[i].tv_nsec = given[i] ? static_cast<long>(given[i]->nanoseconds) : UTIME_OMIT;
  }
  return ::futimens(handle, times) == 0 ? NO_ERROR : last_error();
}

HandleType query_handle_type(FileHandle handle) {
  struct stat st;
  if (::fstat(handle, &st) != 0) return HandleType::unknown;
  if (S_ISCHR(st.st_mode)) return HandleType::character_device;
  if (S_ISFIFO(st.st_mode) || S_ISSOCK(st.st_mode)) return HandleType::pipe;
  return HandleType::file;
}

}  // namespace zvx::os

// ---------------------------------------------------------------------------
// Replacing a file's contents in one step, and copying files.

#include <sys/sysmacros.h>

#include <atomic>

namespace zvx::os {

namespace {

struct ReplaceRules {
  bool replace_link = false;  // a symbolic link at the target is replaced (else refused)
  bool commit = true;         // flush the new contents to the disc before the rename
};

// The one way a file is replaced: `fill` writes the new contents into a
// fresh, uniquely named file beside the target (O_EXCL and O_NOFOLLOW never
// reuse or follow an entry someone else put there), which is then renamed
// over the target. A failure leaves the target as it was and no temporary
// behind. The target is refused when it is a directory, device or FIFO, and
// a link when the rules say so; a link that is replaced is never written
// through. `fill` gets the new file's handle and whether a target existed
// (with its status).
APIRET replace_entry(DirHandle dir, const char* name, const ReplaceRules& rules,
                     const std::function<APIRET(int fd, const struct stat* existing)>& fill) {
  if (!*name) return ERROR_INVALID_NAME;
  struct stat st;
  const bool existing = ::fstatat(dir, name, &st, AT_SYMLINK_NOFOLLOW) == 0;
  if (!existing && errno != ENOENT) return last_error();
  if (existing && S_ISLNK(st.st_mode) && !rules.replace_link) return ERROR_TOO_MANY_LINKS;
  if (existing && !S_ISREG(st.st_mode) && !S_ISLNK(st.st_mode)) return ERROR_NOT_REGULAR_FILE;
  const struct stat* target = existing && S_ISREG(st.st_mode) ? &st : nullptr;

  // Created with 0666 so that the umask applies to a new file, as it would
  // with a plain create; `fill` sets the final permission bits.
  // The temporary's name starts with at most the first 100 bytes of the
  // target's own name, so that it fits wherever the target's name fits.
  static std::atomic<unsigned> serial{0};
  const char* leaf = std::strrchr(name, '/');
  const std::size_t leaf_start = leaf ? static_cast<std::size_t>(leaf - name) + 1 : 0;
  const std::string stem = std::string(name).substr(0, leaf_start + 100);
  std::string temporary;
  int fd = -1;
  for (int attempt = 0; fd < 0 && attempt < 100; ++attempt) {
    temporary = stem + ".tmp" + std::to_string(::getpid()) + "-" + std::to_string(serial++);
    fd = ::openat(dir, temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0 && errno != EEXIST) {
      if (errno == ENOENT && dir == current_directory) return missing_entry(name);
      return last_error();
    }
  }
  if (fd < 0) return ERROR_FILE_EXISTS;

  APIRET rc = fill(fd, target);
  if (rc == NO_ERROR && rules.commit) rc = commit_file(fd);
  const APIRET closed = close_file(fd);
  if (rc == NO_ERROR) rc = closed;
  if (rc == NO_ERROR && ::renameat(dir, temporary.c_str(), dir, name) != 0) rc = last_error();
  if (rc != NO_ERROR) ::unlinkat(dir, temporary.c_str(), 0);
  return rc;
}

// Copies the data from one handle to another: in the kernel where the file
// systems allow it, else through a buffer.
APIRET copy_data(int from, int to) {
  bool in_kernel = true;
  for (;;) {
    if (in_kernel) {
      const ssize_t n = ::copy_file_range(from, nullptr, to, nullptr, std::size_t{1} << 30, 0);
      if (n > 0) continue;
      if (n == 0) return NO_ERROR;
      if (errno == EINTR) continue;
      if (errno != EXDEV && errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP && errno != EPERM)
        return last_error();
      in_kernel = false;  // nothing was copied by the failed call: go on by buffer
    }
    static thread_local std::vector<char> buffer(std::size_t{1} << 20);
    std::size_t got = 0;
    if (APIRET rc = read_file(from, buffer.data(), buffer.size(), got)) return rc;
    if (got == 0) return NO_ERROR;
    if (APIRET rc = write_file(to, buffer.data(), got)) return rc;
  }
}

// Copies the user extended attributes of one handle to another. A
// destination that cannot hold them gives ERROR_EAS_NOT_SUPPORTED.
APIRET copy_user_attributes(int from, int to) {
  std::vector<char> names;
  for (;;) {
    const ssize_t size = ::flistxattr(from, nullptr, 0);
    if (size < 0) return errno == ENOTSUP ? NO_ERROR : last_error();
    names.resize(static_cast<std::size_t>(size));
    if (size == 0) return NO_ERROR;
    const ssize_t got = ::flistxattr(from, names.data(), names.size());
    if (got >= 0) {
      names.resize(static_cast<std::size_t>(got));
      break;
    }
    if (errno != ERANGE) return last_error();
  }
  std::string value;
  for (std::size_t i = 0; i < names.size();) {
    const char* full = names.data() + i;
    i += ::strnlen(full, names.size() - i) + 1;
    if (std::strncmp(full, user_prefix, user_prefix_length) != 0) continue;
    ssize_t size = ::fgetxattr(from, full, nullptr, 0);
    if (size < 0) {
      if (errno == ENODATA) continue;  // removed in between
      return last_error();
    }
    value.resize(static_cast<std::size_t>(size));
    size = ::fgetxattr(from, full, value.data(), value.size());
    if (size < 0) return last_error();
    if (::fsetxattr(to, full, value.data(), static_cast<std::size_t>(size), 0) != 0)
      return errno == EOPNOTSUPP || errno == ENOTSUP ? ERROR_EAS_NOT_SUPPORTED : last_error();
  }
  return NO_ERROR;
}

// Opens an entry for reading its contents or attributes, never through a
// link: a regular file, or with `directory` a folder.
APIRET open_source(DirHandle dir, const char* name, bool directory, int& fd) {
  fd = ::openat(dir, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | (directory ? O_DIRECTORY : 0));
  if (fd < 0) return errno == ELOOP ? ERROR_TOO_MANY_LINKS : last_error();
  return NO_ERROR;
}

}  // namespace

APIRET replace_file(const char* path, const void* data, std::size_t size) {
  return replace_entry(current_directory, path, {}, [&](int fd, const struct stat* existing) {
    if (existing && ::fchmod(fd, existing->st_mode & 0777) != 0) return last_error();
    return write_file(fd, data, size);
  });
}

APIRET copy_file(DirHandle from, const char* name, DirHandle to, const char* to_name, APIRET& attribute_error) {
  attribute_error = NO_ERROR;
  // A link, FIFO or device at the source is refused before anything opens it.
  int source = -1;
  if (APIRET rc = open_entry(from, name, {.access = Access::read}, source)) return rc;
  struct stat st;
  APIRET rc = ::fstat(source, &st) == 0 ? NO_ERROR : last_error();
  if (rc == NO_ERROR) {
    advise_sequential(source);
    // Like a plain copy, the new contents are not flushed to the disc one by
    // one; the rename still makes each replacement all or nothing.
    rc = replace_entry(to, to_name, {.replace_link = true, .commit = false}, [&](int fd, const struct stat*) {
      if (APIRET r = copy_data(source, fd)) return r;
      attribute_error = copy_user_attributes(source, fd);
      // Set-user and set-group bits are not carried over to the copy.
      if (::fchmod(fd, st.st_mode & 0777) != 0) return last_error();
      const struct timespec times[2] = {st.st_atim, st.st_mtim};
      return ::futimens(fd, times) == 0 ? NO_ERROR : last_error();
    });
  }
  ::close(source);
  return rc;
}

APIRET copy_directory_attributes(DirHandle from, const char* name, DirHandle to, const char* to_name) {
  int source = -1, target = -1;
  if (APIRET rc = open_source(from, name, true, source)) return rc;
  APIRET rc = open_source(to, to_name, true, target);
  if (rc == NO_ERROR) rc = copy_user_attributes(source, target);
  ::close(source);
  if (target >= 0) ::close(target);
  return rc;
}

APIRET create_directory(DirHandle dir, const char* name) {
  if (!*name || std::strchr(name, '/')) return ERROR_INVALID_NAME;
  return ::mkdirat(dir, name, 0777) == 0 ? NO_ERROR : last_error();
}

APIRET delete_entry(DirHandle dir, const char* name, bool directory) {
  if (!*name || std::strchr(name, '/')) return ERROR_INVALID_NAME;
  return ::unlinkat(dir, name, directory ? AT_REMOVEDIR : 0) == 0 ? NO_ERROR : last_error();
}

APIRET open_entry(DirHandle dir, const char* name, const OpenRequest& request, FileHandle& handle) {
  handle = no_handle;
  // The entry is pinned and checked before it is opened for its contents,
  // so a FIFO or device put in its place is never opened.
  const int pinned = ::openat(dir, name, O_PATH | O_NOFOLLOW | O_CLOEXEC);
  if (pinned < 0) return last_error();
  struct stat st;
  APIRET rc = ::fstat(pinned, &st) == 0 ? NO_ERROR : last_error();
  if (rc == NO_ERROR && S_ISLNK(st.st_mode)) rc = ERROR_TOO_MANY_LINKS;
  if (rc == NO_ERROR && !S_ISREG(st.st_mode)) rc = ERROR_NOT_REGULAR_FILE;
  if (rc != NO_ERROR) return fail_and_close(pinned, rc);
  OpenRequest plain = request;
  plain.create_if_missing = plain.fail_if_exists = false;
  // Reopening the pinned entry through /proc reaches exactly that file; the
  // magic link there must be followed, so O_NOFOLLOW is left out.
  char reopen[40];
  std::snprintf(reopen, sizeof reopen, "/proc/self/fd/%d", pinned);
  const int fd = ::open(reopen, (open_flags(plain) & ~(O_TRUNC | O_NOFOLLOW)));
  ::close(pinned);
  if (fd < 0) return last_error();
  return finish_open(fd, plain, handle);
}

APIRET directory_contains(DirHandle outer, DirHandle inner, bool& contains) {
  contains = false;
  struct stat top;
  if (::fstat(outer, &top) != 0) return last_error();
  int fd = ::fcntl(inner, F_DUPFD_CLOEXEC, 0);
  if (fd < 0) return last_error();
  for (;;) {
    struct stat here;
    if (::fstat(fd, &here) != 0) return fail_and_close(fd, last_error());
    if (here.st_dev == top.st_dev && here.st_ino == top.st_ino) {
      contains = true;
      break;
    }
    // O_PATH needs no read permission on the parent: a folder below one
    // that may only be passed through is still told apart.
    const int parent = ::openat(fd, "..", O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (parent < 0) return fail_and_close(fd, last_error());
    struct stat up;
    const bool at_root = ::fstat(parent, &up) == 0 && up.st_dev == here.st_dev && up.st_ino == here.st_ino;
    ::close(fd);
    fd = parent;
    if (at_root) break;
  }
  ::close(fd);
  return NO_ERROR;
}

}  // namespace zvx::os
