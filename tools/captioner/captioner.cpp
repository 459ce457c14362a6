// CAPTIONER: edits the descriptions of files (their .SUBJECT extended
// attribute) in a window. Files are chosen as the file tools choose them:
// file specifications walked with the /A and /S attribute rules, each
// operand listed as soon as it is met.
#include <cstring>
#include <new>
#include <string>

#include "captioner/frame1.h"
#include "frame/frame.h"
#include "win/application.h"
#include "win/msgbox.h"

namespace zvx {
namespace {

const char title[] = "Edit file descriptions";
const char error_title[] = "CAPTIONER Error";
const char usage[] = "CAPTIONER [/?] [/A[[+|-]drash]] [/S[[+|-]drash]] [/CONFIRMCLOSE[-|+]] [Filespecs ...]";
constexpr USHORT help_panel = 3003;

bool is_help_request(int argc, char** argv) {
  return argc > 1 && (argv[1][0] == '/' || argv[1][0] == '-') && std::strcmp(argv[1] + 1, "?") == 0;
}

int run(int argc, char** argv) {
  GuiApplication application;
  Frame1_WINDOW form;
  FormProgram window{application, form, title, help_panel};
  const bool help_requested = is_help_request(argc, argv);
  if (!window.start(help_requested)) return 1;
  form.help = window.help();
  try {
    if (help_requested) {
      // Help shows its panel and lists the current folder; the rest of the
      // command line is not looked at.
      form.AddFiles("", "*");
    } else {
      std::uint32_t confirm = 0;
      bool any_operand = false;
      const Switch switches[] = {flag_switch("CONFIRMCLOSE", confirm), attribute_switch("A", form.amask),
                                 attribute_switch("S", form.smask)};
      const ProgramInfo program{.help_number = 0, .notice = "", .usage = usage, .switches = switches,
                                .uses_time = true};
      set_command_line_reporter([](unsigned number, std::span<const char* const> inserts) {
        auto at = [&](std::size_t i) { return i < inserts.size() ? inserts[i] : ""; };
        msgbox_zvx_message(number, error_title, at(0), at(1), at(2));
      });
      const int frame = parse_command_line(argc, argv, program, [&](const char* operand) {
        any_operand = true;
        std::string directory, pattern;
        split_filespec(operand, directory, pattern);
        form.AddFiles(directory.c_str(), pattern.c_str());
        return true;
      });
      if (frame != frame_continue) return frame;
      if (!any_operand) form.AddFiles("", "*");
      form.SetConfirmClose(confirm);
    }
  } catch (const std::bad_alloc&) {
    msgbox_sys_message(os::ERROR_NOT_ENOUGH_MEMORY, "CAPTIONER error", "");
    return 1;
  }
  form.ReportProblems();
  return int(window.run());
}

}  // namespace
}  // namespace zvx

int main(int argc, char** argv) { return zvx::guarded_main(argc, argv, zvx::run); }
