// The window tree, geometry, visibility, text, focus and activation,
// enumeration, presentation parameters, painting and the default procedure.
#include "platform/pm/core/core.h"
#include "platform/pm/gpi/space.h"

#include <algorithm>
#include <cstring>

namespace zvx::pm {

// The child list runs from the topmost window at the front to the lowest at the back. `behind`
// names the sibling that ends up directly above the new entry: with children {A, B}, linking
// behind A gives {A, new, B}. HWND_TOP, 0 and a handle that is not in the list put the window in
// front. Nothing here looks for duplicates or sets the window's parent field, so a caller that
// moves a window removes its old entry first and sets the parent itself.
void link_child(Core& c, Window* parent, HWND hwnd, HWND behind) {
  auto& kids = parent->children;
  if (behind == HWND_BOTTOM) {
    kids.push_back(hwnd);
    return;
  }
  auto it = std::find(kids.begin(), kids.end(), behind);
  if (behind == HWND_TOP || behind == 0 || it == kids.end())
    kids.insert(kids.begin(), hwnd);
  else
    kids.insert(it + 1, hwnd);
  (void)c;
}

// Leaves `w->parent` as it was, so the caller sets the new parent afterwards. A missing parent or
// list entry is simply ignored.
void unlink_child(Core& c, Window* w) {
  if (Window* p = c.find(w->parent)) std::erase(p->children, w->hwnd);
}

// Adds up positions from `w` to its top-level window, whose own position is left out because the
// result is an offset on that window's surface. A button at (5,5) in a client at (10,20) gives
// (15,25); a top-level window gives (0,0). `top` receives the window where the climb stopped, or
// null if a parent is missing. The climb also stops below HWND_OBJECT, so callers that need a
// desktop window must check its parent.
POINTL origin_in_top(Core& c, const Window* w, Window** top) {
  POINTL o{0, 0};
  const Window* cur = w;
  while (cur && cur->parent != HWND_DESKTOP && cur->parent != HWND_OBJECT && cur->parent) {
    o.x += cur->x;
    o.y += cur->y;
    cur = c.find(cur->parent);
  }
  if (top) *top = const_cast<Window*>(cur);
  return o;
}

// Right and top edges are exclusive, so rectangles that merely touch do not overlap: {0,0,10,10}
// and {10,0,20,10} give false. `a` is overwritten even then and may be left inverted, so use it
// only after a true result or handle the empty case.
static bool intersect(RECTL& a, const RECTL& b) {
  a.xLeft = std::max(a.xLeft, b.xLeft);
  a.yBottom = std::max(a.yBottom, b.yBottom);
  a.xRight = std::min(a.xRight, b.xRight);
  a.yTop = std::min(a.yTop, b.yTop);
  return a.xLeft < a.xRight && a.yBottom < a.yTop;
}

// Gives the bounding box and expects two non-empty rectangles; an empty {0,0,0,0} would stretch
// the box to the origin.
static void unite(RECTL& a, const RECTL& b) {
  a.xLeft = std::min(a.xLeft, b.xLeft);
  a.yBottom = std::min(a.yBottom, b.yBottom);
  a.xRight = std::max(a.xRight, b.xRight);
  a.yTop = std::max(a.yTop, b.yTop);
}

// Each window keeps a single update rectangle, so separate areas grow into their bounding box:
// {0,0,10,10} and {50,50,60,60} become {0,0,60,60}. `update` has meaning only while `dirty` is
// set, which is why the first area replaces the old value instead of joining it.
static void add_update(Window* w, const RECTL& r) {
  if (r.xLeft >= r.xRight || r.yBottom >= r.yTop) return;
  if (w->dirty)
    unite(w->update, r);
  else
    w->update = r, w->dirty = true;
  // Wakes a thread waiting on the window's queue, so that it can notice the new paint work.
  if (w->queue) w->queue->cv.notify_all();
}

// Marks `area` (in the coordinates of `w`) for painting in `w` and every
// visible descendant it overlaps.
static void invalidate_down(Core& c, Window* w, RECTL area) {
  RECTL own{0, 0, w->cx, w->cy};
  // Clipping to this window first also limits what its children receive, because they show only
  // inside it.
  if (!intersect(area, own)) return;
  add_update(w, area);
  for (HWND child : w->children) {
    Window* ch = c.find(child);
    // A hidden child hides its whole subtree, so the walk stops here.
    if (!(ch->style & WS_VISIBLE)) continue;
    // The area is shifted into the child's coordinates. {0,0,100,50} seen from a child at (20,10)
    // is {-20,-10,80,40}; the next call cuts off the negative part.
    invalidate_down(c, ch, {area.xLeft - ch->x, area.yBottom - ch->y, area.xRight - ch->x,
                            area.yTop - ch->y});
  }
}

// Invalidates `area` of `w` and of the windows drawn over it: its
// descendants and, at every level up, the higher siblings that overlap.
static void invalidate(Core& c, Window* w, RECTL area) {
  // Windows under one top-level window draw on the same surface and are not clipped against each
  // other. Whatever lies above a repainted area must therefore be painted again, or it would stay
  // overdrawn.
  invalidate_down(c, w, area);
  Window* cur = w;
  while (cur->parent && cur->parent != HWND_DESKTOP && cur->parent != HWND_OBJECT) {
    Window* p = c.find(cur->parent);
    if (!p) break;
    // Siblings are placed relative to the parent, so the area has to be in the parent's
    // coordinates before it is compared with them.
    RECTL in_parent{area.xLeft + cur->x, area.yBottom + cur->y, area.xRight + cur->x,
                    area.yTop + cur->y};
    for (HWND sib : p->children) {
      if (sib == cur->hwnd) break;  // siblings before it in the list are above it
      Window* s = c.find(sib);
      if (!(s->style & WS_VISIBLE)) continue;
      invalidate_down(c, s, {in_parent.xLeft - s->x, in_parent.yBottom - s->y,
                             in_parent.xRight - s->x, in_parent.yTop - s->y});
    }
    area = in_parent;
    cur = p;
  }
}

// The area a window covers must be drawn again (it appeared, moved or went).
void invalidate_window_area(Core& c, Window* w) {
  // A top-level window has its own surface, so marking the window itself is enough. A child shares
  // the surface with its parent, which must fill in what the child uncovers; marking the parent's
  // area also reaches the child if it is visible. Callers that move a window call this before and
  // after the change, to cover the old and the new place.
  Window* p = c.find(w->parent);
  if (!p || w->parent == HWND_DESKTOP || w->parent == HWND_OBJECT) {
    invalidate(c, w, {0, 0, w->cx, w->cy});
    return;
  }
  invalidate(c, p, {w->x, w->y, w->x + w->cx, w->y + w->cy});
}

// Gives the window its drawing surface, filled with white and as large as the window;
// WinSetWindowPos keeps the two sizes equal later. The native window starts hidden, and
// WinShowWindow is what makes the display show it.
TopLevelParams top_level_created(Core&, Window* w) {
  w->surface = std::make_shared<SharedSurface>();
  w->surface->pixels.resize(w->cx, w->cy, 0xFFFFFF);
  TopLevelParams params;
  params.x = w->x, params.y = w->y, params.cx = w->cx, params.cy = w->cy;
  params.title = w->text;
  params.visible = false;
  return params;
}

// A window counts as visible only if it and each ancestor below the desktop have WS_VISIBLE. A
// chain that ends at HWND_OBJECT or at a missing parent is not visible.
static bool visible_chain(Core& c, const Window* w) {
  for (; w; w = c.find(w->parent)) {
    if (!(w->style & WS_VISIBLE)) return false;
    if (w->parent == HWND_DESKTOP) return true;
    if (w->parent == HWND_OBJECT || !w->parent) return false;
  }
  return false;
}

}  // namespace zvx::pm

