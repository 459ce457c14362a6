// The drawing calls of the window system: pixel surfaces, presentation
// spaces bound to them, the rasteriser (aliased lines, boxes, arcs, filled
// rectangles, the inverting mix) and FreeType text in DejaVu Sans.
//
// Coordinates. A presentation space draws in the coordinates of its window:
// origin at the window's bottom-left pixel, x to the right, y upward, one unit
// per pixel. GpiLine, GpiBox and arcs include both end points; a RECTL
// includes its left and bottom edges and excludes its right and top edges
// (platform/pmdef.h). A Surface stores its rows top first (as a PNG does); the
// space converts: window point (x, y) is surface pixel column origin.x + x,
// row height - 1 - (origin.y + y), where `origin` is the window's bottom-left
// corner measured from the surface's bottom-left corner.
//
// Colours. Pixels are 32-bit 0x00RRGGBB. A new space is in index mode with
// the default colour table (CLR_*); GpiCreateLogColorTable with LCOLF_RGB
// switches it to RGB mode, where colour values are 0xRRGGBB. CLR_DEFAULT,
// CLR_WHITE, CLR_BLACK, CLR_TRUE and CLR_FALSE mean the same in both modes.
//
// Mix. FM_XOR and FM_INVERT are their own inverse: drawing the same figure
// twice restores every pixel exactly. A figure (one line, one box, one arc
// call) touches each of its pixels once.
//
// Failure. Every call on handle 0 or an unknown handle does nothing and
// returns false (or the documented error value).
//
// Threads. A space is used by one thread at a time; creating and destroying
// spaces and the text calls may run on any thread.
#pragma once
#include "platform/errors.h"
#include "platform/pmdef.h"

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace zvx::pm {

// The pixels of one window (or of the composed screen).
class Surface {
public:
  LONG width = 0;
  LONG height = 0;
  LONG stride = 0;                    // pixels per row (>= width)
  std::vector<std::uint32_t> pixels;  // 0x00RRGGBB, row 0 at the top

  Surface() = default;
  Surface(LONG w, LONG h, std::uint32_t fill = 0xFFFFFF) { resize(w, h, fill); }
  // New size; every pixel set to `fill`. Negative sizes count as 0.
  void resize(LONG w, LONG h, std::uint32_t fill = 0xFFFFFF);
  std::uint32_t* row(LONG r) { return pixels.data() + std::size_t(r) * std::size_t(stride); }
  const std::uint32_t* row(LONG r) const {
    return pixels.data() + std::size_t(r) * std::size_t(stride);
  }
  // Pixel at column x, row r (top-down); 0 outside.
  std::uint32_t at(LONG x, LONG r) const;
  // Pixel at window point (x, y) of a window whose bottom-left is the
  // surface's bottom-left (y upward); 0 outside.
  std::uint32_t at_point(LONG x, LONG y) const { return at(x, height - 1 - y); }
  // Copies `src` with its top-left corner at column x, row r, clipped.
  void blit(const Surface& src, LONG x, LONG r);
};

// The pixels of one window as the window core shares them with the spaces
// that draw on it, from whatever thread: drawing and resizing both hold
// `lock`, so a space never writes into pixels that are being reallocated;
// once the window is destroyed `alive` is false and drawing fails cleanly.
struct SharedSurface {
  std::recursive_mutex lock;
  Surface pixels;
  bool alive = true;
};

// Writes the surface as an 8-bit RGB PNG; the file is written beside the
// target and renamed over it, so a failure leaves no partial file.
os::APIRET write_png(const Surface& surface, const std::string& path);
// Reads an 8-bit RGB or RGBA PNG (alpha ignored) into `surface`.
os::APIRET read_png(const std::string& path, Surface& surface);
// The same from the bytes of a PNG file (resources embedded in a program).
os::APIRET decode_png(const std::string& bytes, Surface& surface);
// Keeps a copy of the pixels (scaled to cx by cy when not 0) as a bitmap.
LHANDLE create_bitmap(const Surface& pixels, LONG cx = 0, LONG cy = 0);

}  // namespace zvx::pm

