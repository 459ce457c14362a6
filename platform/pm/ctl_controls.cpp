// Static text and group box, push/check/radio buttons and the entry field.
// Controls tell their owner: push buttons post WM_COMMAND, the other buttons
// send WM_CONTROL with BN_CLICKED, entry fields send EN_* notifications.
#include "platform/pm/core.h"

#include <algorithm>

namespace zvx::pm {

namespace {

// Implements the window procedures of three control classes: static text, buttons and the entry
// field. Each procedure switches on the message, and button and entry windows keep their state in
// a data object that WM_CREATE attaches to the window. That state is read and changed under the
// core lock, while repaint requests and messages to the owner come after the lock is released.
// Painting works from copies of the state and text, so a change shows up through an invalidated
// rectangle and a later WM_PAINT. Mouse, keyboard and BM_CLICK input to a button meet in one click
// routine, and typed or program-set text in an entry field meets in one replace routine.
ULONG style_of(HWND hwnd) { return WinQueryWindowULong(hwnd, QWL_STYLE); }

// Sends rather than posts, so the owner has handled the notification by the time this returns. A
// window without an owner drops it silently.
void notify(HWND hwnd, USHORT code) {
  HWND owner = WinQueryWindow(hwnd, QW_OWNER);
  if (owner)
    WinSendMsg(owner, WM_CONTROL, MPFROM2SHORT(WinQueryWindowUShort(hwnd, QWS_ID), code),
               MPFROMHWND(hwnd));
}

// Gives null when the window is gone, has no data yet, or holds data of another type, so callers
// test the result. The pointer leads into the window's own object: hold the core lock for as long
// as it is used.
template <class T>
T* data_of(HWND hwnd) {
  Window* w = core().find(hwnd);
  return w ? dynamic_cast<T*>(w->data.get()) : nullptr;
}

// Installs a default-constructed T and drops whatever data the window had before. It has to run
// before data_of can find anything, which is why the procedures call it on WM_CREATE.
template <class T>
void attach_data(HWND hwnd) {
  Core& c = core();
  std::lock_guard lk(c.lock);
  if (Window* w = c.find(hwnd)) w->data = std::make_unique<T>();
}

LONG text_colour(HWND hwnd) {
  LONG rgb = 0;
  ULONG found = 0;
  // The colour may be stored as an RGB value or as a colour index; QPF_ID2COLORINDEX has the index
  // form converted, so rgb holds an RGB value either way.
  if (WinQueryPresParam(hwnd, PP_FOREGROUNDCOLOR, PP_FOREGROUNDCOLORINDEX, &found, 4, &rgb,
                        QPF_ID2COLORINDEX))
    return rgb;
  return sys_rgb(SYSCLR_WINDOWTEXT);
}

// The fallback is a parameter because the controls differ: statics and buttons pass the dialog
// background, the entry field passes the window colour.
LONG back_colour(HWND hwnd, LONG fallback) {
  LONG rgb = 0;
  ULONG found = 0;
  if (WinQueryPresParam(hwnd, PP_BACKGROUNDCOLOR, PP_BACKGROUNDCOLORINDEX, &found, 4, &rgb,
                        QPF_ID2COLORINDEX))
    return rgb;
  return fallback;
}

// Switches the presentation space to RGB mode, since the colours used here are RGB values and
// would otherwise be taken as table indexes. The rectangle is the whole window, not just the part
// to be updated. The caller must finish with WinEndPaint.
HPS begin_rgb_paint(HWND hwnd, RECTL& rect) {
  HPS hps = WinBeginPaint(hwnd, 0, nullptr);
  GpiCreateLogColorTable(hps, 0, LCOLF_RGB, 0, 0, nullptr);
  WinQueryWindowRect(hwnd, &rect);
  return hps;
}

// Only codes below 0x80 are folded to lower case, so a typed 'S' (0x53) is compared as 's' (0x73).
// A zero mnemonic, meaning the text has none, matches no key.
bool matches_mnemonic(HWND hwnd, MPARAM mp1) {
  char32_t m = mnemonic_of(WinQueryWindowString(hwnd));
  USHORT ch = SHORT1FROMMP(mp1);
  return m && m == (ch < 0x80 ? char32_t(std::tolower(ch)) : ch);
}

}  // namespace

// --- Static ----------------------------------------------------------------------------

MRESULT static_proc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  switch (msg) {
    case WM_PAINT: {
      ULONG style = style_of(hwnd);
      RECTL r;
      HPS hps = begin_rgb_paint(hwnd, r);
      LONG back = back_colour(hwnd, sys_rgb(SYSCLR_DIALOGBACKGROUND));
      LONG fore = (style & WS_DISABLED) ? sys_rgb(SYSCLR_BUTTONDARK) : text_colour(hwnd);
      std::string text = WinQueryWindowString(hwnd);
      // The kind is a number in the low bits, not a set of flags. SS_AUTOSIZE is cleared first so
      // that a control with that bit set still lands on the case of its kind.
      switch (style & 0x7F & ~SS_AUTOSIZE) {
        case SS_GROUPBOX: {
          // Only the frame and the label: the controls inside show through.
          LONG h = dialog_units().char_height;
          // The top edge drops by half a character so that the frame line runs through the middle
          // of the label. With h = 16 and a window 100 high it lies at 92. The maximum keeps the
          // box at least 2 pixels high in a very low window.
          RECTL box{r.xLeft, r.yBottom, r.xRight, std::max(r.yBottom + 2, r.yTop - h / 2)};
          draw_bevel(hps, box, false);
          // A second bevel, one pixel further in at the left, bottom and top and drawn the
          // opposite way, turns the outline into an etched groove.
          draw_bevel(hps, {box.xLeft + 1, box.yBottom + 1, box.xRight, box.yTop - 1}, true);
          if (!text.empty()) {
            RECTL label{r.xLeft + 6, r.yTop - h, r.xLeft + 6, r.yTop};
            RECTL extent = label;
            extent.xRight = r.xRight - 6;
            // DT_QUERYEXTENT only measures: it draws nothing and shrinks the rectangle to the
            // text. For a 40 pixel text in a wide box starting at 0, extent.xRight becomes 46 and
            // the label then spans 4 to 50, which leaves 3 pixels on both sides of the centred
            // text.
            WinDrawText(hps, -1, text.c_str(), &extent, fore, back, DT_QUERYEXTENT | DT_LEFT | DT_TOP | DT_MNEMONIC);
            label.xRight = std::min(r.xRight - 4, extent.xRight + 4);
            label.xLeft -= 2;
            // Wipes the piece of frame behind the label, so it must come after the bevels and
            // before the text.
            WinFillRect(hps, &label, back);
            WinDrawText(hps, -1, text.c_str(), &label, fore, back, DT_CENTER | DT_TOP | DT_MNEMONIC);
          }
          break;
        }
        case SS_FGNDRECT: WinFillRect(hps, &r, fore); break;
        case SS_BKGNDRECT: WinFillRect(hps, &r, back); break;
        case SS_HALFTONERECT: WinFillRect(hps, &r, sys_rgb(SYSCLR_BUTTONDARK)); break;
        case SS_FGNDFRAME: WinFillRect(hps, &r, back); draw_frame_rect(hps, r, fore); break;
        case SS_BKGNDFRAME:
        case SS_HALFTONEFRAME:
          WinFillRect(hps, &r, back);
          draw_frame_rect(hps, r, sys_rgb(SYSCLR_BUTTONDARK));
          break;
        // Plain text, and any kind without a case of its own, is drawn as text.
        default:
          WinFillRect(hps, &r, back);
          // The DT_ alignment bits live in the window style itself. The mask passes on just those,
          // because other style bits would mean something else to WinDrawText.
          WinDrawText(hps, -1, text.c_str(), &r, fore, back,
                      (style & (DT_CENTER | DT_RIGHT | DT_VCENTER | DT_BOTTOM | DT_MNEMONIC |
                                DT_WORDBREAK | DT_HALFTONE)));
          break;
      }
      WinEndPaint(hps);
      return nullptr;
    }
    case WM_QUERYDLGCODE:
      // The dialog code checks for this answer to treat a matching mnemonic as a label's and move
      // the focus on to the following item.
      return MRFROMLONG(DLGC_STATIC);
    case WM_MATCHMNEMONIC:
      // Without DT_MNEMONIC in the style, a mnemonic mark in the text does not react to the
      // keyboard.
      return MRFROMLONG((style_of(hwnd) & DT_MNEMONIC) && matches_mnemonic(hwnd, mp1));
    case WM_BUTTON1DOWN:
      return MRFROMLONG(1);
    default:
      return WinDefWindowProc(hwnd, msg, mp1, mp2);
  }
}

