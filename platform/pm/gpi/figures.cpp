// Presentation spaces and the figure rasteriser: aliased lines with inclusive
// end points, boxes, arcs and fills. Every figure is gathered as a set of
// distinct pixels before it is painted, so a figure touches each pixel once
// and an inverting figure drawn twice leaves the surface as it was.
#include "platform/pm/gpi/space.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <mutex>
#include <numbers>
#include <unordered_map>

namespace zvx::pm {

// --- Surface -----------------------------------------------------------------

void Surface::resize(LONG w, LONG h, std::uint32_t fill) {
  // Negative sizes give an empty surface. The assign below overwrites every pixel, so nothing of
  // the old contents survives a resize.
  width = std::max<LONG>(w, 0);
  height = std::max<LONG>(h, 0);
  stride = width;
  pixels.assign(std::size_t(width) * std::size_t(height), fill);
}

std::uint32_t Surface::at(LONG x, LONG r) const {
  if (x < 0 || r < 0 || x >= width || r >= height) return 0;
  return row(r)[x];
}

void Surface::blit(const Surface& src, LONG x, LONG r) {
  // The source columns and rows that land inside this surface. A source 10 wide placed at x = -3
  // on a surface 5 wide gives c0 = 3 and c1 = 8, so columns 3 to 7 land on 0 to 4.
  LONG c0 = std::max<LONG>(0, -x), c1 = std::min<LONG>(src.width, width - x);
  LONG r0 = std::max<LONG>(0, -r), r1 = std::min<LONG>(src.height, height - r);
  // A reversed column range must not reach std::copy; a reversed row range just leaves the loop
  // empty.
  if (c0 >= c1) return;
  for (LONG i = r0; i < r1; ++i)
    std::copy(src.row(i) + c0, src.row(i) + c1, row(r + i) + x + c0);
}

// --- Handles -------------------------------------------------------------------

namespace {

// Owns every space. The mutex guards the map and the next handle, not the contents of a space.
struct SpaceTable {
  std::mutex mutex;
  std::unordered_map<HPS, std::unique_ptr<PresentationSpace>> spaces;
  HPS next = 0x50000;
};

SpaceTable& space_table() {
  static SpaceTable table;
  return table;
}

// The default colour table: white background, then the sixteen colours.
constexpr std::uint32_t default_colours[16] = {
    0xFFFFFF, 0x0000FF, 0xFF0000, 0xFF00FF, 0x00FF00, 0x00FFFF, 0xFFFF00, 0x000000,
    0x808080, 0x000080, 0x800000, 0x800080, 0x008000, 0x008080, 0x808000, 0xCCCCCC,
};

}  // namespace

// The table lock is dropped on return, so the pointer is good only until GpiDestroyPS takes the
// handle out.
PresentationSpace* find_space(HPS hps) {
  if (hps == 0) return nullptr;
  auto& table = space_table();
  std::lock_guard lock(table.mutex);
  auto it = table.spaces.find(hps);
  return it == table.spaces.end() ? nullptr : it->second.get();
}

// Clamps to plus or minus 2^28, which leaves headroom for later sums and differences of
// coordinates. The negated test catches NaN, for which every comparison is false, and sends it to
// the lower limit.
LONG round_coordinate(double v) {
  constexpr double limit = 1 << 28;
  if (!(v > -limit)) return -(1 << 28);  // also NaN
  if (v > limit) return 1 << 28;
  return LONG(std::lround(v));
}

// Restores the drawing attributes and colour table only; surface, origin and clip stay as they
// are. Table entries past the sixteenth become 0, which is black.
void PresentationSpace::reset() {
  rgb_mode = false;
  table.fill(0);
  std::copy(std::begin(default_colours), std::end(default_colours), table.begin());
  colour = back_colour = CLR_DEFAULT;
  mix = FM_DEFAULT;
  back_mix = BM_DEFAULT;
  line_type = LINETYPE_DEFAULT;
  line_width = LINEWIDTH_DEFAULT;
  line_width_geom = 0;
  line_end = LINEEND_DEFAULT;
  line_join = LINEJOIN_DEFAULT;
  pattern = PATSYM_DEFAULT;
  arc = ARCPARAMS{};
  position = POINTL{};
  font_points = DEFAULT_FONT_POINTS;
  font_style = FONT_NORMAL;
}

void PresentationSpace::set_clip(const RECTL& window_clip) {
  // The surface as seen from the window.
  RECTL bounds{-origin.x, -origin.y, surface->width - origin.x, surface->height - origin.y};
  // With origin (10, 20) on a 100 by 50 surface the bounds run from (-10, -20) to (90, 30), right
  // and top exclusive. Keeping the clip within them is what keeps clipped drawing on the surface.
  clip.xLeft = std::max(window_clip.xLeft, bounds.xLeft);
  clip.yBottom = std::max(window_clip.yBottom, bounds.yBottom);
  clip.xRight = std::min(window_clip.xRight, bounds.xRight);
  clip.yTop = std::min(window_clip.yTop, bounds.yTop);
  // Rectangles that do not meet give an empty clip rather than a reversed one.
  if (clip.xRight < clip.xLeft) clip.xRight = clip.xLeft;
  if (clip.yTop < clip.yBottom) clip.yTop = clip.yBottom;
}

// The named colours are tried first, so they work in both modes. Other values are the colour
// itself in RGB mode and a table index otherwise. On failure `rgb` is left untouched, and the
// callers below rely on that for their fallback.
bool PresentationSpace::resolve(LONG value, bool background, std::uint32_t& rgb) const {
  switch (value) {
    case CLR_DEFAULT:
      rgb = background ? (rgb_mode ? 0xFFFFFF : table[CLR_BACKGROUND]) : 0x000000;
      return true;
    case CLR_WHITE: case CLR_TRUE: rgb = 0xFFFFFF; return true;
    case CLR_BLACK: case CLR_FALSE: rgb = 0x000000; return true;
    default: break;
  }
  if (rgb_mode) {
    if (value < 0 || value > 0xFFFFFF) return false;
    rgb = std::uint32_t(value);
    return true;
  }
  if (value < 0 || value >= colour_table_size) return false;
  rgb = table[std::size_t(value)];
  return true;
}

// The stored colour was valid when set but may not be now: one set in RGB mode can lie outside the
// table after a switch back to indices. Black is used then.
std::uint32_t PresentationSpace::foreground_rgb() const {
  std::uint32_t rgb = 0;
  resolve(colour, false, rgb);
  return rgb;
}

std::uint32_t PresentationSpace::background_rgb() const {
  std::uint32_t rgb = 0xFFFFFF;
  resolve(back_colour, true, rgb);
  return rgb;
}

// --- Figures as pixel sets ----------------------------------------------------

namespace {

// Dash patterns, one character per pixel along the major axis.
const char* dash_pattern(LONG type) {
  // No pattern may be empty, because its length becomes the divisor in Figure::line. Types not
  // listed draw solid.
  switch (type) {
    case LINETYPE_DOT: return "1000";
    case LINETYPE_SHORTDASH: return "11110000";
    case LINETYPE_DASHDOT: return "111111110001000";
    case LINETYPE_DOUBLEDOT: return "10100000";
    case LINETYPE_LONGDASH: return "111111111111000000";
    case LINETYPE_DASHDOUBLEDOT: return "1111111100101000";
    case LINETYPE_ALTERNATE: return "10";
    case LINETYPE_INVISIBLE: return "0";
    default: return "1";
  }
}

// Gathers the clipped pixels of one figure, then paints them in one go. It holds a reference to
// the space, so it must not outlive the caller's lock on it. The line type and width are read
// once, at construction.
class Figure {
public:
  // Widths are 16.16 fixed point: from 0x18000, which is 1.5, lines are two pixels thick, below
  // that one.
  explicit Figure(PresentationSpace& ps)
      : ps_(ps), pattern_(dash_pattern(ps.line_type)), period_(std::strlen(pattern_)),
        thick_(ps.line_width >= 0x18000) {}

