// The multi-line entry field: text in lines, a selection, word wrap,
// scrolling, read-only, a text limit, search, the clipboard and the MLN_*
// notifications. Offsets are bytes of the UTF-8 text; lines end with "\n".
#include "platform/pm/controls/controls.h"

#include <algorithm>
#include <utility>

namespace zvx::pm {

namespace {

constexpr ULONG kVertScrollId = 0x7FF1;

// The text is not kept here: it is the window's own text, read with WinQueryWindowString and
// written by store_text. Text and state are therefore read in separate steps, which is why offsets
// are clamped to the text's length in several places.
struct MleData : ControlData {
  LONG limit = -1;  // bytes; -1: none
  // Byte offsets of the selection's two ends. The anchor stays put while shift moves the cursor,
  // so either may be the larger; selection() puts them in order. Equal values mean a caret without
  // a selection.
  std::size_t anchor = 0, cursor = 0;
  // An index into layout's result, so with word wrap it counts wrapped rows and not lines of the
  // text.
  LONG top = 0;  // the first shown line
  bool readonly = false, changed = false, wrap = false;
  LONG tabstop = 64;
  LONG fore = -1, back = -1;  // -1: the system colours
};

// A half-open range. Where wrap made the cut, the next line starts at this end; after a "\n" it
// starts one byte later. line_of depends on that difference.
struct Line {
  std::size_t start, end;  // the line's bytes, without its line end
};

template <class F>
auto with_mle(HWND hwnd, F f) {
  Core& c = core();
  std::lock_guard lk(c.lock);
  MleData none;
  auto* d = data_of<MleData>(hwnd);
  return f(d ? *d : none, d != nullptr);
}

MleData snapshot(HWND hwnd) {
  return with_mle(hwnd, [](MleData& d, bool) { return d; });
}

RECTL text_area(HWND hwnd) {
  RECTL r;
  WinQueryWindowRect(hwnd, &r);
  ULONG style = style_of(hwnd);
  LONG edge = (style & MLS_BORDER) ? 3 : 1;
  LONG right = (style & MLS_VSCROLL) ? scroll_bar_breadth() + 1 : 0;
  return {r.xLeft + edge, r.yBottom + edge, r.xRight - edge - right, r.yTop - edge};
}

// The lines as shown: one per line of the text, and with word wrap each
// cut after the last space that lets it fit (or between characters when
// a word alone is too wide).
std::vector<Line> layout(HWND hwnd, const std::string& text, bool wrap) {
  ControlFont f = control_font(hwnd);
  RECTL a = text_area(hwnd);
  LONG width = std::max<LONG>(8, a.xRight - a.xLeft - 2);
  std::vector<Line> out;
  std::size_t pos = 0;
  // Yields at least one line: an empty text gives {0, 0}, and "a\n" gives {0, 1} and {2, 2}, so
  // the caret has a line to stand on after a final line end. line_of and the callers that index
  // the result rely on this.
  while (true) {
    std::size_t end = text.find('\n', pos);
    if (end == std::string::npos) end = text.size();
    std::size_t start = pos;
    while (wrap && start < end &&
           pm_text_width(f.points, f.style, std::string_view(text).substr(start, end - start)) > width) {
      std::size_t cut = start, last_space = std::string::npos;
      // Measures longer and longer prefixes until one is too wide. last_space is the offset after
      // the space, so the space stays on the upper line. With room for four characters of equal
      // width, "ab cd" is cut at 3 into "ab " and "cd".
      for (std::size_t i = start; i < end;) {
        std::size_t next = os::next_utf8_boundary(text, i);
        if (pm_text_width(f.points, f.style, std::string_view(text).substr(start, next - start)) > width) break;
        if (text[i] == ' ') last_space = next;
        cut = i = next;
      }
      if (last_space != std::string::npos && last_space > start) cut = last_space;
      // Takes one character even if it is wider than the line. Without this, `start` would not
      // advance and the loop would not end.
      if (cut == start) cut = os::next_utf8_boundary(text, start);
      out.push_back({start, cut});
      start = cut;
    }
    out.push_back({start, end});
    if (end == text.size()) break;
    pos = end + 1;
  }
  return out;
}

// Finds the first line whose successor starts beyond the offset. With {0, 3} and {3, 5} from a
// wrap, offset 3 belongs to the second line; with {0, 1} and {2, 2} around a "\n", offset 1 stays
// on the first. Offsets past the end fall on the last line. `lines` must not be empty, or size() -
// 1 would wrap.
std::size_t line_of(const std::vector<Line>& lines, std::size_t offset) {
  for (std::size_t i = 0; i + 1 < lines.size(); ++i)
    if (offset < lines[i + 1].start) return i;
  return lines.size() - 1;
}

LONG rows_shown(HWND hwnd) {
  RECTL a = text_area(hwnd);
  return std::max<LONG>(1, (a.yTop - a.yBottom) / line_height(control_font(hwnd)));
}

void update_scroll_bar(HWND hwnd, std::size_t count, LONG top) {
  HWND bar = WinWindowFromID(hwnd, kVertScrollId);
  if (!bar) return;
  LONG shown = rows_shown(hwnd);
  LONG last = std::max<LONG>(0, LONG(count) - shown);
  // The values travel as 16-bit halves of a message parameter, so the range and the line count are
  // capped at 0x7FFF.
  WinSendMsg(bar, SBM_SETSCROLLBAR, MPFROMSHORT(USHORT(top)), MPFROM2SHORT(0, USHORT(std::min<LONG>(last, 0x7FFF))));
  WinSendMsg(bar, SBM_SETTHUMBSIZE, MPFROM2SHORT(USHORT(shown), USHORT(std::min<LONG>(LONG(count), 0x7FFF))), nullptr);
}

// Moves the first shown line (clamped); MLN_VSCROLL when it moved.
void set_top(HWND hwnd, LONG top) {
  std::string text = WinQueryWindowString(hwnd);
  std::vector<Line> lines = layout(hwnd, text, snapshot(hwnd).wrap);
  LONG last = std::max<LONG>(0, LONG(lines.size()) - rows_shown(hwnd));
  top = std::clamp<LONG>(top, 0, last);
  bool moved = with_mle(hwnd, [&](MleData& d, bool ok) { return ok && std::exchange(d.top, top) != top; });
  update_scroll_bar(hwnd, lines.size(), top);
  if (!moved) return;
  WinInvalidateRect(hwnd, nullptr, true);
  notify(hwnd, MLN_VSCROLL);
}

void show_cursor(HWND hwnd) {
  std::string text = WinQueryWindowString(hwnd);
  MleData d = snapshot(hwnd);
  std::vector<Line> lines = layout(hwnd, text, d.wrap);
  LONG line = LONG(line_of(lines, std::min(d.cursor, text.size())));
  LONG shown = rows_shown(hwnd);
  if (line < d.top) set_top(hwnd, line);
  else if (line >= d.top + shown) set_top(hwnd, line - shown + 1);
  else update_scroll_bar(hwnd, lines.size(), d.top);
}

void set_sel(HWND hwnd, std::size_t anchor, std::size_t cursor) {
  std::size_t len = WinQueryWindowString(hwnd).size();
  with_mle(hwnd, [&](MleData& d, bool) {
    d.anchor = std::min(anchor, len);
    d.cursor = std::min(cursor, len);
    return 0;
  });
  show_cursor(hwnd);
  WinInvalidateRect(hwnd, nullptr, true);
}

// Writes the window's text and does nothing else: offsets, repaint and MLN_CHANGE are left to
// replace_range. If the window is gone, the text is dropped.
void store_text(HWND hwnd, std::string text) {
  Core& c = core();
  std::lock_guard lk(c.lock);
  if (Window* w = c.find(hwnd)) w->text = std::move(text);
}

// Replaces the bytes [lo, hi) by `add` where the limit leaves room (whole
// characters only); MLN_OVERFLOW when it did not, MLN_CHANGE when the text
// changed. The bytes inserted.
LONG replace_range(HWND hwnd, std::size_t lo, std::size_t hi, std::string add, bool user) {
  MleData d = snapshot(hwnd);
  // Read-only stops the user's edits, not the program's: typing, MLM_PASTE and MLM_CLEAR pass
  // `user` as true, while MLM_INSERT, MLM_DELETE and setting the window text pass false. The text
  // limit below holds for both.
  if (user && d.readonly) return 0;
  std::string text = WinQueryWindowString(hwnd);
  lo = std::min(lo, text.size());
  hi = std::clamp(hi, lo, text.size());
  // The bytes outside [lo, hi) are the ones that stay. With limit 10, a text of 8 bytes, 3 of them
  // replaced and 7 added, kept is 5, nBytesOver is 2 and room is 5.
  std::size_t kept = text.size() - (hi - lo);
  if (d.limit >= 0 && kept + add.size() > std::size_t(d.limit)) {
    MLEOVERFLOW over;
    over.afErrInd = MLFETL_TEXTBYTES;
    over.nBytesOver = LONG(kept + add.size() - std::size_t(d.limit));
    notify(hwnd, MLN_OVERFLOW, &over);
    // The text may already be longer than a limit that was set later; the test then gives 0 where
    // the unsigned subtraction would wrap.
    std::size_t room = std::size_t(d.limit) > kept ? std::size_t(d.limit) - kept : 0;
    os::truncate_utf8(add, room);
  }
  // With nothing to insert or remove, the changed flag stays as it is and no MLN_CHANGE goes out.
  // If the limit cut `add` to nothing but a range was given, the range is still removed.
  if (add.empty() && lo == hi) return 0;
  text.replace(lo, hi - lo, add);
  // The order matters: the text is stored first, then the caret goes behind the inserted bytes,
  // then show_cursor lays out the new text. MLN_CHANGE comes last, so its receiver finds the new
  // text and caret in place.
  store_text(hwnd, std::move(text));
  with_mle(hwnd, [&](MleData& m, bool) {
    m.anchor = m.cursor = lo + add.size();
    m.changed = true;
    return 0;
  });
  show_cursor(hwnd);
  WinInvalidateRect(hwnd, nullptr, true);
  notify(hwnd, MLN_CHANGE);
  return LONG(add.size());
}

std::pair<std::size_t, std::size_t> selection(const MleData& d) {
  return {std::min(d.anchor, d.cursor), std::max(d.anchor, d.cursor)};
}

std::string selected_text(HWND hwnd) {
  auto [lo, hi] = selection(snapshot(hwnd));
  std::string text = WinQueryWindowString(hwnd);
  lo = std::min(lo, text.size());
  hi = std::min(hi, text.size());
  return text.substr(lo, hi - lo);
}

// The offset in line `line` nearest to x pixels from the text's left edge.
std::size_t offset_in_line(HWND hwnd, const std::string& text, const Line& line, LONG x) {
  ControlFont f = control_font(hwnd);
  std::size_t best = line.start;
  for (std::size_t i = line.start; i < line.end;) {
    std::size_t next = os::next_utf8_boundary(text, i);
    LONG a = pm_text_width(f.points, f.style, std::string_view(text).substr(line.start, i - line.start));
    LONG b = pm_text_width(f.points, f.style, std::string_view(text).substr(line.start, next - line.start));
    // A character's left half gives the offset before it, the rest the offset after it. If it
    // spans 10 to 18, x 13 stops in front and x 14 goes past. An x left of the line gives its
    // start, one right of it its end.
    if (x < (a + b) / 2) break;
    best = i = next;
  }
  return best;
}

LONG x_in_line(HWND hwnd, const std::string& text, const Line& line, std::size_t offset) {
  ControlFont f = control_font(hwnd);
  offset = std::clamp(offset, line.start, line.end);
  return pm_text_width(f.points, f.style, std::string_view(text).substr(line.start, offset - line.start));
}

// Searches from iptStart (-1: the cursor) to iptStop (-1: the end); selects
// the match when asked, or replaces every match with MLFSEARCH_CHANGEALL.
bool search(HWND hwnd, ULONG flags, MLE_SEARCHDATA* s) {
  if (!s || !s->pchFind || s->cchFind <= 0) return false;
  std::string text = WinQueryWindowString(hwnd);
  std::string find(s->pchFind, std::size_t(s->cchFind));
  auto fold = [&](std::string v) {
    // Folding single bytes keeps the length, so an offset found in the folded text is also valid
    // in the original, from which the replacement copies.
    if (!(flags & MLFSEARCH_CASESENSITIVE))
      for (char& ch : v) ch = char(std::tolower(static_cast<unsigned char>(ch)));
    return v;
  };
  if (flags & MLFSEARCH_CHANGEALL) {
    if (!s->pchReplace && s->cchReplace > 0) return false;
    std::string with(s->pchReplace ? s->pchReplace : "", std::size_t(std::max<LONG>(0, s->cchReplace)));
    std::string hay = fold(text), key = fold(find), out;
    std::size_t pos = 0, count = 0;
    // Matches are taken from left to right without overlap, and inserted text is not searched
    // again: "aa" to "b" turns "aaa" into "ba". `pos` moves behind the match after the body has
    // copied what lies in front of it.
    for (std::size_t at; (at = hay.find(key, pos)) != std::string::npos; pos = at + key.size(), ++count)
      out += text.substr(pos, at - pos) + with;
    if (count == 0) return false;
    out += text.substr(pos);
    replace_range(hwnd, 0, text.size(), out, false);
    return true;
  }
  std::size_t from = s->iptStart < 0 ? snapshot(hwnd).cursor : std::size_t(s->iptStart);
  std::size_t stop = s->iptStop < 0 ? text.size() : std::min<std::size_t>(std::size_t(s->iptStop), text.size());
  if (from > stop) return false;
  // Cutting the text at `stop` makes the whole match lie before it: in "abcd" with stop 3, "cd" is
  // not found.
  std::size_t at = fold(text.substr(0, stop)).find(fold(find), from);
  if (at == std::string::npos) return false;
  // Overwrites the caller's start with the match. To go on after a selected match, the caller can
  // set iptStart back to -1, because set_sel leaves the cursor at the match's end.
  s->iptStart = LONG(at);
  s->cchFound = LONG(find.size());
  if (flags & MLFSEARCH_SELECTMATCH) set_sel(hwnd, at, at + find.size());
  return true;
}

bool mle_key(HWND hwnd, USHORT flags, char32_t ch, USHORT vk) {
  MleData d = snapshot(hwnd);
  std::string text = WinQueryWindowString(hwnd);
  auto [lo, hi] = selection(d);
  bool shift = flags & KC_SHIFT, ctrl = flags & KC_CTRL;
  // Ctrl with a letter may arrive as a control code: 3 becomes 'a' + 3 - 1 = 'c'. Otherwise ASCII
  // letters are lowered, so the shortcuts work in either case.
  char32_t letter = (ctrl && ch >= 1 && ch <= 26) ? U'a' + ch - 1 : (ch < 0x80 ? char32_t(std::tolower(int(ch))) : ch);
  ULONG clip = 0;
  if ((flags & KC_VIRTUALKEY) && vk == VK_DELETE && shift) clip = MLM_CUT;
  else if ((flags & KC_VIRTUALKEY) && vk == VK_INSERT && ctrl) clip = MLM_COPY;
  else if ((flags & KC_VIRTUALKEY) && vk == VK_INSERT && shift) clip = MLM_PASTE;
  else if (ctrl && !(flags & KC_ALT) && (flags & KC_CHAR))
    clip = letter == U'x' ? MLM_CUT : letter == U'c' ? MLM_COPY : letter == U'v' ? MLM_PASTE : 0;
  if (clip) {
    // Sent as messages so that keys and programs share one handling, with its read-only checks.
    WinSendMsg(hwnd, clip, nullptr, nullptr);
    return true;
  }
  // With shift the old anchor is kept and the selection grows or shrinks; without it both ends
  // land on the new offset.
  auto move = [&](std::size_t to) {
    set_sel(hwnd, shift ? d.anchor : to, to);
    return true;
  };
  if (flags & KC_VIRTUALKEY) {
    std::vector<Line> lines = layout(hwnd, text, d.wrap);
    std::size_t li = line_of(lines, d.cursor);
    // Carries the position over in pixels, not characters, since characters differ in width. It is
    // measured from the present cursor for each key; no column is remembered between keys.
    auto vertical = [&](LONG by) {
      LONG target = std::clamp<LONG>(LONG(li) + by, 0, LONG(lines.size()) - 1);
      LONG x = x_in_line(hwnd, text, lines[li], d.cursor);
      return move(offset_in_line(hwnd, text, lines[std::size_t(target)], x));
    };
    switch (vk) {
      case VK_LEFT: return move(os::previous_utf8_boundary(text, d.cursor));
      case VK_RIGHT: return move(os::next_utf8_boundary(text, d.cursor));
      case VK_UP: return vertical(-1);
      case VK_DOWN: return vertical(1);
      case VK_PAGEUP: return vertical(-rows_shown(hwnd));
      case VK_PAGEDOWN: return vertical(rows_shown(hwnd));
      case VK_HOME: return move(ctrl ? 0 : lines[li].start);
      case VK_END: return move(ctrl ? text.size() : lines[li].end);
      case VK_BACKSPACE:
      case VK_DELETE:
        if (lo == hi) {
          if (vk == VK_BACKSPACE) lo = os::previous_utf8_boundary(text, lo);
          else hi = os::next_utf8_boundary(text, hi);
        }
        replace_range(hwnd, lo, hi, "", true);
        return true;
      case VK_ENTER:
      case VK_NEWLINE: replace_range(hwnd, lo, hi, "\n", true); return true;
      case VK_TAB:
        if (style_of(hwnd) & MLS_IGNORETAB || ctrl || shift) return false;
        replace_range(hwnd, lo, hi, "\t", true);
        return true;
      default: break;
    }
  }
  if ((flags & KC_CHAR) && ch >= 0x20 && ch != 0x7F && !(flags & (KC_CTRL | KC_ALT))) {
    std::string add;
    os::append_utf8(add, ch);
    replace_range(hwnd, lo, hi, add, true);
    return true;
  }
  return false;
}

void paint_mle(HWND hwnd) {
  ULONG style = style_of(hwnd);
  MleData d = snapshot(hwnd);
  std::string text = WinQueryWindowString(hwnd);
  std::vector<Line> lines = layout(hwnd, text, d.wrap);
  bool focused = WinQueryFocus(HWND_DESKTOP) == hwnd;
  RECTL r;
  HPS hps = begin_rgb_paint(hwnd, r);
  ControlFont font = select_control_font(hps, hwnd);
  LONG back = d.back >= 0 ? d.back : back_colour(hwnd, sys_rgb(SYSCLR_WINDOW));
  LONG fore = (style & WS_DISABLED) ? sys_rgb(SYSCLR_BUTTONDARK) : d.fore >= 0 ? d.fore : text_colour(hwnd);
  WinFillRect(hps, &r, back);
  if (style & MLS_BORDER) draw_bevel(hps, r, false);
  RECTL a = text_area(hwnd);
  LONG h = line_height(font);
  auto [lo, hi] = selection(d);
  // A last line that shows at least half its height is drawn too, with its rectangle cut at
  // yBottom by the max below: lines of 16 may reach 8 pixels under the area.
  for (LONG i = d.top, y = a.yTop; i < LONG(lines.size()) && y - h >= a.yBottom - h / 2; ++i, y -= h) {
    const Line& line = lines[std::size_t(i)];
    RECTL lr{a.xLeft + 1, std::max(y - h, a.yBottom), a.xRight, y};
    std::string shown = text.substr(line.start, line.end - line.start);
    std::replace(shown.begin(), shown.end(), '\t', ' ');
    WinDrawText(hps, -1, shown.c_str(), &lr, fore, back, DT_LEFT | DT_TOP);
    std::size_t s0 = std::max(lo, line.start), s1 = std::min(hi, line.end);
    if (focused && s0 < s1) {
      LONG x0 = lr.xLeft + x_in_line(hwnd, text, line, s0), x1 = lr.xLeft + x_in_line(hwnd, text, line, s1);
      // Inverts the pixels of text already drawn, so it must follow WinDrawText. The mix has to go
      // back to FM_OVERPAINT, or later drawing in this space would use the inverting mix too.
      GpiSetMix(hps, FM_INVERT);
      POINTL p{x0, lr.yBottom};
      GpiMove(hps, &p);
      POINTL q{std::min(x1, a.xRight) - 1, y - 1};
      GpiBox(hps, DRO_FILL, &q, 0, 0);
      GpiSetMix(hps, FM_OVERPAINT);
    }
    // line_of picks a single line, so at a wrap, where one offset is both the end of a line and
    // the start of the next, the caret appears once.
    if (focused && line_of(lines, d.cursor) == std::size_t(i)) {
      LONG x = lr.xLeft + x_in_line(hwnd, text, line, d.cursor);
      RECTL caret{x, lr.yBottom, x + 1, y};
      WinFillRect(hps, &caret, fore);
    }
  }
  WinEndPaint(hps);
}

// Lays the bar along the right edge, inside the border if there is one. The closing show_cursor is
// needed because a new size can change both the wrapping and the number of rows.
void place_scroll_bar(HWND hwnd) {
  HWND bar = WinWindowFromID(hwnd, kVertScrollId);
  if (!bar) return;
  RECTL r;
  WinQueryWindowRect(hwnd, &r);
  LONG b = scroll_bar_breadth(), edge = (style_of(hwnd) & MLS_BORDER) ? 1 : 0;
  WinSetWindowPos(bar, HWND_TOP, r.xRight - edge - b, r.yBottom + edge, b, r.yTop - r.yBottom - 2 * edge,
                  SWP_MOVE | SWP_SIZE | SWP_SHOW);
  show_cursor(hwnd);
}

// A setting of the state; the previous value of a flag.
template <class T>
MRESULT set_field(HWND hwnd, T MleData::*field, T value, bool repaint = true) {
  T old = with_mle(hwnd, [&](MleData& d, bool) { return std::exchange(d.*field, value); });
  if (repaint) WinInvalidateRect(hwnd, nullptr, true);
  return MRFROMLONG(ULONG(old));
}

}  // namespace

MRESULT mle_proc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  switch (msg) {
    case WM_CREATE:
      if (auto* d = attach_data<MleData>(hwnd)) {
        ULONG style = style_of(hwnd);
        // Taken from the style at creation; MLM_SETREADONLY and MLM_SETWRAP later change the state
        // and not the style.
        d->readonly = style & MLS_READONLY;
        d->wrap = style & MLS_WORDWRAP;
      }
      if (style_of(hwnd) & MLS_VSCROLL)
        WinCreateWindow(hwnd, WC_SCROLLBAR, "", WS_VISIBLE | SBS_VERT, 0, 0, 0, 0, hwnd, HWND_TOP, kVertScrollId,
                        nullptr, nullptr);
      place_scroll_bar(hwnd);
      return nullptr;
    case WM_SIZE:
      place_scroll_bar(hwnd);
      return nullptr;
    case WM_PAINT:
      paint_mle(hwnd);
      return nullptr;
    case WM_SETWINDOWPARAMS: {
      auto* wp = static_cast<const WNDPARAMS*>(mp1);
      if (!wp || !(wp->fsStatus & WPM_TEXT)) return nullptr;
      std::string text(wp->pszText ? wp->pszText : "", wp->pszText ? wp->cchText : 0);
      replace_range(hwnd, 0, WinQueryWindowString(hwnd).size(), text, false);
      // replace_range leaves the caret behind the new text; a newly set text is shown from its
      // beginning.
      set_sel(hwnd, 0, 0);
      return MRFROMLONG(1);
    }
    case WM_CHAR: {
      USHORT flags = SHORT1FROMMP(mp1);
      if (!(flags & KC_KEYUP) && !(style_of(hwnd) & WS_DISABLED) &&
          mle_key(hwnd, flags, CHARFROMMP(mp2), SHORT2FROMMP(mp2)))
        return MRFROMLONG(1);
      return WinDefWindowProc(hwnd, msg, mp1, mp2);
    }
    case WM_BUTTON1DOWN: {
      WinSetFocus(HWND_DESKTOP, hwnd);
      std::string text = WinQueryWindowString(hwnd);
      MleData d = snapshot(hwnd);
      std::vector<Line> lines = layout(hwnd, text, d.wrap);
      RECTL a = text_area(hwnd);
      LONG y = SHORT(SHORT2FROMMP(mp1)), x = SHORT(SHORT1FROMMP(mp1));
      // A click above the area counts as the first shown line, and one below the last line of the
      // text counts as that last line.
      LONG row = d.top + std::max<LONG>(0, (a.yTop - 1 - y) / line_height(control_font(hwnd)));
      const Line& line = lines[std::size_t(std::min<LONG>(row, LONG(lines.size()) - 1))];
      std::size_t at = offset_in_line(hwnd, text, line, x - a.xLeft - 1);
      set_sel(hwnd, at, at);
      return MRFROMLONG(1);
    }
    case WM_VSCROLL: {
      LONG top = snapshot(hwnd).top, page = rows_shown(hwnd);
      switch (SHORT2FROMMP(mp2)) {
        case SB_LINEUP: set_top(hwnd, top - 1); break;
        case SB_LINEDOWN: set_top(hwnd, top + 1); break;
        case SB_PAGEUP: set_top(hwnd, top - page); break;
        case SB_PAGEDOWN: set_top(hwnd, top + page); break;
        case SB_SLIDERTRACK:
        case SB_SLIDERPOSITION: set_top(hwnd, SHORT(SHORT1FROMMP(mp2))); break;
        default: break;
      }
      return nullptr;
    }
    case WM_SETFOCUS:
      WinInvalidateRect(hwnd, nullptr, true);
      notify(hwnd, LONGFROMMP(mp2) ? MLN_SETFOCUS : MLN_KILLFOCUS);
      return nullptr;
    case WM_ENABLE:
      WinInvalidateRect(hwnd, nullptr, true);
      return nullptr;
    case WM_QUERYDLGCODE:
      return MRFROMLONG(DLGC_ENTRYFIELD);
    case MLM_SETTEXTLIMIT:
      // Negative values become -1, no limit. A lower limit does not shorten the present text; it
      // comes into play at the next edit.
      set_field(hwnd, &MleData::limit, LONG(LONGFROMMP(mp1)) < 0 ? -1 : LONG(LONGFROMMP(mp1)), false);
      return MRFROMLONG(1);
    case MLM_QUERYTEXTLIMIT:
      return MRFROMLONG(ULONG(snapshot(hwnd).limit));
    case MLM_SETWRAP:
      set_field(hwnd, &MleData::wrap, LONGFROMMP(mp1) != 0);
      // Turning wrap off can leave far fewer lines, so the old top is clamped to them first; then
      // the cursor's line is brought into view.
      set_top(hwnd, snapshot(hwnd).top);
      show_cursor(hwnd);
      return MRFROMLONG(1);
    case MLM_QUERYWRAP:
      return MRFROMLONG(snapshot(hwnd).wrap);
    case MLM_SETTABSTOP:
      if (LONG(LONGFROMMP(mp1)) <= 0) return nullptr;
      set_field(hwnd, &MleData::tabstop, LONG(LONGFROMMP(mp1)));
      return MRFROMLONG(1);
    case MLM_QUERYTABSTOP:
      return MRFROMLONG(ULONG(snapshot(hwnd).tabstop));
    case MLM_SETREADONLY:
      return set_field(hwnd, &MleData::readonly, LONGFROMMP(mp1) != 0, false);
    case MLM_QUERYREADONLY:
      return MRFROMLONG(snapshot(hwnd).readonly);
    case MLM_SETCHANGED:
      return set_field(hwnd, &MleData::changed, LONGFROMMP(mp1) != 0, false);
    case MLM_QUERYCHANGED:
      return MRFROMLONG(snapshot(hwnd).changed);
    case MLM_SETTEXTCOLOR:
      set_field(hwnd, &MleData::fore, LONG(LONGFROMMP(mp1)) & 0xFFFFFF);
      return MRFROMLONG(1);
    case MLM_SETBACKCOLOR:
      set_field(hwnd, &MleData::back, LONG(LONGFROMMP(mp1)) & 0xFFFFFF);
      return MRFROMLONG(1);
    case MLM_QUERYTEXTCOLOR: {
      LONG v = snapshot(hwnd).fore;
      return MRFROMLONG(ULONG(v >= 0 ? v : text_colour(hwnd)));
    }
    case MLM_QUERYBACKCOLOR: {
      LONG v = snapshot(hwnd).back;
      return MRFROMLONG(ULONG(v >= 0 ? v : back_colour(hwnd, sys_rgb(SYSCLR_WINDOW))));
    }
    case MLM_QUERYLINECOUNT:
    case MLM_CHARFROMLINE:
    case MLM_LINEFROMCHAR:
    case MLM_QUERYLINELENGTH:
    case MLM_QUERYFIRSTCHAR: {
      std::string text = WinQueryWindowString(hwnd);
      MleData d = snapshot(hwnd);
      // The answers count shown lines, so with word wrap they depend on the window's width and
      // font.
      std::vector<Line> lines = layout(hwnd, text, d.wrap);
      LONG arg = LONG(LONGFROMMP(mp1));
      switch (msg) {
        case MLM_QUERYLINECOUNT: return MRFROMLONG(ULONG(lines.size()));
        case MLM_CHARFROMLINE: {
          if (arg < 0) arg = LONG(line_of(lines, d.cursor));
          if (arg >= LONG(lines.size())) return MRFROMLONG(ULONG(-1));
          return MRFROMLONG(ULONG(lines[std::size_t(arg)].start));
        }
        case MLM_LINEFROMCHAR:
          if (arg < 0 || std::size_t(arg) > text.size()) return MRFROMLONG(ULONG(-1));
          return MRFROMLONG(ULONG(line_of(lines, std::size_t(arg))));
        case MLM_QUERYLINELENGTH: {
          std::size_t at = arg < 0 ? d.cursor : std::min(std::size_t(arg), text.size());
          const Line& line = lines[line_of(lines, at)];
          return MRFROMLONG(ULONG(line.end - line.start));
        }
        default:
          return MRFROMLONG(ULONG(lines[std::size_t(std::min<LONG>(d.top, LONG(lines.size()) - 1))].start));
      }
    }
    case MLM_SETFIRSTCHAR: {
      std::string text = WinQueryWindowString(hwnd);
      std::vector<Line> lines = layout(hwnd, text, snapshot(hwnd).wrap);
      std::size_t at = std::min<std::size_t>(LONGFROMMP(mp1), text.size());
      set_top(hwnd, LONG(line_of(lines, at)));
      return MRFROMLONG(1);
    }
    case MLM_QUERYTEXTLENGTH:
      return MRFROMLONG(ULONG(WinQueryWindowString(hwnd).size()));
    case MLM_SETSEL:
      set_sel(hwnd, std::size_t(std::max<LONG>(0, LONG(LONGFROMMP(mp1)))),
              std::size_t(std::max<LONG>(0, LONG(LONGFROMMP(mp2)))));
      return MRFROMLONG(1);
    case MLM_QUERYSEL: {
      MleData d = snapshot(hwnd);
      auto [lo, hi] = selection(d);
      switch (LONGFROMMP(mp1)) {
        case MLFQS_MINSEL: return MRFROMLONG(ULONG(lo));
        case MLFQS_MAXSEL: return MRFROMLONG(ULONG(hi));
        case MLFQS_ANCHORSEL: return MRFROMLONG(ULONG(d.anchor));
        case MLFQS_CURSORSEL: return MRFROMLONG(ULONG(d.cursor));
        // Offsets too large for 16 bits are capped, not wrapped: 70000 is reported as 65535
        // instead of 4464. The single-value queries above do not cut them this way.
        default: return MRFROM2SHORT(USHORT(std::min<std::size_t>(lo, 0xFFFF)), USHORT(std::min<std::size_t>(hi, 0xFFFF)));
      }
    }
    case MLM_QUERYSELTEXT: {
      // The buffer must hold the selection and a NUL: a caller sizes it
      // from MLM_QUERYSEL.
      auto* buffer = static_cast<char*>(mp1);
      std::string sel = selected_text(hwnd);
      if (!buffer) return MRFROMLONG(ULONG(sel.size()));
      std::copy(sel.begin(), sel.end(), buffer);
      buffer[sel.size()] = '\0';
      return MRFROMLONG(ULONG(sel.size()));
    }
    case MLM_INSERT: {
      if (!mp1) return nullptr;
      auto [lo, hi] = selection(snapshot(hwnd));
      return MRFROMLONG(ULONG(replace_range(hwnd, lo, hi, static_cast<const char*>(mp1), false)));
    }
    case MLM_DELETE: {
      std::size_t len = WinQueryWindowString(hwnd).size();
      std::size_t from = std::min<std::size_t>(LONGFROMMP(mp1), len);
      // Limiting the count to what follows `from` keeps the sum inside the text: with length 10,
      // start 8 and count 5, 2 bytes go.
      std::size_t count = std::min<std::size_t>(LONGFROMMP(mp2), len - from);
      replace_range(hwnd, from, from + count, "", false);
      return MRFROMLONG(ULONG(count));
    }
    case MLM_CLEAR: {
      auto [lo, hi] = selection(snapshot(hwnd));
      // Tested here as well as in replace_range, so that the result is 0 and not the size of a
      // selection that was left in place.
      if (snapshot(hwnd).readonly) return nullptr;
      replace_range(hwnd, lo, hi, "", true);
      return MRFROMLONG(ULONG(hi - lo));
    }
    case MLM_CUT:
    case MLM_COPY: {
      std::string sel = selected_text(hwnd);
      // An empty selection leaves the clipboard as it is. Copying works in a read-only field,
      // cutting does not.
      if (sel.empty() || (msg == MLM_CUT && snapshot(hwnd).readonly)) return nullptr;
      clipboard_set(sel);
      if (msg == MLM_CUT) WinSendMsg(hwnd, MLM_CLEAR, nullptr, nullptr);
      return MRFROMLONG(ULONG(sel.size()));
    }
    case MLM_PASTE: {
      if (snapshot(hwnd).readonly) return nullptr;
      std::string add = clipboard_get();
      // Line ends of other systems become "\n"; a NUL ends the text.
      add = add.substr(0, add.find('\0'));
      std::string clean;
      // A "\r" before "\n" is dropped and a lone one becomes "\n": "a\r\nb\rc" turns into
      // "a\nb\nc".
      for (std::size_t i = 0; i < add.size(); ++i)
        if (add[i] != '\r') clean += add[i];
        else if (i + 1 >= add.size() || add[i + 1] != '\n') clean += '\n';
      // The whole text is checked before anything is replaced, so a failed decode leaves the field
      // and its selection as they were.
      for (std::size_t i = 0; i < clean.size();) {
        std::size_t n = os::decode_utf8(clean, i).length;
        if (n == 0) return nullptr;  // not text
        i += n;
      }
      auto [lo, hi] = selection(snapshot(hwnd));
      return MRFROMLONG(ULONG(replace_range(hwnd, lo, hi, clean, true)));
    }
    case MLM_SEARCH:
      return MRFROMLONG(search(hwnd, LONGFROMMP(mp1), static_cast<MLE_SEARCHDATA*>(mp2)));
    case MLM_ENABLEREFRESH:
    case MLM_DISABLEREFRESH:
      if (msg == MLM_ENABLEREFRESH) WinInvalidateRect(hwnd, nullptr, true);
      return MRFROMLONG(1);
    case MLM_QUERYUNDO:
    case MLM_UNDO:
    case MLM_RESETUNDO:
      return nullptr;
    default:
      return WinDefWindowProc(hwnd, msg, mp1, mp2);
  }
}

}  // namespace zvx::pm
