// DIALFACE: the clock's command line and start.
#include <cstring>
#include <memory>
#include <string>

#include "dialface/clock_geometry.h"
#include "dialface/dialface_form.h"
#include "frame/text_switch.h"
#include "platform/clock.h"
#include "rtl/environ.h"

namespace zvx::dialface {

int run(int argc, char** argv) {
  static const char usage[] =
      "DIALFACE [/?] [/I=name] [/N=title] [/TZ=str] [/ANTI[+|-]] [/ONTOP[+|-]] [/CONFIRMCLOSE[+|-]] "
      "[/WIDGETS[+|-]] [/U[+|-]]";
  static const char notice[] = "DIALFACE (zvx) 1.0 - an analogue clock in a window. Copyright (C) 2026 the zvx developers.";
  std::string tz, instance, title;
  bool tz_given = false;
  // The switches overwrite these defaults while the command line is read; a switch that is not
  // given leaves widgets shown and the other three off.
  std::uint32_t on_top = 0, anticlockwise = 0, widgets = 1, universal = 0;
  // The window list's title follows /N: the frame reads it once the command
  // line has been read.
  static char switch_title_text[64];
  // /N writes its title over this default in the same buffer, so the pointer stored in
  // program.title needs no update.
  std::strcpy(switch_title_text, "Analogue clock");
  const Switch switches[] = {
      action_switch("tz",
                    [&](ArgumentCursor& cursor) {
                      if (!text_switch("tz", tz, 32, false, &tz_given).action(cursor)) return false;
                      // A zone that is named must exist: an unknown one would
                      // quietly show universal time.
                      const bool named = tz[0] == ':';
                      const char* name = named ? tz.c_str() + 1 : tz.c_str();
                      // The name ends at the first digit, sign or comma. "CET-1CEST,M3.5.0/2"
                      // gives "CET", whose later slash does not count, so it passes as a rule
                      // without a lookup; "Europe/Paris" has its slash inside the name and is
                      // looked up, as is any value with a leading colon.
                      const std::size_t name_length = std::strcspn(name, "0123456789+-,");
                      std::string rule;
                      // Only the success of the lookup matters; the rule text it fills in is
                      // dropped.
                      if ((named || std::memchr(name, '/', name_length)) && !os::zone_rule_string(name, rule)) {
                        const char* const inserts[] = {tz.c_str(), usage};
                        report_command_line_error(47, inserts);
                        return false;
                      }
                      return true;
                    }),
      flag_switch("ontop", on_top),
      flag_switch("anti", anticlockwise),
      flag_switch("widgets", widgets),
      text_switch("I", instance, 36, true),
      action_switch("N",
                    [&](ArgumentCursor& cursor) {
                      if (!text_switch("N", title, 36, true).action(cursor)) return false;
                      const std::string text = switch_title(title);
                      // The + 1 carries the terminating null along; text and null together have to
                      // fit the 64 bytes.
                      std::memcpy(switch_title_text, text.c_str(), text.size() + 1);
                      return true;
                    }),
      flag_switch("U", universal),
  };
  const FormProgram program{.name = "DIALFACE", .title = switch_title_text, .usage = usage,
                            .help_panel = help_panel, .switches = switches, .help_text = 261, .notice = notice};
  return run_form_program(argc, argv, program, [&](GuiApplication&, const FormStart& start) {
    // Set before the form is made, so that it starts under the new zone. The 1 replaces a TZ
    // already in the environment; without /TZ the inherited value stays.
    if (tz_given) setenv("TZ", tz.c_str(), 1);
    auto form = std::make_unique<Frame1_WINDOW>(start.confirm_close, on_top != 0, instance.c_str());
    form->set_anticlockwise(anticlockwise != 0);
    form->set_universal(universal != 0);
    form->set_start(title, widgets != 0);
    return form;
  });
}

}  // namespace zvx::dialface
