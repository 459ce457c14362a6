/*
 * Carries named pipes over Unix stream sockets and wraps the system's anonymous pipes. Server and
 * client both start from named_pipe_path, so one name leads both to the same socket. A server
 * calls create_named_pipe, then accept_client and read_client_byte, neither of which waits, and
 * ends each connection with close_client; that close is what send_to_named_pipe waits for.
 * PipeServer holds the listener, the lock and the path until close_named_pipe.
 */
#include "platform/pipes.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "platform/process.h"

namespace zvx::os {

namespace {

// Server and client must get the same answer here to meet, so both need the same user and
// environment. ZVX_PIPE_DIR comes first even for root.
std::string base_folder() {
  if (const char* d = std::getenv("ZVX_PIPE_DIR"); d && *d) return d;
  if (::geteuid() == 0) return "/run/zvx";
  if (const char* x = std::getenv("XDG_RUNTIME_DIR"); x && *x) return std::string(x) + "/zvx";
  return "/tmp/zvx-" + std::to_string(::geteuid());
}

// Lower-cased, with "/", "%" and a leading "." written as escapes.
std::string encode_component(const std::string& part) {
  // Only A to Z are lowered, whatever the locale. "A/b" becomes "a%2fb", while a literal "a%2fb"
  // becomes "a%252fb", so the two stay apart. Escaping a leading dot rules out ".." and keeps pipe
  // names distinct from the dotted lock files.
  static const char hex[] = "0123456789abcdef";
  std::string out;
  for (std::size_t i = 0; i < part.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(part[i]);
    if (c == '/' || c == '%' || (c == '.' && i == 0)) {
      out.push_back('%');
      out.push_back(hex[c >> 4]);
      out.push_back(hex[c & 15]);
    } else {
      out.push_back(c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : static_cast<char>(c));
    }
  }
  return out;
}

// A folder that only its user (or root) can change, never a link.
APIRET check_folder(const std::string& folder, bool create) {
  struct stat st;
  if (::lstat(folder.c_str(), &st) != 0) {
    if (errno != ENOENT || !create) return errno == ENOENT ? ERROR_FILE_NOT_FOUND : last_error();
    // EEXIST is accepted because another process may have just made the folder; the second lstat
    // then examines whatever is there.
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return last_error();
    if (::lstat(folder.c_str(), &st) != 0) return last_error();
  }
  // The mask 022 is write permission for group and others: 0755 passes, 0775 is refused.
  if (!S_ISDIR(st.st_mode) || st.st_uid != ::geteuid() || (st.st_mode & 022)) return ERROR_ACCESS_DENIED;
  return NO_ERROR;
}

void set_timeouts(int fd, int timeout_ms) {
  // 2500 ms becomes 2 s and 500000 µs.
  timeval tv{timeout_ms / 1000, (timeout_ms % 1000) * 1000};
  ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
  ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
}

bool peer_is_trusted(int fd) {
  ucred cred{};
  socklen_t len = sizeof cred;
  // The kernel supplies the peer's user id, not the peer itself. A failed lookup counts as a
  // refusal.
  if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0) return false;
  return cred.uid == ::geteuid() || cred.uid == 0;
}

bool fill_address(const std::string& path, sockaddr_un& address) {
  address = sockaddr_un{};
  address.sun_family = AF_UNIX;
  // A path of exactly the array's size is refused too, since the closing NUL needs a byte.
  if (path.size() >= sizeof address.sun_path) return false;
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  return true;
}

std::string lock_path_of(const std::string& path) {
  // "/run/zvx/a/b" gives "/run/zvx/a/.b.lock".
  const std::size_t slash = path.rfind('/');
  return path.substr(0, slash + 1) + "." + path.substr(slash + 1) + ".lock";
}

}  // namespace

