// Identifiers of the running program and the alarm tone, for the window
// library.
#include "platform/pmdos.h"

#include <fcntl.h>
#include <limits.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string_view>

namespace zvx {

namespace {
constexpr HMODULE executable_module = 1;
}

ULONG DosQueryThreadID() { return ULONG(::gettid()); }

ULONG DosQueryProcessID() { return ULONG(::getpid()); }

HMODULE DosQueryExecutableModule() { return executable_module; }

os::APIRET DosQueryModuleName(HMODULE module, std::string& name) {
  name.clear();
  if (module != executable_module) return os::ERROR_INVALID_HANDLE;
  std::string buffer(PATH_MAX, '\0');
  ssize_t n = ::readlink("/proc/self/exe", buffer.data(), buffer.size());
  if (n < 0) return os::from_errno(errno);
  if (std::size_t(n) >= buffer.size()) return os::ERROR_BUFFER_OVERFLOW;
  buffer.resize(std::size_t(n));
  name = std::move(buffer);
  return os::NO_ERROR;
}

ULONG DosQueryMaxPathLength() { return PATH_MAX; }

os::APIRET DosBeep(ULONG hertz, ULONG milliseconds) {
  const char* speaker = std::getenv("ZVX_SPEAKER");
  std::string_view choice = speaker ? speaker : "";
  if (!choice.starts_with("log:")) return os::NO_ERROR;
  std::string path(choice.substr(4));
  int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0666);
  if (fd < 0) return os::from_errno(errno);
  std::string line = "tone " + std::to_string(hertz) + " " + std::to_string(milliseconds) + "\n";
  ssize_t written = ::write(fd, line.data(), line.size());
  int error = written < 0 ? errno : 0;
  ::close(fd);
  return error ? os::from_errno(error) : os::NO_ERROR;
}

}  // namespace zvx
