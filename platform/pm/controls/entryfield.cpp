// The single-line entry field: editing, selection, scrolling and the EN_*
// notifications to its owner.
#include "platform/pm/controls/controls.h"
#include "platform/utf8.h"

#include <algorithm>

namespace zvx::pm {

// --- Entry field -----------------------------------------------------------------------------

namespace {

// Edits and draws one line of UTF-8 text. The text lives in the Window; selection, scroll
// position, limit and modes live in EntryData, and both are reached under the core lock.
// entry_proc passes keys to edit_key, which turns them into set_sel for a move, replace_text for a
// change, or an EM_* message for the clipboard. Handlers work on a copy from snapshot, so the lock
// is free again before notifications go out. A change invalidates the window, and the next
// paint_entry scrolls the cursor into sight and stores that position for mouse hits.
struct EntryData : ControlData {
  // Counted in bytes of UTF-8, not characters. The 32 holds until WM_CREATE brings ENTRYFDATA or
  // EM_SETTEXTLIMIT sets another value.
  USHORT limit = 32;
  // Either end may be the larger, so readers take the minimum and maximum; equal values mean a
  // bare cursor with nothing selected.
  USHORT anchor = 0, cursor = 0;  // selection (byte offsets)
  // Byte offset of the first character drawn, rewritten by scroll_to_cursor at each paint.
  USHORT first = 0;
  bool readonly = false;
  // Set by replace_text and cleared when EM_QUERYCHANGED reads it.
  bool changed = false;
  bool insert = true;
};

using os::next_utf8_boundary;
using os::previous_utf8_boundary;
using os::truncate_utf8;

// Stores new text directly (the default procedure does the bookkeeping),
// marks the field changed and tells the owner.
void replace_text(HWND hwnd, const std::string& text, USHORT cursor) {
  Core& c = core();
  {
    std::lock_guard lk(c.lock);
    Window* w = c.find(hwnd);
    auto* d = data_of<EntryData>(hwnd);
    if (!w || !d) return;
    w->text = text;
    // The selection collapses to the new cursor, held within the new text so that no offset points
    // past its end.
    d->anchor = d->cursor = std::min<USHORT>(cursor, USHORT(text.size()));
    d->changed = true;
  }
  WinInvalidateRect(hwnd, nullptr, false);
  // Comes after the lock's scope has closed, because the owner may query or change the field in
  // response.
  notify(hwnd, EN_CHANGE);
}

// Returns a copy, so callers need no lock while they use it; writing to the copy changes nothing
// in the field. Without data the defaults come back.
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
    // The length is capped before it is narrowed, as 65536 would wrap to 0. Offsets past the end
    // are then pulled back: in a 5-byte text, 0 and 0xFFFF select bytes 0 to 5.
    USHORT len = USHORT(std::min<std::size_t>(w->text.size(), 0xFFFF));
    d->anchor = std::min(anchor, len);
    d->cursor = std::min(cursor, len);
  }
  WinInvalidateRect(hwnd, nullptr, false);
}