// --- Buttons -------------------------------------------------------------------------------

namespace {

// Per-button state. Tracking and hilite are separate because a pressed button loses its hilite
// when the pointer leaves it, yet must go on following the pointer.
struct ButtonData : ControlData {
  ULONG check = 0;  // 0, 1 or 2 (indeterminate)
  // Drawn as pressed.
  bool hilite = false;
  // Button 1 went down here and has not come up yet.
  bool tracking = false;
};

// The primary style is a number, so it has to be compared with ==; testing single bits would mix
// up the kinds.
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
  // Sibling order from the top down is also dialog order, because the dialog code creates its
  // items at HWND_BOTTOM one after the other.
  for (HWND h = WinQueryWindow(parent, QW_TOP); h; h = WinQueryWindow(h, QW_NEXT)) all.push_back(h);
  auto self = std::find(all.begin(), all.end(), hwnd);
  // A window that is not among its parent's children forms a group of its own.
  if (self == all.end()) return {hwnd};
  auto first = self;
  while (first != all.begin() && !(style_of(*first) & WS_GROUP)) --first;
  std::vector<HWND> group;
  for (auto it = first; it != all.end(); ++it) {
    // The first item is exempt since it normally carries WS_GROUP itself. With siblings A(group) B
    // C D(group) E, the group of C goes back to A and stops before D: A, B, C. Items that are not
    // buttons stay in, so callers filter them.
    if (it != first && (style_of(*it) & WS_GROUP)) break;
    group.push_back(*it);
  }
  return group;
}