  void add(LONG x, LONG y) {
    // Packs y into the high half and x into the low half. Going through 32-bit unsigned keeps a
    // negative x from spreading its sign into y: (-1, 2) becomes 0x00000002FFFFFFFF.
    if (ps_.inside(x, y))
      keys_.push_back(std::uint64_t(std::uint32_t(y)) << 32 | std::uint32_t(x));
  }

  // A styled line from a to b; `skip_first` leaves out a (the joint of a
  // polyline, already drawn as the previous segment's end).
  void line(POINTL a, POINTL b, bool skip_first) {
    // Widened first, since the difference of two LONG coordinates may not fit in a LONG.
    std::int64_t dx = std::int64_t(b.x) - a.x, dy = std::int64_t(b.y) - a.y;
    std::int64_t adx = dx < 0 ? -dx : dx, ady = dy < 0 ? -dy : dy;
    // One pixel is drawn per step along the longer axis, so the line has no gaps; a tie goes to x.
    bool x_major = adx >= ady;
    std::int64_t steps = x_major ? adx : ady, minor = x_major ? ady : adx;
    int major_sign = (x_major ? dx : dy) < 0 ? -1 : 1;
    int minor_sign = (x_major ? dy : dx) < 0 ? -1 : 1;
    std::int64_t start_major = x_major ? a.x : a.y, start_minor = x_major ? a.y : a.x;
    // Only the steps whose major coordinate lies within the clip (plus one
    // pixel for thick lines) are visited, so huge coordinates cost nothing.
    std::int64_t lo = x_major ? ps_.clip.xLeft - 1 : ps_.clip.yBottom - 1;
    std::int64_t hi = x_major ? ps_.clip.xRight : ps_.clip.yTop;
    std::int64_t i0 = skip_first ? 1 : 0, i1 = steps;
    // Solves for the steps that fall between lo and hi. For x from 0 to 1000 and a clip of 100 to
    // 200, lo is 99 and hi 200, so i runs from 99 to 200; the same line drawn from 1000 down to 0
    // visits 800 to 901.
    if (major_sign > 0) {
      i0 = std::max(i0, lo - start_major);
      i1 = std::min(i1, hi - start_major);
    } else {
      i0 = std::max(i0, start_major - hi);
      i1 = std::min(i1, start_major - lo);
    }
    for (std::int64_t i = i0; i <= i1; ++i) {
      // The dash position depends on the distance from the segment's start, not on the first
      // visited step, so clipping does not shift the dashes.
      if (pattern_[std::size_t((counter_ + i) % std::int64_t(period_))] != '1') continue;
      // The minor offset i * minor / steps, rounded to nearest with halves going up. From (0, 0)
      // to (4, 2) it yields y = 0, 1, 1, 2, 2. A single point has no steps and would otherwise
      // divide by zero.
      std::int64_t off = steps == 0 ? 0 : (2 * i * minor + steps) / (2 * steps);
      LONG mj = LONG(start_major + major_sign * i), mn = LONG(start_minor + minor_sign * off);
      if (x_major) {
        add(mj, mn);
        // The second pixel goes above a mostly horizontal line and to the right of a mostly
        // vertical one.
        if (thick_) add(mj, mn + 1);
      } else {
        add(mn, mj);
        if (thick_) add(mn + 1, mj);
      }
    }
    // The whole segment is counted, visited or not, so clipping one segment leaves the dashes of
    // the next in place.
    counter_ += steps + (skip_first ? 0 : 1);
  }

