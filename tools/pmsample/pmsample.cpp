// PMSAMPLE: a sample form for looking at the window system on a real
// display (and for the tests that drive it under a private X server). It
// shows a titled form with a menu bar until the user answers it, closes it
// (F3, the system menu or the window manager); the exit status is 0 then,
// and 1 when the window system cannot start (for example without a
// display), which is reported. The Edit menu copies and pastes between its
// entry fields through the display's clipboard; Help, About changes the
// text at the top. A notebook of three pages and a container sit below;
// what the controls report is written to standard output.
#include "con/messages.h"
#include "frame/frame.h"
#include "platform/pmwin.h"
#include "pmsample/sample_form.h"

#include <cstdlib>
#include <string>

namespace zvx {
namespace {

const char kNotice[] = "PMSAMPLE (zvx) 1.0 - a sample dialog. Copyright (C) 2026 the zvx developers.";
const char kUsage[] = "PMSAMPLE [/?]";

int run(int argc, char** argv) {
  const ProgramInfo program{.help_number = 904, .notice = kNotice, .usage = kUsage, .switches = {}};
  int frame = parse_command_line(argc, argv, program, [](const char* operand) {
    print_error_message(3, operand, kUsage);
    return false;
  });
  if (frame != frame_continue) return frame;
  HAB hab = WinInitialize(0);
  if (!hab) {
    const char* display = std::getenv("DISPLAY");
    print_error_message(904, display ? display : "");
    return 1;
  }
  HMQ hmq = WinCreateMsgQueue(hab, 0);
  int status = 1;
  if (hmq) {
    HWND dlg = pmsample::register_form_classes(hab) ? pmsample::load_form(hab) : 0;
    if (dlg) {
      ULONG answer = WinProcessDlg(dlg);
      WinDestroyWindow(dlg);
      // OK, Cancel and closing (which ends the form with 0) all end the
      // sample normally.
      status = answer == DID_OK || answer == DID_CANCEL || answer == 0 ? 0 : 1;
    }
    WinDestroyMsgQueue(hmq);
  }
  WinTerminate(hab);
  return status;
}

}  // namespace
}  // namespace zvx

int main(int argc, char** argv) { return zvx::guarded_main(argc, argv, zvx::run); }