APIRET named_pipe_path(const PipeName& name, bool create_folders, std::string& path) {
  if (name.empty()) return ERROR_INVALID_NAME;
  for (const std::string& part : name)
    if (part.empty()) return ERROR_INVALID_NAME;
  std::string folder = base_folder();
  // The length is worked out on the encoded names, one byte more for each slash, before a folder
  // is made, so a name that is too long leaves nothing behind.
  std::size_t length = folder.size();
  for (const std::string& part : name) length += 1 + encode_component(part).size();
  if (length >= sizeof(sockaddr_un::sun_path)) return ERROR_FILENAME_EXCED_RANGE;
  if (APIRET rc = check_folder(folder, create_folders); rc != NO_ERROR) return rc;
  // Goes from the top down: mkdir makes one level at a time, and each folder is checked before the
  // next is looked up inside it.
  for (std::size_t i = 0; i + 1 < name.size(); ++i) {
    folder += "/" + encode_component(name[i]);
    if (APIRET rc = check_folder(folder, create_folders); rc != NO_ERROR) return rc;
  }
  path = folder + "/" + encode_component(name.back());
  return NO_ERROR;
}

APIRET create_named_pipe(const PipeName& name, PipeServer& server) {
  // Resets the record without closing anything, so a server still open must be closed before it is
  // passed in.
  server = PipeServer{};
  std::string path;
  if (APIRET rc = named_pipe_path(name, true, path); rc != NO_ERROR) return rc;
  const std::string lock_path = lock_path_of(path);
  // Take the lock on the file that is still under its name: a lock on a
  // file that its last owner removed in the meantime means nothing.
  int lock = -1;
  for (int attempt = 0; attempt < 100; ++attempt) {
    // The flock belongs to the open file, so a program started with an inherited handle would keep
    // the name taken; O_CLOEXEC prevents that.
    lock = ::open(lock_path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (lock < 0) return last_error();
    if (::flock(lock, LOCK_EX | LOCK_NB) != 0) {
      const int error = errno;
      ::close(lock);
      return error == EWOULDBLOCK ? ERROR_PIPE_BUSY : from_errno(error);
    }
    struct stat held, named;
    // Equal inode and device show that the locked file still bears the name. Otherwise the handle
    // is dropped and the next attempt opens the current file.
    if (::fstat(lock, &held) == 0 && ::lstat(lock_path.c_str(), &named) == 0 && held.st_ino == named.st_ino &&
        held.st_dev == named.st_dev)
      break;
    ::close(lock);
    lock = -1;
  }
  if (lock < 0) return ERROR_PIPE_BUSY;

  // Holding the lock, any socket under the name is stale.
  struct stat st;
  if (::lstat(path.c_str(), &st) == 0) {
    if (!S_ISSOCK(st.st_mode)) {
      ::close(lock);
      return ERROR_ACCESS_DENIED;
    }
    ::unlink(path.c_str());
  }
  sockaddr_un address;
  // The result can be ignored, as named_pipe_path has already checked the length.
  fill_address(path, address);
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  // The mode is set before listen, so no client can connect while the socket still has the mode
  // that bind gave it.
  if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      ::chmod(path.c_str(), 0600) != 0 || ::listen(fd, SOMAXCONN) != 0) {
    // The code is taken first because the cleanup calls may change errno.
    const APIRET code = last_error();
    if (fd >= 0) ::close(fd);
    ::unlink(path.c_str());
    ::unlink(lock_path.c_str());
    ::close(lock);
    return code;
  }
  server.listener = fd;
  server.lock = lock;
  server.path = path;
  return NO_ERROR;
}

void stop_listening(PipeServer& server) {
  if (server.listener < 0) return;
  ::unlink(server.path.c_str());
  ::close(server.listener);
  // The path stays, since close_named_pipe derives the lock file from it; the cleared handle makes
  // a second call harmless.
  server.listener = no_handle;
}

void close_named_pipe(PipeServer& server) {
  stop_listening(server);
  // The lock file is removed while the lock is still held. After the close another server could
  // own it, and the unlink would take away its name.
  if (server.lock >= 0) {
    ::unlink(lock_path_of(server.path).c_str());
    ::close(server.lock);
  }
  server = PipeServer{};
}