  void polyline(const std::vector<POINTL>& points, bool closed) {
    // Only the first segment draws its starting point, so each joint takes one dash position.
    for (std::size_t i = 1; i < points.size(); ++i) line(points[i - 1], points[i], i > 1);
    // With two points a closing segment would merely retrace the first one.
    if (closed && points.size() > 2) line(points.back(), points.front(), true);
    // A lone point becomes a single pixel; an arc scaled to nothing ends up here.
    if (points.size() == 1) line(points[0], points[0], false);
  }

  // Solid area pixels, in the fill pattern.
  void span(LONG y, LONG x0, LONG x1) {
    // Both ends of a span are inclusive while the clip's right and top are exclusive, hence the -
    // 1 below. A span with x0 beyond x1 adds nothing.
    if (y < ps_.clip.yBottom || y >= ps_.clip.yTop) return;
    x0 = std::max(x0, ps_.clip.xLeft);
    x1 = std::min(x1, ps_.clip.xRight - 1);
    for (LONG x = x0; x <= x1; ++x)
      if (fills(ps_.pattern, x, y)) add(x, y);
  }

  void paint() {
    // Sorting brings equal keys together, which std::unique needs as it only removes neighbours. A
    // pixel left in twice would be mixed twice, and an XOR would cancel itself.
    std::sort(keys_.begin(), keys_.end());
    keys_.erase(std::unique(keys_.begin(), keys_.end()), keys_.end());
    std::uint32_t rgb = ps_.foreground_rgb();
    for (std::uint64_t key : keys_) {
      // The casts back through 32-bit unsigned restore negative coordinates.
      LONG x = LONG(std::uint32_t(key)), y = LONG(std::uint32_t(key >> 32));
      PresentationSpace::apply_mix(ps_.pixel(x, y), rgb, ps_.mix);
    }
  }

  // The halftone is a checkerboard fixed to window coordinates, not to the figure, so adjoining
  // fills line up. Patterns not named here fill solid.
  static bool fills(LONG pattern, LONG x, LONG y) {
    switch (pattern) {
      case PATSYM_NOSHADE: case PATSYM_BLANK: return false;
      case PATSYM_HALFTONE: return ((x + y) & 1) == 0;
      default: return true;
    }
  }

private:
  PresentationSpace& ps_;
  const char* pattern_;
  std::size_t period_;
  bool thick_;
  // Dash position reached so far; it runs on across the segments of one figure and starts afresh
  // with the next.
  std::int64_t counter_ = 0;
  std::vector<std::uint64_t> keys_;
};

// The figure of the arc parameters around `centre`, scaled by `multiplier`.
struct Ellipse {
  // A maps the unit circle onto the figure, so rotated and sheared ellipses need no special case.
  // With lP = lQ = 1, lR = lS = 0 and a multiplier of 20.0 (20 * 65536) the result is a circle of
  // radius 20.
  double cx, cy;
  double a00, a01, a10, a11;  // point = centre + A (cos t, sin t)

