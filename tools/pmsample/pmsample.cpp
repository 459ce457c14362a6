// PMSAMPLE: a sample form for looking at the window system on a real
// display (and for the tests that drive it under a private X server). It
// shows a titled form with a menu bar until the user answers it, closes it
// (F3, the system menu or the window manager); the exit status is 0 then,
// and 1 when the window system cannot start (for example without a
// display), which is reported. The Edit menu copies and pastes between its
// entry fields through the display's clipboard; Help, About changes the
// text at the top.
#include "con/messages.h"
#include "frame/frame.h"
#include "platform/pmwin.h"

#include <cstdlib>
#include <string>

namespace zvx {
namespace {

const char kNotice[] = "PMSAMPLE (zvx) 1.0 - a sample dialog. Copyright (C) 2026 the zvx developers.";
const char kUsage[] = "PMSAMPLE [/?]";

// The client: menu commands act on the entry field with the focus.
MRESULT sample_client(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  if (msg == WM_COMMAND) {
    HWND focus = WinQueryFocus(HWND_DESKTOP);
    switch (SHORT1FROMMP(mp1)) {
      case 201: WinSendMsg(focus, EM_CUT, nullptr, nullptr); return nullptr;
      case 202: WinSendMsg(focus, EM_COPY, nullptr, nullptr); return nullptr;
      case 203: WinSendMsg(focus, EM_PASTE, nullptr, nullptr); return nullptr;
      case 301: WinSetWindowText(WinWindowFromID(hwnd, 101), "PMSAMPLE: a sample form"); return nullptr;
      default: break;
    }
  }
  return WinDefWindowProc(hwnd, msg, mp1, mp2);
}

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
    WinRegisterClass(hab, "SampleClient", sample_client, CS_SIZEREDRAW, 0);
    HWND dlg = WinLoadDlg(HWND_DESKTOP, HWND_DESKTOP, WinDefDlgProc, 0, 100, nullptr);
    if (dlg) {
      WinLoadMenu(dlg, 0, 100);
      if (HACCEL accel = WinLoadAccelTable(hab, 0, 100)) WinSetAccelTable(hab, accel, dlg);
      WinSendDlgItemMsg(WinWindowFromID(dlg, FID_CLIENT), 104, SPBM_SETLIMITS, MPFROMLONG(10), MPFROMLONG(0));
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