namespace zvx {

using FIXED = LONG;  // 16.16 fixed point
constexpr FIXED MAKEFIXED(LONG integer, LONG fraction) { return FIXED((integer << 16) | fraction); }

// Colour indexes of the default table, and the special values.
enum : LONG {
  CLR_ERROR = -255,
  CLR_FALSE = -5, CLR_TRUE = -4, CLR_DEFAULT = -3, CLR_WHITE = -2, CLR_BLACK = -1,
  CLR_BACKGROUND = 0, CLR_BLUE = 1, CLR_RED = 2, CLR_PINK = 3, CLR_GREEN = 4, CLR_CYAN = 5,
  CLR_YELLOW = 6, CLR_NEUTRAL = 7, CLR_DARKGRAY = 8, CLR_DARKBLUE = 9, CLR_DARKRED = 10,
  CLR_DARKPINK = 11, CLR_DARKGREEN = 12, CLR_DARKCYAN = 13, CLR_BROWN = 14, CLR_PALEGRAY = 15,
};

// GpiCreateLogColorTable options and formats.
enum : ULONG { LCOL_RESET = 0x0001, LCOL_PURECOLOR = 0x0004 };
enum : LONG { LCOLF_DEFAULT = 0, LCOLF_INDRGB = 1, LCOLF_CONSECRGB = 2, LCOLF_RGB = 3 };

// Foreground mixes. FM_DEFAULT is overpaint.
enum : LONG {
  FM_ERROR = -1, FM_DEFAULT = 0, FM_OR = 1, FM_OVERPAINT = 2, FM_XOR = 4, FM_LEAVEALONE = 5,
  FM_AND = 6, FM_INVERT = 12,
};
// Background mixes (the cell behind text). BM_DEFAULT leaves it alone.
enum : LONG { BM_ERROR = -1, BM_DEFAULT = 0, BM_OVERPAINT = 2, BM_LEAVEALONE = 5 };

// Line types.
enum : LONG {
  LINETYPE_ERROR = -1, LINETYPE_DEFAULT = 0, LINETYPE_DOT = 1, LINETYPE_SHORTDASH = 2,
  LINETYPE_DASHDOT = 3, LINETYPE_DOUBLEDOT = 4, LINETYPE_LONGDASH = 5,
  LINETYPE_DASHDOUBLEDOT = 6, LINETYPE_SOLID = 7, LINETYPE_INVISIBLE = 8,
  LINETYPE_ALTERNATE = 9,
};
// Cosmetic line widths (16.16): normal is one pixel, thick two.
constexpr FIXED LINEWIDTH_ERROR = -1;
constexpr FIXED LINEWIDTH_DEFAULT = 0;
constexpr FIXED LINEWIDTH_NORMAL = 0x10000;
constexpr FIXED LINEWIDTH_THICK = 0x20000;
// Line ends and joins are kept for geometric lines (queried back, not drawn).
enum : LONG {
  LINEEND_ERROR = -1, LINEEND_DEFAULT = 0, LINEEND_FLAT = 1, LINEEND_SQUARE = 2,
  LINEEND_ROUND = 3,
  LINEJOIN_ERROR = -1, LINEJOIN_DEFAULT = 0, LINEJOIN_BEVEL = 1, LINEJOIN_ROUND = 2,
  LINEJOIN_MITRE = 3,
};
// Fill patterns: solid (and default) fill, a halftone checkerboard, or none.
enum : LONG {
  PATSYM_ERROR = -1, PATSYM_DEFAULT = 0, PATSYM_NOSHADE = 15, PATSYM_SOLID = 16,
  PATSYM_HALFTONE = 17, PATSYM_BLANK = 64,
};

// GpiBox and GpiFullArc control.
enum : LONG { DRO_FILL = 1, DRO_OUTLINE = 2, DRO_OUTLINEFILL = 3 };

// Arc parameters: the unit figure is x = p·cos t + r·sin t, y = s·cos t +
// q·sin t; arcs scale it by their multiplier. Default p = q = 1, r = s = 0 (a
// circle). Angles are 16.16 degrees, anticlockwise from the positive x axis.
struct ARCPARAMS {
  LONG lP = 1;
  LONG lQ = 1;
  LONG lR = 0;
  LONG lS = 0;
};

// Font selection: DejaVu Sans at a point size (96 dots per inch).
enum : ULONG { FONT_NORMAL = 0, FONT_BOLD = 1 };
constexpr LONG DEFAULT_FONT_POINTS = 9;

// Font metrics in pixels (the fields the library and the programs use).
struct FONTMETRICS {
  char szFamilyname[32] = {};
  char szFacename[32] = {};
  LONG lEmHeight = 0;          // the point size in pixels
  LONG lXHeight = 0;
  LONG lMaxAscender = 0;       // above the base line
  LONG lMaxDescender = 0;      // below the base line (positive)
  LONG lLowerCaseAscent = 0;
  LONG lLowerCaseDescent = 0;
  LONG lInternalLeading = 0;   // lMaxBaselineExt - lEmHeight
  LONG lExternalLeading = 0;
  LONG lAveCharWidth = 0;
  LONG lMaxCharInc = 0;
  LONG lMaxBaselineExt = 0;    // lMaxAscender + lMaxDescender: the line height
  SHORT sNominalPointSize = 0; // in tenths of a point
};

// Corners of a text box (GpiQueryTextBox), relative to the start point on the
// base line.
enum : LONG {
  TXTBOX_TOPLEFT = 0, TXTBOX_BOTTOMLEFT = 1, TXTBOX_TOPRIGHT = 2, TXTBOX_BOTTOMRIGHT = 3,
  TXTBOX_CONCAT = 4, TXTBOX_COUNT = 5,
};

// WinDrawText flags.
enum : ULONG {
  DT_LEFT = 0x0000, DT_QUERYEXTENT = 0x0002, DT_UNDERSCORE = 0x0010, DT_STRIKEOUT = 0x0020,
  DT_TEXTATTRS = 0x0040, DT_EXTERNALLEADING = 0x0080, DT_CENTER = 0x0100, DT_RIGHT = 0x0200,
  DT_TOP = 0x0000, DT_VCENTER = 0x0400, DT_BOTTOM = 0x0800, DT_HALFTONE = 0x1000,
  DT_MNEMONIC = 0x2000, DT_WORDBREAK = 0x4000, DT_ERASERECT = 0x8000,
};

// --- Spaces bound to surfaces (used by the window core) ---------------------

// A space drawing into `surface` with the window's bottom-left corner at
// `origin` (surface coordinates, y upward) and drawing clipped to `clip`
// (window coordinates) and to the surface. Returns 0 when `surface` is null.
HPS GpiCreateSurfacePS(pm::Surface* surface, POINTL origin, const RECTL& clip);
// Rebinds a space (e.g. after the window moved); attributes are kept.
bool GpiBindSurface(HPS hps, pm::Surface* surface, POINTL origin, const RECTL& clip);
// A space on shared pixels: every call locks them and fails once they are
// gone (the window was destroyed).
HPS GpiCreateSharedSurfacePS(std::shared_ptr<pm::SharedSurface> surface, POINTL origin,
                             const RECTL& clip);
// Narrows the clip rectangle (window coordinates) to its intersection with
// `clip`; GpiBindSurface sets it anew.
bool GpiIntersectClip(HPS hps, const RECTL& clip);
bool GpiQueryClipBox(HPS hps, RECTL* clip);
bool GpiDestroyPS(HPS hps);
// Back to the defaults: index mode, CLR_DEFAULT colours, overpaint, solid
// one-pixel lines, default arc parameters, the default font, position (0, 0).
bool GpiResetPS(HPS hps);

// --- Attributes ------------------------------------------------------------

bool GpiCreateLogColorTable(HPS hps, ULONG options, LONG format, LONG start, LONG count,
                            const LONG* table);
// The RGB value a colour of this space stands for; CLR_ERROR when unknown.
LONG GpiQueryRGBColor(HPS hps, ULONG options, LONG colour);
bool GpiSetColor(HPS hps, LONG colour);
LONG GpiQueryColor(HPS hps);
bool GpiSetBackColor(HPS hps, LONG colour);
LONG GpiQueryBackColor(HPS hps);
bool GpiSetMix(HPS hps, LONG mix);
LONG GpiQueryMix(HPS hps);
bool GpiSetBackMix(HPS hps, LONG mix);
LONG GpiQueryBackMix(HPS hps);
bool GpiSetLineType(HPS hps, LONG type);
LONG GpiQueryLineType(HPS hps);
bool GpiSetLineWidth(HPS hps, FIXED width);
FIXED GpiQueryLineWidth(HPS hps);
bool GpiSetLineWidthGeom(HPS hps, LONG width);
LONG GpiQueryLineWidthGeom(HPS hps);
bool GpiSetLineEnd(HPS hps, LONG end);
LONG GpiQueryLineEnd(HPS hps);
bool GpiSetLineJoin(HPS hps, LONG join);
LONG GpiQueryLineJoin(HPS hps);
bool GpiSetPattern(HPS hps, LONG pattern);
LONG GpiQueryPattern(HPS hps);
bool GpiSetArcParams(HPS hps, const ARCPARAMS* params);
bool GpiQueryArcParams(HPS hps, ARCPARAMS* params);

// --- Figures -----------------------------------------------------------------

bool GpiMove(HPS hps, const POINTL* point);
bool GpiSetCurrentPosition(HPS hps, const POINTL* point);
bool GpiQueryCurrentPosition(HPS hps, POINTL* point);
// A line from the current position to `point`, both ends drawn; the current
// position moves to `point`.
bool GpiLine(HPS hps, const POINTL* point);
bool GpiPolyLine(HPS hps, LONG count, const POINTL* points);
// A box between the current position and `corner` (both included); rounded
// corners when hround/vround (full ellipse axes) are above 0. The current
// position does not move.
bool GpiBox(HPS hps, LONG control, const POINTL* corner, LONG hround, LONG vround);
// The figure of the arc parameters around the current position, scaled by
// `multiplier`. The current position does not move.
bool GpiFullArc(HPS hps, LONG control, FIXED multiplier);
// A line from the current position to the arc's start point, then the arc
// around `centre` from `start` through `sweep` (anticlockwise when positive);
// the current position ends at the arc's end point. With sweep 0 this is a
// line from the current position to the point at angle `start`.
bool GpiPartialArc(HPS hps, const POINTL* centre, FIXED multiplier, FIXED start, FIXED sweep);
// Fills the clip rectangle with the reset background colour (CLR_BACKGROUND).
bool GpiErase(HPS hps);
bool GpiSetPel(HPS hps, const POINTL* point);
// The RGB value at a point; CLR_ERROR outside the clip or surface.
LONG GpiQueryPel(HPS hps, const POINTL* point);
// Fills `rect` (right and top excluded) with `colour`, overpainting.
bool WinFillRect(HPS hps, const RECTL* rect, LONG colour);

// --- Text --------------------------------------------------------------------

// Selects DejaVu Sans (FONT_BOLD: the bold face) at `points` for the space.
bool GpiSelectFont(HPS hps, LONG points, ULONG style);
// Metrics of the space's font, or of a font without a space.
bool GpiQueryFontMetrics(HPS hps, FONTMETRICS* metrics);
bool pm_font_metrics(LONG points, ULONG style, FONTMETRICS* metrics);
// Text is UTF-8 (a byte that is not part of a valid sequence stands for the
// Latin-1 character of that value). The start point is on the base line.
bool GpiCharStringAt(HPS hps, const POINTL* point, LONG count, const char* text);
// At the current position; the position moves past the text.
bool GpiCharString(HPS hps, LONG count, const char* text);
// The TXTBOX_* corners of the text (count points, at most TXTBOX_COUNT).
bool GpiQueryTextBox(HPS hps, LONG count, const char* text, LONG points, POINTL* box);
// Advance width of the text in pixels, for a space's font or a given font.
LONG pm_text_width(HPS hps, std::string_view text);
LONG pm_text_width(LONG points, ULONG style, std::string_view text);
// The lines of `text` as drawn in `width` pixels: broken at line ends, then
// between words, and inside a word that is wider than the line on its own.
// With `mnemonic` a "~" takes no room.
std::vector<std::string> pm_wrap_text(LONG points, ULONG style, std::string_view text, LONG width,
                                      bool mnemonic = false);
// Draws text into `rect` (DT_LEFT/CENTER/RIGHT, DT_TOP/VCENTER/BOTTOM;
// DT_MNEMONIC: "~" underlines the next character; DT_WORDBREAK: draws the
// words that fit on the first line and returns how many bytes it drew;
// DT_ERASERECT: fills the rect with `back` first; DT_TEXTATTRS: uses the
// space's colours instead of fore/back; DT_HALFTONE: greyed;
// DT_QUERYEXTENT: draws nothing and narrows `rect` to the text's extent).
// Returns the number of bytes of `text` drawn (all of them unless
// DT_WORDBREAK cut the line); count -1 means up to the terminating 0.
LONG WinDrawText(HPS hps, LONG count, const char* text, RECTL* rect, LONG fore, LONG back,
                 ULONG flags);

// --- Bitmaps -----------------------------------------------------------------

using HBITMAP = LHANDLE;
// A bitmap from the program's resources (a BITMAP image of its .zrc),
// scaled to cx by cy when they are not 0; 0 when there is none.
HBITMAP GpiLoadBitmap(HPS hps, HMODULE module, ULONG id, LONG cx, LONG cy);
BOOL GpiDeleteBitmap(HBITMAP hbm);
BOOL GpiQueryBitmapSize(HBITMAP hbm, SIZEL* size);
// Draws the `source` part of the bitmap (all of it when null) with its
// bottom-left corner at `at`, clipped like every figure.
BOOL WinDrawBitmap(HPS hps, HBITMAP hbm, const RECTL* source, const POINTL* at);

}  // namespace zvx