// Needed before a sibling's style is read as a button style: the same bits mean other things in
// other window classes.
bool is_button(HWND h) {
  char cls[16];
  return WinQueryClassName(h, sizeof cls, cls) && std::string(cls) == WC_BUTTON;
}

void set_check(HWND hwnd, ULONG state) {
  Core& c = core();
  {
    std::lock_guard lk(c.lock);
    if (auto* d = data_of<ButtonData>(hwnd)) {
      // An unchanged state returns early and saves a repaint.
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
  // A window without button data counts as unchecked.
  return d ? d->check : 0;
}

// The common end of a mouse release, the space bar and BM_CLICK. The check state changes before
// the owner is told, so an owner that queries the button while handling BN_CLICKED reads the new
// state.
void click(HWND hwnd) {
  ULONG style = style_of(hwnd);
  if (style & WS_DISABLED) return;
  switch (kind(style)) {
    // Any nonzero state goes to 0, including 2.
    case BS_AUTOCHECKBOX: set_check(hwnd, query_check(hwnd) ? 0 : 1); break;
    // Cycles 0, 1, 2 and back to 0: from state 2, (2 + 1) % 3 gives 0.
    case BS_AUTO3STATE: set_check(hwnd, (query_check(hwnd) + 1) % 3); break;
    // Clears the other radio buttons of the group first, then sets this one. Non-radio members of
    // the group are left alone.
    case BS_AUTORADIOBUTTON:
      for (HWND h : group_of(hwnd))
        if (h != hwnd && is_button(h) && is_radio(style_of(h))) set_check(h, 0);
      set_check(hwnd, 1);
      break;
    // Kinds without automatic behaviour keep their state; the owner must send BM_SETCHECK when it
    // gets BN_CLICKED.
    default: break;
  }
  HWND owner = WinQueryWindow(hwnd, QW_OWNER);
  USHORT id = WinQueryWindowUShort(hwnd, QWS_ID);
  if (kind(style) == BS_PUSHBUTTON || kind(style) == BS_USERBUTTON) {
    if (!owner) return;
    // BS_SYSCOMMAND is tested first and wins if BS_HELP is set too. The message is posted, so the
    // click is complete before the owner acts on it.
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
    // Mouse tracking calls this for each move, so a repaint is asked for only when the look really
    // changes.
    if (!d || d->hilite == on) return;
    d->hilite = on;
  }
  WinInvalidateRect(hwnd, nullptr, false);
}

void paint_button(HWND hwnd) {
  ULONG style = style_of(hwnd);
  ButtonData d;
  {
    Core& c = core();
    std::lock_guard lk(c.lock);
    // Copies the two fields the drawing needs, so that the lock is not held while painting.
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
      // The default frame takes the outermost pixel, so the button face shrinks by one on all
      // sides.
      face = {r.xLeft + 1, r.yBottom + 1, r.xRight - 1, r.yTop - 1};
    }
    RECTL inner{face.xLeft + 1, face.yBottom + 1, face.xRight - 1, face.yTop - 1};
    WinFillRect(hps, &inner, sys_rgb(SYSCLR_BUTTONMIDDLE));
    if (!(style & BS_NOBORDER)) draw_bevel(hps, face, !d.hilite);
    RECTL label = inner;
    // A pressed label moves one pixel right and one down. Window coordinates grow upwards, hence
    // the subtraction for y.
    if (d.hilite) label.xLeft += 1, label.xRight += 1, label.yBottom -= 1, label.yTop -= 1;
    WinDrawText(hps, -1, text.c_str(), &label, fore, 0, DT_CENTER | DT_VCENTER | DT_MNEMONIC);
    if (focused) draw_frame_rect(hps, {inner.xLeft + 2, inner.yBottom + 2, inner.xRight - 2, inner.yTop - 2}, fore);
  } else {
    // The box is a little smaller than a character but never taller than the control. With a
    // character height of 16 in a control 20 high, size is 14 and y0 is 3, which centres it.
    LONG size = std::min<LONG>(dialog_units().char_height - 2, r.yTop - r.yBottom);
    LONG y0 = (r.yTop + r.yBottom - size) / 2;
    RECTL box{r.xLeft, y0, r.xLeft + size, y0 + size};
    RECTL inside{box.xLeft + 1, box.yBottom + 1, box.xRight - 1, box.yTop - 1};
    LONG well = d.hilite ? sys_rgb(SYSCLR_BUTTONMIDDLE) : sys_rgb(SYSCLR_WINDOW);
    if (is_radio(style)) {
      // A round well, with a dot when checked.
      LONG radius = size / 2 - 1;
      POINTL centre{box.xLeft + size / 2, box.yBottom + size / 2};
      // The current position is the centre of the arcs that follow, and GpiFullArc leaves it where
      // it is, so one move serves them all.
      GpiMove(hps, &centre);
      GpiSetColor(hps, well);
      GpiFullArc(hps, DRO_FILL, MAKEFIXED(radius, 0));
      GpiSetColor(hps, sys_rgb(SYSCLR_BUTTONDARK));
      GpiFullArc(hps, DRO_OUTLINE, MAKEFIXED(radius, 0));
      if (d.check) {
        GpiSetColor(hps, fore);
        // The dot is 3 pixels smaller in radius than the well, but at least 1 so that it still
        // shows in a tiny control. A size of 14 gives a well of radius 6 and a dot of radius 3.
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
    // The label starts 4 pixels right of the box, and the focus frame below begins in the middle
    // of that gap.
    RECTL label{box.xRight + 4, r.yBottom, r.xRight, r.yTop};
    WinDrawText(hps, -1, text.c_str(), &label, fore, 0, DT_LEFT | DT_VCENTER | DT_MNEMONIC);
    if (focused) draw_frame_rect(hps, {label.xLeft - 2, r.yBottom, r.xRight, r.yTop}, fore);
  }
  WinEndPaint(hps);
}

}  // namespace

// A mouse click takes three messages: the press starts tracking and captures the pointer, moves
// switch the hilite, and the release clicks only if the pointer is still inside. Messages without
// a case go to the default procedure.
MRESULT button_proc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  switch (msg) {
    case WM_CREATE:
      attach_data<ButtonData>(hwnd);
      return nullptr;
    case WM_PAINT:
      paint_button(hwnd);
      return nullptr;
    case WM_BUTTON1DOWN:
    // The second press of a double click is handled like any other press, so quick clicking counts
    // each time.
    case WM_BUTTON1DBLCLK:
      if (style_of(hwnd) & WS_DISABLED) return MRFROMLONG(1);
      if (!(style_of(hwnd) & BS_NOPOINTERFOCUS)) WinSetFocus(HWND_DESKTOP, hwnd);
      // With the capture, moves and the release still arrive here when the pointer has left the
      // button.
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
        // The captured pointer can be left of or below the window, so the 16-bit coordinates are
        // read as signed: 0xFFFB means -5.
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
        // Cleared in the same locked step that reads it, so one press gives at most one click.
        if (d) d->tracking = false;
      }
      // A release whose press happened elsewhere is not a click.
      if (!tracking) return MRFROMLONG(1);
      WinSetCapture(HWND_DESKTOP, 0);
      set_hilite(hwnd, false);
      RECTL r;
      WinQueryWindowRect(hwnd, &r);
      LONG x = SHORT(SHORT1FROMMP(mp1)), y = SHORT(SHORT2FROMMP(mp1));
      // Letting go outside the button cancels the click. The right and top edges are exclusive, as
      // in the tracking test.
      if (x >= 0 && y >= 0 && x < r.xRight && y < r.yTop) click(hwnd);
      return MRFROMLONG(1);
    }
    // Swallowed because the press and release have already produced the click.
    case WM_BUTTON1CLICK:
      return MRFROMLONG(1);
    case WM_CHAR: {
      USHORT flags = SHORT1FROMMP(mp1);
      // The space bar mimics the mouse: key down shows the button pressed, key up clicks it. Ctrl
      // and Alt combinations go to the default procedure.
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
    case BM_SETCHECK: {
      // The old state must be read first, as it is the reply. Unlike a click, this message neither
      // notifies the owner nor clears the other radio buttons of the group.
      ULONG old = query_check(hwnd);
      set_check(hwnd, SHORT1FROMMP(mp1));
      return MRFROMLONG(old);
    }
    // Counts radio buttons only, from 0. In a group of radio, static text and checked radio the
    // answer is 1; with nothing checked it is -1.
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
      // The last argument is the mask of bits that may change, so the rest of the style is kept.
      WinSetWindowBits(hwnd, QWL_STYLE, SHORT1FROMMP(mp1) ? BS_DEFAULT : 0, BS_DEFAULT);
      return MRFROMLONG(1);
    case WM_QUERYDLGCODE: {
      ULONG style = style_of(hwnd);
      if (is_radio(style)) return MRFROMLONG(DLGC_BUTTON | DLGC_RADIOBUTTON);
      if (is_check(style)) return MRFROMLONG(DLGC_BUTTON | DLGC_CHECKBOX);
      // Kinds that are neither radio nor check answer as push buttons. DLGC_DEFAULT is what the
      // dialog searches for when Enter is pressed.
      return MRFROMLONG(DLGC_BUTTON | DLGC_PUSHBUTTON | ((style & BS_DEFAULT) ? DLGC_DEFAULT : 0));
    }
    case WM_MATCHMNEMONIC:
      return MRFROMLONG(matches_mnemonic(hwnd, mp1));
    // Both the focus frame and the disabled text colour depend on these changes, so the button is
    // redrawn.
    case WM_SETFOCUS:
    case WM_ENABLE:
      WinInvalidateRect(hwnd, nullptr, false);
      return nullptr;
    default:
      return WinDefWindowProc(hwnd, msg, mp1, mp2);
  }
}

