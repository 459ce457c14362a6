// The scroll bar: a position within a range, shown as a thumb between two
// arrow buttons; with a thumb size (visible of total) the thumb is as long
// as that share of the trough. The bar tells its owner what the user asked
// for (WM_VSCROLL or WM_HSCROLL with a line, page or slider command) and
// leaves moving the position to the owner, except while the thumb is
// dragged, when it follows the pointer. The position is always kept within
// the range, whichever of the two was set last.
#include "platform/pm/controls/controls.h"

namespace zvx::pm {

namespace {

struct ScrollData : ControlData {
  SHORT first = 0, last = 0, pos = 0;
  USHORT visible = 0, total = 0;
  bool tracking = false;
  LONG grab = 0;     // pointer offset into the thumb while dragging
  USHORT held = 0;   // the line or page command of a pressed button
};

bool vertical(HWND hwnd) { return style_of(hwnd) & SBS_VERT; }

SHORT clamp_pos(const ScrollData& d, LONG pos) {
  return SHORT(std::clamp<LONG>(pos, std::min(d.first, d.last), std::max(d.first, d.last)));
}

// The bar's parts along its length (in pixels from the start: the top of a
// vertical bar, the left of a horizontal one).
struct Layout {
  LONG length = 0, breadth = 0;
  LONG arrow = 0;               // each arrow button's length
  LONG thumb_at = 0, thumb = 0; // start and length of the thumb
  bool usable = false;          // a range to scroll in
};

Layout layout_of(HWND hwnd, const ScrollData& d) {
  RECTL r;
  WinQueryWindowRect(hwnd, &r);
  Layout l;
  bool v = vertical(hwnd);
  l.length = v ? r.yTop - r.yBottom : r.xRight - r.xLeft;
  l.breadth = v ? r.xRight - r.xLeft : r.yTop - r.yBottom;
  l.arrow = std::min(l.breadth, l.length / 2);
  LONG trough = std::max<LONG>(0, l.length - 2 * l.arrow);
  LONG span = LONG(d.last) - d.first;
  l.usable = span > 0 && trough > 0;
  l.thumb = std::min(trough, std::max<LONG>(8, l.breadth));
  if (d.visible && d.total && d.visible < d.total)
    l.thumb = std::clamp<LONG>(LONG((long long)trough * d.visible / d.total), std::min<LONG>(8, trough), trough);
  else if (d.visible && d.total)
    l.thumb = trough;
  LONG room = trough - l.thumb;
  l.thumb_at = l.arrow + (span > 0 ? LONG((long long)room * (d.pos - d.first) / span) : 0);
  return l;
}

// Distance along the bar of a window point.
LONG along(HWND hwnd, LONG x, LONG y) {
  if (!vertical(hwnd)) return x;
  RECTL r;
  WinQueryWindowRect(hwnd, &r);
  return r.yTop - 1 - y;
}

// The rectangle of a stretch [from, from + n) along the bar.
RECTL stretch(HWND hwnd, const Layout& l, LONG from, LONG n) {
  if (vertical(hwnd)) return {0, l.length - from - n, l.breadth, l.length - from};
  return {from, 0, from + n, l.breadth};
}

void tell_owner(HWND hwnd, USHORT cmd, SHORT pos) {
  HWND owner = WinQueryWindow(hwnd, QW_OWNER);
  if (!owner) return;
  WinSendMsg(owner, vertical(hwnd) ? WM_VSCROLL : WM_HSCROLL,
             MPFROMSHORT(WinQueryWindowUShort(hwnd, QWS_ID)), MPFROM2SHORT(USHORT(pos), cmd));
}

template <class F>
auto with_data(HWND hwnd, F f) {
  Core& c = core();
  std::lock_guard lk(c.lock);
  ScrollData* d = data_of<ScrollData>(hwnd);
  static ScrollData none;
  return f(d ? *d : none);
}

ScrollData snapshot(HWND hwnd);

void paint(HWND hwnd) {
  ScrollData d = snapshot(hwnd);
  Layout l = layout_of(hwnd, d);
  bool v = vertical(hwnd);
  bool enabled = l.usable && !(style_of(hwnd) & WS_DISABLED);
  RECTL r;
  HPS hps = begin_rgb_paint(hwnd, r);
  WinFillRect(hps, &r, sys_rgb(SYSCLR_BUTTONLIGHT));
  LONG face = sys_rgb(SYSCLR_BUTTONMIDDLE);
  LONG ink = enabled ? sys_rgb(SYSCLR_WINDOWTEXT) : sys_rgb(SYSCLR_BUTTONDARK);
  RECTL back = stretch(hwnd, l, 0, l.arrow), forward = stretch(hwnd, l, l.length - l.arrow, l.arrow);
  WinFillRect(hps, &back, face);
  draw_bevel(hps, back, d.held != SB_LINEUP);
  WinFillRect(hps, &forward, face);
  draw_bevel(hps, forward, d.held != SB_LINEDOWN);
  draw_arrow(hps, back, v ? Arrow::Up : Arrow::Left, ink);
  draw_arrow(hps, forward, v ? Arrow::Down : Arrow::Right, ink);
  if (enabled) {
    RECTL thumb = stretch(hwnd, l, l.thumb_at, l.thumb);
    WinFillRect(hps, &thumb, face);
    draw_bevel(hps, thumb, true);
  }
  if (WinQueryFocus(HWND_DESKTOP) == hwnd)
    draw_focus_rect(hps, {r.xLeft + 2, r.yBottom + 2, r.xRight - 2, r.yTop - 2}, ink);
  WinEndPaint(hps);
}

// The position a thumb starting at `at` pixels stands for.
SHORT pos_at(const ScrollData& d, const Layout& l, LONG at) {
  LONG room = l.length - 2 * l.arrow - l.thumb;
  if (room <= 0) return d.first;
  LONG offset = std::clamp<LONG>(at - l.arrow, 0, room);
  return clamp_pos(d, d.first + LONG(((long long)offset * (d.last - d.first) + room / 2) / room));
}

ScrollData snapshot(HWND hwnd) {
  return with_data(hwnd, [](ScrollData& s) { return s; });
}

void press(HWND hwnd, LONG x, LONG y) {
  WinSetCapture(HWND_DESKTOP, hwnd);
  ScrollData d = snapshot(hwnd);
  Layout l = layout_of(hwnd, d);
  LONG a = along(hwnd, x, y);
  USHORT cmd = 0;
  bool track = false;
  if (l.usable) {
    if (a < l.arrow) cmd = SB_LINEUP;
    else if (a >= l.length - l.arrow) cmd = SB_LINEDOWN;
    else if (a < l.thumb_at) cmd = SB_PAGEUP;
    else if (a >= l.thumb_at + l.thumb) cmd = SB_PAGEDOWN;
    else track = true;
  }
  with_data(hwnd, [&](ScrollData& s) {
    s.tracking = track;
    s.grab = a - l.thumb_at;
    s.held = cmd;
    return 0;
  });
  if (cmd) tell_owner(hwnd, cmd, d.pos);
  WinInvalidateRect(hwnd, nullptr, false);
}

void drag(HWND hwnd, LONG x, LONG y) {
  ScrollData d = snapshot(hwnd);
  if (!d.tracking) return;
  Layout l = layout_of(hwnd, d);
  SHORT pos = pos_at(d, l, along(hwnd, x, y) - d.grab);
  if (pos == d.pos) return;
  with_data(hwnd, [&](ScrollData& s) { return s.pos = pos; });
  WinInvalidateRect(hwnd, nullptr, false);
  tell_owner(hwnd, SB_SLIDERTRACK, pos);
}

void release(HWND hwnd) {
  if (WinQueryCapture(HWND_DESKTOP) == hwnd) WinSetCapture(HWND_DESKTOP, 0);
  bool tracked = false, held = false;
  SHORT pos = 0;
  with_data(hwnd, [&](ScrollData& d) {
    tracked = d.tracking;
    held = d.held;
    d.tracking = false;
    d.held = 0;
    pos = d.pos;
    return 0;
  });
  if (tracked) tell_owner(hwnd, SB_SLIDERPOSITION, pos);
  if (tracked || held) tell_owner(hwnd, SB_ENDSCROLL, pos);
  WinInvalidateRect(hwnd, nullptr, false);
}

}  // namespace

MRESULT scrollbar_proc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  switch (msg) {
    case WM_CREATE: {
      ScrollData* d = attach_data<ScrollData>(hwnd);
      if (auto* cd = static_cast<const SBCDATA*>(mp1); d && cd) {
        d->first = cd->posFirst;
        d->last = cd->posLast;
        d->pos = clamp_pos(*d, cd->posThumb);
        d->visible = USHORT(cd->cVisible);
        d->total = USHORT(cd->cTotal);
      }
      return nullptr;
    }
    case WM_PAINT:
      paint(hwnd);
      return nullptr;
    case SBM_SETSCROLLBAR:
      with_data(hwnd, [&](ScrollData& d) {
        d.first = SHORT(SHORT1FROMMP(mp2));
        d.last = SHORT(SHORT2FROMMP(mp2));
        d.pos = clamp_pos(d, SHORT(SHORT1FROMMP(mp1)));
        return 0;
      });
      WinInvalidateRect(hwnd, nullptr, false);
      return MRFROMLONG(1);
    case SBM_SETPOS:
      with_data(hwnd, [&](ScrollData& d) { return d.pos = clamp_pos(d, SHORT(SHORT1FROMMP(mp1))); });
      WinInvalidateRect(hwnd, nullptr, false);
      return MRFROMLONG(1);
    case SBM_QUERYPOS:
      return MRFROMSHORT(USHORT(with_data(hwnd, [](ScrollData& d) { return d.pos; })));
    case SBM_QUERYRANGE:
      return with_data(hwnd, [](ScrollData& d) { return MRFROM2SHORT(USHORT(d.first), USHORT(d.last)); });
    case SBM_SETTHUMBSIZE:
      with_data(hwnd, [&](ScrollData& d) {
        d.visible = SHORT1FROMMP(mp1);
        d.total = SHORT2FROMMP(mp1);
        return 0;
      });
      WinInvalidateRect(hwnd, nullptr, false);
      return MRFROMLONG(1);
    case WM_BUTTON1DOWN:
      if (style_of(hwnd) & WS_TABSTOP) WinSetFocus(HWND_DESKTOP, hwnd);
      press(hwnd, SHORT(SHORT1FROMMP(mp1)), SHORT(SHORT2FROMMP(mp1)));
      return MRFROMLONG(1);
    case WM_MOUSEMOVE:
      drag(hwnd, SHORT(SHORT1FROMMP(mp1)), SHORT(SHORT2FROMMP(mp1)));
      return WinDefWindowProc(hwnd, msg, mp1, mp2);
    case WM_BUTTON1UP:
      release(hwnd);
      return MRFROMLONG(1);
    case WM_CHAR: {
      USHORT flags = SHORT1FROMMP(mp1), vk = SHORT2FROMMP(mp2);
      if ((flags & KC_KEYUP) || !(flags & KC_VIRTUALKEY)) return WinDefWindowProc(hwnd, msg, mp1, mp2);
      bool v = vertical(hwnd);
      USHORT cmd = 0;
      if (vk == (v ? VK_UP : VK_LEFT)) cmd = SB_LINEUP;
      else if (vk == (v ? VK_DOWN : VK_RIGHT)) cmd = SB_LINEDOWN;
      else if (vk == VK_PAGEUP) cmd = SB_PAGEUP;
      else if (vk == VK_PAGEDOWN) cmd = SB_PAGEDOWN;
      if (!cmd) return WinDefWindowProc(hwnd, msg, mp1, mp2);
      SHORT pos = with_data(hwnd, [](ScrollData& d) { return d.pos; });
      tell_owner(hwnd, cmd, pos);
      tell_owner(hwnd, SB_ENDSCROLL, pos);
      return MRFROMLONG(1);
    }
    case WM_SETFOCUS:
    case WM_ENABLE:
      WinInvalidateRect(hwnd, nullptr, false);
      return nullptr;
    case WM_QUERYDLGCODE:
      return MRFROMLONG(DLGC_SCROLLBAR);
    default:
      return WinDefWindowProc(hwnd, msg, mp1, mp2);
  }
}

}  // namespace zvx::pm
