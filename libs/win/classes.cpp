// The library's own window classes, registered by hooks made when the
// library is loaded, so that every application has them from the end of its
// construction.
#include "win/application.h"

namespace zvx {

namespace {

// The client area of a form: painted in its background colour.
MRESULT form_client_proc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  if (msg == WM_PAINT) {
    RECTL update;
    HPS hps = WinBeginPaint(hwnd, 0, &update);
    GpiCreateLogColorTable(hps, 0, LCOLF_RGB, 0, 0, nullptr);
    LONG colour = 0;
    ULONG found = 0;
    if (WinQueryPresParam(hwnd, PP_BACKGROUNDCOLOR, PP_BACKGROUNDCOLORINDEX, &found,
                          sizeof colour, &colour, QPF_PURERGBCOLOR | QPF_ID2COLORINDEX) == 0)
      colour = WinQuerySysColor(HWND_DESKTOP, SYSCLR_DIALOGBACKGROUND, 0);
    WinFillRect(hps, &update, colour);
    WinEndPaint(hps);
    return nullptr;
  }
  return WinDefWindowProc(hwnd, msg, mp1, mp2);
}

ULONG register_form_client(ULONG anchor) {
  return WinRegisterClass(anchor, "FormClient", form_client_proc, CS_SIZEREDRAW | CS_MOVENOTIFY, 0);
}

// Windows with a bevelled border: the window words hold the text, its
// length and the two border widths.
ULONG register_bevelled(ULONG anchor) {
  return WinRegisterClass(anchor, "Bevelled", WinDefWindowProc, CS_SIZEREDRAW, 16);
}

GuiWindowRegistrar bevelled_registrar(register_bevelled);
GuiWindowRegistrar form_client_registrar(register_form_client);

}  // namespace

}  // namespace zvx