// --- Entry field -----------------------------------------------------------------------------

namespace {

// The anchor is the fixed end of the selection and the cursor the moving one, so either may be the
// larger. Equal values mean that nothing is selected.
struct EntryData : ControlData {
  // Counted in bytes, not characters.
  USHORT limit = 32;
  USHORT anchor = 0, cursor = 0;  // selection (byte offsets)
  // Byte offset of the first character shown; painting moves it to keep the cursor visible.
  USHORT first = 0;
  // Blocks typing, deleting and EM_CLEAR. Text set through WM_SETWINDOWPARAMS is still accepted.
  bool readonly = false;
  // Set by each text replacement and reset when EM_QUERYCHANGED reads it.
  bool changed = false;
  bool insert = true;
};

// Byte offsets step over whole UTF-8 sequences.
std::size_t next_char(const std::string& s, std::size_t i) {
  // Skips continuation bytes (10xxxxxx). In the bytes 61 C3 A9, offset 1 leads to 3; at or past
  // the end the result is the length.
  if (i >= s.size()) return s.size();
  ++i;
  while (i < s.size() && (static_cast<unsigned char>(s[i]) & 0xC0) == 0x80) ++i;
  return i;
}
std::size_t prev_char(const std::string& s, std::size_t i) {
  // The reverse step: in the bytes 61 C3 A9, offset 3 leads back to 1. Offset 0 stays put.
  if (i == 0) return 0;
  --i;
  while (i > 0 && (static_cast<unsigned char>(s[i]) & 0xC0) == 0x80) --i;
  return i;
}

// Cuts text to at most `limit` bytes without splitting a character.
void truncate_utf8(std::string& text, std::size_t limit) {
  if (text.size() <= limit) return;
  // Backs up while the first byte to be cut is a continuation byte. Cutting 61 C3 A9 to 2 bytes
  // finds A9 at offset 2, steps back to 1 and keeps just 61.
  std::size_t n = limit;
  while (n > 0 && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80) --n;
  text.resize(n);
}

// Handles code points up to 0xFFFF, which is enough for the 16-bit character of a key message.
// 0xE9 becomes C3 A9.
void utf8_append(std::string& out, char32_t cp) {
  if (cp < 0x80) out += char(cp);
  else if (cp < 0x800) out += char(0xC0 | (cp >> 6)), out += char(0x80 | (cp & 0x3F));
  else out += char(0xE0 | (cp >> 12)), out += char(0x80 | ((cp >> 6) & 0x3F)), out += char(0x80 | (cp & 0x3F));
}

// Stores new text directly (the default procedure does the bookkeeping),
// marks the field changed and tells the owner.
void replace_text(HWND hwnd, const std::string& text, USHORT cursor) {
  Core& c = core();
  {
    // Text and selection change under one lock, so no other holder of the lock sees a cursor
    // beyond the end of the text.
    std::lock_guard lk(c.lock);
    Window* w = c.find(hwnd);
    auto* d = data_of<EntryData>(hwnd);
    if (!w || !d) return;
    w->text = text;
    d->anchor = d->cursor = std::min<USHORT>(cursor, USHORT(text.size()));
    d->changed = true;
  }
  WinInvalidateRect(hwnd, nullptr, false);
  // Sent after the lock is released, because the owner's handler runs at once and may well query
  // this field.
  notify(hwnd, EN_CHANGE);
}

// A copy that can be used without the lock. It does not follow later changes, and a window that is
// gone yields the default values.
EntryData snapshot(HWND hwnd) {
  Core& c = core();
  std::lock_guard lk(c.lock);
  auto* d = data_of<EntryData>(hwnd);
  return d ? *d : EntryData{};
}

void set_sel(HWND hwnd, USHORT anchor, USHORT cursor) {
  Core& c = core();
  {
    std::lock_guard lk(c.lock);
    auto* d = data_of<EntryData>(hwnd);
    Window* w = c.find(hwnd);
    if (!d || !w) return;
    // Limits the length before narrowing it: 70000 becomes 65535 instead of wrapping to 4464.
    // Offsets past the end are then pulled back to it, so 0xFFFF can stand for the end of the
    // text.
    USHORT len = USHORT(std::min<std::size_t>(w->text.size(), 0xFFFF));
    d->anchor = std::min(anchor, len);
    d->cursor = std::min(cursor, len);
  }
  WinInvalidateRect(hwnd, nullptr, false);
}

// Returns true when the key is used up, even if it changed nothing, and false to leave it to the
// default procedure. Edits are made on a local copy of the text and stored through replace_text.
bool edit_key(HWND hwnd, USHORT flags, USHORT ch, USHORT vk) {
  EntryData d = snapshot(hwnd);
  std::string text = WinQueryWindowString(hwnd);
  std::size_t lo = std::min(d.anchor, d.cursor), hi = std::max(d.anchor, d.cursor);
  bool shift = flags & KC_SHIFT;
  if (flags & KC_VIRTUALKEY) {
    switch (vk) {
      case VK_LEFT: {
        USHORT to = USHORT(prev_char(text, d.cursor));
        // Shift keeps the anchor and so stretches the selection; without it both ends move to the
        // new place and the selection collapses.
        set_sel(hwnd, shift ? d.anchor : to, to);
        return true;
      }
      case VK_RIGHT: {
        USHORT to = USHORT(next_char(text, d.cursor));
        set_sel(hwnd, shift ? d.anchor : to, to);
        return true;
      }
      case VK_HOME: set_sel(hwnd, shift ? d.anchor : 0, 0); return true;
      case VK_END: set_sel(hwnd, shift ? d.anchor : USHORT(text.size()), USHORT(text.size())); return true;
      case VK_INSERT: {
        Core& c = core();
        {
          std::lock_guard lk(c.lock);
          // The toggle has to reach the live data, since d is only a copy.
          if (auto* p = data_of<EntryData>(hwnd)) p->insert = !p->insert;
        }
        notify(hwnd, EN_INSERTMODETOGGLE);
        return true;
      }
      case VK_BACKSPACE:
      case VK_DELETE: {
        if (d.readonly) return true;
        // Without a selection, one whole character is taken in before or after the cursor. In 61
        // C3 A9 with the cursor at 3, Backspace sets lo to 1, removes two bytes and leaves the
        // cursor at 1.
        if (lo == hi) {
          if (vk == VK_BACKSPACE) lo = prev_char(text, lo);
          else hi = next_char(text, hi);
        }
        // Still empty means Backspace at the start or Delete at the end: nothing is stored and no
        // EN_CHANGE is sent.
        if (lo == hi) return true;
        text.erase(lo, hi - lo);
        replace_text(hwnd, text, USHORT(lo));
        return true;
      }
      default: break;
    }
  }
  if ((flags & KC_CHAR) && ch >= 0x20 && ch != 0x7F && !(flags & (KC_CTRL | KC_ALT))) {
    if (d.readonly) return true;
    std::string add;
    utf8_append(add, ch);
    text.erase(lo, hi - lo);
    // In overtype mode the character at the cursor gives way to the new one, unless a selection
    // has just been replaced.
    if (!d.insert && lo == hi && lo < text.size()) text.erase(lo, next_char(text, lo) - lo);
    // Checked after the removals, so typing over a selection works in a full field: 32 bytes less
    // 3 selected plus 1 new make 30. On overflow only the local copy has changed, and the field
    // keeps its text.
    if (text.size() + add.size() > d.limit) {
      notify(hwnd, EN_OVERFLOW);
      return true;
    }
    text.insert(lo, add);
    replace_text(hwnd, text, USHORT(lo + add.size()));
    return true;
  }
  return false;
}

LONG width_of(const std::string& text, std::size_t from, std::size_t to) {
  return pm_text_width(DEFAULT_FONT_POINTS, FONT_NORMAL, std::string_view(text).substr(from, to - from));
}

// The first character shown, moved so that the cursor stays in sight.
std::size_t scroll_to_cursor(HWND hwnd, const std::string& text, LONG width) {
  Core& c = core();
  std::lock_guard lk(c.lock);
  auto* d = data_of<EntryData>(hwnd);
  if (!d) return 0;
  // The text may have become shorter since the last paint, so both stored offsets are limited to
  // its length.
  std::size_t first = std::min<std::size_t>(d->first, text.size());
  std::size_t cursor = std::min<std::size_t>(d->cursor, text.size());
  if (cursor < first) first = cursor;
  while (first < cursor && width_of(text, first, cursor) >= width) first = next_char(text, first);
  // Stored for the mouse code, which must measure from the same first character that was painted.
  // With 10 pixel characters, a width of 100 and the cursor at 12, first moves from 0 to 3,
  // leaving 90 pixels before the cursor.
  d->first = USHORT(first);
  return first;
}

// The character boundary nearest to x (pixels from the text's left edge).
std::size_t offset_at(const std::string& text, std::size_t first, LONG x) {
  std::size_t best = first;
  for (std::size_t i = first; i < text.size();) {
    std::size_t next = next_char(text, i);
    // The middle of a character decides which side x belongs to. With 10 pixel characters, x = 14
    // passes the middle of the first (5) but not of the second (15), so the result is offset 1.
    LONG mid = (width_of(text, first, i) + width_of(text, first, next)) / 2;
    if (x < mid) break;
    best = i = next;
  }
  return best;
}

void paint_entry(HWND hwnd) {
  ULONG style = style_of(hwnd);
  EntryData d = snapshot(hwnd);
  std::string text = WinQueryWindowString(hwnd);
  // One asterisk per byte, so the byte offsets of the selection and the cursor still fit the
  // masked text.
  if (style & ES_UNREADABLE) text.assign(text.size(), '*');
  bool focused = WinQueryFocus(HWND_DESKTOP) == hwnd;
  RECTL r;
  HPS hps = begin_rgb_paint(hwnd, r);
  LONG back = back_colour(hwnd, sys_rgb(SYSCLR_WINDOW));
  LONG fore = (style & WS_DISABLED) ? sys_rgb(SYSCLR_BUTTONDARK) : text_colour(hwnd);
  WinFillRect(hps, &r, sys_rgb(SYSCLR_DIALOGBACKGROUND));
  RECTL field = r;
  if (style & ES_MARGIN) {
    draw_bevel(hps, r, false);
    field = {r.xLeft + 1, r.yBottom + 1, r.xRight - 1, r.yTop - 1};
  }
  WinFillRect(hps, &field, back);
  // These 2 pixels, plus 1 for the bevel, are the margin that WM_BUTTON1DOWN subtracts; change
  // them together.
  RECTL inner{field.xLeft + 2, field.yBottom, field.xRight - 2, field.yTop};
  // Has to run before drawing, as the stored first character may no longer keep the cursor in
  // sight. From here on first is used, not the older d.first.
  std::size_t first = scroll_to_cursor(hwnd, text, inner.xRight - inner.xLeft);
  std::string shown = text.substr(first);
  WinDrawText(hps, -1, shown.c_str(), &inner, fore, back, DT_LEFT | DT_VCENTER);
  if (focused) {
    std::size_t lo = std::min(d.anchor, d.cursor), hi = std::max(d.anchor, d.cursor);
    LONG h = dialog_units().char_height;
    LONG y0 = (inner.yBottom + inner.yTop - h) / 2;
    // A selection that ends left of the visible text is skipped; one that begins there is drawn
    // from the first visible character.
    if (lo != hi && hi > first) {
      // The selection shows inverted.
      LONG x0 = inner.xLeft + pm_text_width(DEFAULT_FONT_POINTS, FONT_NORMAL,
                                            std::string_view(text).substr(first, std::max(lo, first) - first));
      LONG x1 = inner.xLeft + pm_text_width(DEFAULT_FONT_POINTS, FONT_NORMAL,
                                            std::string_view(text).substr(first, hi - first));
      // Inverts the pixels already there, so it must follow the text. The normal mix is restored
      // before the caret is drawn.
      GpiSetMix(hps, FM_INVERT);
      POINTL p{x0, y0};
      GpiMove(hps, &p);
      // The corner of GpiBox is part of the box, hence the - 1. The right end is held inside the
      // field when the selection runs on past it.
      POINTL q{std::min(x1, inner.xRight) - 1, y0 + h - 1};
      GpiBox(hps, DRO_FILL, &q, 0, 0);
      GpiSetMix(hps, FM_OVERPAINT);
    }
    if (d.cursor >= first) {
      LONG x = inner.xLeft + pm_text_width(DEFAULT_FONT_POINTS, FONT_NORMAL,
                                           std::string_view(text).substr(first, d.cursor - first));
      RECTL caret{x, y0, x + 1, y0 + h};
      WinFillRect(hps, &caret, fore);
    }
  }
  WinEndPaint(hps);
}

}  // namespace