  Ellipse(const ARCPARAMS& p, POINTL centre, FIXED multiplier)
      : cx(centre.x), cy(centre.y) {
    double m = multiplier / 65536.0;
    a00 = m * p.lP;
    a01 = m * p.lR;
    a10 = m * p.lS;
    a11 = m * p.lQ;
  }

  POINTL at(double degrees) const {
    double t = degrees * std::numbers::pi / 180.0;
    double c = std::cos(t), s = std::sin(t);
    // Exact values at the quarter angles keep axis points on their axis.
    double turns = degrees / 90.0;
    // std::cos at 90 degrees gives a tiny non-zero value, which could tip the rounding by a pixel
    // on large figures. The double modulo handles negative angles: -90 is -1 turns, which becomes
    // index 3, or (0, -1).
    if (turns == std::floor(turns)) {
      static constexpr double cs[4][2] = {{1, 0}, {0, 1}, {-1, 0}, {0, -1}};
      auto q = std::size_t(((long long)(turns) % 4 + 4) % 4);
      c = cs[q][0];
      s = cs[q][1];
    }
    return {round_coordinate(cx + a00 * c + a01 * s), round_coordinate(cy + a10 * c + a11 * s)};
  }

  // A generous size estimate from the column and row lengths of A. For a circle of radius r both
  // terms are r, so it returns 2r and `vertices` steps about half a pixel at a time.
  double extent() const {
    return std::max(std::hypot(a00, a10), std::hypot(a01, a11)) +
           std::max(std::hypot(a00, a01), std::hypot(a10, a11));
  }

  // Vertices from `start` through `sweep` degrees, about one pixel apart.
  std::vector<POINTL> vertices(double start, double sweep) const {
    double length = std::fabs(sweep) * std::numbers::pi / 180.0 * extent();
    // The lower limit keeps a minimum of shape in tiny arcs; the upper one bounds time and memory
    // for huge ones.
    auto n = std::size_t(std::clamp(std::ceil(length), 4.0, 40000.0));
    std::vector<POINTL> points;
    points.reserve(n + 1);
    for (std::size_t i = 0; i <= n; ++i) {
      POINTL p = at(start + sweep * double(i) / double(n));
      // Dropping repeats means an arc scaled to zero collapses to one point. A full turn still
      // ends on its starting point, and the closing segment then has no steps and adds nothing.
      if (points.empty() || p.x != points.back().x || p.y != points.back().y) points.push_back(p);
    }
    return points;
  }

  // Interior spans, row by row.
  void fill(Figure& figure, const RECTL& clip) const {
    double det = a00 * a11 - a01 * a10;
    // A flat or zero-sized figure has no interior, and A could not be inverted.
    if (std::fabs(det) < 1e-9) return;
    // Inverse matrix B = A^-1.
    double b00 = a11 / det, b01 = -a01 / det, b10 = -a10 / det, b11 = a00 / det;
    // A point d from the centre is on the edge when |B d| = 1. For a fixed dy that is alpha * dx^2
    // + beta * dx + gamma = 0, and its two roots are the ends of the row. For a circle of radius 5
    // at dy = 3: alpha = 0.04, beta = 0, gamma = -0.64, giving dx = -4 and 4.
    double alpha = b00 * b00 + b10 * b10;
    double beta1 = 2 * (b00 * b01 + b10 * b11);
    double gamma1 = b01 * b01 + b11 * b11;
    // The furthest the figure reaches vertically is the length of A's second row.
    double ymax = std::hypot(a10, a11);
    LONG y0 = std::max<LONG>(round_coordinate(cy - ymax), clip.yBottom);
    LONG y1 = std::min<LONG>(round_coordinate(cy + ymax), clip.yTop - 1);
    for (LONG y = y0; y <= y1; ++y) {
      double dy = y - cy;
      double beta = beta1 * dy, gamma = gamma1 * dy * dy - 1;
      double disc = beta * beta - 4 * alpha * gamma;
      // Rounding the limits can add a row that just misses the ellipse; it has no real roots.
      if (disc < 0) continue;
      double root = std::sqrt(disc);
      figure.span(y, round_coordinate(cx + (-beta - root) / (2 * alpha)),
                  round_coordinate(cx + (-beta + root) / (2 * alpha)));
    }
  }
};

// Angles are 16.16 fixed point: 90 degrees is 90 * 65536.
double degrees(FIXED angle) { return angle / 65536.0; }

}  // namespace

}  // namespace zvx::pm

// --- The calls -----------------------------------------------------------------

