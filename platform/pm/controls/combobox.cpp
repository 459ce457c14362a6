// The combination box: an entry field over a list box. The list is always
// shown (simple) or drops down under the field (drop-down, drop-down list);
// choosing an item puts its text into the field. The box answers the
// entry-field and list-box messages by handing them to its parts and
// turns their notifications into CBN_* ones for its owner.
#include "platform/pm/controls/controls.h"

#include <utility>

namespace zvx::pm {

namespace {

struct ComboData : ControlData {
  bool showing = false;
  bool hilite = false;
};

bool simple(HWND hwnd) { return style_of(hwnd) & CBS_SIMPLE; }

HWND entry_of(HWND hwnd) { return WinWindowFromID(hwnd, CBID_EDIT); }
HWND list_of(HWND hwnd) { return WinWindowFromID(hwnd, CBID_LIST); }

LONG field_height(HWND hwnd) { return line_height(control_font(hwnd)) + 8; }

// The drop button right of the field (none for a simple box).
RECTL button_rect(HWND hwnd) {
  RECTL r;
  WinQueryWindowRect(hwnd, &r);
  if (simple(hwnd)) return {r.xRight, r.yTop, r.xRight, r.yTop};
  return {r.xRight - scroll_bar_breadth(), r.yTop - field_height(hwnd), r.xRight, r.yTop};
}

bool showing(HWND hwnd) {
  Core& c = core();
  std::lock_guard lk(c.lock);
  auto* d = data_of<ComboData>(hwnd);
  return d && d->showing;
}

void layout(HWND hwnd) {
  RECTL r;
  WinQueryWindowRect(hwnd, &r);
  LONG fh = std::min(field_height(hwnd), r.yTop - r.yBottom);
  LONG button = simple(hwnd) ? 0 : scroll_bar_breadth();
  WinSetWindowPos(entry_of(hwnd), HWND_TOP, 0, r.yTop - fh, r.xRight - button, fh, SWP_MOVE | SWP_SIZE);
  WinSetWindowPos(list_of(hwnd), HWND_TOP, 0, 0, r.xRight, std::max<LONG>(0, r.yTop - fh), SWP_MOVE | SWP_SIZE);
  WinShowWindow(list_of(hwnd), simple(hwnd) || showing(hwnd));
}

// Shows or hides a drop-down list; CBN_SHOWLIST when it opens.
void show_list(HWND hwnd, bool show) {
  if (simple(hwnd)) return;
  bool was;
  {
    Core& c = core();
    std::lock_guard lk(c.lock);
    auto* d = data_of<ComboData>(hwnd);
    if (!d) return;
    was = std::exchange(d->showing, show);
  }
  if (was == show) return;
  WinShowWindow(list_of(hwnd), show);
  WinInvalidateRect(hwnd, nullptr, true);
  if (show) notify(hwnd, CBN_SHOWLIST);
}

// The chosen item's text goes into the field.
void take_selection(HWND hwnd) {
  HWND list = list_of(hwnd);
  SHORT i = SHORT(SHORT1FROMMR(WinSendMsg(list, LM_QUERYSELECTION, MPFROMSHORT(USHORT(LIT_FIRST)), nullptr)));
  if (i < 0) return;
  char buffer[1024];
  WinSendMsg(list, LM_QUERYITEMTEXT, MPFROM2SHORT(USHORT(i), sizeof buffer), buffer);
  if (WinQueryWindowString(entry_of(hwnd)) != buffer) WinSetWindowText(entry_of(hwnd), buffer);
}

// The box's own text follows its field's, so that querying it answers.
void copy_text(HWND hwnd) {
  std::string text = WinQueryWindowString(entry_of(hwnd));
  Core& c = core();
  std::lock_guard lk(c.lock);
  if (Window* w = c.find(hwnd)) w->text = std::move(text);
}

void paint_combo(HWND hwnd) {
  RECTL r;
  HPS hps = begin_rgb_paint(hwnd, r);
  WinFillRect(hps, &r, sys_rgb(SYSCLR_DIALOGBACKGROUND));
  if (!simple(hwnd)) {
    RECTL b = button_rect(hwnd);
    bool open = showing(hwnd);
    WinFillRect(hps, &b, sys_rgb(SYSCLR_BUTTONMIDDLE));
    draw_bevel(hps, b, !open);
    bool disabled = style_of(hwnd) & WS_DISABLED;
    draw_arrow(hps, b, Arrow::Down, disabled ? sys_rgb(SYSCLR_BUTTONDARK) : sys_rgb(SYSCLR_WINDOWTEXT));
  }
  WinEndPaint(hps);
}

// The entry-field and list-box messages the box hands on.
bool entry_message(ULONG msg) { return msg >= EM_QUERYCHANGED && msg <= EM_SETINSERTMODE; }
bool list_message(ULONG msg) { return msg >= LM_QUERYITEMCOUNT && msg <= LM_DELETEALL; }

}  // namespace

MRESULT combo_proc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  if (entry_message(msg)) return WinSendMsg(entry_of(hwnd), msg, mp1, mp2);
  if (list_message(msg)) return WinSendMsg(list_of(hwnd), msg, mp1, mp2);
  switch (msg) {
    case WM_CREATE: {
      attach_data<ComboData>(hwnd);
      ULONG style = style_of(hwnd);
      ULONG entry_style = WS_VISIBLE | ES_AUTOSCROLL | ES_MARGIN | ((style & CBS_DROPDOWNLIST) ? ES_READONLY : 0);
      std::string text = WinQueryWindowString(hwnd);
      WinCreateWindow(hwnd, WC_ENTRYFIELD, text.c_str(), entry_style, 0, 0, 0, 0, hwnd, HWND_TOP, CBID_EDIT,
                      nullptr, nullptr);
      WinCreateWindow(hwnd, WC_LISTBOX, "", 0, 0, 0, 0, 0, hwnd, HWND_TOP, CBID_LIST, nullptr, nullptr);
      WinSendMsg(entry_of(hwnd), EM_SETTEXTLIMIT, MPFROMSHORT(1023), nullptr);
      layout(hwnd);
      return nullptr;
    }
    case WM_SIZE:
      layout(hwnd);
      return nullptr;
    case WM_PAINT:
      paint_combo(hwnd);
      return nullptr;
    case WM_SETWINDOWPARAMS: {
      auto* wp = static_cast<const WNDPARAMS*>(mp1);
      if (!wp || !(wp->fsStatus & WPM_TEXT)) return nullptr;
      return WinSendMsg(entry_of(hwnd), msg, mp1, mp2);
    }
    case WM_SETFOCUS:
      if (LONGFROMMP(mp2)) WinSetFocus(HWND_DESKTOP, entry_of(hwnd));
      return nullptr;
    case WM_ENABLE:
      WinEnableWindow(entry_of(hwnd), LONGFROMMP(mp1) != 0);
      WinEnableWindow(list_of(hwnd), LONGFROMMP(mp1) != 0);
      WinInvalidateRect(hwnd, nullptr, true);
      return nullptr;
    case WM_QUERYDLGCODE:
      return MRFROMLONG(DLGC_ENTRYFIELD);
    case WM_BUTTON1DOWN: {
      RECTL b = button_rect(hwnd);
      LONG x = SHORT(SHORT1FROMMP(mp1)), y = SHORT(SHORT2FROMMP(mp1));
      if (x >= b.xLeft && x < b.xRight && y >= b.yBottom && y < b.yTop) {
        WinSetFocus(HWND_DESKTOP, entry_of(hwnd));
        show_list(hwnd, !showing(hwnd));
      }
      return MRFROMLONG(1);
    }
    case WM_CHAR: {
      // Keys the field left alone: Alt+Down or F4 opens and closes the
      // list, Up and Down choose the item before or after, Enter and
      // Escape close it.
      USHORT flags = SHORT1FROMMP(mp1), vk = SHORT2FROMMP(mp2);
      if ((flags & KC_KEYUP) || !(flags & KC_VIRTUALKEY) || (style_of(hwnd) & WS_DISABLED))
        return WinDefWindowProc(hwnd, msg, mp1, mp2);
      if ((vk == VK_DOWN && (flags & KC_ALT)) || vk == VK_F4) {
        show_list(hwnd, !showing(hwnd));
        return MRFROMLONG(1);
      }
      if (vk == VK_UP || vk == VK_DOWN) {
        HWND list = list_of(hwnd);
        SHORT n = SHORT(SHORT1FROMMR(WinSendMsg(list, LM_QUERYITEMCOUNT, nullptr, nullptr)));
        SHORT i = SHORT(SHORT1FROMMR(WinSendMsg(list, LM_QUERYSELECTION, MPFROMSHORT(USHORT(LIT_FIRST)), nullptr)));
        SHORT to = i < 0 ? 0 : SHORT(std::clamp<int>(i + (vk == VK_UP ? -1 : 1), 0, n - 1));
        if (n > 0) WinSendMsg(list, LM_SELECTITEM, MPFROMSHORT(USHORT(to)), MPFROMLONG(1));
        return MRFROMLONG(1);
      }
      if ((vk == VK_ENTER || vk == VK_NEWLINE || vk == VK_ESC) && showing(hwnd)) {
        show_list(hwnd, false);
        if (vk != VK_ESC) notify(hwnd, CBN_ENTER);
        return MRFROMLONG(1);
      }
      return WinDefWindowProc(hwnd, msg, mp1, mp2);
    }
    case WM_CONTROL: {
      USHORT id = SHORT1FROMMP(mp1), code = SHORT2FROMMP(mp1);
      if (id == CBID_EDIT && code == EN_CHANGE) {
        copy_text(hwnd);
        notify(hwnd, CBN_EFCHANGE);
      } else if (id == CBID_EDIT && code == EN_SCROLL) {
        notify(hwnd, CBN_EFSCROLL);
      } else if (id == CBID_LIST && code == LN_SELECT) {
        take_selection(hwnd);
        notify(hwnd, CBN_LBSELECT);
      } else if (id == CBID_LIST && code == LN_SCROLL) {
        notify(hwnd, CBN_LBSCROLL);
      } else if (id == CBID_LIST && code == LN_ENTER) {
        take_selection(hwnd);  // also when the item was chosen already
        show_list(hwnd, false);
        WinSetFocus(HWND_DESKTOP, entry_of(hwnd));
        notify(hwnd, CBN_ENTER);
      }
      return nullptr;
    }
    case CBM_SHOWLIST:
      show_list(hwnd, LONGFROMMP(mp1) != 0);
      return MRFROMLONG(1);
    case CBM_ISLISTSHOWING:
      return MRFROMLONG(simple(hwnd) || showing(hwnd));
    case CBM_HILITE: {
      Core& c = core();
      std::lock_guard lk(c.lock);
      auto* d = data_of<ComboData>(hwnd);
      if (d) d->hilite = LONGFROMMP(mp1) != 0;
      return MRFROMLONG(d != nullptr);
    }
    default:
      return WinDefWindowProc(hwnd, msg, mp1, mp2);
  }
}

}  // namespace zvx::pm
