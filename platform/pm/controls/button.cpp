// Push buttons post WM_COMMAND to their owner; check boxes and radio
// buttons change state, then send WM_CONTROL with BN_CLICKED.
#include "platform/pm/controls/controls.h"

#include <algorithm>

namespace zvx::pm {

// --- Buttons -------------------------------------------------------------------------------

namespace {

// State of one button, reached through data_of while the core lock is held. tracking lasts from
// the press of mouse button 1 to its release, whereas hilite says whether the button is drawn
// pressed: dragging the pointer outside clears hilite but leaves tracking set.
struct ButtonData : ControlData {
  ULONG check = 0;  // 0, 1 or 2 (indeterminate)
  bool hilite = false;
  bool tracking = false;
};

// The button type is a number held in some of the style bits, not a set of flags, so it has to be
// masked out and compared as a whole.
ULONG kind(ULONG style) { return style & BS_PRIMARYSTYLES; }
bool is_radio(ULONG style) { return kind(style) == BS_RADIOBUTTON || kind(style) == BS_AUTORADIOBUTTON; }
bool is_check(ULONG style) {
  ULONG k = kind(style);
  return k == BS_CHECKBOX || k == BS_AUTOCHECKBOX || k == BS_3STATE || k == BS_AUTO3STATE;
}

// The radio buttons of the group that `hwnd` belongs to: from the sibling
// with WS_GROUP at or before it up to the next WS_GROUP.
std::vector<HWND> group_of(HWND hwnd) {
  HWND parent = WinQueryWindow(hwnd, QW_PARENT);
  std::vector<HWND> all;
  for (HWND h = WinQueryWindow(parent, QW_TOP); h; h = WinQueryWindow(h, QW_NEXT)) all.push_back(h);
  auto self = std::find(all.begin(), all.end(), hwnd);
  // Not found among its siblings: the button counts as a group of its own.
  if (self == all.end()) return {hwnd};
  auto first = self;
  while (first != all.begin() && !(style_of(*first) & WS_GROUP)) --first;
  // With siblings A, B, C, D, E and WS_GROUP on A and D, the group of C is A, B, C: the search
  // went back to A, and the run stops before D. Members of other classes are included, so callers
  // filter them out.
  std::vector<HWND> group;
  for (auto it = first; it != all.end(); ++it) {
    if (it != first && (style_of(*it) & WS_GROUP)) break;
    group.push_back(*it);
  }
  return group;
}

// Callers test this before is_radio, because the same style bits mean something else in windows of
// another class.
bool is_button(HWND h) {
  char cls[16];
  return WinQueryClassName(h, sizeof cls, cls) && std::string(cls) == WC_BUTTON;
}

void set_check(HWND hwnd, ULONG state) {
  Core& c = core();
  {
    std::lock_guard lk(c.lock);
    if (auto* d = data_of<ButtonData>(hwnd)) {
      // An unchanged state returns here, which saves a repaint. Otherwise the lock is released
      // before the window is invalidated.
      if (d->check == state) return;
      d->check = state;
    }
  }
  WinInvalidateRect(hwnd, nullptr, false);
}

ULONG query_check(HWND hwnd) {
  Core& c = core();
  std::lock_guard lk(c.lock);
  auto* d = data_of<ButtonData>(hwnd);
  return d ? d->check : 0;
}

// The common end of mouse, keyboard and BM_CLICK activation: updates the state of the automatic
// styles first, then tells the owner, who thus already sees the new state.
void click(HWND hwnd) {
  ULONG style = style_of(hwnd);
  if (style & WS_DISABLED) return;
  switch (kind(style)) {
    case BS_AUTOCHECKBOX: set_check(hwnd, query_check(hwnd) ? 0 : 1); break;
    // Cycles 0, 1, 2 and back to 0.
    case BS_AUTO3STATE: set_check(hwnd, (query_check(hwnd) + 1) % 3); break;
    case BS_AUTORADIOBUTTON:
      // Clears the other radio buttons of the group. The clicked one is skipped, so clicking it
      // while already checked changes nothing and causes no repaint.
      for (HWND h : group_of(hwnd))
        if (h != hwnd && is_button(h) && is_radio(style_of(h))) set_check(h, 0);
      set_check(hwnd, 1);
      break;
    // The non-automatic styles keep their state; it is up to the owner to change it with
    // BM_SETCHECK.
    default: break;
  }
  HWND owner = WinQueryWindow(hwnd, QW_OWNER);
  USHORT id = WinQueryWindowUShort(hwnd, QWS_ID);
  // Push buttons post their message, so the button's own processing ends before the owner acts on
  // it. BS_SYSCOMMAND takes precedence if BS_HELP is set as well, and without an owner nothing is
  // sent.
  if (kind(style) == BS_PUSHBUTTON || kind(style) == BS_USERBUTTON) {
    if (!owner) return;
    if (style & BS_SYSCOMMAND)
      WinPostMsg(owner, WM_SYSCOMMAND, MPFROMSHORT(id), MPFROM2SHORT(CMDSRC_PUSHBUTTON, 1));
    else if (style & BS_HELP)
      WinPostMsg(owner, WM_HELP, MPFROMSHORT(id), MPFROM2SHORT(CMDSRC_PUSHBUTTON, 1));
    else
      WinPostMsg(owner, WM_COMMAND, MPFROMSHORT(id), MPFROM2SHORT(CMDSRC_PUSHBUTTON, 1));
  } else {
    notify(hwnd, BN_CLICKED);
  }
}

void set_hilite(HWND hwnd, bool on) {
  Core& c = core();
  {
    std::lock_guard lk(c.lock);
    auto* d = data_of<ButtonData>(hwnd);
    // Mouse moves call this repeatedly while tracking; returning on an unchanged value keeps them
    // from repainting each time.
    if (!d || d->hilite == on) return;
    d->hilite = on;
  }
  WinInvalidateRect(hwnd, nullptr, false);
}

// Copies the state under the lock and draws without it. A window without button data is drawn
// unchecked and not pressed.
void paint_button(HWND hwnd) {
  ULONG style = style_of(hwnd);
  ButtonData d;
  {
    Core& c = core();
    std::lock_guard lk(c.lock);
    if (auto* p = data_of<ButtonData>(hwnd)) d.check = p->check, d.hilite = p->hilite;
  }
  bool focused = WinQueryFocus(HWND_DESKTOP) == hwnd;
  RECTL r;
  HPS hps = begin_rgb_paint(hwnd, r);
  LONG back = back_colour(hwnd, sys_rgb(SYSCLR_DIALOGBACKGROUND));
  LONG fore = (style & WS_DISABLED) ? sys_rgb(SYSCLR_BUTTONDARK) : text_colour(hwnd);
  std::string text = WinQueryWindowString(hwnd);
  WinFillRect(hps, &r, back);
  if (kind(style) == BS_PUSHBUTTON || kind(style) == BS_USERBUTTON) {
    RECTL face = r;
    if (style & BS_DEFAULT) {
      draw_frame_rect(hps, r, sys_rgb(SYSCLR_BUTTONDEFAULT));
      // The default frame takes the outermost pixel, so the face moves in by one on each side.
      face = {r.xLeft + 1, r.yBottom + 1, r.xRight - 1, r.yTop - 1};
    }
    RECTL inner{face.xLeft + 1, face.yBottom + 1, face.xRight - 1, face.yTop - 1};
    WinFillRect(hps, &inner, sys_rgb(SYSCLR_BUTTONMIDDLE));
    if (!(style & BS_NOBORDER)) draw_bevel(hps, face, !d.hilite);
    RECTL label = inner;
    // Moves the label one pixel right and down when pressed; y points upward, so down means
    // subtracting.
    if (d.hilite) label.xLeft += 1, label.xRight += 1, label.yBottom -= 1, label.yTop -= 1;
    WinDrawText(hps, -1, text.c_str(), &label, fore, 0, DT_CENTER | DT_VCENTER | DT_MNEMONIC);
    if (focused) draw_frame_rect(hps, {inner.xLeft + 2, inner.yBottom + 2, inner.xRight - 2, inner.yTop - 2}, fore);
  } else {
    // The box is slightly smaller than a text line and no higher than the window, and is centred
    // vertically. With a character height of 16 and a window 20 high, size is 14 and the box runs
    // from y = 3 to 17.
    LONG size = std::min<LONG>(dialog_units().char_height - 2, r.yTop - r.yBottom);
    LONG y0 = (r.yTop + r.yBottom - size) / 2;
    RECTL box{r.xLeft, y0, r.xLeft + size, y0 + size};
    RECTL inside{box.xLeft + 1, box.yBottom + 1, box.xRight - 1, box.yTop - 1};
    LONG well = d.hilite ? sys_rgb(SYSCLR_BUTTONMIDDLE) : sys_rgb(SYSCLR_WINDOW);
    if (is_radio(style)) {
      // A round well, with a dot when checked.
      LONG radius = size / 2 - 1;
      POINTL centre{box.xLeft + size / 2, box.yBottom + size / 2};
      // A full arc is drawn around the current position and leaves it there, so one move serves
      // the well, its outline and the dot.
      GpiMove(hps, &centre);
      GpiSetColor(hps, well);
      GpiFullArc(hps, DRO_FILL, MAKEFIXED(radius, 0));
      GpiSetColor(hps, sys_rgb(SYSCLR_BUTTONDARK));
      GpiFullArc(hps, DRO_OUTLINE, MAKEFIXED(radius, 0));
      if (d.check) {
        GpiSetColor(hps, fore);
        GpiFullArc(hps, DRO_FILL, MAKEFIXED(std::max<LONG>(radius - 3, 1), 0));
      }
    } else {
      WinFillRect(hps, &inside, well);
      draw_bevel(hps, box, false);
    }
    if (!is_radio(style) && d.check) {
      // A filled mark; the third state of a three-state box is grey.
      RECTL mark{box.xLeft + 3, box.yBottom + 3, box.xRight - 3, box.yTop - 3};
      WinFillRect(hps, &mark, d.check == 1 ? fore : sys_rgb(SYSCLR_BUTTONDARK));
    }
    RECTL label{box.xRight + 4, r.yBottom, r.xRight, r.yTop};
    WinDrawText(hps, -1, text.c_str(), &label, fore, 0, DT_LEFT | DT_VCENTER | DT_MNEMONIC);
    if (focused) draw_frame_rect(hps, {label.xLeft - 2, r.yBottom, r.xRight, r.yTop}, fore);
  }
  WinEndPaint(hps);
}

}  // namespace

// Window procedure of the button class. A mouse click is a press followed by a release inside the
// window: WM_BUTTON1DOWN takes the capture, WM_MOUSEMOVE shows whether letting go would count, and
// WM_BUTTON1UP decides.
MRESULT button_proc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  switch (msg) {
    case WM_CREATE:
      attach_data<ButtonData>(hwnd);
      return nullptr;
    case WM_PAINT:
      paint_button(hwnd);
      return nullptr;
    case WM_BUTTON1DOWN:
    // The second press of a quick pair arrives as a double click and is handled like the first, so
    // rapid clicking loses none.
    case WM_BUTTON1DBLCLK:
      if (style_of(hwnd) & WS_DISABLED) return MRFROMLONG(1);
      if (!(style_of(hwnd) & BS_NOPOINTERFOCUS)) WinSetFocus(HWND_DESKTOP, hwnd);
      // With the capture the button also receives moves and the release outside its window,
      // without which tracking could not end there.
      WinSetCapture(HWND_DESKTOP, hwnd);
      {
        Core& c = core();
        std::lock_guard lk(c.lock);
        if (auto* d = data_of<ButtonData>(hwnd)) d->tracking = true;
      }
      set_hilite(hwnd, true);
      return MRFROMLONG(1);
    case WM_MOUSEMOVE: {
      bool tracking;
      {
        Core& c = core();
        std::lock_guard lk(c.lock);
        auto* d = data_of<ButtonData>(hwnd);
        tracking = d && d->tracking;
      }
      if (tracking) {
        RECTL r;
        WinQueryWindowRect(hwnd, &r);
        // The coordinates are signed 16-bit values: left of the window 0xFFFB must read as -5, or
        // it would look like a point far to the right.
        LONG x = SHORT(SHORT1FROMMP(mp1)), y = SHORT(SHORT2FROMMP(mp1));
        set_hilite(hwnd, x >= 0 && y >= 0 && x < r.xRight && y < r.yTop);
      }
      return MRFROMLONG(1);
    }
    case WM_BUTTON1UP: {
      bool tracking;
      {
        Core& c = core();
        std::lock_guard lk(c.lock);
        auto* d = data_of<ButtonData>(hwnd);
        tracking = d && d->tracking;
        // Read and cleared under one lock. A release whose press did not start on this button is
        // then ignored.
        if (d) d->tracking = false;
      }
      if (!tracking) return MRFROMLONG(1);
      WinSetCapture(HWND_DESKTOP, 0);
      set_hilite(hwnd, false);
      RECTL r;
      WinQueryWindowRect(hwnd, &r);
      LONG x = SHORT(SHORT1FROMMP(mp1)), y = SHORT(SHORT2FROMMP(mp1));
      // Letting go outside the window cancels the click.
      if (x >= 0 && y >= 0 && x < r.xRight && y < r.yTop) click(hwnd);
      return MRFROMLONG(1);
    }
    // Swallowed, since the release has already performed the click.
    case WM_BUTTON1CLICK:
      return MRFROMLONG(1);
    case WM_CHAR: {
      USHORT flags = SHORT1FROMMP(mp1);
      // The space bar presses the button on key down and clicks on key up; repeated key downs
      // change nothing more. With Ctrl or Alt held, the key goes to the default procedure.
      if ((flags & KC_VIRTUALKEY) && SHORT2FROMMP(mp2) == VK_SPACE && !(flags & (KC_CTRL | KC_ALT))) {
        if (flags & KC_KEYUP) {
          set_hilite(hwnd, false);
          click(hwnd);
        } else {
          set_hilite(hwnd, true);
        }
        return MRFROMLONG(1);
      }
      return WinDefWindowProc(hwnd, msg, mp1, mp2);
    }
    case BM_CLICK:
      click(hwnd);
      return MRFROMLONG(1);
    case BM_QUERYCHECK:
      return MRFROMLONG(query_check(hwnd));
    // Returns the previous state and does not notify the owner.
    case BM_SETCHECK: {
      ULONG old = query_check(hwnd);
      set_check(hwnd, SHORT1FROMMP(mp1));
      return MRFROMLONG(old);
    }
    // Counts just the radio buttons of the group: for a static text, an unchecked and a checked
    // radio button the result is 1. If none is checked it is -1.
    case BM_QUERYCHECKINDEX: {
      LONG index = 0;
      for (HWND h : group_of(hwnd)) {
        if (!is_button(h) || !is_radio(style_of(h))) continue;
        if (query_check(h)) return MRFROMLONG(ULONG(index));
        ++index;
      }
      return MRFROMLONG(ULONG(-1));
    }
    case BM_QUERYHILITE: {
      Core& c = core();
      std::lock_guard lk(c.lock);
      auto* d = data_of<ButtonData>(hwnd);
      return MRFROMLONG(d && d->hilite);
    }
    case BM_SETHILITE: {
      bool old = LONGFROMMR(button_proc(hwnd, BM_QUERYHILITE, nullptr, nullptr));
      set_hilite(hwnd, SHORT1FROMMP(mp1));
      return MRFROMLONG(old);
    }
    case BM_SETDEFAULT:
      // The last argument is the mask, so the other style bits stay as they are.
      WinSetWindowBits(hwnd, QWL_STYLE, SHORT1FROMMP(mp1) ? BS_DEFAULT : 0, BS_DEFAULT);
      return MRFROMLONG(1);
    case WM_QUERYDLGCODE: {
      ULONG style = style_of(hwnd);
      if (is_radio(style)) return MRFROMLONG(DLGC_BUTTON | DLGC_RADIOBUTTON);
      if (is_check(style)) return MRFROMLONG(DLGC_BUTTON | DLGC_CHECKBOX);
      return MRFROMLONG(DLGC_BUTTON | DLGC_PUSHBUTTON | ((style & BS_DEFAULT) ? DLGC_DEFAULT : 0));
    }
    case WM_MATCHMNEMONIC:
      return MRFROMLONG(matches_mnemonic(hwnd, mp1));
    // Focus frame and text colour depend on these states, so the button is redrawn.
    case WM_SETFOCUS:
    case WM_ENABLE:
      WinInvalidateRect(hwnd, nullptr, false);
      return nullptr;
    default:
      return WinDefWindowProc(hwnd, msg, mp1, mp2);
  }
}

}  // namespace zvx::pm
