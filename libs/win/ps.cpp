/*
 * Draws lines, boxes and bevelled edges through a presentation-space handle, and ties that
 * handle's lifetime to a C++ object. The paint, window and clipped constructors get a handle from
 * the window and pass it to GuiPS; their destructors end the painting or release the space.
 * Drawing is stateful: MoveTo sets the current position from which LineTo and BoxTo start.
 */
#include "win/ps.h"

#include "win/application.h"
#include "win/window.h"

namespace zvx {

namespace {

// An unbound window has no space (handle 0 names no window).
HWND bound(const GuiWindow& w) { return w._get_handle(); }

}  // namespace

ULONG GuiPS::LoadBitmap(GuiModule&, ULONG, LONG, LONG) { return 0; }

BOOL GuiPS::BoxTo(LONG x, LONG y, BoxType type, LONG hRound, LONG vRound) {
  const LONG control = type == fill ? DRO_FILL : type == outline_and_fill ? DRO_OUTLINEFILL : DRO_OUTLINE;
  const POINTL corner{x, y};
  return GpiBox(handle_, control, &corner, hRound, vRound);
}

BOOL GuiPS::MoveTo(LONG x, LONG y) {
  const POINTL p{x, y};
  return GpiMove(handle_, &p);
}

BOOL GuiPS::LineTo(LONG x, LONG y) {
  const POINTL p{x, y};
  return GpiLine(handle_, &p);
}

BOOL GuiPS::SetArcParams(LONG p, LONG q, LONG r, LONG s) {
  ARCPARAMS params;
  params.lP = p;
  params.lQ = q;
  params.lR = r;
  params.lS = s;
  return GpiSetArcParams(handle_, &params);
}

BOOL GuiPS::DrawBevelledRect(RECTL rect, BevelType type) {
  const LONG saved = _get_draw_colour();
  const LONG light = WinQuerySysColor(HWND_DESKTOP, SYSCLR_BUTTONLIGHT, 0);
  const LONG dark = WinQuerySysColor(HWND_DESKTOP, SYSCLR_BUTTONDARK, 0);
  // Left and top edges: light unless sunken.
  _set_draw_colour(type != sunken ? light : dark);
  MoveTo(rect.xLeft, rect.yBottom);
  LineTo(rect.xLeft, rect.yTop - 1);
  LineTo(rect.xRight - 1, rect.yTop - 1);
  // Right and bottom edges: dark only when raised.
  _set_draw_colour(type == raised ? dark : light);
  // For {10, 10, 40, 40} this stroke runs from (39, 38) down to (39, 10) and left to (11, 10), so
  // the corners (39, 39) and (10, 10) keep the first colour. The right and top bounds themselves
  // are not drawn.
  MoveTo(rect.xRight - 1, rect.yTop - 2);
  LineTo(rect.xRight - 1, rect.yBottom);
  LineTo(rect.xLeft + 1, rect.yBottom);
  _set_draw_colour(saved);
  return 1;
}

GuiPaintPS::GuiPaintPS(GuiWindow& window, RECTL& update)
    : GuiPS(bound(window) ? WinBeginPaint(bound(window), 0, &update) : 0) {}

GuiPaintPS::GuiPaintPS(GuiWindow& window) : GuiPS(bound(window) ? WinBeginPaint(bound(window), 0, nullptr) : 0) {}

GuiPaintPS::~GuiPaintPS() {
  // A zero handle means no painting was begun, so there is nothing to end.
  if (handle_) WinEndPaint(handle_);
}

GuiWindowPS::GuiWindowPS(GuiWindow& window) : GuiPS(bound(window) ? WinGetPS(bound(window)) : 0) {}

GuiWindowPS::~GuiWindowPS() {
  if (handle_) WinReleasePS(handle_);
}

GuiClippedWindowPS::GuiClippedWindowPS(GuiWindow& window, GuiWindow* clip, ULONG flags)
    : GuiPS(bound(window) ? WinGetClipPS(bound(window), clip ? clip->_get_handle() : 0, flags) : 0) {}

GuiClippedWindowPS::~GuiClippedWindowPS() {
  if (handle_) WinReleasePS(handle_);
}

}  // namespace zvx