namespace zvx {
using namespace pm;

// --- Tree -------------------------------------------------------------------------

HWND WinQueryWindow(HWND hwnd, LONG relation) {
  Core& c = core();
  std::lock_guard lk(c.lock);
  Window* w = find_window(c, hwnd);
  if (!w) return 0;
  Window* p = c.find(w->parent);
  // A positive step goes to the next lower sibling and a negative one to the next higher, since
  // the list starts with the topmost window. Both ends give 0.
  auto sibling = [&](int step) -> HWND {
    if (!p) return 0;
    auto& k = p->children;
    auto it = std::find(k.begin(), k.end(), hwnd);
    if (it == k.end()) return 0;
    if (step > 0) return it + 1 == k.end() ? 0 : *(it + 1);
    return it == k.begin() ? 0 : *(it - 1);
  };
  switch (relation) {
    case QW_NEXT: return sibling(1);
    case QW_PREV: return sibling(-1);
    case QW_TOP: return w->children.empty() ? 0 : w->children.front();
    case QW_BOTTOM: return w->children.empty() ? 0 : w->children.back();
    case QW_OWNER: return w->owner;
    case QW_PARENT: return w->parent;
    case QW_FRAMEOWNER: return w->owner;
    default: set_error(PMERR_PARAMETER_OUT_OF_RANGE); return 0;
  }
}

// Looks at direct children only, topmost first, so among children with the same id the highest one
// is returned.
HWND WinWindowFromID(HWND parent, ULONG id) {
  Core& c = core();
  std::lock_guard lk(c.lock);
  Window* p = c.find(parent);
  if (!p) return 0;
  for (HWND child : p->children) {
    if (c.find(child)->id == id) return child;
  }
  return 0;
}

BOOL WinSetParent(HWND hwnd, HWND parent, BOOL) {
  Core& c = core();
  std::lock_guard lk(c.lock);
  Window* w = c.find(hwnd);
  if (!parent) parent = HWND_DESKTOP;
  Window* p = c.find(parent);
  // A top-level window keeps its native window: it stays on the desktop.
  if (!w || !p || hwnd == parent || is_descendant(c, parent, hwnd) ||
      (w->native && parent != HWND_DESKTOP)) {
    set_error(PMERR_INVALID_HWND);
    return false;
  }
  if (w->parent == parent) return true;
  // The old place is marked while the tree still describes it, and the new place is marked after
  // linking. The position is not converted: x and y keep their values and now count from the new
  // parent.
  if (w->style & WS_VISIBLE) invalidate_window_area(c, w);
  unlink_child(c, w);
  w->parent = parent;
  link_child(c, p, hwnd, HWND_TOP);
  if (w->style & WS_VISIBLE) invalidate_window_area(c, w);
  return true;
}

BOOL WinSetOwner(HWND hwnd, HWND owner) {
  Core& c = core();
  std::lock_guard lk(c.lock);
  Window* w = find_window(c, hwnd);
  if (!w) return false;
  if ((owner && !c.find(owner))) {
    set_error(PMERR_INVALID_HWND);
    return false;
  }
  // Messages travel up the owner chain, so it must never close into a loop.
  for (Window* o = c.find(owner); o; o = c.find(o->owner)) {
    if (o == w) {
      set_error(PMERR_INVALID_PARAMETER);
      return false;
    }
  }
  w->owner = owner;
  return true;
}

BOOL WinIsChild(HWND hwnd, HWND parent) {
  Core& c = core();
  std::lock_guard lk(c.lock);
  return hwnd != parent && is_descendant(c, hwnd, parent);
}

// --- Geometry -----------------------------------------------------------------------

BOOL WinQueryWindowPos(HWND hwnd, SWP* swp) {
  Core& c = core();
  std::lock_guard lk(c.lock);
  Window* w = find_window(c, hwnd);
  if (!w) return false;
  if (!swp) {
    set_error(PMERR_INVALID_PARAMETER);
    return false;
  }
  *swp = SWP{};
  swp->x = w->x, swp->y = w->y, swp->cx = w->cx, swp->cy = w->cy;
  swp->hwnd = hwnd;
  if (w->style & WS_MINIMIZED) swp->fl |= SWP_MINIMIZE;
  if (w->style & WS_MAXIMIZED) swp->fl |= SWP_MAXIMIZE;
  if (w->style & WS_VISIBLE) swp->fl |= SWP_SHOW;
  Window* p = c.find(w->parent);
  // Reports the sibling directly above, which is the meaning link_child gives to `behind`. In {A,
  // B, C} window B reports A, while A itself reports HWND_TOP.
  swp->hwndInsertBehind = HWND_TOP;
  if (p) {
    auto it = std::find(p->children.begin(), p->children.end(), hwnd);
    if (it != p->children.begin() && it != p->children.end()) swp->hwndInsertBehind = *(it - 1);
  }
  return true;
}

BOOL WinQueryWindowRect(HWND hwnd, RECTL* rect) {
  Core& c = core();
  std::lock_guard lk(c.lock);
  Window* w = find_window(c, hwnd);
  if (!w || !rect) return false;
  *rect = RECTL{0, 0, w->cx, w->cy};
  return true;
}

// Works in two stages. Under the lock it changes flags, geometry, order and surface; after
// releasing it, it sends the messages and calls the show and activate functions. The handlers take
// the lock again and may change or destroy the window, so the second stage uses the handle and
// saved values, not the Window pointer.
BOOL WinSetWindowPos(HWND hwnd, HWND behind, LONG x, LONG y, LONG cx, LONG cy, ULONG fl) {
  Core& c = core();
  LONG old_cx, old_cy;
  bool moved = false, sized = false;
  bool move_notify;
  {
    std::lock_guard lk(c.lock);
    Window* w = find_window(c, hwnd);
    if (!w) return false;
    if (hwnd == HWND_DESKTOP || hwnd == HWND_OBJECT) {
      set_error(PMERR_INVALID_HWND);
      return false;
    }
    // The old size is needed for WM_SIZE, and the class style is read now because the window may
    // be gone when the messages are sent.
    old_cx = w->cx, old_cy = w->cy;
    move_notify = w->cls->style & CS_MOVENOTIFY;
    // Minimising keeps the restore position in the window words of the
    // frame's data; here the window simply goes out of sight, and maximising
    // fills the parent.
    if (fl & SWP_MINIMIZE) {
      // Minimising comes first in this chain, so it wins over maximising and restoring when
      // several flags are given. It works through the added SWP_HIDE, which leads to WinShowWindow
      // further down.
      w->style = (w->style | WS_MINIMIZED) & ~WS_MAXIMIZED;
      fl |= SWP_HIDE;
      fl &= ~SWP_SHOW;
    } else if (fl & SWP_MAXIMIZE) {
      w->style = (w->style | WS_MAXIMIZED) & ~WS_MINIMIZED;
      Window* p = c.find(w->parent);
      // The caller's position and size are replaced and the move and size flags forced on, so the
      // common code below does the actual change.
      x = 0, y = 0, cx = p ? p->cx : w->cx, cy = p ? p->cy : w->cy;
      fl |= SWP_MOVE | SWP_SIZE;
    } else if (fl & SWP_RESTORE) {
      // Must be read before the flags are cleared. Only a minimised window was hidden, so only
      // that one is shown again; a maximised window keeps its visibility. The geometry changes
      // only if the caller also passes SWP_MOVE or SWP_SIZE.
      bool was_min = w->style & WS_MINIMIZED;
      w->style &= ~(WS_MINIMIZED | WS_MAXIMIZED);
      if (was_min) fl |= SWP_SHOW;
    }
    bool visible = w->style & WS_VISIBLE;
    // Marks the place the window is about to leave; the same call after the changes marks where it
    // ended up.
    if (visible && (fl & (SWP_MOVE | SWP_SIZE | SWP_ZORDER))) invalidate_window_area(c, w);
    if ((fl & SWP_MOVE) && (w->x != x || w->y != y)) {
      w->x = x, w->y = y;
      moved = true;
    }
    if (fl & SWP_SIZE) {
      // Clamping comes before the comparison, so asking 40000 for a child that is already 32767
      // wide is no change and sends no WM_SIZE. The limit of 0x7FFF for children also lets their
      // sizes fit the 16-bit halves of that message.
      LONG most = w->parent == HWND_DESKTOP ? kMaxTopLevelSize : 0x7FFF;
      cx = std::clamp<LONG>(cx, 0, most), cy = std::clamp<LONG>(cy, 0, most);
    }
    if ((fl & SWP_SIZE) && (w->cx != cx || w->cy != cy)) {
      w->cx = cx, w->cy = cy;
      sized = true;
      if (w->surface) {
        // The surface is shared with open presentation spaces, so its pixels have their own lock.
        // It is taken after the core lock, in the same order as in release_ps and
        // WinSaveWindowPNG; keep that order to avoid a deadlock.
        std::lock_guard pixels(w->surface->lock);
        w->surface->pixels.resize(w->cx, w->cy, 0xFFFFFF);
      }
    }
    if ((fl & SWP_ZORDER) && behind != hwnd) {
      if (Window* p = c.find(w->parent)) {
        // The old entry goes first, otherwise the window would be listed twice.
        std::erase(p->children, hwnd);
        link_child(c, p, hwnd, behind);
      }
    }
    // The display is told only about real changes. A WM_PM_CONFIGURE that repeats the known
    // geometry therefore ends here and does not bounce back to the display.
    if (w->native && (moved || sized)) c.backend->move_resize(hwnd, w->x, w->y, w->cx, w->cy);
    if (w->native && (fl & SWP_ZORDER) && (behind == HWND_TOP || behind == 0)) c.backend->raise(hwnd);
    if (visible && (fl & (SWP_MOVE | SWP_SIZE | SWP_ZORDER))) invalidate_window_area(c, w);
    if (sized && (w->cls->style & CS_SIZEREDRAW)) invalidate(c, w, {0, 0, w->cx, w->cy});
  }
  // The window learns its new size and position before it is shown, and it is shown before it is
  // activated.
  if (sized) {
    WinSendMsg(hwnd, WM_SIZE, MPFROM2SHORT(USHORT(old_cx), USHORT(old_cy)),
               MPFROM2SHORT(USHORT(cx), USHORT(cy)));
  }
  if (moved && move_notify) WinSendMsg(hwnd, WM_MOVE, nullptr, nullptr);
  if (fl & SWP_SHOW) WinShowWindow(hwnd, true);
  if (fl & SWP_HIDE) WinShowWindow(hwnd, false);
  if (fl & SWP_ACTIVATE) WinSetActiveWindow(HWND_DESKTOP, hwnd);
  // `fl` is sent as changed above, for example with SWP_HIDE added for a minimised window. A plain
  // move does not send this message.
  if (fl & (SWP_MINIMIZE | SWP_MAXIMIZE | SWP_RESTORE | SWP_SIZE))
    WinSendMsg(hwnd, WM_WINDOWPOSCHANGED, nullptr, MPFROMLONG(fl));
  return true;
}

BOOL WinMapWindowPoints(HWND from, HWND to, POINTL* points, LONG count) {
  Core& c = core();
  std::lock_guard lk(c.lock);
  // Unlike origin_in_top this includes the top-level window's position, so windows under different
  // top-level windows can be compared. It fails if the chain does not reach the desktop or object
  // window.
  auto absolute = [&](HWND h, POINTL& o) -> bool {
    o = {0, 0};
    for (Window* w = c.find(h); w; w = c.find(w->parent)) {
      if (w->hwnd == HWND_DESKTOP || w->hwnd == HWND_OBJECT) return true;
      o.x += w->x;
      o.y += w->y;
    }
    return h == 0;
  };
  POINTL a, b;
  if (!absolute(from ? from : HWND_DESKTOP, a) || !absolute(to ? to : HWND_DESKTOP, b)) return false;
  for (LONG i = 0; i < count; ++i) {
    // With `from` at (100,50) and `to` at (30,20) on the desktop, the point (1,1) becomes (71,31).
    points[i].x += a.x - b.x;
    points[i].y += a.y - b.y;
  }
  return true;
}

// The point is in the coordinates of `parent`. Outside it the result is 0; inside it but on no
// visible child, the result is `parent` itself.
HWND WinWindowFromPoint(HWND parent, const POINTL* point, BOOL children) {
  Core& c = core();
  std::lock_guard lk(c.lock);
  Window* p = c.find(parent);
  if (!p || !point) return 0;
  LONG x = point->x, y = point->y;
  if (x < 0 || y < 0 || x >= p->cx || y >= p->cy) return 0;
  HWND found = parent;
  for (bool descend = true; descend;) {
    descend = false;
    // The first hit is the topmost one because the list starts at the top.
    for (HWND child : p->children) {
      Window* ch = c.find(child);
      if ((ch->style & WS_VISIBLE) && x >= ch->x && x < ch->x + ch->cx && y >= ch->y &&
          y < ch->y + ch->cy) {
        found = child;
        // The point moves into the child's coordinates before the search goes deeper: (30,30) in a
        // child at (20,10) becomes (10,20). Without `children` the search ends at this first
        // level.
        x -= ch->x, y -= ch->y;
        p = ch;
        descend = children;
        break;
      }
    }
  }
  return found;
}

// --- State --------------------------------------------------------------------------

BOOL WinShowWindow(HWND hwnd, BOOL show) {
  Core& c = core();
  {
    std::lock_guard lk(c.lock);
    Window* w = find_window(c, hwnd);
    if (!w) return false;
    // Asking for the state the window already has succeeds without a repaint or a WM_SHOW.
    if (bool(w->style & WS_VISIBLE) == bool(show)) return true;
    if (!show) invalidate_window_area(c, w);
    w->style = show ? w->style | WS_VISIBLE : w->style & ~WS_VISIBLE;
    // A shown window is marked after its flag is set, because the walk down from the parent skips
    // hidden children and would miss it.
    if (show) invalidate_window_area(c, w);
    if (w->native) c.backend->show(hwnd, show);
  }
  WinSendMsg(hwnd, WM_SHOW, MPFROMLONG(show ? 1 : 0), nullptr);
  return true;
}

BOOL WinIsWindowVisible(HWND hwnd) {
  Core& c = core();
  std::lock_guard lk(c.lock);
  Window* w = c.find(hwnd);
  return w && (hwnd == HWND_DESKTOP || visible_chain(c, w));
}

BOOL WinIsWindowShowing(HWND hwnd) { return WinIsWindowVisible(hwnd); }

BOOL WinEnableWindow(HWND hwnd, BOOL enable) {
  Core& c = core();
  {
    std::lock_guard lk(c.lock);
    Window* w = find_window(c, hwnd);
    if (!w) return false;
    // True when nothing changes: enabling compares "disabled" with false, disabling compares it
    // with true. No WM_ENABLE is sent then.
    if (bool(w->style & WS_DISABLED) == !enable) return true;
    w->style = enable ? w->style & ~WS_DISABLED : w->style | WS_DISABLED;
    if (w->style & WS_VISIBLE) invalidate(c, w, {0, 0, w->cx, w->cy});
    if (!enable && c.focus_window && (c.focus_window == hwnd || is_descendant(c, c.focus_window, hwnd))) {
      // A disabled window cannot keep the focus.
    }
  }
  WinSendMsg(hwnd, WM_ENABLE, MPFROMLONG(enable ? 1 : 0), nullptr);
  return true;
}

BOOL WinIsWindowEnabled(HWND hwnd) {
  Core& c = core();
  std::lock_guard lk(c.lock);
  Window* w = c.find(hwnd);
  return w && !(w->style & WS_DISABLED);
}

BOOL WinEnableWindowUpdate(HWND hwnd, BOOL enable) {
  Core& c = core();
  std::lock_guard lk(c.lock);
  Window* w = find_window(c, hwnd);
  if (!w) return false;
  w->update_enabled = enable;
  // Paint work may have gathered while updates were off, so the waiting thread is woken to look
  // again.
  if (enable && w->queue) w->queue->cv.notify_all();
  return true;
}

// Flashing asks the display for the user's attention until it is turned
// off; the window is told with WM_FLASHWINDOW.
BOOL WinFlashWindow(HWND hwnd, BOOL flash) {
  Core& c = core();
  {
    std::lock_guard lk(c.lock);
    Window* w = find_window(c, hwnd);
    if (!w) return false;
    if (w->native) c.backend->set_attention(hwnd, flash);
  }
  WinSendMsg(hwnd, WM_FLASHWINDOW, MPFROMLONG(flash ? 1 : 0), nullptr);
  return true;
}

// The text goes through WM_SETWINDOWPARAMS, so a window procedure can react to it or refuse it;
// WinDefWindowProc is what stores it in the window. A null result from the procedure is reported
// as failure. Null text counts as empty.
BOOL WinSetWindowText(HWND hwnd, const char* text) {
  if (!WinIsWindow(0, hwnd)) {
    set_error(PMERR_INVALID_HWND);
    return false;
  }
  WNDPARAMS wp;
  wp.fsStatus = WPM_TEXT;
  wp.pszText = text ? text : "";
  wp.cchText = ULONG(std::strlen(wp.pszText));
  return WinSendMsg(hwnd, WM_SETWINDOWPARAMS, &wp, nullptr) != nullptr;
}

std::string WinQueryWindowString(HWND hwnd) {
  Core& c = core();
  std::lock_guard lk(c.lock);
  Window* w = c.find(hwnd);
  return w ? w->text : std::string();
}

LONG WinQueryWindowText(HWND hwnd, LONG size, char* buffer) {
  std::string text = WinQueryWindowString(hwnd);
  if (size <= 0 || !buffer) return 0;
  // `size` includes the closing zero. For the text "Window" and size 5, "Wind" is copied and 4
  // returned.
  LONG n = std::min<LONG>(LONG(text.size()), size - 1);
  std::memcpy(buffer, text.data(), std::size_t(n));
  buffer[n] = 0;
  return n;
}

LONG WinQueryWindowTextLength(HWND hwnd) { return LONG(WinQueryWindowString(hwnd).size()); }

// --- Focus and activation --------------------------------------------------------------

static HWND top_of(Core& c, HWND hwnd) {
  Window* top = nullptr;
  Window* w = find_window(c, hwnd);
  if (!w) return 0;
  origin_in_top(c, w, &top);
  return top && top->parent == HWND_DESKTOP ? top->hwnd : 0;
}

// Only top-level windows are active; naming a child activates the top-level window it belongs to.
// The window losing the activation is told first, and the focus moves last.
BOOL WinSetActiveWindow(HWND, HWND hwnd) {
  Core& c = core();
  HWND old, top;
  {
    std::lock_guard lk(c.lock);
    top = top_of(c, hwnd);
    if (!top) return false;
    old = c.active;
    if (old == top) return true;
    c.active = top;
    if (Window* t = c.find(top)) {
      // The active window moves to the front of the desktop's list, which keeps that order in step
      // with the native raise.
      std::erase(c.find(HWND_DESKTOP)->children, top);
      link_child(c, c.find(HWND_DESKTOP), top, HWND_TOP);
      if (t->native) c.backend->raise(top);
    }
  }
  if (old) WinSendMsg(old, WM_ACTIVATE, MPFROMLONG(0), MPFROMHWND(top));
  WinSendMsg(top, WM_ACTIVATE, MPFROMLONG(1), MPFROMHWND(old));
  // The focus follows the activation: back to where it was in this window,
  // else to the window that was named.
  HWND target;
  {
    std::lock_guard lk(c.lock);
    // Checked again under the lock because the WM_ACTIVATE handlers may have set the focus. It
    // also ends the round trip when WinSetFocus called here, as the focus is then already inside
    // this window.
    if (c.focus_window && (c.focus_window == top || is_descendant(c, c.focus_window, top))) return true;
    Window* t = c.find(top);
    if (!t) return true;
    // The saved window may have been destroyed or given another parent since, so it is used only
    // while it is still below this top-level window.
    target = t->focus_save && is_descendant(c, t->focus_save, top) ? t->focus_save : hwnd;
  }
  WinSetFocus(HWND_DESKTOP, target);
  return true;
}

HWND WinQueryActiveWindow(HWND) {
  Core& c = core();
  std::lock_guard lk(c.lock);
  return c.active;
}

BOOL WinFocusChange(HWND desktop, HWND hwnd, ULONG) { return WinSetFocus(desktop, hwnd); }

// HWND_DESKTOP and 0 both take the focus away: the old window is told and no window gains it.
// Otherwise the old window hears first, then the top-level window is activated if needed, then the
// new window is told.
BOOL WinSetFocus(HWND, HWND hwnd) {
  Core& c = core();
  HWND old, top = 0;
  {
    std::lock_guard lk(c.lock);
    if (hwnd == HWND_DESKTOP || hwnd == 0) {
      hwnd = 0;
    } else {
      Window* w = find_window(c, hwnd);
      if (!w) return false;
      top = top_of(c, hwnd);
    }
    old = c.focus_window;
    if (old == hwnd) return true;
    // Must be set before WinSetActiveWindow is called below: that function sees the focus already
    // in place and returns instead of calling back here.
    c.focus_window = hwnd;
    // Remembered for each top-level window, so that activating it later brings the focus back to
    // this child.
    if (Window* t = c.find(top)) t->focus_save = hwnd;
  }
  if (old && WinIsWindow(0, old)) WinSendMsg(old, WM_SETFOCUS, MPFROMHWND(hwnd), MPFROMLONG(0));
  if (top) {
    Core& cc = core();
    bool activate;
    {
      std::lock_guard lk(cc.lock);
      // Read only now, because the handler of the old window may have changed the activation.
      activate = cc.active != top;
    }
    if (activate) WinSetActiveWindow(HWND_DESKTOP, hwnd);
  }
  {
    std::lock_guard lk(c.lock);
    if (c.focus_window != hwnd) return true;  // the old window moved the focus on
  }
  if (hwnd) WinSendMsg(hwnd, WM_SETFOCUS, MPFROMHWND(old), MPFROMLONG(1));
  return true;
}

HWND WinQueryFocus(HWND) {
  Core& c = core();
  std::lock_guard lk(c.lock);
  return c.focus_window;
}

BOOL WinSetCapture(HWND, HWND hwnd) {
  Core& c = core();
  std::lock_guard lk(c.lock);
  if (hwnd && hwnd != HWND_DESKTOP && !c.find(hwnd)) return false;
  // Both 0 and HWND_DESKTOP release the capture.
  c.capture = hwnd == HWND_DESKTOP ? 0 : hwnd;
  return true;
}

HWND WinQueryCapture(HWND) {
  Core& c = core();
  std::lock_guard lk(c.lock);
  return c.capture;
}

// --- Enumeration --------------------------------------------------------------------------

namespace {
struct Enumeration {
  std::vector<HWND> windows;
  std::size_t next = 0;
};
std::map<HENUM, Enumeration> g_enums;  // guarded by the core lock
// Handles start at 1, since 0 reports failure.
HENUM g_next_enum = 1;
}  // namespace

HENUM WinBeginEnumWindows(HWND parent) {
  Core& c = core();
  std::lock_guard lk(c.lock);
  Window* p = find_window(c, parent);
  if (!p) return 0;
  HENUM h = g_next_enum++;
  g_enums[h].windows = p->children;  // a snapshot: the tree may change meanwhile
  return h;
}

// The end of the list gives 0 on each further call; the entry stays in the table until
// WinEndEnumWindows removes it.
HWND WinGetNextWindow(HENUM henum) {
  Core& c = core();
  std::lock_guard lk(c.lock);
  auto it = g_enums.find(henum);
  if (it == g_enums.end()) return 0;
  while (it->second.next < it->second.windows.size()) {
    HWND h = it->second.windows[it->second.next++];
    // Windows destroyed since the snapshot was taken are passed over.
    if (c.find(h)) return h;
  }
  return 0;
}

BOOL WinEndEnumWindows(HENUM henum) {
  Core& c = core();
  std::lock_guard lk(c.lock);
  return g_enums.erase(henum) == 1;
}

// --- Presentation parameters and system values --------------------------------------------

BOOL WinSetPresParam(HWND hwnd, ULONG id, ULONG size, const void* value) {
  Core& c = core();
  {
    std::lock_guard lk(c.lock);
    Window* w = find_window(c, hwnd);
    // A null value is allowed with size 0. That stores an empty entry, which still counts as
    // present when the parameter is queried.
    if (!w || (!value && size)) return false;
    auto* bytes = static_cast<const std::uint8_t*>(value);
    w->pres_params[id].assign(bytes, bytes + size);
    invalidate(c, w, {0, 0, w->cx, w->cy});
  }
  WinSendMsg(hwnd, WM_PRESPARAMCHANGED, MPFROMLONG(id), nullptr);
  return true;
}

BOOL WinRemovePresParam(HWND hwnd, ULONG id) {
  Core& c = core();
  std::lock_guard lk(c.lock);
  Window* w = c.find(hwnd);
  return w && w->pres_params.erase(id) == 1;
}

ULONG WinQueryPresParam(HWND hwnd, ULONG id1, ULONG id2, ULONG* found, ULONG size, void* value,
                        ULONG options) {
  Core& c = core();
  std::lock_guard lk(c.lock);
  // The nearest window wins, whichever of the two ids it has; within one window id1 goes before
  // id2. Inheritance follows the parents, not the owners, and QPF_NOINHERIT ends it after the
  // first window.
  for (Window* w = c.find(hwnd); w; w = c.find(w->parent)) {
    for (ULONG id : {id1, id2}) {
      if (!id) continue;
      auto it = w->pres_params.find(id);
      if (it == w->pres_params.end()) continue;
      // A copy, so that the colour conversion below leaves the stored index as it is.
      std::vector<std::uint8_t> bytes = it->second;
      bool is_index = (id == id1 && (options & QPF_ID1COLORINDEX)) ||
                      (id == id2 && (options & QPF_ID2COLORINDEX));
      if (is_index && bytes.size() >= 4) {
        LONG index;
        std::memcpy(&index, bytes.data(), 4);
        // Negative indexes are system colours, the others go through GpiQueryRGBColor. The caller
        // receives four bytes of RGB in place of the index.
        LONG rgb = index < 0 ? sys_rgb(index) : GpiQueryRGBColor(0, 0, index);
        std::memcpy(bytes.data(), &rgb, 4);
        bytes.resize(4);
      }
      if (found) *found = id;
      // A value longer than the buffer is cut: ten stored bytes with size 4 return 4.
      ULONG n = std::min<ULONG>(size, ULONG(bytes.size()));
      if (value && n) std::memcpy(value, bytes.data(), n);
      return n;
    }
    if (options & QPF_NOINHERIT) break;
  }
  if (found) *found = 0;
  return 0;
}

LONG WinQuerySysColor(HWND, LONG colour, LONG) { return sys_rgb(colour); }

// An index not listed here gives 0, which callers cannot tell from a real zero.
LONG WinQuerySysValue(HWND, LONG index) {
  Core& c = core();
  switch (index) {
    case SV_CXSCREEN: return c.desktop_cx;
    case SV_CYSCREEN: return c.desktop_cy;
    case SV_CXDLGFRAME: case SV_CYDLGFRAME: return 3;
    case SV_CXSIZEBORDER: case SV_CYSIZEBORDER: return 4;
    case SV_CYTITLEBAR: return dialog_units().char_height + 6;
    case SV_DBLCLKTIME: return LONG(kDoubleClickTime);
    case SV_CXDBLCLK: case SV_CYDBLCLK: return 2 * kDoubleClickDistance;
    default: return 0;
  }
}

// --- Painting ----------------------------------------------------------------------------

BOOL WinInvalidateRect(HWND hwnd, const RECTL* rect, BOOL) {
  Core& c = core();
  std::lock_guard lk(c.lock);
  Window* w = find_window(c, hwnd);
  if (!w) return false;
  if (hwnd == HWND_DESKTOP) return true;
  // No rectangle means the whole window. A larger rectangle does no harm, as the walk clips it to
  // each window.
  invalidate(c, w, rect ? *rect : RECTL{0, 0, w->cx, w->cy});
  return true;
}

BOOL WinValidateRect(HWND hwnd, const RECTL* rect, BOOL children) {
  Core& c = core();
  std::lock_guard lk(c.lock);
  Window* w = find_window(c, hwnd);
  if (!w) return false;
  auto validate = [&](auto& self, Window* v) -> void {
    if (!rect) {
      v->dirty = false;
    } else if (v->dirty && rect->xLeft <= v->update.xLeft && rect->yBottom <= v->update.yBottom &&
               rect->xRight >= v->update.xRight && rect->yTop >= v->update.yTop) {
      v->dirty = false;  // one rectangle per window: only a covering validation clears it
    }
    if (children)
      for (HWND ch : v->children) self(self, c.find(ch));
  };
  validate(validate, w);
  return true;
}

BOOL WinQueryUpdateRect(HWND hwnd, RECTL* rect) {
  Core& c = core();
  std::lock_guard lk(c.lock);
  Window* w = find_window(c, hwnd);
  // Only reads the state; unlike WinBeginPaint it leaves the window marked for painting.
  if (!w || !w->dirty) {
    if (rect) *rect = RECTL{};
    return false;
  }
  if (rect) *rect = w->update;
  return true;
}

// Each round picks one dirty window under the lock and sends WM_PAINT without it, then searches
// again from the start, because painting may change the tree. The limit on rounds ends the loop if
// handlers keep invalidating.
BOOL WinUpdateWindow(HWND hwnd) {
  // Paints the window and its descendants now, parents first.
  for (int guard = 0; guard < 10000; ++guard) {
    HWND next = 0;
    {
      Core& c = core();
      std::lock_guard lk(c.lock);
      auto find_dirty = [&](auto& self, HWND h) -> HWND {
        Window* w = c.find(h);
        if (!w || !(w->style & WS_VISIBLE)) return 0;
        if (w->dirty) return h;
        // Goes from the lowest child to the highest, so that on the shared surface upper windows
        // are drawn over the ones below them.
        for (auto it = w->children.rbegin(); it != w->children.rend(); ++it)
          if (HWND d = self(self, *it)) return d;
        return 0;
      };
      next = find_dirty(find_dirty, hwnd);
    }
    if (!next) return true;
    WinSendMsg(next, WM_PAINT, nullptr, nullptr);
    Core& c = core();
    std::lock_guard lk(c.lock);
    // Without this the search would find the same window in each round and its children would wait
    // behind it.
    if (Window* w = c.find(next); w && w->dirty) w->dirty = false;  // it did not paint
  }
  return true;
}

namespace {
// What release_ps needs to bring a finished drawing to the display. It holds handles and a copied
// area, not pointers, because the window may be destroyed while the space is open.
struct OpenPS {
  HWND window = 0;
  HWND top = 0;
  RECTL area{};  // top-level coordinates, for presenting
  bool present = false;
};
std::map<HPS, OpenPS> g_open_ps;  // guarded by the core lock
}  // namespace

// A space on the window's top-level surface, clipped to `clip` (window
// coordinates) and to the window and its ancestors.
static HPS open_ps(Core& c, Window* w, RECTL clip, bool present) {
  Window* top = nullptr;
  POINTL origin = origin_in_top(c, w, &top);
  if (!top || !top->surface) return 0;
  // Ancestors clip their children.
  RECTL limit{0, 0, w->cx, w->cy};
  LONG ox = 0, oy = 0;
  for (Window* a = w; a && a != top;) {
    // (ox, oy) is the ancestor's origin seen from `w`. For `w` at (10,5) in a parent of 100 by 80
    // it is (-10,-5), and the parent allows {-10,-5,90,75}.
    ox -= a->x, oy -= a->y;
    a = c.find(a->parent);
    if (!a) break;
    intersect(limit, {ox, oy, ox + a->cx, oy + a->cy});
  }
  // With nothing left to draw on, the space is still created with an empty clip, so the painting
  // code can run as usual without leaving a mark.
  if (!intersect(clip, limit)) clip = RECTL{0, 0, 0, 0};
  HPS hps = GpiCreateSharedSurfacePS(top->surface, origin, clip);
  if (hps)
    g_open_ps[hps] = {w->hwnd, top->hwnd,
                      {clip.xLeft + origin.x, clip.yBottom + origin.y, clip.xRight + origin.x,
                       clip.yTop + origin.y},
                      present};
  return hps;
}

HPS WinBeginPaint(HWND hwnd, HPS, RECTL* update) {
  Core& c = core();
  std::lock_guard lk(c.lock);
  Window* w = find_window(c, hwnd);
  if (!w) {
    if (update) *update = RECTL{};
    return 0;
  }
  RECTL area = w->dirty ? w->update : RECTL{0, 0, 0, 0};
  // Cleared before the drawing starts, so that an invalidation made while painting marks the
  // window for another round. A window that was not dirty gets an empty update area and an empty
  // clip.
  w->dirty = false;
  if (update) *update = area;
  return open_ps(c, w, area, true);
}

// Serves both WinEndPaint and WinReleasePS. A space that open_ps did not record has no window to
// present and is just destroyed.
static BOOL release_ps(HPS hps) {
  Core& c = core();
  std::lock_guard lk(c.lock);
  auto it = g_open_ps.find(hps);
  if (it == g_open_ps.end()) return GpiDestroyPS(hps);
  OpenPS ps = it->second;
  g_open_ps.erase(it);
  GpiDestroyPS(hps);
  Window* top = c.find(ps.top);
  // Drawing has so far changed only the surface; this is where the area reaches the display.
  // Nothing is sent if the top-level window is gone or the area is empty.
  if (top && top->native && top->surface && ps.area.xLeft < ps.area.xRight &&
      ps.area.yBottom < ps.area.yTop) {
    std::lock_guard pixels(top->surface->lock);
    c.backend->present(ps.top, top->surface->pixels, ps.area);
  }
  return true;
}

}  // namespace zvx

