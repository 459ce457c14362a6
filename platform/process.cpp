#include "platform/process.h"

#include <unistd.h>

#include <climits>

namespace zvx::os {

const std::string& executable_directory() {
  static const std::string directory = [] {
    char path[PATH_MAX];
    ssize_t n = ::readlink("/proc/self/exe", path, sizeof path - 1);
    if (n <= 0) return std::string();
    std::string full(path, static_cast<std::size_t>(n));
    return full.substr(0, full.rfind('/'));
  }();
  return directory;
}

void exit_process(int status) { ::_exit(status); }

}  // namespace zvx::os
