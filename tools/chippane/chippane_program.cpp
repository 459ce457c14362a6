// CHIPPANE: the processor notebook's command line and start.
#include <memory>
#include <string>

#include "chippane/chippane_form.h"
#include "frame/text_switch.h"

namespace zvx::chippane {

int run(int argc, char** argv) {
  static const char usage[] = "CHIPPANE [/?] [/I=name] [/CONFIRMCLOSE[-|+]]";
  static const char notice[] = "CHIPPANE (zvx) 1.0 - shows what each processor says about itself, in a window. Copyright (C) 2026 the zvx developers.";
  std::string instance;
  const Switch switches[] = {text_switch("I", instance, 36, true)};
  // The dialog asks for a window-list entry (FCF_TASKLIST), which the
  // window system leaves to the program: the frame adds it.
  const FormProgram program{.name = "CHIPPANE", .title = "CPU ID Information", .usage = usage,
                            .help_panel = help_panel, .switches = switches, .help_text = 262, .notice = notice,
                            .arguments_after_help = false};
  return run_form_program(argc, argv, program, [&](GuiApplication&, const FormStart& start) {
    return std::make_unique<Frame1_WINDOW>(start.confirm_close, instance.c_str());
  });
}

}  // namespace zvx::chippane
