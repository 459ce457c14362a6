// ZONEWIZ: the TZ calculator's command line and start.
#include <memory>
#include <string>

#include "frame/text_switch.h"
#include "rtl/environ.h"
#include "zonewiz/zonewiz_form.h"

namespace zvx::zonewiz {

// Describes the command line and window to run_form_program, whose result is the exit status. The
// switch table writes into locals that the callback reads later by reference, so they must outlive
// that call.
int run(int argc, char** argv) {
  static const char usage[] = "ZONEWIZ [/?] [/TZ=str] [/CONFIRMCLOSE[-|+]]";
  static const char notice[] = "ZONEWIZ (zvx) 1.0 - composes a POSIX TZ string in a window. Copyright (C) 2026 the zvx developers.";
  std::string tz;
  // Stays false without /TZ, which leaves an inherited TZ in force.
  bool tz_given = false;
  const Switch switches[] = {text_switch("tz", tz, 32, false, &tz_given)};
  const FormProgram program{.name = "ZONEWIZ", .title = "TZ calculator", .usage = usage, .help_panel = help_panel,
                            .switches = switches, .help_text = 260, .notice = notice};
  return run_form_program(argc, argv, program, [&](GuiApplication&, const FormStart& start) {
    // The window starts from the value given.
    if (tz_given) setenv("TZ", tz.c_str(), 1);
    // Built only after TZ is replaced, because the form takes its starting values from the
    // environment.
    return std::make_unique<Frame1_WINDOW>(start.confirm_close);
  });
}

}  // namespace zvx::zonewiz
