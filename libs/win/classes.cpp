// The library's own window classes, registered by hooks made when the
// library is loaded, so that every application has them from the end of its
// construction.
#include "win/application.h"
#include "win/controls.h"
#include "win/ps.h"

#include <algorithm>

namespace zvx {

namespace {

// Style bit of a form client that asks for keyboard navigation.
constexpr ULONG keyboard_navigation = 0x1;

ULONG dialog_code(HWND h) { return LONGFROMMR(WinSendMsg(h, WM_QUERYDLGCODE, nullptr, nullptr)); }

// A character that is a child's mnemonic focuses that child (and clicks it
// when it is a button).
bool take_mnemonic(HWND client, char32_t character) {
  HENUM children = WinBeginEnumWindows(client);
  HWND matched = 0;
  for (HWND h; !matched && (h = WinGetNextWindow(children));)
    if (WinSendMsg(h, WM_MATCHMNEMONIC, MPFROMLONG(ULONG(character)), nullptr)) matched = h;
  WinEndEnumWindows(children);
  if (!matched) return false;
  WinSetFocus(HWND_DESKTOP, matched);
  if (dialog_code(matched) & DLGC_BUTTON) WinSendMsg(matched, BM_CLICK, nullptr, nullptr);
  return true;
}

// Tab, Backtab and the arrows move the focus among the client's items; the
// new focus is clicked when it is a radio button. Newline and Enter click
// the default button.
bool navigate(HWND client, USHORT key) {
  ULONG step;
  switch (key) {
    case VK_TAB: step = EDI_NEXTTABITEM; break;
    case VK_BACKTAB: step = EDI_PREVTABITEM; break;
    case VK_LEFT: case VK_UP: step = EDI_PREVGROUPITEM; break;
    case VK_RIGHT: case VK_DOWN: step = EDI_NEXTGROUPITEM; break;
    case VK_NEWLINE: case VK_ENTER: {
      HENUM children = WinBeginEnumWindows(client);
      HWND found = 0;
      for (HWND h; !found && (h = WinGetNextWindow(children));) {
        ULONG code = dialog_code(h);
        if ((code & DLGC_BUTTON) && (code & DLGC_DEFAULT)) found = h;
      }
      WinEndEnumWindows(children);
      if (found) WinSendMsg(found, BM_CLICK, nullptr, nullptr);
      return true;
    }
    default: return false;
  }
  HWND next = WinEnumDlgItem(client, WinQueryFocus(HWND_DESKTOP), step);
  if (next) {
    WinSetFocus(HWND_DESKTOP, next);
    if (dialog_code(next) & DLGC_RADIOBUTTON) WinSendMsg(next, BM_CLICK, nullptr, nullptr);
  }
  return true;
}

// The client area of a form: painted in its background colour, and with
// keyboard navigation among its controls when its style asks for it.
MRESULT form_client_proc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  if (msg == WM_CHAR && (WinQueryWindowULong(hwnd, QWL_STYLE) & keyboard_navigation)) {
    USHORT flags = SHORT1FROMMP(mp1), key = SHORT2FROMMP(mp2);
    char32_t character = CHARFROMMP(mp2);
    bool down = !(flags & KC_KEYUP);
    if (down && !(flags & KC_CTRL) && character != 0 && take_mnemonic(hwnd, character))
      return MRFROMLONG(1);
    if (down && (flags & (KC_KEYUP | KC_VIRTUALKEY)) == KC_VIRTUALKEY && navigate(hwnd, key))
      return MRFROMLONG(1);
    return WinDefWindowProc(hwnd, msg, mp1, mp2);
  }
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
constexpr LONG bevel_border_x = 8, bevel_border_y = 12;

// The edge each border of a bevelled window is drawn with.
GuiPS::BevelType edge_of(GuiBevelled::Border border) {
  switch (border) {
    case GuiBevelled::sunken: return GuiPS::sunken;
    case GuiBevelled::raised: return GuiPS::raised;
    default: return GuiPS::flat;
  }
}

// Paints the button face, an edge as many pixels wide as the larger border
// width (sunken, raised or flat after the bound object's border; flat for a
// window no object holds) and the text centred inside it.
void paint_bevelled(HWND hwnd) {
  const HPS hps = WinBeginPaint(hwnd, 0, nullptr);
  if (!hps) return;
  GuiPS ps(hps);
  GpiCreateLogColorTable(hps, 0, LCOLF_RGB, 0, 0, nullptr);
  RECTL area{};
  WinQueryWindowRect(hwnd, &area);
  ps.FillRect(area, WinQuerySysColor(HWND_DESKTOP, SYSCLR_BUTTONMIDDLE, 0));
  const auto* bound = dynamic_cast<const GuiBevelled*>(GuiWindow::Find(hwnd));
  const GuiPS::BevelType edge = edge_of(bound ? bound->_get_border() : GuiBevelled::flat);
  const LONG room = std::min(area.xRight - area.xLeft, area.yTop - area.yBottom) / 2;
  const LONG width = std::clamp<LONG>(std::max(LONG(WinQueryWindowULong(hwnd, bevel_border_x)),
                                               LONG(WinQueryWindowULong(hwnd, bevel_border_y))),
                                      0, room);
  for (LONG i = 0; i < width; ++i)
    ps.DrawBevelledRect({area.xLeft + i, area.yBottom + i, area.xRight - i, area.yTop - i}, edge);
  char text[256];
  if (WinQueryWindowText(hwnd, sizeof text, text) > 0) {
    RECTL inside{area.xLeft + width, area.yBottom + width, area.xRight - width, area.yTop - width};
    WinDrawText(hps, -1, text, &inside, WinQuerySysColor(HWND_DESKTOP, SYSCLR_WINDOWTEXT, 0), 0,
                DT_CENTER | DT_VCENTER | DT_MNEMONIC);
  }
  WinEndPaint(hps);
}

MRESULT bevelled_proc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  if (msg == WM_PAINT) {
    paint_bevelled(hwnd);
    return nullptr;
  }
  return WinDefWindowProc(hwnd, msg, mp1, mp2);
}

ULONG register_bevelled(ULONG anchor) {
  return WinRegisterClass(anchor, "Bevelled", bevelled_proc, CS_SIZEREDRAW, 16);
}

GuiWindowRegistrar bevelled_registrar(register_bevelled);
GuiWindowRegistrar form_client_registrar(register_form_client);

}  // namespace

}  // namespace zvx
