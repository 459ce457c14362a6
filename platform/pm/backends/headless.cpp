// The headless backend: every top-level window is a pixel buffer; the screen
// is those buffers composed in z-order over the desktop colour. Nothing is
// shown and no event arrives from outside: tests drive the core directly.
#include "platform/pm/backends/backend.h"
#include "platform/pmgpi.h"

#include <algorithm>
#include <list>
#include <mutex>

namespace zvx::pm {

namespace {

constexpr LONG screen_cx = 1024;
constexpr LONG screen_cy = 768;
constexpr std::uint32_t desktop_colour = 0x3A6EA5;

class Headless final : public HeadlessBackend {
public:
  const char* name() const override { return "headless"; }
  SIZEL desktop_size() const override { return SIZEL{screen_cx, screen_cy}; }

  os::APIRET create_window(HWND top, const TopLevelParams& shape) override {
    std::lock_guard lock(mutex_);
    if (find(top)) return os::ERROR_INVALID_PARAMETER;
    Shown w;
    w.hwnd = top;
    w.x = shape.x;
    w.y = shape.y;
    w.visible = shape.visible;
    w.pixels.resize(shape.cx, shape.cy);
    windows_.push_front(std::move(w));  // a new window starts on top
    return os::NO_ERROR;
  }

  void destroy_window(HWND top) override {
    std::lock_guard lock(mutex_);
    windows_.remove_if([top](const Shown& w) { return w.hwnd == top; });
  }

  void move_resize(HWND top, LONG x, LONG y, LONG cx, LONG cy) override {
    std::lock_guard lock(mutex_);
    if (Shown* w = find(top)) {
      w->x = x;
      w->y = y;
      if (cx != w->pixels.width || cy != w->pixels.height) {
        // Keep what is still inside; the core presents the rest.
        Surface resized(cx, cy);
        resized.blit(w->pixels, 0, std::max<LONG>(cy, 0) - w->pixels.height);
        w->pixels = std::move(resized);
      }
    }
  }

  void show(HWND top, bool visible) override {
    std::lock_guard lock(mutex_);
    if (Shown* w = find(top)) w->visible = visible;
  }

  void set_title(HWND, const std::string&) override {}

  void raise(HWND top) override {
    std::lock_guard lock(mutex_);
    auto it = std::find_if(windows_.begin(), windows_.end(),
                           [top](const Shown& w) { return w.hwnd == top; });
    if (it != windows_.end()) windows_.splice(windows_.begin(), windows_, it);
  }

  void present(HWND top, const Surface& pixels, const RECTL& area) override {
    std::lock_guard lock(mutex_);
    Shown* w = find(top);
    if (!w) return;
    if (pixels.width != w->pixels.width || pixels.height != w->pixels.height) {
      w->pixels = pixels;
      return;
    }
    // Rows are top first; the area is in window coordinates (y upward).
    LONG x0 = std::max<LONG>(area.xLeft, 0), x1 = std::min(area.xRight, pixels.width);
    LONG y0 = std::max<LONG>(area.yBottom, 0), y1 = std::min(area.yTop, pixels.height);
    for (LONG y = y0; y < y1 && x0 < x1; ++y) {
      LONG r = pixels.height - 1 - y;
      std::copy(pixels.row(r) + x0, pixels.row(r) + x1, w->pixels.row(r) + x0);
    }
  }

  os::APIRET write_screen_png(const std::string& path) const override {
    Surface screen(screen_cx, screen_cy, desktop_colour);
    {
      std::lock_guard lock(mutex_);
      // Bottom of the z-order first, so the top window ends up in front.
      for (auto it = windows_.rbegin(); it != windows_.rend(); ++it)
        if (it->visible)
          screen.blit(it->pixels, it->x, screen_cy - (it->y + it->pixels.height));
    }
    return write_png(screen, path);
  }

private:
  struct Shown {
    HWND hwnd = 0;
    LONG x = 0, y = 0;
    bool visible = false;
    Surface pixels;
  };

  Shown* find(HWND top) {
    for (Shown& w : windows_)
      if (w.hwnd == top) return &w;
    return nullptr;
  }

  mutable std::mutex mutex_;
  std::list<Shown> windows_;  // front() is the top of the z-order
};

}  // namespace

std::unique_ptr<HeadlessBackend> make_headless_backend(BackendSink&) {
  return std::make_unique<Headless>();
}

}  // namespace zvx::pm
