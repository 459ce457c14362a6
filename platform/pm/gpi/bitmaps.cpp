// Bitmaps: pixel images kept by handle and drawn into a space, clipped.
#include "platform/pm/gpi/space.h"

#include <map>
#include <mutex>

namespace zvx::pm {

namespace {
// Keeps pixel images in a table keyed by handle, under one lock, and draws them into presentation
// spaces. Creation copies the source surface, rescaled if another size is asked for, and stores it
// under a fresh handle that later calls look up. Drawing copies the image out and drops this lock
// before locking the space, so the two are not held together here.
std::mutex g_lock;
std::map<HBITMAP, Surface>& bitmaps() {
  static auto* m = new std::map<HBITMAP, Surface>;
  return *m;
}
HBITMAP g_next = 1;
}  // namespace

HBITMAP create_bitmap(const Surface& pixels, LONG cx, LONG cy) {
  if (pixels.width <= 0 || pixels.height <= 0) return 0;
  Surface out = pixels;
  // A size of zero or less keeps that dimension. Each target pixel reads source column x * width /
  // cx: from 3 columns to 6, x = 5 reads column 2.
  if ((cx > 0 && cx != pixels.width) || (cy > 0 && cy != pixels.height)) {
    // Scaled to the size asked for, nearest pixel.
    cx = cx > 0 ? std::min<LONG>(cx, 4096) : pixels.width;
    cy = cy > 0 ? std::min<LONG>(cy, 4096) : pixels.height;
    out.resize(cx, cy);
    for (LONG r = 0; r < cy; ++r)
      for (LONG x = 0; x < cx; ++x) out.row(r)[x] = pixels.at(x * pixels.width / cx, r * pixels.height / cy);
  }
  std::lock_guard lk(g_lock);
  HBITMAP h = g_next++;
  bitmaps()[h] = std::move(out);
  return h;
}

}  // namespace zvx::pm

namespace zvx {

BOOL GpiDeleteBitmap(HBITMAP hbm) {
  std::lock_guard lk(pm::g_lock);
  return pm::bitmaps().erase(hbm) == 1;
}

BOOL GpiQueryBitmapSize(HBITMAP hbm, SIZEL* size) {
  std::lock_guard lk(pm::g_lock);
  auto it = pm::bitmaps().find(hbm);
  if (it == pm::bitmaps().end() || !size) return false;
  *size = {it->second.width, it->second.height};
  return true;
}

BOOL WinDrawBitmap(HPS hps, HBITMAP hbm, const RECTL* source, const POINTL* at) {
  pm::Surface image;
  {
    std::lock_guard lk(pm::g_lock);
    auto it = pm::bitmaps().find(hbm);
    if (it == pm::bitmaps().end() || !at) return false;
    image = it->second;
  }
  pm::LockedSpace ps(hps);
  if (!ps) return false;
  RECTL src = source ? *source : RECTL{0, 0, image.width, image.height};
  // A source rectangle wholly outside the image leaves the loops empty and the call still
  // succeeds.
  src.xLeft = std::max<LONG>(src.xLeft, 0), src.yBottom = std::max<LONG>(src.yBottom, 0);
  src.xRight = std::min(src.xRight, image.width), src.yTop = std::min(src.yTop, image.height);
  for (LONG y = src.yBottom; y < src.yTop; ++y)
    for (LONG x = src.xLeft; x < src.xRight; ++x)
      ps->plot(at->x + x - src.xLeft, at->y + y - src.yBottom, image.at_point(x, y), FM_OVERPAINT);
  return true;
}

}  // namespace zvx
