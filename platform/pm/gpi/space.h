// Inside the drawing layer: the state of a presentation space and the pixel
// plumbing shared by the figure and the text code.
#pragma once
#include "platform/pmgpi.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

namespace zvx::pm {

constexpr int colour_table_size = 256;

struct PresentationSpace {
  Surface* surface = nullptr;
  std::shared_ptr<SharedSurface> shared;  // set for the spaces of windows
  bool window_gone = false;                // its window was destroyed
  POINTL origin;  // window's bottom-left on the surface, y upward
  RECTL clip;     // window coordinates, already within the surface

  bool rgb_mode = false;
  std::array<std::uint32_t, colour_table_size> table{};
  LONG colour = CLR_DEFAULT;
  LONG back_colour = CLR_DEFAULT;
  LONG mix = FM_DEFAULT;
  LONG back_mix = BM_DEFAULT;
  LONG line_type = LINETYPE_DEFAULT;
  FIXED line_width = LINEWIDTH_DEFAULT;
  LONG line_width_geom = 0;
  LONG line_end = LINEEND_DEFAULT;
  LONG line_join = LINEJOIN_DEFAULT;
  LONG pattern = PATSYM_DEFAULT;
  ARCPARAMS arc;
  POINTL position;
  LONG font_points = DEFAULT_FONT_POINTS;
  ULONG font_style = FONT_NORMAL;

  PresentationSpace() { reset(); }
  void reset();
  void set_clip(const RECTL& window_clip);

  // The RGB value of a colour value of this space; false when it names no
  // colour. `background` picks what CLR_DEFAULT means.
  bool resolve(LONG value, bool background, std::uint32_t& rgb) const;
  std::uint32_t foreground_rgb() const;
  std::uint32_t background_rgb() const;

  // The clip as it stands now: the surface may have been resized since the
  // space was bound, and drawing must never reach past its pixels.
  RECTL live_clip() const {
    return RECTL{std::max(clip.xLeft, -origin.x), std::max(clip.yBottom, -origin.y),
                 std::min(clip.xRight, surface->width - origin.x),
                 std::min(clip.yTop, surface->height - origin.y)};
  }
  bool inside(LONG x, LONG y) const {
    RECTL c = live_clip();
    return x >= c.xLeft && x < c.xRight && y >= c.yBottom && y < c.yTop;
  }
  std::uint32_t& pixel(LONG x, LONG y) {
    return surface->row(surface->height - 1 - (origin.y + y))[origin.x + x];
  }
  // One pixel with the given mix, clipped.
  void plot(LONG x, LONG y, std::uint32_t rgb, LONG with_mix) {
    if (inside(x, y)) apply_mix(pixel(x, y), rgb, with_mix);
  }
  static void apply_mix(std::uint32_t& px, std::uint32_t rgb, LONG mix) {
    switch (mix) {
      case FM_OR: px |= rgb; break;
      case FM_XOR: px ^= rgb; break;
      case FM_AND: px &= rgb; break;
      case FM_INVERT: px ^= 0xFFFFFF; break;
      case FM_LEAVEALONE: break;
      default: px = rgb; break;
    }
  }
};

// The space behind a handle, or null. The caller must be the one thread that
// uses the space.
PresentationSpace* find_space(HPS hps);

// The space behind a handle with its pixels locked for the length of one
// call; empty when there is no such space or its window is gone.
class LockedSpace {
public:
  explicit LockedSpace(HPS hps) : ps_(find_space(hps)) {
    if (ps_ && ps_->shared) {
      lock_ = std::unique_lock(ps_->shared->lock);
      if (!ps_->shared->alive || ps_->window_gone) ps_ = nullptr;
    }
  }
  explicit operator bool() const { return ps_ != nullptr; }
  PresentationSpace* operator->() const { return ps_; }
  PresentationSpace& operator*() const { return *ps_; }

private:
  PresentationSpace* ps_;
  std::unique_lock<std::recursive_mutex> lock_;
};

// Integer clamp of a real coordinate (figures far outside any surface are
// cut to this range before rasterising).
LONG round_coordinate(double v);

}  // namespace zvx::pm
