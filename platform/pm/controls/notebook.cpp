// The notebook: pages in order, each with an optional major or minor tab,
// a status line text and a page window, which the notebook shows (sized to
// the page area when the page asks for that) while its page is on top.
// Major tabs run along the top; the minor tabs of the section on top (the
// pages after its major page, up to the next major one) in a second row;
// the status line and the two page buttons (previous, next) at the bottom.
// The owner hears of every turn (BKN_PAGESELECTEDPENDING, which may refuse
// it, then BKN_PAGESELECTED), of deleted pages and of a new page size.
#include "platform/pm/controls/controls.h"

#include <cstring>

namespace zvx::pm {

namespace {

// Everything one page carries. An id, window, data or bitmap of 0 stands for none, and the queries
// on an unknown page answer 0 as well.
struct Page {
  ULONG id = 0;
  USHORT style = 0;
  std::string tab, status;
  HWND window = 0;
  ULONG data = 0;
  LHANDLE bitmap = 0;
};

// The state kept per notebook window, read and changed under the core lock. The order of pages
// carries meaning: it decides which section a page falls in. top is either 0 or the id of a page
// still in pages, so code that erases pages must reset it. Pages are referred to by id because
// indices shift with every insertion and deletion.
struct BookData : ControlData {
  std::vector<Page> pages;
  // Starts at 1 and only counts up, which leaves 0 free to mean no page and keeps the id of a
  // deleted page from going to a later one.
  ULONG next_id = 1;
  ULONG top = 0;  // the page on top, 0 when there is none
  // Sizes set through BKM_SETDIMENSIONS. Zero means not set, and layout_of then derives the size
  // from the font and, for tab widths, the text.
  LONG major_cx = 0, major_cy = 0, minor_cx = 0, minor_cy = 0, button_cx = 0, button_cy = 0;