namespace zvx {

using pm::find_space;
using pm::Figure;
using pm::PresentationSpace;

// The space does not own the surface, so the caller must keep it alive until the space is
// destroyed or bound to another.
HPS GpiCreateSurfacePS(pm::Surface* surface, POINTL origin, const RECTL& clip) {
  if (!surface) return 0;
  auto ps = std::make_unique<PresentationSpace>();
  ps->surface = surface;
  ps->origin = origin;
  // Reads surface and origin, so it has to follow both assignments.
  ps->set_clip(clip);
  auto& table = pm::space_table();
  std::lock_guard lock(table.mutex);
  HPS handle;
  do {
    // After wrapping round, numbering restarts at 0x50000 and passes over handles still in use.
    // Zero is never given out, as it means failure.
    handle = table.next++;
    if (table.next == 0) table.next = 0x50000;
  } while (handle == 0 || table.spaces.count(handle));
  table.spaces.emplace(handle, std::move(ps));
  return handle;
}

HPS GpiCreateSharedSurfacePS(std::shared_ptr<pm::SharedSurface> surface, POINTL origin,
                             const RECTL& clip) {
  if (!surface) return 0;
  std::lock_guard pixels(surface->lock);
  // Checked with the surface's lock held, so the answer still stands while the space is being
  // created.
  if (!surface->alive) return 0;
  HPS hps = GpiCreateSurfacePS(&surface->pixels, origin, clip);
  // The space takes a share in the surface, which keeps the pixels, and the mutex locked above, in
  // existence after the caller lets go.
  if (PresentationSpace* ps = find_space(hps)) ps->shared = std::move(surface);
  return hps;
}

bool GpiBindSurface(HPS hps, pm::Surface* surface, POINTL origin, const RECTL& clip) {
  pm::LockedSpace ps(hps);
  if (!ps || !surface) return false;
  ps->shared.reset();
  ps->surface = surface;
  ps->origin = origin;
  // The clip is worked out again from the new surface and origin; colours, line type and other
  // attributes carry over.
  ps->set_clip(clip);
  return true;
}

// Can only narrow the clip: 0 to 100 intersected with 50 to 150 leaves 50 to 100. Widening it
// takes GpiBindSurface.
bool GpiIntersectClip(HPS hps, const RECTL& clip) {
  pm::LockedSpace ps(hps);
  if (!ps) return false;
  ps->set_clip(RECTL{std::max(clip.xLeft, ps->clip.xLeft), std::max(clip.yBottom, ps->clip.yBottom),
                     std::min(clip.xRight, ps->clip.xRight), std::min(clip.yTop, ps->clip.yTop)});
  return true;
}

bool GpiQueryClipBox(HPS hps, RECTL* clip) {
  pm::LockedSpace ps(hps);
  if (!ps || !clip) return false;
  *clip = ps->clip;
  return true;
}

bool GpiDestroyPS(HPS hps) {
  if (hps == 0) return false;
  auto& table = pm::space_table();
  // Declared before the lock so that it is destroyed after it: the space is torn down once the
  // table mutex is free again.
  std::unique_ptr<PresentationSpace> gone;
  std::lock_guard lock(table.mutex);
  auto it = table.spaces.find(hps);
  if (it == table.spaces.end()) return false;
  gone = std::move(it->second);
  table.spaces.erase(it);
  return true;
}

bool GpiResetPS(HPS hps) {
  pm::LockedSpace ps(hps);
  if (!ps) return false;
  ps->reset();
  return true;
}

bool GpiCreateLogColorTable(HPS hps, ULONG options, LONG format, LONG start, LONG count,
                            const LONG* table) {
  pm::LockedSpace ps(hps);
  if (!ps || count < 0 || (count > 0 && !table)) return false;
  // Entries are all checked before the first is written, so a rejected call leaves table and mode
  // unchanged.
  auto entry_ok = [](LONG index, LONG rgb) {
    return index >= 0 && index < pm::colour_table_size && rgb >= 0 && rgb <= 0xFFFFFF;
  };
  switch (format) {
    case LCOLF_DEFAULT:
      ps->rgb_mode = false;
      std::fill(ps->table.begin(), ps->table.end(), 0);
      std::copy(std::begin(pm::default_colours), std::end(pm::default_colours), ps->table.begin());
      return true;
    case LCOLF_RGB:
      // The table is kept, so a later return to index mode without LCOL_RESET finds the earlier
      // entries.
      ps->rgb_mode = true;
      return true;
    case LCOLF_CONSECRGB:
      for (LONG i = 0; i < count; ++i)
        if (!entry_ok(start + i, table[i])) return false;
      break;
    case LCOLF_INDRGB:
      // The input is index and colour pairs, so an odd count cannot be right.
      if (count % 2) return false;
      for (LONG i = 0; i < count; i += 2)
        if (!entry_ok(table[i], table[i + 1])) return false;
      break;
    default:
      return false;
  }
  if (options & LCOL_RESET) {
    std::fill(ps->table.begin(), ps->table.end(), 0);
    std::copy(std::begin(pm::default_colours), std::end(pm::default_colours), ps->table.begin());
  }
  // Loading entries returns the space to index mode, even when count is zero.
  ps->rgb_mode = false;
  if (format == LCOLF_CONSECRGB)
    for (LONG i = 0; i < count; ++i) ps->table[std::size_t(start + i)] = std::uint32_t(table[i]);
  else
    for (LONG i = 0; i < count; i += 2) ps->table[std::size_t(table[i])] = std::uint32_t(table[i + 1]);
  return true;
}

LONG GpiQueryRGBColor(HPS hps, ULONG, LONG colour) {
  pm::LockedSpace ps(hps);
  std::uint32_t rgb = 0;
  // Resolved as a foreground colour, so CLR_DEFAULT reports black.
  if (!ps || !ps->resolve(colour, false, rgb)) return CLR_ERROR;
  return LONG(rgb);
}

namespace {

// Attribute setters share one shape: the space must exist and the value be
// acceptable.
template <typename T, typename Check>
bool set_attribute(HPS hps, T PresentationSpace::*field, T value, Check ok) {
  pm::LockedSpace ps(hps);
  // The check is given the space because whether a colour is valid depends on its mode. A refused
  // value leaves the attribute as it was.
  if (!ps || !ok(*ps, value)) return false;
  (*ps).*field = value;
  return true;
}

// T is deduced from both the field and `error`, so their types must match exactly; hence the
// LONG(...) casts in the callers.
template <typename T>
T query_attribute(HPS hps, T PresentationSpace::*field, T error) {
  pm::LockedSpace ps(hps);
  return ps ? (*ps).*field : error;
}

}  // namespace

// The value is stored as given and the looked-up RGB dropped. It is resolved again when drawing,
// so a later change to the table alters what this colour draws.
bool GpiSetColor(HPS hps, LONG colour) {
  return set_attribute(hps, &PresentationSpace::colour, colour,
                       [](const PresentationSpace& ps, LONG v) {
                         std::uint32_t rgb;
                         return ps.resolve(v, false, rgb);
                       });
}
LONG GpiQueryColor(HPS hps) { return query_attribute(hps, &PresentationSpace::colour, LONG(CLR_ERROR)); }

bool GpiSetBackColor(HPS hps, LONG colour) {
  return set_attribute(hps, &PresentationSpace::back_colour, colour,
                       [](const PresentationSpace& ps, LONG v) {
                         std::uint32_t rgb;
                         return ps.resolve(v, true, rgb);
                       });
}
LONG GpiQueryBackColor(HPS hps) {
  return query_attribute(hps, &PresentationSpace::back_colour, LONG(CLR_ERROR));
}

bool GpiSetMix(HPS hps, LONG mix) {
  return set_attribute(hps, &PresentationSpace::mix, mix, [](const PresentationSpace&, LONG v) {
    return v == FM_DEFAULT || v == FM_OR || v == FM_OVERPAINT || v == FM_XOR ||
           v == FM_LEAVEALONE || v == FM_AND || v == FM_INVERT;
  });
}
LONG GpiQueryMix(HPS hps) { return query_attribute(hps, &PresentationSpace::mix, LONG(FM_ERROR)); }

bool GpiSetBackMix(HPS hps, LONG mix) {
  return set_attribute(hps, &PresentationSpace::back_mix, mix, [](const PresentationSpace&, LONG v) {
    return v == BM_DEFAULT || v == BM_OVERPAINT || v == BM_LEAVEALONE;
  });
}
LONG GpiQueryBackMix(HPS hps) {
  return query_attribute(hps, &PresentationSpace::back_mix, LONG(BM_ERROR));
}

bool GpiSetLineType(HPS hps, LONG type) {
  return set_attribute(hps, &PresentationSpace::line_type, type,
                       [](const PresentationSpace&, LONG v) { return v >= 0 && v <= 9; });
}
LONG GpiQueryLineType(HPS hps) {
  return query_attribute(hps, &PresentationSpace::line_type, LONG(LINETYPE_ERROR));
}

// Any width from zero up is kept and reported back, though lines are drawn either one or two
// pixels thick.
bool GpiSetLineWidth(HPS hps, FIXED width) {
  return set_attribute(hps, &PresentationSpace::line_width, width,
                       [](const PresentationSpace&, LONG v) { return v >= 0; });
}
FIXED GpiQueryLineWidth(HPS hps) {
  return query_attribute(hps, &PresentationSpace::line_width, LINEWIDTH_ERROR);
}

bool GpiSetLineWidthGeom(HPS hps, LONG width) {
  return set_attribute(hps, &PresentationSpace::line_width_geom, width,
                       [](const PresentationSpace&, LONG v) { return v >= 0; });
}
LONG GpiQueryLineWidthGeom(HPS hps) {
  return query_attribute(hps, &PresentationSpace::line_width_geom, LONG(-1));
}

bool GpiSetLineEnd(HPS hps, LONG end) {
  return set_attribute(hps, &PresentationSpace::line_end, end,
                       [](const PresentationSpace&, LONG v) { return v >= 0 && v <= 3; });
}
LONG GpiQueryLineEnd(HPS hps) {
  return query_attribute(hps, &PresentationSpace::line_end, LONG(LINEEND_ERROR));
}

bool GpiSetLineJoin(HPS hps, LONG join) {
  return set_attribute(hps, &PresentationSpace::line_join, join,
                       [](const PresentationSpace&, LONG v) { return v >= 0 && v <= 3; });
}
LONG GpiQueryLineJoin(HPS hps) {
  return query_attribute(hps, &PresentationSpace::line_join, LONG(LINEJOIN_ERROR));
}

bool GpiSetPattern(HPS hps, LONG pattern) {
  return set_attribute(hps, &PresentationSpace::pattern, pattern,
                       [](const PresentationSpace&, LONG v) { return v >= 0 && v <= 64; });
}
LONG GpiQueryPattern(HPS hps) {
  return query_attribute(hps, &PresentationSpace::pattern, LONG(PATSYM_ERROR));
}

bool GpiSetArcParams(HPS hps, const ARCPARAMS* params) {
  pm::LockedSpace ps(hps);
  if (!ps || !params) return false;
  ps->arc = *params;
  return true;
}

bool GpiQueryArcParams(HPS hps, ARCPARAMS* params) {
  pm::LockedSpace ps(hps);
  if (!ps || !params) return false;
  *params = ps->arc;
  return true;
}

bool GpiMove(HPS hps, const POINTL* point) {
  pm::LockedSpace ps(hps);
  if (!ps || !point) return false;
  ps->position = *point;
  return true;
}

bool GpiSetCurrentPosition(HPS hps, const POINTL* point) { return GpiMove(hps, point); }

bool GpiQueryCurrentPosition(HPS hps, POINTL* point) {
  pm::LockedSpace ps(hps);
  if (!ps || !point) return false;
  *point = ps->position;
  return true;
}

// Both end points are drawn. Two calls in a row therefore paint their joint twice, which shows
// under an inverting mix; GpiPolyLine paints it once.
bool GpiLine(HPS hps, const POINTL* point) {
  pm::LockedSpace ps(hps);
  if (!ps || !point) return false;
  Figure figure(*ps);
  figure.line(ps->position, *point, false);
  figure.paint();
  ps->position = *point;
  return true;
}

bool GpiPolyLine(HPS hps, LONG count, const POINTL* points) {
  pm::LockedSpace ps(hps);
  if (!ps || count < 0 || (count > 0 && !points)) return false;
  // Succeeds without drawing even the current position, and leaves it where it is.
  if (count == 0) return true;
  // The current position is the first vertex, so `count` points give `count` segments.
  std::vector<POINTL> all{ps->position};
  all.insert(all.end(), points, points + count);
  Figure figure(*ps);
  figure.polyline(all, false);
  figure.paint();
  ps->position = points[count - 1];
  return true;
}

// The current position is one corner and `corner` the opposite one, both inclusive and in any
// order. The position does not move.
bool GpiBox(HPS hps, LONG control, const POINTL* corner, LONG hround, LONG vround) {
  pm::LockedSpace ps(hps);
  if (!ps || !corner || control < DRO_FILL || control > DRO_OUTLINEFILL) return false;
  LONG x0 = std::min(ps->position.x, corner->x), x1 = std::max(ps->position.x, corner->x);
  LONG y0 = std::min(ps->position.y, corner->y), y1 = std::max(ps->position.y, corner->y);
  // Corner ellipse radii, at most half the box.
  double rx = std::min(std::max(hround, 0) / 2.0, (x1 - x0) / 2.0);
  // hround and vround are full axes, so they are halved: a rounding of 20 on a box 10 high gives
  // min(10, 5) = 5. Negative values count as zero.
  double ry = std::min(std::max(vround, 0) / 2.0, (y1 - y0) / 2.0);
  bool rounded = rx >= 1 && ry >= 1;
  Figure figure(*ps);
  if (control & DRO_OUTLINE) {
    std::vector<POINTL> outline;
    if (!rounded) {
      outline = {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}};
    } else {
      // Quarter arcs at the corners, anticlockwise from the bottom right.
      struct Corner { double cx, cy, from; } corners[4] = {
          {x1 - rx, y0 + ry, 270}, {x1 - rx, y1 - ry, 0}, {x0 + rx, y1 - ry, 90},
          {x0 + rx, y0 + ry, 180}};
      for (auto& c : corners) {
        // Enough chords for about one per pixel: a radius of 10 gives 16 for a quarter arc some
        // 15.7 pixels long.
        int n = std::max(2, int(std::ceil(std::max(rx, ry) * 1.6)));
        for (int i = 0; i <= n; ++i) {
          double t = (c.from + 90.0 * i / n) * std::numbers::pi / 180.0;
          POINTL p{pm::round_coordinate(c.cx + rx * std::cos(t)),
                   pm::round_coordinate(c.cy + ry * std::sin(t))};
          if (outline.empty() || p.x != outline.back().x || p.y != outline.back().y)
            outline.push_back(p);
        }
      }
    }
    figure.polyline(outline, true);
  }
  if (control & DRO_FILL) {
    for (LONG y = std::max(y0, ps->clip.yBottom); y <= std::min(y1, ps->clip.yTop - 1); ++y) {
      double inset = 0;
      // How far the row reaches into the rounded strip at the bottom or top, zero in between. With
      // both radii 5, the row y0 + 2 has band 3 and an inset of 5 - 5 * 0.8 = 1.
      double band = y < y0 + ry ? (y0 + ry) - y : y > y1 - ry ? y - (y1 - ry) : 0;
      if (rounded && band > 0) inset = rx - rx * std::sqrt(std::max(0.0, 1 - (band / ry) * (band / ry)));
      figure.span(y, pm::round_coordinate(x0 + inset), pm::round_coordinate(x1 - inset));
    }
  }
  // Outline and fill were gathered into one set, so the border they share is painted once.
  figure.paint();
  return true;
}