MRESULT entry_proc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  Core& c = core();
  switch (msg) {
    case WM_CREATE: {
      attach_data<EntryData>(hwnd);
      auto* efd = static_cast<const ENTRYFDATA*>(mp1);
      std::lock_guard lk(c.lock);
      auto* d = data_of<EntryData>(hwnd);
      Window* w = c.find(hwnd);
      // Without control data the defaults stay: a limit of 32 and the cursor at 0.
      if (efd) d->limit = efd->cchEditLimit, d->anchor = efd->ichMinSel, d->cursor = efd->ichMaxSel;
      // The style bit only gives the starting value; EM_SETREADONLY changes the flag and leaves
      // the style alone.
      d->readonly = w->style & ES_READONLY;
      truncate_utf8(w->text, d->limit);
      return nullptr;
    }
    case WM_PAINT:
      paint_entry(hwnd);
      return nullptr;
    case WM_SETWINDOWPARAMS: {
      auto* wp = static_cast<const WNDPARAMS*>(mp1);
      if (!wp || !(wp->fsStatus & WPM_TEXT)) return nullptr;
      // The given length counts, not a terminator. A null pointer gives empty text.
      std::string text(wp->pszText ? wp->pszText : "", wp->pszText ? wp->cchText : 0);
      // Text that is too long is cut without EN_OVERFLOW, unlike typed text, which is refused. The
      // replacement puts the cursor at 0 and marks the field changed.
      truncate_utf8(text, snapshot(hwnd).limit);
      replace_text(hwnd, text, 0);
      return MRFROMLONG(1);
    }
    case WM_CHAR: {
      USHORT flags = SHORT1FROMMP(mp1);
      // Key releases and keys for a disabled field skip editing and go to the default procedure.
      if (!(flags & KC_KEYUP) && !(style_of(hwnd) & WS_DISABLED) &&
          edit_key(hwnd, flags, SHORT1FROMMP(mp2), SHORT2FROMMP(mp2)))
        return MRFROMLONG(1);
      return WinDefWindowProc(hwnd, msg, mp1, mp2);
    }
    case WM_BUTTON1DOWN: {
      WinSetFocus(HWND_DESKTOP, hwnd);
      // The cursor goes where the pointer is (after focusing selected all).
      std::string text = WinQueryWindowString(hwnd);
      // Matches the text's left edge in paint_entry, so a click at x = 17 with ES_MARGIN is
      // measured as 14.
      LONG margin = (style_of(hwnd) & ES_MARGIN) ? 3 : 2;
      USHORT at = USHORT(offset_at(text, snapshot(hwnd).first, SHORT(SHORT1FROMMP(mp1)) - margin));
      set_sel(hwnd, at, at);
      return MRFROMLONG(1);
    }
    case WM_SETFOCUS: {
      bool gained = LONGFROMMP(mp2);
      if (gained) {
        std::string text = WinQueryWindowString(hwnd);
        // Gaining the focus selects the whole text, so the next typed character replaces it.
        set_sel(hwnd, 0, USHORT(text.size()));
      }
      WinInvalidateRect(hwnd, nullptr, false);
      notify(hwnd, gained ? EN_SETFOCUS : EN_KILLFOCUS);
      return nullptr;
    }
    case WM_QUERYDLGCODE:
      return MRFROMLONG(DLGC_ENTRYFIELD);
    case EM_QUERYCHANGED: {
      std::lock_guard lk(c.lock);
      auto* d = data_of<EntryData>(hwnd);
      bool changed = d && d->changed;
      // Reading resets the flag: a second query without an edit in between answers false.
      if (d) d->changed = false;
      return MRFROMLONG(changed);
    }
    case EM_QUERYSEL: {
      EntryData d = snapshot(hwnd);
      // The ends are returned in ascending order, so the caller cannot tell which one is the
      // cursor.
      return MRFROM2SHORT(std::min(d.anchor, d.cursor), std::max(d.anchor, d.cursor));
    }
    case EM_SETSEL:
      set_sel(hwnd, SHORT1FROMMP(mp1), SHORT2FROMMP(mp1));
      return MRFROMLONG(1);
    case EM_SETTEXTLIMIT: {
      std::lock_guard lk(c.lock);
      // Affects later input only; text already longer than the new limit stays.
      if (auto* d = data_of<EntryData>(hwnd)) d->limit = SHORT1FROMMP(mp1);
      return MRFROMLONG(1);
    }
    case EM_CLEAR: {
      EntryData d = snapshot(hwnd);
      // A read-only field or an empty selection counts as done and sends no EN_CHANGE.
      if (d.readonly || d.anchor == d.cursor) return MRFROMLONG(1);
      std::string text = WinQueryWindowString(hwnd);
      std::size_t lo = std::min(d.anchor, d.cursor), hi = std::max(d.anchor, d.cursor);
      text.erase(lo, hi - lo);
      replace_text(hwnd, text, USHORT(lo));
      return MRFROMLONG(1);
    }
    case EM_CUT:
    case EM_COPY:
    case EM_PASTE:
      return nullptr;  // no clipboard yet
    case EM_QUERYFIRSTCHAR:
      return MRFROMLONG(snapshot(hwnd).first);
    case EM_SETFIRSTCHAR: {
      {
        std::lock_guard lk(c.lock);
        // Just a request: the next paint moves the value again if the cursor would be out of
        // sight.
        if (auto* d = data_of<EntryData>(hwnd)) d->first = SHORT1FROMMP(mp1);
      }
      WinInvalidateRect(hwnd, nullptr, false);
      return MRFROMLONG(1);
    }
    case EM_QUERYREADONLY:
      return MRFROMLONG(snapshot(hwnd).readonly);
    case EM_SETREADONLY: {
      bool old;
      {
        std::lock_guard lk(c.lock);
        auto* d = data_of<EntryData>(hwnd);
        old = d && d->readonly;
        if (d) d->readonly = SHORT1FROMMP(mp1);
      }
      return MRFROMLONG(old);
    }
    case EM_SETINSERTMODE: {
      bool old;
      {
        std::lock_guard lk(c.lock);
        auto* d = data_of<EntryData>(hwnd);
        old = d && d->insert;
        if (d) d->insert = SHORT1FROMMP(mp1);
      }
      return MRFROMLONG(old);
    }
    case WM_ENABLE:
      WinInvalidateRect(hwnd, nullptr, false);
      return nullptr;
    default:
      return WinDefWindowProc(hwnd, msg, mp1, mp2);
  }
}

}  // namespace zvx::pm