namespace zvx::pm {

// The caller holds the core lock, which guards the table. Spaces open on `w` are marked, not
// closed: their entries stay until the program releases them through release_ps.
void forget_spaces(Core& c, Window* w) {
  for (auto& [hps, open] : g_open_ps) {
    if (open.window != w->hwnd) continue;
    Window* top = c.find(open.top);
    if (!top || !top->surface) continue;
    std::lock_guard pixels(top->surface->lock);
    if (PresentationSpace* ps = find_space(hps)) ps->window_gone = true;
  }
  if (w->surface) {
    // Spaces may still share the surface after the window is gone, so it is marked as no longer
    // alive instead of being freed here.
    std::lock_guard pixels(w->surface->lock);
    w->surface->alive = false;
  }
}

}  // namespace zvx::pm

namespace zvx {

BOOL WinEndPaint(HPS hps) { return release_ps(hps); }

HPS WinGetPS(HWND hwnd) {
  Core& c = core();
  std::lock_guard lk(c.lock);
  Window* w = find_window(c, hwnd);
  if (!w) return 0;
  // Covers the whole window and leaves the update area alone, so a pending WM_PAINT still comes.
  return open_ps(c, w, {0, 0, w->cx, w->cy}, true);
}

HPS WinGetClipPS(HWND hwnd, HWND, ULONG) { return WinGetPS(hwnd); }

BOOL WinReleasePS(HPS hps) { return release_ps(hps); }

os::APIRET WinSaveWindowPNG(HWND hwnd, const std::string& path) {
  Core& c = core();
  Surface copy;
  {
    std::lock_guard lk(c.lock);
    Window* w = find_window(c, hwnd);
    if (!w || !w->surface) return os::ERROR_INVALID_HANDLE;
    std::lock_guard pixels(w->surface->lock);
    // The pixels are copied under the locks and written after both are released, so file output
    // does not hold up drawing. Only a window with its own surface can be saved; a child gives
    // ERROR_INVALID_HANDLE.
    copy = w->surface->pixels;
  }
  return write_png(copy, path);
}

// --- The default window procedure ---------------------------------------------------------

MRESULT WinDefWindowProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  Core& c = core();
  switch (msg) {
    case WM_PAINT: {
      RECTL r;
      // The empty begin and end pair clears the update area; otherwise the paint request would
      // stay pending.
      HPS hps = WinBeginPaint(hwnd, 0, &r);
      WinEndPaint(hps);
      return nullptr;
    }
    case WM_SETWINDOWPARAMS: {
      auto* wp = static_cast<const WNDPARAMS*>(mp1);
      if (!wp || !(wp->fsStatus & WPM_TEXT)) return nullptr;
      std::lock_guard lk(c.lock);
      Window* w = find_window(c, hwnd);
      if (!w) return nullptr;
      // The length comes from `cchText`, not from a closing zero, so the sender must set it to
      // match the text.
      w->text.assign(wp->pszText ? wp->pszText : "", wp->pszText ? wp->cchText : 0);
      if (w->style & WS_VISIBLE) invalidate(c, w, {0, 0, w->cx, w->cy});
      if (w->native) c.backend->set_title(hwnd, w->text);
      return MRFROMLONG(1);
    }
    case WM_CLOSE: {
      // The client of a form that runs modally ends the form with 0; any
      // other window ends its thread's message loop.
      HWND frame = 0;
      {
        std::lock_guard lk(c.lock);
        Window* w = c.find(hwnd);
        Window* p = w && w->id == FID_CLIENT ? c.find(w->parent) : nullptr;
        if (p && p->dialog && p->modal) frame = p->hwnd;
      }
      if (frame) WinDismissDlg(frame, 0);
      else WinPostMsg(hwnd, WM_QUIT, nullptr, nullptr);
      return nullptr;
    }
    case WM_CHAR:
    case WM_HELP:
    case WM_COMMAND: {
      // Unprocessed keys, help and commands travel up to the owner; menu
      // and accelerator commands end at a frame's client (the frame hands
      // them to it, so they would only come back).
      if (msg == WM_COMMAND &&
          (SHORT1FROMMP(mp2) == CMDSRC_MENU || SHORT1FROMMP(mp2) == CMDSRC_ACCELERATOR) &&
          WinQueryWindowUShort(hwnd, QWS_ID) == FID_CLIENT)
        return nullptr;
      HWND owner = WinQueryWindow(hwnd, QW_OWNER);
      // Each owner may pass the message on in turn. This comes to an end because WinSetOwner
      // refuses owner loops.
      if (owner && owner != HWND_DESKTOP) return WinSendMsg(owner, msg, mp1, mp2);
      return nullptr;
    }
    case WM_BUTTON1DOWN:
    case WM_BUTTON2DOWN:
    case WM_BUTTON3DOWN: {
      HWND top;
      {
        std::lock_guard lk(c.lock);
        top = top_of(c, hwnd);
      }
      // The top-level window is named here, not the clicked one, so the focus goes back to the
      // window saved in it.
      if (top && WinQueryActiveWindow(HWND_DESKTOP) != top) WinSetActiveWindow(HWND_DESKTOP, top);
      return nullptr;
    }
    case WM_PM_ACTIVATE: {
      // The user picked a window whose modal dialog runs: the dialog it owns
      // becomes active instead.
      HWND target = hwnd;
      {
        std::lock_guard lk(c.lock);
        Window* w = c.find(hwnd);
        // Follows a chain of disabled windows: if A is disabled by dialog B, and B by its own
        // dialog C, the target is C. If a window owns several visible ones, the last in the
        // desktop's list is taken. The walk ends after 16 steps at the latest.
        for (int hops = 0; w && (w->style & WS_DISABLED) && hops < 16; ++hops) {
          Window* owned = nullptr;
          for (HWND top : c.find(HWND_DESKTOP)->children) {
            Window* t = c.find(top);
            if (t->owner == w->hwnd && (t->style & WS_VISIBLE)) owned = t;
          }
          if (!owned) break;
          w = owned;
          target = owned->hwnd;
        }
      }
      WinSetActiveWindow(HWND_DESKTOP, target);
      return nullptr;
    }
    case WM_PM_CONFIGURE:
      // The position is cast to signed, so 0xFFF6 means -10 for a window partly off the screen;
      // the size stays unsigned.
      WinSetWindowPos(hwnd, 0, SHORT(SHORT1FROMMP(mp1)), SHORT(SHORT2FROMMP(mp1)), SHORT1FROMMP(mp2),
                      SHORT2FROMMP(mp2), SWP_MOVE | SWP_SIZE);
      return nullptr;
    case WM_QUERYDLGCODE:
    case WM_MATCHMNEMONIC:
    default:
      return nullptr;
  }
}

}  // namespace zvx