  LONG index_of(ULONG id) const {
    for (std::size_t i = 0; i < pages.size(); ++i)
      if (pages[i].id == id) return LONG(i);
    return -1;
  }
  // The pointer goes into the vector, so use it under the lock and drop it before pages are
  // inserted or erased.
  Page* find(ULONG id) {
    LONG i = index_of(id);
    return i < 0 ? nullptr : &pages[std::size_t(i)];
  }
  // The index of the major page whose section holds page i, or -1.
  LONG section_of(LONG i) const {
    // Walks back from i, so a major page is its own section. Pages ahead of the first major page
    // have no section and give -1, as does an i of -1, for which the loop doesn't run.
    for (; i >= 0; --i)
      if (pages[std::size_t(i)].style & BKA_MAJOR) return i;
    return -1;
  }
};

BookData* book(HWND hwnd) { return data_of<BookData>(hwnd); }

// One tab ready to draw or hit-test. The text is a copy, so paint can use it after the lock is
// released and the page may have changed.
struct Tab {
  ULONG id;
  RECTL r;
  std::string text;
  bool top;
};

// All rectangles are in window coordinates with y growing upwards, so yTop is the larger value.
// The layout is worked out afresh at each use and not stored, which keeps painting, mouse hits and
// page window placement in agreement.
struct BookLayout {
  RECTL page_area;  // the bevelled page, status line included
  RECTL page;       // where page windows go
  RECTL status;
  RECTL prev, next;  // page buttons
  std::vector<Tab> major, minor;
};

// What the layout needs of the window, gathered before the core lock is
// taken (the window calls take it themselves).
struct BookEnv {
  RECTL rect;
  ControlFont font;
};
// Call this before taking the core lock, then hand the result to layout_of inside it.
BookEnv env_of(HWND hwnd) {
  BookEnv e;
  WinQueryWindowRect(hwnd, &e.rect);
  e.font = control_font(hwnd);
  return e;
}

// Works from the top edge down for the tab rows and from the bottom edge up for the status line;
// the page window gets what is left between. The caller holds the lock, since d is read
// throughout.
BookLayout layout_of(const BookEnv& e, const BookData& d) {
  const RECTL& r = e.rect;
  const ControlFont& font = e.font;
  LONG lh = line_height(font);
  LONG major_h = d.major_cy ? d.major_cy : lh + 8;
  LONG minor_h = d.minor_cy ? d.minor_cy : lh + 6;
  LONG button_w = d.button_cx ? d.button_cx : lh + 8, button_h = d.button_cy ? d.button_cy : lh + 8;
  BookLayout l;
  LONG top_index = d.index_of(d.top), section = top_index < 0 ? -1 : d.section_of(top_index);
  LONG x = r.xLeft + 2;
  bool any_minor = false;
  for (std::size_t i = 0; i < d.pages.size(); ++i) {
    const Page& p = d.pages[i];
    if (p.style & BKA_MAJOR) {
      // A fixed width wins over the measured one. Otherwise the tab is as wide as its text plus
      // 16, so a 40 wide text gives a tab of 56.
      LONG w = d.major_cx ? d.major_cx : pm_text_width(font.points, font.style, p.tab) + 16;
      l.major.push_back({p.id, {x, r.yTop - major_h, x + w, r.yTop}, p.tab, LONG(i) == section});
      x += w;
    }
  }
  // y is the lower edge of the tab rows so far. With a window top of 300 and a line height of 16,
  // the major row takes 24 and leaves y at 276; a minor row takes 22 more, so the page area ends
  // at 254 and the page window at 250.
  LONG y = r.yTop - (l.major.empty() ? 0 : major_h);
  x = r.xLeft + 6;
  // When the top page lies before the first major page, section is -1 and the scan starts at page
  // 0, so those leading pages form a row of their own. With no page on top there is no minor row.
  if (section >= 0 || top_index >= 0)
    for (std::size_t i = std::size_t(std::max<LONG>(section, 0)); i < d.pages.size(); ++i) {
      const Page& p = d.pages[i];
      // The section's own major page must not end the scan; the next major page does.
      if (LONG(i) != section && (p.style & BKA_MAJOR)) break;
      if (!(p.style & BKA_MINOR)) continue;
      any_minor = true;
      LONG w = d.minor_cx ? d.minor_cx : pm_text_width(font.points, font.style, p.tab) + 12;
      l.minor.push_back({p.id, {x, y - minor_h, x + w, y}, p.tab, p.id == d.top});
      x += w;
    }
  // The row takes up height only if this section has minor pages, so the page rectangle can change
  // from one section to another. That is why a turn has to place the windows again.
  if (any_minor) y -= minor_h;
  l.page_area = {r.xLeft, r.yBottom, r.xRight, y};
  // High enough for the text or the buttons, whichever is larger. With a line height of 16 and
  // buttons 10 high this is max(20, 10) + 4 = 24, and the buttons sit 2 + (24 - 4 - 10) / 2 = 7
  // above the bottom edge, centred in the strip.
  LONG status_h = std::max(lh + 4, button_h) + 4;
  l.status = {r.xLeft + 4, r.yBottom + 2, r.xRight - 2 * button_w - 8, r.yBottom + status_h - 2};
  l.next = {r.xRight - button_w - 3, r.yBottom + 2 + (status_h - 4 - button_h) / 2, r.xRight - 3, 0};
  l.next.yTop = l.next.yBottom + button_h;
  l.prev = {l.next.xLeft - button_w - 1, l.next.yBottom, l.next.xLeft - 1, l.next.yTop};
  l.page = {r.xLeft + 4, r.yBottom + status_h, r.xRight - 4, y - 4};
  // In a window too small for its margins the edges would cross. The page collapses to an empty
  // rectangle instead, so place_windows never passes on a negative size.
  if (l.page.xRight < l.page.xLeft) l.page.xRight = l.page.xLeft;
  if (l.page.yTop < l.page.yBottom) l.page.yTop = l.page.yBottom;
  return l;
}

// Left and bottom edges count, right and top ones don't, so the shared edge of two neighbouring
// tabs belongs to just one of them.
bool inside(const RECTL& r, LONG x, LONG y) { return x >= r.xLeft && x < r.xRight && y >= r.yBottom && y < r.yTop; }

// Shows the top page's window (sized to the page when it asks for that)
// and hides the others.
void place_windows(HWND hwnd) {
  // Handles are collected under the lock and the windows shown or hidden after it is released,
  // because window calls take the lock themselves.
  std::vector<std::pair<HWND, bool>> windows;
  RECTL page{};
  bool autosize = false;
  HWND shown = 0;
  {
    [[maybe_unused]] BookEnv e = env_of(hwnd);
    Core& c = core();
    std::lock_guard lk(c.lock);
    BookData* d = book(hwnd);
    if (!d) return;
    page = layout_of(e, *d).page;
    for (const Page& p : d->pages) {
      if (!p.window) continue;
      bool on_top = p.id == d->top;
      windows.push_back({p.window, on_top});
      if (on_top) shown = p.window, autosize = p.style & BKA_AUTOPAGESIZE;
    }
  }
  // Hides before showing. The test against shown matters when one window is attached to several
  // pages: it must stay visible while any of them is on top.
  for (auto [w, on_top] : windows)
    if (!on_top && w != shown) WinShowWindow(w, false);
  if (shown) {
    if (autosize)
      WinSetWindowPos(shown, HWND_TOP, page.xLeft, page.yBottom, page.xRight - page.xLeft,
                      page.yTop - page.yBottom, SWP_MOVE | SWP_SIZE | SWP_ZORDER);
    WinShowWindow(shown, true);
  }
}

// Turns to page `id`: the owner may refuse while the turn is pending.
bool turn_to(HWND hwnd, ULONG id) {
  ULONG current = 0;
  {
    [[maybe_unused]] BookEnv e = env_of(hwnd);
    Core& c = core();
    std::lock_guard lk(c.lock);
    BookData* d = book(hwnd);
    if (!d || !d->find(id)) return false;
    current = d->top;
  }
  // Turning to the page already on top succeeds without any notice to the owner.
  if (current == id) return true;
  PAGESELECTNOTIFY n{hwnd, current, id};
  notify(hwnd, BKN_PAGESELECTEDPENDING, &n);
  // The owner refuses by setting the new page id to 0. Until this point top is untouched, so a
  // query during the pending notice still gives the old page.
  if (n.ulPageIdNew == 0) return false;
  {
    [[maybe_unused]] BookEnv e = env_of(hwnd);
    Core& c = core();
    std::lock_guard lk(c.lock);
    BookData* d = book(hwnd);
    // The owner may have deleted pages while handling the notice, so neither the data nor the page
    // can be taken as still there.
    if (!d || !d->find(id)) return false;
    d->top = id;
  }
  // Must follow the change of top, which decides both the window to show and the layout it is
  // fitted to. The owner hears of the finished turn after its window is in place.
  place_windows(hwnd);
  WinInvalidateRect(hwnd, nullptr, false);
  PAGESELECTNOTIFY done{hwnd, current, id};
  notify(hwnd, BKN_PAGESELECTED, &done);
  return true;
}

// The page `step` pages away from the top one (among major pages only
// with `majors`), 0 when there is none.
ULONG page_from_top(HWND hwnd, LONG step, bool majors) {
  [[maybe_unused]] BookEnv e = env_of(hwnd);
  Core& c = core();
  std::lock_guard lk(c.lock);
  BookData* d = book(hwnd);
  if (!d) return 0;
  LONG i = d->index_of(d->top);
  if (i < 0) return 0;
  LONG dir = step < 0 ? -1 : 1;
  for (LONG left = std::abs(step); left > 0;) {
    i += dir;
    // Running off either end gives 0 and doesn't stop at the last page reached, so callers leave
    // the notebook as it is.
    if (i < 0 || i >= LONG(d->pages.size())) return 0;
    if (!majors || (d->pages[std::size_t(i)].style & BKA_MAJOR)) --left;
  }
  return d->pages[std::size_t(i)].id;
}

// Takes a copy of the layout and status text under the lock and does the drawing without it.
void paint(HWND hwnd) {
  BookLayout l;
  std::string status;
  // These stay true when no page is on top, which dims both arrows.
  bool first = true, last = true;
  ULONG style = style_of(hwnd);
  {
    [[maybe_unused]] BookEnv e = env_of(hwnd);
    Core& c = core();
    std::lock_guard lk(c.lock);
    BookData* d = book(hwnd);
    if (!d) return;
    l = layout_of(e, *d);
    LONG i = d->index_of(d->top);
    if (i >= 0) {
      const Page& p = d->pages[std::size_t(i)];
      // A stored status text stays hidden unless the page was inserted with this style.
      if (p.style & BKA_STATUSTEXTON) status = p.status;
      first = i == 0;
      last = i + 1 == LONG(d->pages.size());
    }
  }
  bool focused = WinQueryFocus(HWND_DESKTOP) == hwnd;
  bool disabled = style & WS_DISABLED;
  RECTL r;
  HPS hps = begin_rgb_paint(hwnd, r);
  select_control_font(hps, hwnd);
  LONG back = back_colour(hwnd, sys_rgb(SYSCLR_DIALOGBACKGROUND));
  LONG fore = disabled ? sys_rgb(SYSCLR_BUTTONDARK) : text_colour(hwnd);
  LONG face = sys_rgb(SYSCLR_BUTTONMIDDLE);
  WinFillRect(hps, &r, back);
  WinFillRect(hps, &l.page_area, face);
  // The page bevel has to be drawn before the tabs, because the tab on top paints over part of its
  // upper edge.
  draw_bevel(hps, l.page_area, true);
  ULONG tab_align = (style & BKS_TABTEXTCENTER) ? DT_CENTER : (style & BKS_TABTEXTRIGHT) ? DT_RIGHT : DT_CENTER;
  auto draw_tabs = [&](const std::vector<Tab>& tabs) {
    for (const Tab& t : tabs) {
      RECTL tr = t.r;
      // The other tabs are drawn 2 lower, so the one on top stands out. Mouse hits still use the
      // full rectangle.
      if (!t.top) tr.yTop -= 2;
      WinFillRect(hps, &tr, face);
      draw_bevel(hps, tr, true);
      if (t.top) {  // the tab on top opens into its page
        RECTL join{tr.xLeft + 1, tr.yBottom - 1, tr.xRight - 1, tr.yBottom + 1};
        WinFillRect(hps, &join, face);
      }
      RECTL text{tr.xLeft + 4, tr.yBottom, tr.xRight - 4, tr.yTop};
      WinDrawText(hps, -1, t.text.c_str(), &text, fore, 0, tab_align | DT_VCENTER | DT_MNEMONIC);
      if (t.top && focused) draw_focus_rect(hps, {tr.xLeft + 2, tr.yBottom + 2, tr.xRight - 2, tr.yTop - 2}, fore);
    }
  };
  draw_tabs(l.major);
  draw_tabs(l.minor);
  ULONG status_align = (style & BKS_STATUSTEXTCENTER) ? DT_CENTER : (style & BKS_STATUSTEXTRIGHT) ? DT_RIGHT : DT_LEFT;
  RECTL st = l.status;
  WinDrawText(hps, -1, status.c_str(), &st, fore, 0, status_align | DT_VCENTER);
  LONG dim = sys_rgb(SYSCLR_BUTTONDARK), ink = sys_rgb(SYSCLR_WINDOWTEXT);
  WinFillRect(hps, &l.prev, face);
  draw_bevel(hps, l.prev, true);
  draw_arrow(hps, l.prev, Arrow::Left, first || disabled ? dim : ink);
  WinFillRect(hps, &l.next, face);
  draw_bevel(hps, l.next, true);
  draw_arrow(hps, l.next, Arrow::Right, last || disabled ? dim : ink);
  WinEndPaint(hps);
}

// Without a buffer or with a length of 0 it returns the full text length, not counting the
// terminator, so a caller can size its buffer. Otherwise it cuts the text to fit and returns the
// number copied: "Index" into a length of 4 stores "Ind" plus the terminator and returns 3.
LONG copy_text(const std::string& text, BOOKTEXT* out) {
  if (!out || !out->pString || !out->textLen) return LONG(text.size());
  std::size_t n = std::min<std::size_t>(text.size(), out->textLen - 1);
  std::memcpy(out->pString, text.data(), n);
  out->pString[n] = 0;
  return LONG(n);
}

// Runs f on the notebook's data under the core lock, or returns null without calling it when there
// is no data. Work that calls into windows or notifies the owner belongs after this returns; f
// passes what that work needs out through captured variables.
template <class F>
MRESULT locked(HWND hwnd, F f) {
  [[maybe_unused]] BookEnv e = env_of(hwnd);
  Core& c = core();
  std::lock_guard lk(c.lock);
  BookData* d = book(hwnd);
  return d ? f(*d, e) : nullptr;
}

// Returns the new page's id, or null when the order is unknown or BKA_NEXT or BKA_PREV names a
// page that doesn't exist.
MRESULT insert_page(HWND hwnd, ULONG relative, USHORT style, USHORT order) {
  ULONG id = 0;
  bool first_page = false;
  locked(hwnd, [&](BookData& d, [[maybe_unused]] const BookEnv& e) -> MRESULT {
    // Stays negative when no position can be found, which ends the insertion before an id is used
    // up.
    LONG at = -1;
    LONG rel = d.index_of(relative);
    switch (order) {
      case BKA_FIRST: at = 0; break;
      case BKA_LAST: at = LONG(d.pages.size()); break;
      // Goes right after the page itself, not after its section, so placing a page behind a major
      // one makes it the first of that section.
      case BKA_NEXT: at = rel < 0 ? -1 : rel + 1; break;
      // Takes over the index of the relative page and pushes that one back. An unknown page
      // already gives -1.
      case BKA_PREV: at = rel; break;
      case BKA_TOP: {
        LONG t = d.index_of(d.top);
        at = t < 0 ? LONG(d.pages.size()) : t + 1;
        break;
      }
      default: break;
    }
    if (at < 0) return nullptr;
    Page p;
    p.id = d.next_id++;
    // Other bits are dropped, so BKM_QUERYPAGESTYLE reports just these four flags.
    p.style = style & (BKA_MAJOR | BKA_MINOR | BKA_STATUSTEXTON | BKA_AUTOPAGESIZE);
    d.pages.insert(d.pages.begin() + at, p);
    id = p.id;
    // True whenever nothing is on top, not just for an empty notebook. If the owner refused an
    // earlier first turn, the next insertion tries again with its own page.
    first_page = d.top == 0;
    return nullptr;
  });
  if (!id) return nullptr;
  if (first_page) turn_to(hwnd, id);
  WinInvalidateRect(hwnd, nullptr, false);
  return MRFROMLONG(id);
}

// Erases the pages first and then, with the lock released, tells the owner of each one. By the
// time a notice arrives the page can no longer be queried.
MRESULT delete_pages(HWND hwnd, ULONG id, USHORT how) {
  std::vector<Page> gone;
  ULONG new_top = 0;
  bool top_gone = false;
  MRESULT ok = locked(hwnd, [&](BookData& d, [[maybe_unused]] const BookEnv& e) -> MRESULT {
    LONG from = 0, to = LONG(d.pages.size());  // [from, to)
    if (how & BKA_ALL) {
    } else {
      LONG i = d.index_of(id);
      if (i < 0) return nullptr;
      from = i, to = i + 1;
      // With BKA_TAB a major page takes its section along. For A (major), b, c, D (major),
      // deleting A moves the end from 1 to 3 and leaves D; deleting b removes b alone.
      if ((how & BKA_TAB) && (d.pages[std::size_t(i)].style & BKA_MAJOR))
        while (to < LONG(d.pages.size()) && !(d.pages[std::size_t(to)].style & BKA_MAJOR)) ++to;
    }
    // Has to be looked up before the erase, while the index still matches the range. With no page
    // on top it is -1 and falls outside every range.
    LONG top_index = d.index_of(d.top);
    top_gone = top_index >= from && top_index < to;
    gone.assign(d.pages.begin() + from, d.pages.begin() + to);
    d.pages.erase(d.pages.begin() + from, d.pages.begin() + to);
    if (top_gone) {
      d.top = 0;
      // Picks the page that moved into the gap, or the last one if the gap was at the end.
      // Deleting index 4 of five pages gives min(4, 3) = 3; deleting index 1 gives the former page
      // 2.
      if (!d.pages.empty()) new_top = d.pages[std::size_t(std::min<LONG>(from, LONG(d.pages.size()) - 1))].id;
    }
    return MRFROMLONG(1);
  });
  if (!ok) return nullptr;
  for (const Page& p : gone) {
    // The page is out of the list, so place_windows would no longer find this window to hide it.
    // It is not destroyed here; its handle goes to the owner with the page's data and bitmap.
    if (p.window) WinShowWindow(p.window, false);
    DELETENOTIFY n{hwnd, p.window, p.data, p.bitmap};
    notify(hwnd, BKN_PAGEDELETED, &n);
  }
  // top is already 0, so this counts as a turn from no page. The owner can refuse it too, and then
  // no page is on top.
  if (new_top) turn_to(hwnd, new_top);
  WinInvalidateRect(hwnd, nullptr, false);
  return MRFROMLONG(1);
}

// Page Up and Page Down move by single pages, Left and Right by major pages. These keys count as
// handled even at either end, where no turn follows; others return null and go on to the default
// procedure.
MRESULT on_char(HWND hwnd, MPARAM mp1, MPARAM mp2) {
  USHORT flags = SHORT1FROMMP(mp1), vk = SHORT2FROMMP(mp2);
  if ((flags & KC_KEYUP) || !(flags & KC_VIRTUALKEY)) return nullptr;
  ULONG to = 0;
  if (vk == VK_PAGEUP || vk == VK_PAGEDOWN) to = page_from_top(hwnd, vk == VK_PAGEUP ? -1 : 1, false);
  else if ((vk == VK_LEFT || vk == VK_RIGHT) && !(flags & (KC_ALT | KC_CTRL)))
    to = page_from_top(hwnd, vk == VK_LEFT ? -1 : 1, true);
  else return nullptr;
  if (to) turn_to(hwnd, to);
  return MRFROMLONG(1);
}

}  // namespace

MRESULT notebook_proc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  switch (msg) {
    case WM_CREATE:
      attach_data<BookData>(hwnd);
      return nullptr;
    case WM_PAINT:
      paint(hwnd);
      return nullptr;
    case WM_SIZE:
      // Windows are fitted before the owner hears of the new size.
      place_windows(hwnd);
      notify(hwnd, BKN_NEWPAGESIZE, MPFROMHWND(hwnd));
      return nullptr;
    case BKM_INSERTPAGE:
      return insert_page(hwnd, LONGFROMMP(mp1), SHORT1FROMMP(mp2), SHORT2FROMMP(mp2));
    case BKM_DELETEPAGE:
      return delete_pages(hwnd, LONGFROMMP(mp1), SHORT1FROMMP(mp2));
    case BKM_TURNTOPAGE:
      return MRFROMLONG(turn_to(hwnd, LONGFROMMP(mp1)));
    case BKM_QUERYPAGECOUNT: {
      ULONG id = LONGFROMMP(mp1);
      USHORT kind = SHORT1FROMMP(mp2);
      return locked(hwnd, [&](BookData& d, [[maybe_unused]] const BookEnv& e) -> MRESULT {
        // Counts from the given page, itself included, to the end of the notebook and not just of
        // its section; an id of 0 counts from the start. With neither major nor minor asked for,
        // every page in that range counts.
        LONG from = id ? d.index_of(id) : 0;
        if (from < 0) return MRFROMSHORT(0);
        ULONG n = 0;
        for (std::size_t i = std::size_t(from); i < d.pages.size(); ++i)
          n += !(kind & (BKA_MAJOR | BKA_MINOR)) || (d.pages[i].style & kind & (BKA_MAJOR | BKA_MINOR));
        return MRFROMLONG(n);
      });
    }
    case BKM_QUERYPAGEID: {
      ULONG id = LONGFROMMP(mp1);
      USHORT which = SHORT1FROMMP(mp2), kind = SHORT2FROMMP(mp2) & (BKA_MAJOR | BKA_MINOR);
      return locked(hwnd, [&](BookData& d, [[maybe_unused]] const BookEnv& e) -> MRESULT {
        auto fits = [&](std::size_t i) { return !kind || (d.pages[i].style & kind); };
        LONG n = LONG(d.pages.size());
        // The page on top is returned whatever kind was asked for, and the id in mp1 plays no
        // part.
        if (which == BKA_TOP) return MRFROMLONG(d.top);
        if (which == BKA_FIRST || which == BKA_LAST) {
          for (LONG k = 0; k < n; ++k) {
            std::size_t i = std::size_t(which == BKA_FIRST ? k : n - 1 - k);
            if (fits(i)) return MRFROMLONG(d.pages[i].id);
          }
          return nullptr;
        }
        LONG at = d.index_of(id);
        if (at < 0 || (which != BKA_NEXT && which != BKA_PREV)) return nullptr;
        // Starts beside the given page, so that page is never its own answer. Pages of another
        // kind are skipped, and reaching an end gives 0.
        for (LONG i = at + (which == BKA_NEXT ? 1 : -1); i >= 0 && i < n; i += which == BKA_NEXT ? 1 : -1)
          if (fits(std::size_t(i))) return MRFROMLONG(d.pages[std::size_t(i)].id);
        return nullptr;
      });
    }
    case BKM_QUERYPAGEDATA:
      return locked(hwnd, [&](BookData& d, [[maybe_unused]] const BookEnv& e) -> MRESULT {
        Page* p = d.find(LONGFROMMP(mp1));
        return MRFROMLONG(p ? p->data : 0);
      });
    case BKM_SETPAGEDATA:
      return locked(hwnd, [&](BookData& d, [[maybe_unused]] const BookEnv& e) -> MRESULT {
        Page* p = d.find(LONGFROMMP(mp1));
        if (p) p->data = LONGFROMMP(mp2);
        return MRFROMLONG(p != nullptr);
      });
    case BKM_QUERYPAGEWINDOWHWND:
      return locked(hwnd, [&](BookData& d, [[maybe_unused]] const BookEnv& e) -> MRESULT {
        Page* p = d.find(LONGFROMMP(mp1));
        return MRFROMLONG(p ? p->window : 0);
      });
    case BKM_SETPAGEWINDOWHWND: {
      HWND window = HWNDFROMMP(mp2);
      // A window of 0 is accepted and detaches the present one.
      if (window && !WinIsWindow(0, window)) return nullptr;
      HWND old = 0;
      MRESULT ok = locked(hwnd, [&](BookData& d, [[maybe_unused]] const BookEnv& e) -> MRESULT {
        Page* p = d.find(LONGFROMMP(mp1));
        if (!p) return nullptr;
        old = p->window;
        p->window = window;
        return MRFROMLONG(1);
      });
      if (!ok) return nullptr;
      // The page has just let go of this window, so place_windows may not know of it. If another
      // page on top uses it too, the call below shows it again.
      if (old && old != window) WinShowWindow(old, false);
      // Page rectangles are in the notebook's coordinates, so the window must be its child before
      // it is placed.
      if (window && WinQueryWindow(window, QW_PARENT) != hwnd) WinSetParent(window, hwnd, false);
      if (window) WinShowWindow(window, false);
      place_windows(hwnd);
      return ok;
    }
    case BKM_SETSTATUSLINETEXT:
    case BKM_SETTABTEXT: {
      const char* text = static_cast<const char*>(PVOIDFROMMP(mp2));
      MRESULT ok = locked(hwnd, [&](BookData& d, [[maybe_unused]] const BookEnv& e) -> MRESULT {
        Page* p = d.find(LONGFROMMP(mp1));
        if (!p) return nullptr;
        (msg == BKM_SETTABTEXT ? p->tab : p->status) = text ? text : "";
        return MRFROMLONG(1);
      });
      WinInvalidateRect(hwnd, nullptr, false);
      return ok;
    }
    case BKM_QUERYSTATUSLINETEXT:
    case BKM_QUERYTABTEXT:
      return locked(hwnd, [&](BookData& d, [[maybe_unused]] const BookEnv& e) -> MRESULT {
        Page* p = d.find(LONGFROMMP(mp1));
        if (!p) return nullptr;
        // A result of 0 can mean an unknown page as well as an empty text.
        return MRFROMLONG(ULONG(copy_text(msg == BKM_QUERYTABTEXT ? p->tab : p->status, static_cast<BOOKTEXT*>(mp2))));
      });
    case BKM_SETTABBITMAP:
      return locked(hwnd, [&](BookData& d, [[maybe_unused]] const BookEnv& e) -> MRESULT {
        Page* p = d.find(LONGFROMMP(mp1));
        if (p) p->bitmap = LONGFROMMP(mp2);
        return MRFROMLONG(p != nullptr);
      });
    case BKM_QUERYTABBITMAP:
      return locked(hwnd, [&](BookData& d, [[maybe_unused]] const BookEnv& e) -> MRESULT {
        Page* p = d.find(LONGFROMMP(mp1));
        return MRFROMLONG(p ? p->bitmap : 0);
      });
    case BKM_QUERYPAGESTYLE:
      return locked(hwnd, [&](BookData& d, [[maybe_unused]] const BookEnv& e) -> MRESULT {
        Page* p = d.find(LONGFROMMP(mp1));
        return MRFROMLONG(p ? p->style : 0);
      });
    case BKM_SETDIMENSIONS: {
      LONG cx = SHORT1FROMMP(mp1), cy = SHORT2FROMMP(mp1);
      USHORT which = SHORT1FROMMP(mp2);
      MRESULT ok = locked(hwnd, [&](BookData& d, [[maybe_unused]] const BookEnv& e) -> MRESULT {
        // Setting a size to 0 brings back the one derived from the font. Width and height are
        // separate, so one can be fixed and the other left to follow.
        if (which == BKA_MAJORTAB) d.major_cx = cx, d.major_cy = cy;
        else if (which == BKA_MINORTAB) d.minor_cx = cx, d.minor_cy = cy;
        else if (which == BKA_PAGEBUTTON) d.button_cx = cx, d.button_cy = cy;
        else return nullptr;
        return MRFROMLONG(1);
      });
      if (ok) {
        // New tab or button sizes move the page rectangle, so the top page's window may need a new
        // size as well.
        place_windows(hwnd);
        WinInvalidateRect(hwnd, nullptr, false);
      }
      return ok;
    }
    case BKM_CALCPAGERECT: {
      // mp2 true: the page rectangle of a notebook rectangle; false: the
      // other way round. The notebook's own layout gives the margins.
      auto* rect = static_cast<RECTL*>(PVOIDFROMMP(mp1));
      if (!rect) return nullptr;
      bool to_page = LONGFROMMP(mp2);
      return locked(hwnd, [&](BookData& d, [[maybe_unused]] const BookEnv& e) -> MRESULT {
        const RECTL& w = e.rect;
        RECTL p = layout_of(e, d).page;
        // The four margins between window and page under the present layout, minor row included if
        // one is showing. With 4 at left and right and 28 at top and bottom, {0, 0, 200, 300}
        // becomes {4, 28, 196, 272}, and the opposite sign leads back.
        LONG l = p.xLeft - w.xLeft, b = p.yBottom - w.yBottom, rr = w.xRight - p.xRight, t = w.yTop - p.yTop;
        int s = to_page ? 1 : -1;
        *rect = {rect->xLeft + s * l, rect->yBottom + s * b, rect->xRight - s * rr, rect->yTop - s * t};
        return MRFROMLONG(1);
      });
    }
    case BKM_INVALIDATETABS:
    case BKM_SETNOTEBOOKCOLORS:
      WinInvalidateRect(hwnd, nullptr, false);
      return MRFROMLONG(1);
    case WM_BUTTON1DOWN: {
      WinSetFocus(HWND_DESKTOP, hwnd);
      // The cast to SHORT restores the sign, so a negative coordinate doesn't turn into a large
      // positive one.
      LONG x = SHORT(SHORT1FROMMP(mp1)), y = SHORT(SHORT2FROMMP(mp1));
      ULONG to = 0;
      LONG step = 0;
      // Only finds what was hit. The turn comes after the lock is released, since it notifies the
      // owner.
      locked(hwnd, [&](BookData& d, [[maybe_unused]] const BookEnv& e) -> MRESULT {
        BookLayout l = layout_of(e, d);
        for (const auto* tabs : {&l.major, &l.minor})
          for (const Tab& t : *tabs)
            if (inside(t.r, x, y)) to = t.id;
        if (inside(l.prev, x, y)) step = -1;
        if (inside(l.next, x, y)) step = 1;
        return nullptr;
      });
      // A page button overrides a tab hit. At the first or last page this gives 0 and nothing
      // happens.
      if (step) to = page_from_top(hwnd, step, false);
      if (to) turn_to(hwnd, to);
      return MRFROMLONG(1);
    }
    case WM_CHAR:
      if (MRESULT r = on_char(hwnd, mp1, mp2)) return r;
      return WinDefWindowProc(hwnd, msg, mp1, mp2);
    case WM_SETFOCUS:
    case WM_ENABLE:
      // paint reads the focus and the disabled style afresh, so a repaint is enough to update the
      // focus frame and the dimmed colours.
      WinInvalidateRect(hwnd, nullptr, false);
      return nullptr;
    default:
      return WinDefWindowProc(hwnd, msg, mp1, mp2);
  }
}

}  // namespace zvx::pm
