// Presentation spaces: the handle through which a window is drawn. GuiPS
// wraps a handle it is given; the derived classes get the handle when they
// are constructed and give it back when they are destroyed, so drawing on a
// window can be written as the lifetime of one object. A space of handle 0
// (a failed begin-paint or get) fails every drawing call silently.
#pragma once
#include "platform/pmgpi.h"
#include "platform/pmwin.h"
#include "win/som.h"

namespace zvx {

class GuiModule;
class GuiWindow;

class GuiPS : public virtual SOMObject {
public:
  // How BoxTo draws.
  enum BoxType { outline = 0, fill = 1, outline_and_fill = 2 };
  // The edge DrawBevelledRect draws: sunken, raised, or flat in the light
  // colour.
  enum BevelType { sunken = 0, raised = 1, flat = 2 };

  // A space is given back once, by the object that got it: no copies.
  GuiPS& operator=(const GuiPS&) = delete;
  GuiPS() = default;
  GuiPS(const GuiPS&) = delete;
  ~GuiPS() override = default;
  const char* somGetClassName() const override { return "GuiPS"; }

  virtual HPS _get_handle() const { return handle_; }
  virtual LONG _get_draw_colour() const { return GpiQueryColor(handle_); }
  virtual void _set_draw_colour(LONG colour) { GpiSetColor(handle_, colour); }
  virtual LONG _get_back_colour() const { return GpiQueryBackColor(handle_); }
  virtual void _set_back_colour(LONG colour) { GpiSetBackColor(handle_, colour); }
  virtual LONG _get_line_type() const { return GpiQueryLineType(handle_); }
  virtual void _set_line_type(LONG type) { GpiSetLineType(handle_, type); }
  virtual LONG _get_fill_pattern() const { return GpiQueryPattern(handle_); }
  virtual void _set_fill_pattern(LONG pattern) { GpiSetPattern(handle_, pattern); }
  // Bitmaps are not among the resources a program carries here: the result
  // is always 0 (no bitmap).
  virtual ULONG LoadBitmap(GuiModule& module, ULONG id, LONG cx, LONG cy);
  virtual BOOL BoxTo(LONG x, LONG y, BoxType type, LONG hRound, LONG vRound);
  // rect = (left, bottom, right, top); the space must be in RGB mode.
  virtual BOOL DrawBevelledRect(RECTL rect, BevelType type);
  virtual BOOL MoveTo(LONG x, LONG y);
  virtual BOOL LineTo(LONG x, LONG y);
  virtual BOOL Erase() { return GpiErase(handle_); }
  virtual BOOL FillRect(RECTL rect, LONG colour) { return WinFillRect(handle_, &rect, colour); }
  explicit GuiPS(HPS handle) : handle_(handle) {}
  virtual BOOL SetArcParams(LONG p, LONG q, LONG r, LONG s);
  virtual BOOL FullArc(ULONG control, FIXED multiplier) { return GpiFullArc(handle_, LONG(control), multiplier); }
  virtual BOOL PartialArc(const POINTL& centre, FIXED multiplier, FIXED start, FIXED sweep) {
    return GpiPartialArc(handle_, &centre, multiplier, start, sweep);
  }
  virtual LONG _get_line_width_geom() const { return GpiQueryLineWidthGeom(handle_); }
  virtual void _set_line_width_geom(LONG width) { GpiSetLineWidthGeom(handle_, width); }
  virtual LONG _get_line_end() const { return GpiQueryLineEnd(handle_); }
  virtual void _set_line_end(LONG end) { GpiSetLineEnd(handle_, end); }
  virtual LONG _get_line_join() const { return GpiQueryLineJoin(handle_); }
  virtual void _set_line_join(LONG join) { GpiSetLineJoin(handle_, join); }
  virtual FIXED _get_line_width() const { return GpiQueryLineWidth(handle_); }
  virtual void _set_line_width(FIXED width) { GpiSetLineWidth(handle_, width); }

protected:
  HPS handle_ = 0;
};

// The space of one paint message: begin-paint at construction (the update
// rectangle is returned through `update`), end-paint at destruction.
class GuiPaintPS : public GuiPS {
public:
  GuiPaintPS(GuiWindow& window, RECTL& update);
  explicit GuiPaintPS(GuiWindow& window);
  ~GuiPaintPS() override;
  const char* somGetClassName() const override { return "GuiPaintPS"; }
};

// A window's space for drawing outside painting.
class GuiWindowPS : public GuiPS {
public:
  explicit GuiWindowPS(GuiWindow& window);
  ~GuiWindowPS() override;
  const char* somGetClassName() const override { return "GuiWindowPS"; }
};

// A window's space clipped as `flags` ask, relative to `clip` (null: none).
class GuiClippedWindowPS : public GuiPS {
public:
  GuiClippedWindowPS(GuiWindow& window, GuiWindow* clip, ULONG flags);
  ~GuiClippedWindowPS() override;
  const char* somGetClassName() const override { return "GuiClippedWindowPS"; }
};

// The space an owner-draw record carries (its second word, `hps`); it
// belongs to the control that sent the record and is not given back here.
class GuiOwnerDrawPS : public GuiPS {
public:
  template <typename OwnerItem>
  explicit GuiOwnerDrawPS(OwnerItem& item) : GuiPS(item.hps) {}
  ~GuiOwnerDrawPS() override = default;
  const char* somGetClassName() const override { return "GuiOwnerDrawPS"; }
};

}  // namespace zvx
