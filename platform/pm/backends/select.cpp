// Which backend shows the windows: ZVX_PM_BACKEND names it. Without the
// variable the X11 display is used, and without a display nothing is shown:
// the headless backend is only ever taken when asked for, so a program
// started without a display fails cleanly instead of running unseen.
#include "platform/pm/backends/backend.h"

#include <cstdlib>
#include <string_view>

namespace zvx::pm {

std::unique_ptr<Backend> make_backend(BackendSink& sink, os::APIRET& rc) {
  rc = os::NO_ERROR;
  const char* wanted = std::getenv("ZVX_PM_BACKEND");
  std::string_view name = wanted ? wanted : "";
  if (name == "headless") return make_headless_backend(sink);
  if (name.empty() || name == "x11") return make_x11_backend(sink, rc);
  rc = os::ERROR_INVALID_PARAMETER;
  return nullptr;
}

}  // namespace zvx::pm
