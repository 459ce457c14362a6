// Identifiers of the running program and the alarm tone, for the window
// library.
#include "platform/pmdos.h"

#include "platform/process.h"
#include "platform/speaker.h"

#include <fcntl.h>
#include <limits.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string_view>

namespace zvx {

namespace {
// Answers for the calling thread, the process and its executable, and sounds the speaker, by
// passing each request to a system call or an os helper. The only module handle it accepts is 1,
// the running program.
constexpr HMODULE executable_module = 1;
}

ULONG DosQueryThreadID() { return ULONG(::gettid()); }

ULONG DosQueryProcessID() { return ULONG(::getpid()); }

HMODULE DosQueryExecutableModule() { return executable_module; }

os::APIRET DosQueryModuleName(HMODULE module, std::string& name) {
  // Cleared first, so no old name is left beside an error code.
  name.clear();
  if (module != executable_module) return os::ERROR_INVALID_HANDLE;
  name = os::executable_path();
  return name.empty() ? os::ERROR_FILE_NOT_FOUND : os::NO_ERROR;
}

ULONG DosQueryMaxPathLength() { return PATH_MAX; }

os::APIRET DosBeep(ULONG hertz, ULONG milliseconds) { return os::speaker_beep(hertz, milliseconds); }

}  // namespace zvx
