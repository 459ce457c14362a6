// PMSAMPLE: a sample dialog for looking at the window system on a real
// display (and for the tests that drive it under a private X server). It
// shows a titled dialog until the user answers it or the window manager
// closes it; the exit status is 0 then, and 1 when the window system cannot
// start (for example without a display), which is reported.
#include "con/messages.h"
#include "frame/frame.h"
#include "platform/pmwin.h"

#include <cstdlib>
#include <string>

namespace zvx {
namespace {

const char kNotice[] = "PMSAMPLE (zvx) 1.0 - a sample dialog. Copyright (C) 2026 the zvx developers.";
const char kUsage[] = "PMSAMPLE [/?]";

const char* const sample_dialog = R"(# The sample: a titled frame with a text, an entry field and two buttons.
DIALOG 100 "Sample dialog" 40 40 180 90 WS_VISIBLE FS_DLGBORDER FCF_TITLEBAR FCF_SYSMENU FCF_MINMAX {
  LTEXT 101 "Shown through the window system" 10 60 160 10
  ENTRYFIELD 102 "typed text" 10 40 120 12
  DEFPUSHBUTTON DID_OK "OK" 10 10 50 14
  PUSHBUTTON DID_CANCEL "Cancel" 70 10 50 14
}
)";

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
    HWND dlg = WinCreateDlgFromText(HWND_DESKTOP, HWND_DESKTOP, WinDefDlgProc, sample_dialog, nullptr);
    if (dlg) {
      ULONG answer = WinProcessDlg(dlg);
      WinDestroyWindow(dlg);
      // OK, Cancel and the window manager's close (which cancels) all end
      // the sample normally.
      status = answer == DID_OK || answer == DID_CANCEL ? 0 : 1;
    }
    WinDestroyMsgQueue(hmq);
  }
  WinTerminate(hab);
  return status;
}

}  // namespace
}  // namespace zvx

int main(int argc, char** argv) { return zvx::guarded_main(argc, argv, zvx::run); }
