// Fuzz target: message files. The input is written as a message file and
// messages are fetched from it with inserts.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/messages.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const std::string folder = [] {
    char name[] = "/tmp/zvx-fuzz-messages-XXXXXX";
    std::string made = mkdtemp(name) ? name : "/tmp";
    setenv("ZVX_MSGPATH", made.c_str(), 1);
    return made;
  }();
  FILE* f = std::fopen((folder + "/ZVX.msg").c_str(), "wb");
  if (!f) return 0;
  std::fwrite(data, 1, size, f);
  std::fclose(f);
  zvx::os::forget_message_files();
  const char* inserts[] = {"one", "%2", "three"};
  char buffer[4096];
  std::size_t length = 0;
  for (unsigned n : {0u, 1u, 2u, 7u, 203u, 4294967295u})
    zvx::os::get_message(inserts, 3, buffer, sizeof buffer, n, "ZVX.msg", length);
  return 0;
}
