// The list box: items with a text and a handle, single or multiple
// selection, a cursor item, scrolling, and the LN_* notifications.
#include "platform/pm/controls/controls.h"

#include <algorithm>
#include <utility>

namespace zvx::pm {

namespace {

constexpr ULONG kVertScrollId = 0x7FF0;
// Item indexes are 16-bit; the list stops growing at this size.
constexpr std::size_t kMaxItems = 0x7FFF;

struct Item {
  std::string text;
  ULONG handle = 0;
  bool selected = false;
};

struct ListData : ControlData {
  std::vector<Item> items;
  // The index of the first painted item. set_top clamps it to 0..max(0, count - rows shown): with
  // 10 items and 4 rows it can reach 6.
  LONG top = 0;
  LONG cursor = 0;
  LONG item_height = 0;  // 0: the font's line height
};

// Both styles are treated alike: a click or the space key toggles one item and leaves the other
// selections in place.
bool several(HWND hwnd) { return style_of(hwnd) & (LS_MULTIPLESEL | LS_EXTENDEDSEL); }


// The area the items are drawn in: inside the border, left of the scroll bar.
RECTL item_area(HWND hwnd) {
  RECTL r;
  WinQueryWindowRect(hwnd, &r);
  // The scroll bar's breadth is left out without a test because WM_CREATE makes the bar for every
  // list. In a window 100 wide with a 16 wide bar, items span x 2 to 82 and layout starts the bar
  // at 83.
  return {r.xLeft + 2, r.yBottom + 2, r.xRight - 2 - scroll_bar_breadth(), r.yTop - 2};
}

// Runs `f(state, found)` on the list's state under the core lock (on an
// empty stand-in when the window is gone).
template <class F>
auto with_list(HWND hwnd, F f) {
  Core& c = core();
  std::lock_guard lk(c.lock);
  // Callbacks need no null check: for a missing window they see an empty list, and what they write
  // goes to this local and is lost. Those that must tell the two cases apart look at the bool.
  ListData none;
  auto* d = data_of<ListData>(hwnd);
  return f(d ? *d : none, d != nullptr);
}

// The height of one item: as set, or from the font (measured outside the lock).
LONG row_height(HWND hwnd) {
  LONG h = with_list(hwnd, [](ListData& d, bool) { return d.item_height; });
  return h > 0 ? h : line_height(control_font(hwnd)) + 2;
}

// Whole rows that fit, rounded down: 70 pixels with rows of 16 give 4. The minimum of 1 keeps page
// steps and the clamp in set_top working while the window has little or no height.
LONG rows_shown(HWND hwnd) {
  RECTL a = item_area(hwnd);
  return std::max<LONG>(1, (a.yTop - a.yBottom) / row_height(hwnd));
}

void update_scroll_bar(HWND hwnd) {
  HWND bar = WinWindowFromID(hwnd, kVertScrollId);
  if (!bar) return;
  LONG count = 0, top = 0, shown = rows_shown(hwnd);
  with_list(hwnd, [&](ListData& d, bool) {
    count = LONG(d.items.size());
    top = d.top;
    return 0;
  });
  // The bar's range is that of the top index, not of the items: 10 items with 4 shown scroll from
  // 0 to 6. The thumb stands for 4 of 10, and the total is held at 1 or more for an empty list.
  LONG last = std::max<LONG>(0, count - shown);
  WinSendMsg(bar, SBM_SETSCROLLBAR, MPFROMSHORT(USHORT(top)), MPFROM2SHORT(0, USHORT(last)));
  WinSendMsg(bar, SBM_SETTHUMBSIZE, MPFROM2SHORT(USHORT(shown), USHORT(std::max<LONG>(count, 1))), nullptr);
}

// Moves the top item (clamped); LN_SCROLL when it really moved.
void set_top(HWND hwnd, LONG top) {
  LONG shown = rows_shown(hwnd);
  bool moved = with_list(hwnd, [&](ListData& d, bool ok) {
    LONG last = std::max<LONG>(0, LONG(d.items.size()) - shown);
    top = std::clamp<LONG>(top, 0, last);
    // A request that clamps to the present top counts as no move, so a line up at the start of the
    // list neither repaints nor notifies.
    if (!ok || top == d.top) return false;
    d.top = top;
    return true;
  });
  update_scroll_bar(hwnd);
  if (!moved) return;
  WinInvalidateRect(hwnd, nullptr, true);
  notify(hwnd, LN_SCROLL);
}

// Scrolls by the least amount that brings the item into view. With 4 rows and top 2, items 2 to 5
// are visible: item 1 sets the top to 1, item 7 sets it to 7 - 4 + 1 = 4.
void show_item(HWND hwnd, LONG index) {
  LONG shown = rows_shown(hwnd);
  LONG top = with_list(hwnd, [](ListData& d, bool) { return d.top; });
  if (index < top) set_top(hwnd, index);
  else if (index >= top + shown) set_top(hwnd, index - shown + 1);
}

// Selects or deselects one item (LIT_NONE: deselects all); with single
// selection choosing an item deselects the others. LN_SELECT when anything
// changed, whoever asked.
bool select_item(HWND hwnd, LONG index, bool on) {
  bool multi = several(hwnd);
  // Three results: -1 for a bad index or a missing window, 0 when nothing had to change, 1 for a
  // change. The caller gets true for the last two, and LN_SELECT goes out after the lock is
  // released.
  int result = with_list(hwnd, [&](ListData& d, bool ok) {
    if (!ok) return -1;
    bool changed = false;
    if (index == LIT_NONE) {
      for (Item& it : d.items) changed |= std::exchange(it.selected, false);
      return int(changed);
    }
    if (index < 0 || index >= LONG(d.items.size())) return -1;
    if (on && !multi)
      for (std::size_t i = 0; i < d.items.size(); ++i)
        if (LONG(i) != index) changed |= std::exchange(d.items[i].selected, false);
    changed |= std::exchange(d.items[std::size_t(index)].selected, on) != on;
    // Deselecting leaves the cursor alone, so the click handler sets it itself before it toggles.
    if (on) d.cursor = index;
    return int(changed);
  });
  if (result < 0) return false;
  if (result > 0) {
    WinInvalidateRect(hwnd, nullptr, true);
    notify(hwnd, LN_SELECT);
  }
  return true;
}

// Lets a caller walk a multiple selection by passing the last index returned. With items 1 and 4
// selected, LIT_FIRST gives 1, then 1 gives 4, then 4 gives LIT_NONE. LIT_CURSOR is tested first
// because it is negative too.
LONG query_selection(HWND hwnd, SHORT after) {
  return with_list(hwnd, [&](ListData& d, bool) -> LONG {
    if (after == LIT_CURSOR) return d.items.empty() ? LIT_NONE : d.cursor;
    for (LONG i = after < 0 ? 0 : after + 1; i < LONG(d.items.size()); ++i)
      if (d.items[std::size_t(i)].selected) return i;
    return LIT_NONE;
  });
}

std::string folded(std::string s) {
  for (char& ch : s) ch = char(std::tolower(static_cast<unsigned char>(ch)));
  return s;
}

// The first item after `start` (LIT_FIRST: from the first), wrapping
// round, whose text matches: whole, as a prefix or anywhere.
LONG search(HWND hwnd, USHORT flags, SHORT start, const std::string& wanted) {
  return with_list(hwnd, [&](ListData& d, bool) -> LONG {
    LONG n = LONG(d.items.size());
    if (n == 0) return LIT_NONE;
    if (start >= n) return LIT_ERROR;
    std::string key = flags & LSS_CASESENSITIVE ? wanted : folded(wanted);
    // Starting one past `start` and wrapping makes the start item itself the last one tried. With
    // 4 items and start 2 the order is 3, 0, 1, 2, so a lone match is found again.
    LONG from = start < 0 ? 0 : start + 1;
    for (LONG k = 0; k < n; ++k) {
      LONG i = (from + k) % n;
      std::string text = d.items[std::size_t(i)].text;
      if (!(flags & LSS_CASESENSITIVE)) text = folded(text);
      bool hit = flags & LSS_SUBSTRING ? text.find(key) != std::string::npos
                 : flags & LSS_PREFIX  ? text.compare(0, key.size(), key) == 0
                                       : text == key;
      if (hit) return i;
    }
    return LIT_NONE;
  });
}

LONG insert_item(HWND hwnd, SHORT where, const char* text) {
  if (!text) return LIT_ERROR;
  LONG index = with_list(hwnd, [&](ListData& d, bool ok) -> LONG {
    // LIT_SORTDESCENDING is the lowest special position, and anything below it is refused. LIT_END
    // enters neither branch further down and keeps `at` at the size, which appends.
    if (!ok || where < LIT_SORTDESCENDING) return LIT_ERROR;
    if (d.items.size() >= kMaxItems) return LIT_MEMERROR;
    Item item{text, 0, false};
    std::size_t at = d.items.size();
    if (where == LIT_SORTASCENDING || where == LIT_SORTDESCENDING) {
      auto before = [&](const Item& other) {
        // The search stops at the first item that must come after the new one, comparing bytes and
        // so case. The test is strict: a second "b" added to "a", "b", "c" gets index 2, behind
        // its equal. The items must already be in this order.
        return where == LIT_SORTASCENDING ? other.text > item.text : other.text < item.text;
      };
      at = std::size_t(std::find_if(d.items.begin(), d.items.end(), before) - d.items.begin());
    } else if (where >= 0) {
      at = std::min<std::size_t>(std::size_t(where), d.items.size());
    }
    d.items.insert(d.items.begin() + LONG(at), item);
    // Keeps the cursor on the same item when a row goes in at or above it: cursor 2 with an insert
    // at 1 becomes 3. An insert into an empty list leaves it at 0.
    if (d.cursor >= LONG(at) && d.items.size() > 1) ++d.cursor;
    return LONG(at);
  });
  if (index >= 0) {
    update_scroll_bar(hwnd);
    WinInvalidateRect(hwnd, nullptr, true);
  }
  return index;
}

// Removes one item, or all with index < 0; the number of items left.
LONG delete_items(HWND hwnd, LONG index) {
  LONG left = with_list(hwnd, [&](ListData& d, bool) {
    if (index < 0) {
      d.items.clear();
      d.top = d.cursor = 0;
    } else if (index < LONG(d.items.size())) {
      d.items.erase(d.items.begin() + index);
      // Removing an item above the cursor pulls it up by one. Removing the cursor item keeps the
      // index, which then names the following item, unless it was the last: with 5 items, cursor 4
      // and index 4, the cursor becomes 3. The max holds it at 0 when the list runs empty.
      if (d.cursor > index || d.cursor >= LONG(d.items.size())) d.cursor = std::max<LONG>(0, d.cursor - 1);
    }
    return LONG(d.items.size());
  });
  // Passing the present top back through set_top clamps it to the shorter list: with 10 items, 4
  // rows and top 6, one deletion makes it 5.
  set_top(hwnd, with_list(hwnd, [](ListData& d, bool) { return d.top; }));
  update_scroll_bar(hwnd);
  WinInvalidateRect(hwnd, nullptr, true);
  return left;
}

// The item under (x, y), or -1.
LONG item_at(HWND hwnd, LONG x, LONG y) {
  RECTL a = item_area(hwnd);
  if (x < a.xLeft || x >= a.xRight || y < a.yBottom || y >= a.yTop) return -1;
  LONG h = row_height(hwnd);
  return with_list(hwnd, [&](ListData& d, bool) -> LONG {
    // PM's y grows upward, so rows are counted down from yTop, which itself lies outside. With
    // yTop 100 and rows of 16, y 99 to 84 is the first row and 83 begins the second.
    LONG i = d.top + (a.yTop - 1 - y) / h;
    return i < LONG(d.items.size()) ? i : -1;
  });
}

// Moves the cursor by a user's key or click; single selection follows it.
void move_cursor(HWND hwnd, LONG to) {
  LONG n = with_list(hwnd, [](ListData& d, bool) { return LONG(d.items.size()); });
  if (n == 0) return;
  to = std::clamp<LONG>(to, 0, n - 1);
  // Needed for multiple selection, where select_item is not called and the cursor moves without
  // touching the selection.
  with_list(hwnd, [&](ListData& d, bool) { return d.cursor = to; });
  if (!several(hwnd)) select_item(hwnd, to, true);
  show_item(hwnd, to);
  WinInvalidateRect(hwnd, nullptr, true);
}

bool list_key(HWND hwnd, USHORT flags, char32_t ch, USHORT vk) {
  ListData d = with_list(hwnd, [](ListData& x, bool) { return x; });
  LONG page = rows_shown(hwnd);
  if (flags & KC_VIRTUALKEY) {
    switch (vk) {
      case VK_UP: move_cursor(hwnd, d.cursor - 1); return true;
      case VK_DOWN: move_cursor(hwnd, d.cursor + 1); return true;
      case VK_PAGEUP: move_cursor(hwnd, d.cursor - page); return true;
      case VK_PAGEDOWN: move_cursor(hwnd, d.cursor + page); return true;
      case VK_HOME: move_cursor(hwnd, 0); return true;
      case VK_END: move_cursor(hwnd, LONG(d.items.size()) - 1); return true;
      case VK_SPACE:
        if (d.cursor < LONG(d.items.size()))
          select_item(hwnd, d.cursor, several(hwnd) ? !d.items[std::size_t(d.cursor)].selected : true);
        return true;
      case VK_ENTER:
      case VK_NEWLINE: notify(hwnd, LN_ENTER); return true;
      default: break;
    }
  }
  // A character goes to the next item starting with it.
  if ((flags & KC_CHAR) && ch > 0x20 && ch < 0x80 && !(flags & (KC_CTRL | KC_ALT))) {
    std::string key(1, char(ch));
    // The item at the cursor is tried last, so repeating a letter steps through the items that
    // begin with it and wraps at the end.
    LONG i = search(hwnd, LSS_PREFIX, SHORT(d.items.empty() ? LIT_FIRST : d.cursor), key);
    if (i >= 0) move_cursor(hwnd, i);
    return true;
  }
  return false;
}

void paint_list(HWND hwnd) {
  ListData d = with_list(hwnd, [](ListData& x, bool) { return x; });
  ULONG style = style_of(hwnd);
  bool focused = WinQueryFocus(HWND_DESKTOP) == hwnd;
  RECTL r;
  HPS hps = begin_rgb_paint(hwnd, r);
  select_control_font(hps, hwnd);
  LONG back = back_colour(hwnd, sys_rgb(SYSCLR_WINDOW));
  LONG fore = (style & WS_DISABLED) ? sys_rgb(SYSCLR_BUTTONDARK) : text_colour(hwnd);
  draw_bevel(hps, r, false);
  RECTL field{r.xLeft + 1, r.yBottom + 1, r.xRight - 1, r.yTop - 1};
  WinFillRect(hps, &field, back);
  RECTL a = item_area(hwnd);
  LONG h = row_height(hwnd);
  for (LONG i = d.top, y = a.yTop; i < LONG(d.items.size()) && y - h >= a.yBottom; ++i, y -= h) {
    const Item& it = d.items[std::size_t(i)];
    RECTL row{a.xLeft, y - h, a.xRight, y};
    LONG f = fore, b = back;
    if (it.selected) {
      f = sys_rgb(SYSCLR_HILITEFOREGROUND);
      b = sys_rgb(SYSCLR_HILITEBACKGROUND);
      WinFillRect(hps, &row, b);
    }
    RECTL text{row.xLeft + 2, row.yBottom, row.xRight - 1, row.yTop};
    WinDrawText(hps, -1, it.text.c_str(), &text, f, b, DT_LEFT | DT_VCENTER);
    if (focused && i == d.cursor) draw_focus_rect(hps, row, it.selected ? f : fore);
  }
  // An empty list has no cursor item, so the frame goes where the first row would be and still
  // shows the focus.
  if (focused && d.items.empty()) draw_focus_rect(hps, {a.xLeft, a.yTop - h, a.xRight, a.yTop}, fore);
  WinEndPaint(hps);
}

// Places the bar one pixel inside the window's edge, then refreshes its range, since a new height
// changes the number of rows shown. WM_CREATE makes the bar with size 0 and relies on this call to
// give it its place.
void layout(HWND hwnd) {
  RECTL r;
  WinQueryWindowRect(hwnd, &r);
  LONG b = scroll_bar_breadth();
  WinSetWindowPos(WinWindowFromID(hwnd, kVertScrollId), HWND_TOP, r.xRight - 1 - b, r.yBottom + 1, b,
                  r.yTop - r.yBottom - 2, SWP_MOVE | SWP_SIZE | SWP_SHOW);
  update_scroll_bar(hwnd);
}

}  // namespace

MRESULT listbox_proc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  switch (msg) {
    case WM_CREATE:
      attach_data<ListData>(hwnd);
      WinCreateWindow(hwnd, WC_SCROLLBAR, "", WS_VISIBLE | SBS_VERT, 0, 0, 0, 0, hwnd, HWND_TOP, kVertScrollId,
                      nullptr, nullptr);
      layout(hwnd);
      return nullptr;
    case WM_SIZE:
      layout(hwnd);
      return nullptr;
    case WM_PAINT:
      paint_list(hwnd);
      return nullptr;
    case WM_CHAR: {
      USHORT flags = SHORT1FROMMP(mp1);
      if (!(flags & KC_KEYUP) && !(style_of(hwnd) & WS_DISABLED) &&
          list_key(hwnd, flags, CHARFROMMP(mp2), SHORT2FROMMP(mp2)))
        return MRFROMLONG(1);
      return WinDefWindowProc(hwnd, msg, mp1, mp2);
    }
    case WM_BUTTON1DOWN: {
      WinSetFocus(HWND_DESKTOP, hwnd);
      LONG i = item_at(hwnd, SHORT(SHORT1FROMMP(mp1)), SHORT(SHORT2FROMMP(mp1)));
      if (i < 0) return MRFROMLONG(1);
      if (several(hwnd)) {
        // select_item moves the cursor only when it selects, so the cursor is set here to cover a
        // toggle to off as well.
        bool on = with_list(hwnd, [&](ListData& d, bool) {
          d.cursor = i;
          return !d.items[std::size_t(i)].selected;
        });
        select_item(hwnd, i, on);
      } else {
        move_cursor(hwnd, i);
      }
      WinInvalidateRect(hwnd, nullptr, true);
      return MRFROMLONG(1);
    }
    case WM_BUTTON1DBLCLK:
      if (item_at(hwnd, SHORT(SHORT1FROMMP(mp1)), SHORT(SHORT2FROMMP(mp1))) >= 0) notify(hwnd, LN_ENTER);
      return MRFROMLONG(1);
    case WM_VSCROLL: {
      LONG top = with_list(hwnd, [](ListData& d, bool) { return d.top; });
      LONG page = rows_shown(hwnd);
      switch (SHORT2FROMMP(mp2)) {
        case SB_LINEUP: set_top(hwnd, top - 1); break;
        case SB_LINEDOWN: set_top(hwnd, top + 1); break;
        case SB_PAGEUP: set_top(hwnd, top - page); break;
        case SB_PAGEDOWN: set_top(hwnd, top + page); break;
        case SB_SLIDERTRACK:
        // The slider position can be used as a top index because update_scroll_bar gave the bar
        // that range.
        case SB_SLIDERPOSITION: set_top(hwnd, SHORT(SHORT1FROMMP(mp2))); break;
        default: break;
      }
      return nullptr;
    }
    case WM_SETFOCUS:
      WinInvalidateRect(hwnd, nullptr, true);
      notify(hwnd, LONGFROMMP(mp2) ? LN_SETFOCUS : LN_KILLFOCUS);
      return nullptr;
    case WM_ENABLE:
      WinInvalidateRect(hwnd, nullptr, true);
      return nullptr;
    case WM_QUERYDLGCODE:
      return nullptr;
    case LM_QUERYITEMCOUNT:
      return MRFROMLONG(with_list(hwnd, [](ListData& d, bool) { return ULONG(d.items.size()); }));
    case LM_INSERTITEM:
      // The result is cut to 16 bits, so a negative code comes back as a large USHORT, -1 as
      // 0xFFFF, and the caller must read it as a SHORT. kMaxItems keeps real indexes below 0x8000
      // and so apart from the codes.
      return MRFROMSHORT(USHORT(insert_item(hwnd, SHORT(SHORT1FROMMP(mp1)), static_cast<const char*>(mp2))));
    case LM_DELETEITEM:
      // A negative index must not reach delete_items, where it means every item. 0x7FFFFFFF lies
      // past the end instead, so nothing is removed and the present count is returned.
      return MRFROMLONG(ULONG(delete_items(hwnd, SHORT(SHORT1FROMMP(mp1)) < 0 ? 0x7FFFFFFF : SHORT(SHORT1FROMMP(mp1)))));
    case LM_DELETEALL:
      delete_items(hwnd, -1);
      return MRFROMLONG(1);
    case LM_SETTOPINDEX:
      set_top(hwnd, SHORT(SHORT1FROMMP(mp1)));
      return MRFROMLONG(1);
    case LM_QUERYTOPINDEX:
      return MRFROMSHORT(USHORT(with_list(hwnd, [](ListData& d, bool) -> LONG {
        return d.items.empty() ? LIT_NONE : d.top;
      })));
    case LM_SELECTITEM: {
      SHORT index = SHORT(SHORT1FROMMP(mp1));
      bool ok = select_item(hwnd, index, LONGFROMMP(mp2) != 0);
      if (ok && index >= 0 && LONGFROMMP(mp2)) show_item(hwnd, index);
      return MRFROMLONG(ok);
    }
    case LM_QUERYSELECTION:
      return MRFROMSHORT(USHORT(query_selection(hwnd, SHORT(SHORT1FROMMP(mp1)))));
    case LM_SETITEMTEXT: {
      if (!mp2) return nullptr;
      bool ok = with_list(hwnd, [&](ListData& d, bool) {
        SHORT i = SHORT(SHORT1FROMMP(mp1));
        if (i < 0 || i >= LONG(d.items.size())) return false;
        d.items[std::size_t(i)].text = static_cast<const char*>(mp2);
        return true;
      });
      if (ok) WinInvalidateRect(hwnd, nullptr, true);
      return MRFROMLONG(ok);
    }
    case LM_QUERYITEMTEXTLENGTH:
      return MRFROMSHORT(USHORT(with_list(hwnd, [&](ListData& d, bool) -> LONG {
        SHORT i = SHORT(SHORT1FROMMP(mp1));
        if (i < 0 || i >= LONG(d.items.size())) return LIT_ERROR;
        // Capped so that the length of a long text cannot look like a negative code when it is
        // read as a SHORT.
        return LONG(std::min<std::size_t>(d.items[std::size_t(i)].text.size(), 0x7FFF));
      })));
    case LM_QUERYITEMTEXT: {
      // At most size-1 bytes (never a part of a character) and a NUL.
      auto* buffer = static_cast<char*>(mp2);
      USHORT size = SHORT2FROMMP(mp1);
      // A size of 0 leaves no room for the NUL, and size - 1u below would wrap to a huge number.
      if (!buffer || size == 0) return nullptr;
      std::string text = with_list(hwnd, [&](ListData& d, bool) -> std::string {
        SHORT i = SHORT(SHORT1FROMMP(mp1));
        return i < 0 || i >= LONG(d.items.size()) ? std::string() : d.items[std::size_t(i)].text;
      });
      os::truncate_utf8(text, size - 1u);
      std::copy(text.begin(), text.end(), buffer);
      buffer[text.size()] = '\0';
      return MRFROMSHORT(USHORT(text.size()));
    }
    case LM_SETITEMHANDLE:
    case LM_QUERYITEMHANDLE: {
      return MRFROMLONG(with_list(hwnd, [&](ListData& d, bool) -> ULONG {
        SHORT i = SHORT(SHORT1FROMMP(mp1));
        // 0 stands for a bad index in both messages, so a query cannot tell that from an item
        // whose handle is 0.
        if (i < 0 || i >= LONG(d.items.size())) return 0;
        if (msg == LM_QUERYITEMHANDLE) return d.items[std::size_t(i)].handle;
        d.items[std::size_t(i)].handle = LONGFROMMP(mp2);
        return 1;
      }));
    }
    case LM_SEARCHSTRING:
      if (!mp2) return MRFROMSHORT(USHORT(LIT_ERROR));
      return MRFROMSHORT(USHORT(
          search(hwnd, SHORT1FROMMP(mp1), SHORT(SHORT2FROMMP(mp1)), static_cast<const char*>(mp2))));
    case LM_SETITEMHEIGHT: {
      LONG h = SHORT(SHORT1FROMMP(mp1));
      if (h <= 0) return nullptr;
      with_list(hwnd, [&](ListData& d, bool) { return d.item_height = h; });
      layout(hwnd);
      WinInvalidateRect(hwnd, nullptr, true);
      return MRFROMLONG(1);
    }
    default:
      return WinDefWindowProc(hwnd, msg, mp1, mp2);
  }
}

}  // namespace zvx::pm