APIRET accept_client(PipeServer& server, FileHandle& client, bool& accepted) {
  accepted = false;
  client = no_handle;
  const int fd = ::accept4(server.listener, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
  // No client waiting, an interrupted call and a client that gave up are not errors: `accepted`
  // stays false and the caller may try again.
  if (fd < 0) return errno == EAGAIN || errno == EINTR || errno == ECONNABORTED ? NO_ERROR : last_error();
  if (!peer_is_trusted(fd)) {
    ::close(fd);
    return NO_ERROR;
  }
  client = fd;
  accepted = true;
  return NO_ERROR;
}

APIRET read_client_byte(FileHandle client, std::uint8_t& byte, std::size_t& count) {
  count = 0;
  const ssize_t n = ::recv(client, &byte, 1, MSG_DONTWAIT);
  if (n > 0) count = 1;
  if (n >= 0) return NO_ERROR;
  // ERROR_NO_DATA means the client is still connected but has sent nothing yet, unlike a count of
  // 0 with NO_ERROR.
  return errno == EAGAIN ? ERROR_NO_DATA : last_error();
}

void close_client(FileHandle client) {
  if (client >= 0) ::close(client);
}

APIRET send_to_named_pipe(const PipeName& name, const void* data, std::size_t size, int timeout_ms) {
  std::string path;
  if (APIRET rc = named_pipe_path(name, false, path); rc != NO_ERROR) return rc;
  sockaddr_un address;
  fill_address(path, address);
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return last_error();
  set_timeouts(fd, timeout_ms);
  APIRET result = NO_ERROR;
  if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    // EAGAIN here means that the server's queue of waiting connections stayed full for the whole
    // send timeout.
    result = errno == ENOENT || errno == ECONNREFUSED ? ERROR_FILE_NOT_FOUND
             : errno == EAGAIN                          ? ERROR_PIPE_BUSY
                                                        : last_error();
  } else if (!peer_is_trusted(fd)) {
    result = ERROR_ACCESS_DENIED;
  } else {
    const char* bytes = static_cast<const char*>(data);
    for (std::size_t sent = 0; sent < size && result == NO_ERROR;) {
      // A send may take only part: after 4 of 10 bytes the next starts at offset 4 with 6 left.
      // MSG_NOSIGNAL turns a vanished server into an error code instead of a SIGPIPE that could
      // end the process.
      const ssize_t n = ::send(fd, bytes + sent, size - sent, MSG_NOSIGNAL);
      if (n > 0) sent += static_cast<std::size_t>(n);
      else if (errno != EINTR) result = errno == EAGAIN ? ERROR_TIMEOUT : last_error();
    }
    // Gives the server its end of input while this side can still receive the server's close.
    if (result == NO_ERROR) ::shutdown(fd, SHUT_WR);
    // The command counts only once the server has closed the connection.
    const std::int64_t deadline = monotonic_milliseconds() + timeout_ms;
    // The time left is worked out anew in each pass, so interruptions and stray bytes do not
    // extend the wait. The deadline starts after sending, so the whole call can last longer than
    // timeout_ms.
    while (result == NO_ERROR) {
      const std::int64_t left = deadline - monotonic_milliseconds();
      if (left <= 0) {
        result = ERROR_TIMEOUT;
        break;
      }
      pollfd p{fd, POLLIN, 0};
      const int rc = ::poll(&p, 1, static_cast<int>(left));
      if (rc < 0 && errno != EINTR) result = last_error();
      if (rc <= 0) continue;
      char sink[256];
      const ssize_t n = ::recv(fd, sink, sizeof sink, 0);
      if (n == 0) break;
      // A Unix socket closed with data still unread reports ECONNRESET to its peer, which is how a
      // dropped command is told from one that was read.
      if (n < 0 && errno != EINTR && errno != EAGAIN) result = errno == ECONNRESET ? ERROR_BROKEN_PIPE : last_error();
    }
  }
  ::close(fd);
  return result;
}

APIRET create_pipe(FileHandle& read_end, FileHandle& write_end) {
  int fds[2];
  // On failure both output handles keep their old values.
  if (::pipe2(fds, O_CLOEXEC) != 0) return last_error();
  read_end = fds[0];
  write_end = fds[1];
  return NO_ERROR;
}

APIRET set_pipe_size(FileHandle handle, std::uint32_t size) {
  // The system call takes an int, so the cap keeps a size such as 0x80000000 from turning
  // negative.
  if (::fcntl(handle, F_SETPIPE_SZ, static_cast<int>(size > 0x7FFFFFFF ? 0x7FFFFFFF : size)) < 0) return last_error();
  return NO_ERROR;
}

}  // namespace zvx::os
