// Fuzz target: TZ strings, the conversions that use them and their rules.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "rtl/time.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  // c_str() would cut the text at an inner NUL.
  if (text.find('\0') != std::string::npos) return 0;
  // The text is used twice: parsed directly for its yearly transitions, then set as TZ for the
  // conversions below.
  const zvx::ZoneSettings zone = zvx::parse_zone_string(text.c_str());
  for (std::int64_t year : {1970, 2024, 2100, 9999}) {
    zvx::time_value start = 0, end = 0;
    zvx::transition_times(zone, year, start, end);
  }
  setenv("TZ", text.c_str(), 1);
  for (zvx::time_value t : {zvx::time_value{0}, zvx::time_value{1700000000}, zvx::time_value{4102444800}}) {
    zvx::tm local{};
    if (zvx::localtime_r(&t, &local)) {
      // mktime may rewrite its argument, so it gets a copy and strftime still sees the converted
      // record.
      zvx::tm copy = local;
      zvx::mktime(&copy);
      char text_out[128];
      zvx::strftime(text_out, sizeof text_out, "%c %Z %z %s %G-%V-%u", &local);
    }
  }
  return 0;
}
