// Fuzz target: a date text read with every form whenis reads (its one table
// of forms), and each reading converted and formatted again as whenis does.
#include <cstdint>
#include <cstring>
#include <string>

#include "rtl/time.h"
#include "tools/whenis/forms.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  if (text.find('\0') != std::string::npos) return 0;
  for (const char* form : zvx::whenis::forms) {
    zvx::tm t{};
    const char* end = zvx::strptime(text.c_str(), form, &t);
    if (!end) continue;
    char out[256];
    for (const char* format : {"%F %T %z", "%x %X %Z", "%c %s %a %B"}) {
      zvx::tm shown = t;
      zvx::mktime(&shown);
      zvx::strftime(out, sizeof out, format, &shown);
      shown = t;
      zvx::timegm(&shown);
      zvx::strftime(out, sizeof out, format, &shown);
    }
  }
  return 0;
}
