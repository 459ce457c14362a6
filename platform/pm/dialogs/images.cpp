// Pointers and bitmaps from the program's resources: the PNG images that
// zrc embeds, decoded into bitmaps of the rasteriser.
#include "platform/pm/core/core.h"
#include "platform/pm/dialogs/template.h"

namespace zvx {
using namespace pm;

namespace {
LHANDLE load_image(ULONG id, bool pointer, LONG cx, LONG cy) {
  const ImageTemplate* image = find_image(id, pointer);
  Surface pixels;
  if (!image || decode_png(image->bytes, pixels) != os::NO_ERROR) {
    set_error(PMERR_RESOURCE_NOT_FOUND);
    return 0;
  }
  return create_bitmap(pixels, cx, cy);
}
}  // namespace

HBITMAP GpiLoadBitmap(HPS, HMODULE, ULONG id, LONG cx, LONG cy) { return load_image(id, false, cx, cy); }

HPOINTER WinLoadPointer(HWND, HMODULE, ULONG id) { return load_image(id, true, 0, 0); }

BOOL WinDestroyPointer(HPOINTER hptr) { return GpiDeleteBitmap(hptr); }

BOOL WinDrawPointer(HPS hps, LONG x, LONG y, HPOINTER hptr, ULONG) {
  POINTL at{x, y};
  return WinDrawBitmap(hps, hptr, nullptr, &at);
}

}  // namespace zvx