// The figure is centred on the current position, which stays put. A multiplier of zero is accepted
// and draws an outline of one pixel.
bool GpiFullArc(HPS hps, LONG control, FIXED multiplier) {
  pm::LockedSpace ps(hps);
  if (!ps || control < DRO_FILL || control > DRO_OUTLINEFILL || multiplier < 0) return false;
  pm::Ellipse ellipse(ps->arc, ps->position, multiplier);
  Figure figure(*ps);
  if (control & DRO_OUTLINE) figure.polyline(ellipse.vertices(0, 360), true);
  if (control & DRO_FILL) ellipse.fill(figure, ps->clip);
  figure.paint();
  return true;
}

bool GpiPartialArc(HPS hps, const POINTL* centre, FIXED multiplier, FIXED start, FIXED sweep) {
  pm::LockedSpace ps(hps);
  if (!ps || !centre || multiplier < 0) return false;
  pm::Ellipse ellipse(ps->arc, *centre, multiplier);
  // Starting from the current position draws a straight line to the beginning of the arc, in the
  // same figure as the arc itself.
  std::vector<POINTL> points{ps->position};
  // No sweep leaves only that line, ending at the start angle's point on the ellipse.
  if (sweep == 0) {
    points.push_back(ellipse.at(pm::degrees(start)));
  } else {
    auto arc = ellipse.vertices(pm::degrees(start), pm::degrees(sweep));
    points.insert(points.end(), arc.begin(), arc.end());
  }
  Figure figure(*ps);
  figure.polyline(points, false);
  figure.paint();
  // Moves to the arc's last point, so a following call continues from there.
  ps->position = points.back();
  return true;
}

