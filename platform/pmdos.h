// Control-program services that the window library uses besides the window
// calls: who is running (process, thread, executable module), the longest
// path, and the speaker's alarm tone.
#pragma once
#include "platform/errors.h"
#include "platform/pmdef.h"

#include <string>

namespace zvx {

// The calling thread's identifier (the kernel's thread id).
ULONG DosQueryThreadID();
ULONG DosQueryProcessID();
// The handle of the running program's executable module.
HMODULE DosQueryExecutableModule();
// The full path name of a module; only the executable module is known.
os::APIRET DosQueryModuleName(HMODULE module, std::string& name);
// The longest path name the system accepts, in bytes.
ULONG DosQueryMaxPathLength();
// A tone of `hertz` for `milliseconds` through the suite's speaker (where
// ZVX_SPEAKER says); returns when it has sounded.
os::APIRET DosBeep(ULONG hertz, ULONG milliseconds);

}  // namespace zvx