// Returns true when the key was used, even if it changed nothing, and false to let entry_proc hand
// it to the default procedure.
bool edit_key(HWND hwnd, USHORT flags, char32_t ch, USHORT vk) {
  EntryData d = snapshot(hwnd);
  std::string text = WinQueryWindowString(hwnd);
  std::size_t lo = std::min(d.anchor, d.cursor), hi = std::max(d.anchor, d.cursor);
  bool shift = flags & KC_SHIFT;
  // With Ctrl a letter may arrive as a control code or as itself, and both are brought to lower
  // case: code 3 becomes U'a' + 3 - 1, which is U'c'.
  bool ctrl = flags & KC_CTRL;
  // The clipboard keys: Shift+Delete, Ctrl+Insert, Shift+Insert, and
  // Ctrl with X, C or V.
  char32_t letter = (ctrl && ch >= 1 && ch <= 26) ? U'a' + ch - 1 : (ch < 0x80 ? char32_t(std::tolower(int(ch))) : ch);
  ULONG clip = 0;
  // These come before the switch below, where Delete and Insert without such modifiers erase and
  // toggle the mode.
  if ((flags & KC_VIRTUALKEY) && vk == VK_DELETE && shift) clip = EM_CUT;
  else if ((flags & KC_VIRTUALKEY) && vk == VK_INSERT && ctrl) clip = EM_COPY;
  else if ((flags & KC_VIRTUALKEY) && vk == VK_INSERT && shift) clip = EM_PASTE;
  else if (ctrl && !(flags & KC_ALT) && (flags & KC_CHAR))
    clip = letter == U'x' ? EM_CUT : letter == U'c' ? EM_COPY : letter == U'v' ? EM_PASTE : 0;
  if (clip) {
    // Going through the message keeps the read-only and unreadable checks in one place, in
    // entry_proc.
    WinSendMsg(hwnd, clip, nullptr, nullptr);
    return true;
  }
  if (flags & KC_VIRTUALKEY) {
    switch (vk) {
      case VK_LEFT: {
        // Steps over a whole character: from offset 3 behind a two-byte one to offset 1. Without
        // Shift the anchor follows and the selection collapses; with Shift it stays and the
        // selection grows or shrinks.
        USHORT to = USHORT(previous_utf8_boundary(text, d.cursor));
        set_sel(hwnd, shift ? d.anchor : to, to);
        return true;
      }
      case VK_RIGHT: {
        USHORT to = USHORT(next_utf8_boundary(text, d.cursor));
        set_sel(hwnd, shift ? d.anchor : to, to);
        return true;
      }
      case VK_HOME: set_sel(hwnd, shift ? d.anchor : 0, 0); return true;
      case VK_END: set_sel(hwnd, shift ? d.anchor : USHORT(text.size()), USHORT(text.size())); return true;
      case VK_INSERT: {
        Core& c = core();
        {
          std::lock_guard lk(c.lock);
          // The flag is flipped in the stored data, since d is only a copy.
          if (auto* p = data_of<EntryData>(hwnd)) p->insert = !p->insert;
        }
        notify(hwnd, EN_INSERTMODETOGGLE);
        return true;
      }
      case VK_BACKSPACE:
      case VK_DELETE: {
        if (d.readonly) return true;
        // With nothing selected the range grows by one character: in "abc" with the cursor at 2,
        // Backspace takes bytes 1 to 2 and Delete takes 2 to 3.
        if (lo == hi) {
          if (vk == VK_BACKSPACE) lo = previous_utf8_boundary(text, lo);
          else hi = next_utf8_boundary(text, hi);
        }
        // Still empty when there is no character on that side; the key is used up without an
        // EN_CHANGE.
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
    os::append_utf8(add, ch);
    // Only the local copy is edited here, so the overflow return below leaves the field's text and
    // selection as they were.
    text.erase(lo, hi - lo);
    // Overtyping replaces one character, but not when a selection was just removed or the cursor
    // is at the end. Typing X at offset 1 of "abc" gives "aXc".
    if (!d.insert && lo == hi && lo < text.size()) text.erase(lo, next_utf8_boundary(text, lo) - lo);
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

// Measures the bytes from up to, not including, to. from must not exceed the text size, or substr
// throws.
LONG width_of(const ControlFont& f, const std::string& text, std::size_t from, std::size_t to) {
  return pm_text_width(f.points, f.style, std::string_view(text).substr(from, to - from));
}

// The first character shown, moved so that the cursor stays in sight.
std::size_t scroll_to_cursor(HWND hwnd, const ControlFont& f, const std::string& text, LONG width) {
  Core& c = core();
  std::lock_guard lk(c.lock);
  auto* d = data_of<EntryData>(hwnd);
  if (!d) return 0;
  // The stored offset may lie past the end after the text got shorter or after EM_SETFIRSTCHAR,
  // which does not check it.
  std::size_t first = std::min<std::size_t>(d->first, text.size());
  std::size_t cursor = std::min<std::size_t>(d->cursor, text.size());
  // A cursor left of the view becomes the first character. Otherwise characters drop off the left
  // until the cursor fits: with 10-pixel characters, width 45 and the cursor after six, widths 60
  // and 50 are too wide and 40 fits, so first moves to 2.
  if (cursor < first) first = cursor;
  while (first < cursor && width_of(f, text, first, cursor) >= width) first = next_utf8_boundary(text, first);
  d->first = USHORT(first);
  return first;
}

// The character boundary nearest to x (pixels from the text's left edge).
std::size_t offset_at(const ControlFont& f, const std::string& text, std::size_t first, LONG x) {
  // Each character is split at its middle. With 10-pixel characters x = 14 passes the first
  // middle, 5, but not the second, 15, giving offset 1. Left of the text gives first, right of it
  // the text's end.
  std::size_t best = first;
  for (std::size_t i = first; i < text.size();) {
    std::size_t next = next_utf8_boundary(text, i);
    LONG mid = (width_of(f, text, first, i) + width_of(f, text, first, next)) / 2;
    if (x < mid) break;
    best = i = next;
  }
  return best;
}

// Where the shown text starts: after the margin and, while the whole text
// fits, moved right or to the middle as the alignment style asks. A longer
// text scrolls from the left so that the cursor stays in sight.
LONG text_origin(HWND hwnd, const ControlFont& f, const std::string& text, std::size_t first) {
  RECTL r;
  WinQueryWindowRect(hwnd, &r);
  ULONG style = style_of(hwnd);
  // Agrees with paint_entry: one pixel of bevel plus two of inset with ES_MARGIN, otherwise the
  // inset alone.
  LONG margin = (style & ES_MARGIN) ? 3 : 2;
  LONG left = r.xLeft + margin, room = r.xRight - margin - left;
  LONG used = width_of(f, text, first, text.size());
  if (first == 0 && used < room) {
    // With room 100 and used 40, right alignment adds 60 and centring adds 30.
    if (style & ES_RIGHT) left += room - used;
    else if (style & ES_CENTER) left += (room - used) / 2;
  }
  return left;
}

void paint_entry(HWND hwnd) {
  ULONG style = style_of(hwnd);
  EntryData d = snapshot(hwnd);
  std::string text = WinQueryWindowString(hwnd);
  // One asterisk per byte, so the byte offsets of cursor and selection still fit the masked text.
  if (style & ES_UNREADABLE) text.assign(text.size(), '*');
  bool focused = WinQueryFocus(HWND_DESKTOP) == hwnd;
  RECTL r;
  HPS hps = begin_rgb_paint(hwnd, r);
  ControlFont font = select_control_font(hps, hwnd);
  LONG back = back_colour(hwnd, sys_rgb(SYSCLR_WINDOW));
  LONG fore = (style & WS_DISABLED) ? sys_rgb(SYSCLR_BUTTONDARK) : text_colour(hwnd);
  WinFillRect(hps, &r, sys_rgb(SYSCLR_DIALOGBACKGROUND));
  RECTL field = r;
  if (style & ES_MARGIN) {
    draw_bevel(hps, r, false);
    field = {r.xLeft + 1, r.yBottom + 1, r.xRight - 1, r.yTop - 1};
  }
  WinFillRect(hps, &field, back);
  RECTL inner{field.xLeft + 2, field.yBottom, field.xRight - 2, field.yTop};
  // Must come before text_origin and the substr above the drawing, since it may move first.
  std::size_t first = scroll_to_cursor(hwnd, font, text, inner.xRight - inner.xLeft);
  std::string shown = text.substr(first);
  inner.xLeft = text_origin(hwnd, font, text, first);
  WinDrawText(hps, -1, shown.c_str(), &inner, fore, back, DT_LEFT | DT_VCENTER);
  if (focused) {
    std::size_t lo = std::min(d.anchor, d.cursor), hi = std::max(d.anchor, d.cursor);
    LONG h = line_height(font);
    LONG y0 = (inner.yBottom + inner.yTop - h) / 2;
    // A selection scrolled wholly off the left is skipped; one partly off starts at first.
    if (lo != hi && hi > first) {
      // The selection shows inverted.
      LONG x0 = inner.xLeft + pm_text_width(font.points, font.style,
                                            std::string_view(text).substr(first, std::max(lo, first) - first));
      LONG x1 = inner.xLeft + pm_text_width(font.points, font.style,
                                            std::string_view(text).substr(first, hi - first));
      GpiSetMix(hps, FM_INVERT);
      POINTL p{x0, y0};
      GpiMove(hps, &p);
      // The box includes its end corner, hence the two subtractions of 1.
      POINTL q{std::min(x1, inner.xRight) - 1, y0 + h - 1};
      GpiBox(hps, DRO_FILL, &q, 0, 0);
      GpiSetMix(hps, FM_OVERPAINT);
    }
    // Subtracting first from a smaller cursor would wrap around, so this test guards the length
    // below.
    if (d.cursor >= first) {
      LONG x = inner.xLeft + pm_text_width(font.points, font.style,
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
      // Must precede the lookup below, which uses the data without a null test.
      attach_data<EntryData>(hwnd);
      auto* efd = static_cast<const ENTRYFDATA*>(mp1);
      std::lock_guard lk(c.lock);
      auto* d = data_of<EntryData>(hwnd);
      Window* w = c.find(hwnd);
      if (efd) d->limit = efd->cchEditLimit, d->anchor = efd->ichMinSel, d->cursor = efd->ichMaxSel;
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
      // The length comes from cchText; a null pointer means empty text.
      std::string text(wp->pszText ? wp->pszText : "", wp->pszText ? wp->cchText : 0);
      truncate_utf8(text, snapshot(hwnd).limit);
      replace_text(hwnd, text, 0);
      return MRFROMLONG(1);
    }
    case WM_CHAR: {
      USHORT flags = SHORT1FROMMP(mp1);
      if (!(flags & KC_KEYUP) && !(style_of(hwnd) & WS_DISABLED) &&
          edit_key(hwnd, flags, CHARFROMMP(mp2), SHORT2FROMMP(mp2)))
        return MRFROMLONG(1);
      return WinDefWindowProc(hwnd, msg, mp1, mp2);
    }
    case WM_BUTTON1DOWN: {
      // Focus comes first because gaining it selects the whole text; set_sel below then replaces
      // that selection with the clicked position.
      WinSetFocus(HWND_DESKTOP, hwnd);
      // The cursor goes where the pointer is (after focusing selected all).
      std::string text = WinQueryWindowString(hwnd);
      ControlFont font = control_font(hwnd);
      std::size_t first = snapshot(hwnd).first;
      LONG left = text_origin(hwnd, font, text, first);
      // The 16-bit coordinate is read as signed, so 0xFFFE counts as -2, left of the window.
      USHORT at = USHORT(offset_at(font, text, first, SHORT(SHORT1FROMMP(mp1)) - left));
      set_sel(hwnd, at, at);
      return MRFROMLONG(1);
    }
    case WM_SETFOCUS: {
      bool gained = LONGFROMMP(mp2);
      if (gained) {
        std::string text = WinQueryWindowString(hwnd);
        set_sel(hwnd, 0, USHORT(text.size()));
      }
      // Losing focus needs a redraw too, because the caret and selection are drawn only with it.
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
      if (d) d->changed = false;
      return MRFROMLONG(changed);
    }
    case EM_QUERYSEL: {
      EntryData d = snapshot(hwnd);
      return MRFROM2SHORT(std::min(d.anchor, d.cursor), std::max(d.anchor, d.cursor));
    }
    case EM_SETSEL:
      set_sel(hwnd, SHORT1FROMMP(mp1), SHORT2FROMMP(mp1));
      return MRFROMLONG(1);
    case EM_SETTEXTLIMIT: {
      std::lock_guard lk(c.lock);
      // Text already longer than the new limit is not cut; the limit works on later edits.
      if (auto* d = data_of<EntryData>(hwnd)) d->limit = SHORT1FROMMP(mp1);
      return MRFROMLONG(1);
    }
    case EM_CLEAR: {
      EntryData d = snapshot(hwnd);
      if (d.readonly || d.anchor == d.cursor) return MRFROMLONG(1);
      std::string text = WinQueryWindowString(hwnd);
      std::size_t lo = std::min(d.anchor, d.cursor), hi = std::max(d.anchor, d.cursor);
      text.erase(lo, hi - lo);
      replace_text(hwnd, text, USHORT(lo));
      return MRFROMLONG(1);
    }
    case EM_CUT:
    case EM_COPY: {
      // A field whose text is not shown (a password) never gives it away.
      EntryData d = snapshot(hwnd);
      if (d.anchor == d.cursor || (style_of(hwnd) & ES_UNREADABLE)) return nullptr;
      std::string text = WinQueryWindowString(hwnd);
      std::size_t lo = std::min<std::size_t>(std::min(d.anchor, d.cursor), text.size());
      std::size_t hi = std::min<std::size_t>(std::max(d.anchor, d.cursor), text.size());
      clipboard_set(text.substr(lo, hi - lo));
      // EM_CLEAR leaves a read-only field alone, so there a cut acts as a copy.
      if (msg == EM_CUT) WinSendMsg(hwnd, EM_CLEAR, nullptr, nullptr);
      return MRFROMLONG(1);
    }
    case EM_PASTE: {
      EntryData d = snapshot(hwnd);
      if (d.readonly) return nullptr;
      // One line of the clipboard, as much as the limit leaves room for.
      std::string add = clipboard_get();
      add = add.substr(0, add.find_first_of("\r\n"));
      std::string text = WinQueryWindowString(hwnd);
      std::size_t lo = std::min(d.anchor, d.cursor), hi = std::max(d.anchor, d.cursor);
      text.erase(lo, hi - lo);
      bool overflow = text.size() + add.size() > d.limit;
      if (overflow) {
        // The cut must not split a character. For "a" plus a two-byte character and room 2, byte 2
        // is a continuation byte, so room drops to 1 and only "a" is pasted.
        std::size_t room = d.limit > text.size() ? d.limit - text.size() : 0;
        while (room > 0 && room < add.size() && (static_cast<unsigned char>(add[room]) & 0xC0) == 0x80) --room;
        add.resize(std::min(room, add.size()));
      }
      // An empty paste over a selection still removes that selection.
      if (!add.empty() || hi > lo) {
        text.insert(lo, add);
        replace_text(hwnd, text, USHORT(lo + add.size()));
      }
      if (overflow) notify(hwnd, EN_OVERFLOW);
      return MRFROMLONG(1);
    }
    case EM_QUERYFIRSTCHAR:
      return MRFROMLONG(snapshot(hwnd).first);
    case EM_SETFIRSTCHAR: {
      {
        std::lock_guard lk(c.lock);
        // Stored unchecked; the next paint limits it and may move it again to show the cursor.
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
