// The running process: where its executable lives and how it ends.
#pragma once
#include <string>

namespace zvx::os {

// The folder holding the running executable, without a trailing "/"; empty
// when it cannot be found.
const std::string& executable_directory();

// Ends the process at once with the given status; nothing is flushed.
[[noreturn]] void exit_process(int status);

}  // namespace zvx::os