namespace {

// Writes the colour straight to the pixels: neither mix nor fill pattern applies.
void fill_rect(PresentationSpace& ps, const RECTL& rect, std::uint32_t rgb) {
  RECTL clip = ps.live_clip();
  LONG x0 = std::max(rect.xLeft, clip.xLeft), x1 = std::min(rect.xRight, clip.xRight);
  LONG y0 = std::max(rect.yBottom, clip.yBottom), y1 = std::min(rect.yTop, clip.yTop);
  // Checked before a pixel address is formed. An empty range of rows needs no test, since the loop
  // does not run.
  if (x0 >= x1) return;
  for (LONG y = y0; y < y1; ++y) {
    std::uint32_t* p = &ps.pixel(x0, y);
    std::fill(p, p + (x1 - x0), rgb);
  }
}

}  // namespace

bool GpiErase(HPS hps) {
  pm::LockedSpace ps(hps);
  if (!ps) return false;
  // This is the colour CLR_DEFAULT resolves to as a background; one chosen with GpiSetBackColor
  // has no effect here.
  fill_rect(*ps, ps->clip, ps->rgb_mode ? 0xFFFFFF : ps->table[CLR_BACKGROUND]);
  return true;
}

bool GpiSetPel(HPS hps, const POINTL* point) {
  pm::LockedSpace ps(hps);
  if (!ps || !point) return false;
  ps->plot(point->x, point->y, ps->foreground_rgb(), ps->mix);
  return true;
}

LONG GpiQueryPel(HPS hps, const POINTL* point) {
  pm::LockedSpace ps(hps);
  // A point outside the clip is an error, even if it lies on the surface. The result is the RGB
  // value, also in index mode.
  if (!ps || !point || !ps->inside(point->x, point->y)) return CLR_ERROR;
  return LONG(ps->pixel(point->x, point->y));
}

bool WinFillRect(HPS hps, const RECTL* rect, LONG colour) {
  pm::LockedSpace ps(hps);
  std::uint32_t rgb = 0;
  // Resolved as a background colour, so CLR_DEFAULT fills with the background here, not with
  // black.
  if (!ps || !rect || !ps->resolve(colour, true, rgb)) return false;
  fill_rect(*ps, *rect, rgb);
  return true;
}

}  // namespace zvx
