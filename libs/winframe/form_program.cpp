#include "winframe/form_program.h"

#include "con/messages.h"
#include "frame/help_request.h"
#include "win/msgbox.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace zvx {

namespace {

constexpr ULONG help_table = 1;
constexpr ULONG message_not_loaded = 80, message_no_help = 81, message_operand = 3, message_no_display = 904;

// A numbered message in a box, with as many inserts as it has.
void show_message(unsigned number, const std::string& title, std::span<const char* const> inserts) {
  const char* t = title.c_str();
  switch (inserts.size()) {
    case 0: msgbox_zvx_message(number, t); break;
    case 1: msgbox_zvx_message(number, t, inserts[0]); break;
    case 2: msgbox_zvx_message(number, t, inserts[0], inserts[1]); break;
    default: msgbox_zvx_message(number, t, inserts[0], inserts[1], inserts[2]); break;
  }
}

// Command-line errors go to message boxes while the command line is read.
class BoxReporter {
public:
  explicit BoxReporter(std::string title) {
    set_command_line_reporter([title](unsigned number, std::span<const char* const> inserts) {
      show_message(number, title, inserts);
    });
  }
  ~BoxReporter() { set_command_line_reporter(nullptr); }
  BoxReporter(const BoxReporter&) = delete;
  BoxReporter& operator=(const BoxReporter&) = delete;
};

}  // namespace

ProgramForm::ProgramForm(int confirm) : close_handler_(confirm) { frame().AddHandler(close_handler_); }

std::string form_error_title(const FormProgram& program) { return std::string(program.name) + " Error"; }

int run_form_program(int argc, char** argv, const FormProgram& program, const FormFactory& make_form) {
  // A user in a terminal sees the usage too, also where no window can open.
  const bool help_request = is_help_request(argc, argv);
  if (help_request && program.help_text) print_help_message(program.help_text, program.notice, program.usage);
  // The rest of the command line is left unread where the program says so.
  if (help_request && !program.arguments_after_help) argc = 2;

  GuiApplication app;
  const std::string error_title = form_error_title(program);
  // Without a window system no box can be shown: say why on standard error.
  if (!app._get_AnchorHandle()) {
    const char* display = std::getenv("DISPLAY");
    print_error_message(message_no_display, display ? display : "");
    return 1;
  }

  FormStart start;
  std::uint32_t confirm = 0;
  std::vector<Switch> switches(program.switches.begin(), program.switches.end());
  if (program.confirm_close_switch) switches.push_back(flag_switch("confirmclose", confirm));
  {
    BoxReporter reporter(error_title);
    ProgramInfo info{.help_number = 0, .notice = "", .usage = program.usage, .switches = switches,
                     .help_requested = &start.help_requested};
    const OperandHandler not_a_switch = [&](const char* operand) {
      const char* const inserts[] = {operand, program.usage};
      report_command_line_error(message_operand, inserts);
      return false;
    };
    const int status = parse_command_line(argc, argv, info, program.operand ? program.operand : not_a_switch);
    if (status != frame_continue) return status;
  }
  start.confirm_close = confirm != 0;

  std::unique_ptr<ProgramForm> form = make_form(app, start);
  if (!form || !form->Load(&app.desktop(), nullptr)) {
    msgbox_zvx_message(message_not_loaded, error_title.c_str());
    return 1;
  }
  GuiFrame& frame = form->frame();

  // Started minimised or maximised from the shell: the form shows so.
  SWP swp;
  if (WinQueryTaskSizePos(app._get_AnchorHandle(), 0, &swp) && (swp.fl & (SWP_MINIMIZE | SWP_MAXIMIZE)))
    WinSetWindowPos(frame._get_handle(), 0, 0, 0, 0, 0, swp.fl & (SWP_MINIMIZE | SWP_MAXIMIZE));

  GuiHelpInstance help;
  const char* library = program.help_library ? program.help_library : "ZVX21.HLP";
  if (help.Create(program.title, library, nullptr, app, help_table, 0))
    help.AssociateWith(&frame);
  else
    msgbox_zvx_message(message_no_help, error_title.c_str());
  if (start.help_requested) help.DisplayHelp(program.help_panel);

  HSWITCH entry = 0;
  if (program.window_list) {
    SWCNTRL control;
    control.hwnd = frame._get_handle();
    control.idProcess = app._get_ProcessID();
    control.uchVisibility = SWL_VISIBLE;
    control.fbJump = SWL_JUMPABLE;
    std::strncpy(control.szSwtitle, program.title, sizeof control.szSwtitle - 1);
    entry = WinAddSwitchEntry(&control);
  }

  const ULONG result = form->Process();
  form->Unload();
  if (entry) WinRemoveSwitchEntry(entry);
  return int(result);
}

}  // namespace zvx
