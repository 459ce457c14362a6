// Text in DejaVu Sans through FreeType: metrics, widths, drawing into a
// presentation space, and WinDrawText. FreeType objects are not safe for
// concurrent use, so one mutex guards the library and its faces.
#include "platform/pm/gpi/space.h"
#include "platform/utf8.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>

#ifndef ZVX_FONT_DIR
#define ZVX_FONT_DIR "/usr/share/fonts/truetype/dejavu"
#endif

namespace zvx::pm {

namespace {

// Opens the library and the two faces on first use. A face carries its current size and its last
// loaded glyph, so a caller holds `mutex` from before face() until it has finished with the
// result.
class Fonts {
public:
  // Not recursive: code that holds it must use the _locked helpers, since pm_text_width or
  // pm_font_metrics would wait for itself. Functions that also lock a space take the space first,
  // and a new one must keep that order to avoid a deadlock.
  std::mutex mutex;

  // The face for a style, set to the size of `points`; null when the font
  // files are missing.
  FT_Face face(LONG points, ULONG style) {
    if (!library_ && FT_Init_FreeType(&library_) != 0) return nullptr;
    FT_Face& f = faces_[style & FONT_BOLD ? 1 : 0];
    if (!f) {
      std::string path = std::string(ZVX_FONT_DIR) +
                         (style & FONT_BOLD ? "/DejaVuSans-Bold.ttf" : "/DejaVuSans.ttf");
      if (FT_New_Face(library_, path.c_str(), 0, &f) != 0) {
        f = nullptr;
        return nullptr;
      }
    }
    // Set on each call because one face serves all point sizes, and the last caller may have left
    // another.
    LONG pixels = pixel_size(points);
    if (FT_Set_Pixel_Sizes(f, 0, FT_UInt(pixels)) != 0) return nullptr;
    return f;
  }

  // 72 points to the inch at 96 pixels to the inch, rounded by the 36: 11 points give 1092 / 72 =
  // 15 pixels. The upper bound of 512 is what 384 points come to, the largest size GpiSelectFont
  // accepts.
  static LONG pixel_size(LONG points) { return std::clamp<LONG>((points * 96 + 36) / 72, 1, 512); }

private:
  FT_Library library_ = nullptr;
  FT_Face faces_[2] = {nullptr, nullptr};
};

Fonts& fonts() {
  static Fonts* instance = new Fonts;  // lives as long as the process
  return *instance;
}

// Next code point of UTF-8 text at `i`; a byte that starts no valid
// sequence stands for itself (Latin-1), so any text can be drawn.
char32_t next_char(std::string_view text, std::size_t& i) {
  os::Utf8Char c = os::decode_utf8(text, i);
  // `i` moves by at least one byte either way, so loops over a text end. The caller makes sure `i`
  // is inside the text.
  if (c.length == 0) return char32_t(std::uint8_t(text[i++]));
  i += c.length;
  return c.code;
}

// FreeType counts advances in 1/64 pixel; adding 32 rounds to the nearest pixel, so 500 becomes
// 532 >> 6 = 8. draw_locked rounds each character the same way, which keeps measured and drawn
// widths equal.
LONG advance(FT_Face face, char32_t c) {
  if (FT_Load_Char(face, c, FT_LOAD_DEFAULT) != 0) return 0;
  return LONG((face->glyph->advance.x + 32) >> 6);
}

LONG width_locked(FT_Face face, std::string_view text) {
  LONG width = 0;
  for (std::size_t i = 0; i < text.size();) width += advance(face, next_char(text, i));
  return width;
}

// Loads glyphs to measure them, so whatever glyph the face held before is gone afterwards.
bool metrics_locked(FT_Face face, LONG points, FONTMETRICS& m) {
  m = FONTMETRICS{};
  std::snprintf(m.szFamilyname, sizeof m.szFamilyname, "%s", face->family_name);
  std::snprintf(m.szFacename, sizeof m.szFacename, "%s %s", face->family_name, face->style_name);
  const FT_Size_Metrics& sm = face->size->metrics;
  m.lEmHeight = Fonts::pixel_size(points);
  // Rounded up, so that the box covers partly used pixels: 800 / 64 = 12.5 becomes 13. FreeType
  // gives the descender as a negative number; the metrics hold it as a positive distance.
  m.lMaxAscender = LONG((sm.ascender + 63) >> 6);
  m.lMaxDescender = LONG((-sm.descender + 63) >> 6);
  m.lMaxBaselineExt = m.lMaxAscender + m.lMaxDescender;
  m.lInternalLeading = std::max<LONG>(0, m.lMaxBaselineExt - m.lEmHeight);
  m.lExternalLeading = 0;
  m.lMaxCharInc = LONG((sm.max_advance + 63) >> 6);
  static constexpr std::string_view lower = "abcdefghijklmnopqrstuvwxyz";
  // The 13 is half of 26 and rounds the mean: a total of 200 gives 213 / 26 = 8.
  m.lAveCharWidth = (width_locked(face, lower) + 13) / 26;
  if (FT_Load_Char(face, 'x', FT_LOAD_DEFAULT) == 0)
    m.lXHeight = LONG((face->glyph->metrics.horiBearingY + 32) >> 6);
  if (FT_Load_Char(face, 'd', FT_LOAD_DEFAULT) == 0)
    m.lLowerCaseAscent = LONG((face->glyph->metrics.horiBearingY + 32) >> 6);
  if (FT_Load_Char(face, 'p', FT_LOAD_DEFAULT) == 0) {
    // The glyph's height less its part above the base line leaves the part below it.
    const auto& g = face->glyph->metrics;
    m.lLowerCaseDescent = LONG((g.height - g.horiBearingY + 32) >> 6);
  }
  m.sNominalPointSize = SHORT(std::clamp<LONG>(points * 10, 0, 32767));
  return true;
}

// Draws text with its start on the base line at (x, y); returns the advance.
// Overpaint blends the glyph coverage over the pixels; the other mixes treat
// a pixel as ink when at least half covered, so they stay reversible.
LONG draw_locked(PresentationSpace& ps, FT_Face face, LONG x, LONG y, std::string_view text,
                 std::uint32_t rgb, LONG mix) {
  LONG pen = x;
  bool blend = mix == FM_DEFAULT || mix == FM_OVERPAINT;
  for (std::size_t i = 0; i < text.size();) {
    char32_t c = next_char(text, i);
    if (FT_Load_Char(face, c, FT_LOAD_RENDER) != 0) continue;
    FT_GlyphSlot g = face->glyph;
    const FT_Bitmap& bm = g->bitmap;
    for (unsigned r = 0; r < bm.rows; ++r) {
      // bitmap_top counts rows from the base line up to the top of the glyph, and y grows upward.
      // With y = 20 and a top of 9, row 0 lands on 28 and row 9 on 19, the first row below the
      // base line.
      LONG py = y + g->bitmap_top - 1 - LONG(r);
      const unsigned char* src = bm.buffer + std::ptrdiff_t(r) * bm.pitch;
      for (unsigned col = 0; col < bm.width; ++col) {
        LONG px = pen + g->bitmap_left + LONG(col);
        // Mono bitmaps pack eight pixels in a byte, leftmost in the highest bit: column 10 is bit
        // 5 of byte 1. The set bit is widened to 255 so both formats share the code below.
        unsigned cover = bm.pixel_mode == FT_PIXEL_MODE_MONO
                             ? ((src[col >> 3] >> (7 - (col & 7))) & 1) * 255
                             : src[col];
        // pixel() does no bounds check of its own, so this test has to come first.
        if (cover == 0 || !ps.inside(px, py)) continue;
        std::uint32_t& dst = ps.pixel(px, py);
        if (!blend) {
          if (cover >= 128) PresentationSpace::apply_mix(dst, rgb, mix);
          continue;
        }
        std::uint32_t out = 0;
        for (int shift = 0; shift <= 16; shift += 8) {
          unsigned d = (dst >> shift) & 0xFF, s = (rgb >> shift) & 0xFF;
          // The 127 rounds the division. Full cover gives exactly the text colour; 128 of white
          // over black gives 32767 / 255 = 128.
          out |= std::uint32_t((s * cover + d * (255 - cover) + 127) / 255) << shift;
        }
        dst = out;
      }
    }
    pen += LONG((g->advance.x + 32) >> 6);
  }
  return pen - x;
}

// A negative count means the text ends at its zero byte; null text counts as empty whatever the
// count.
std::string_view counted(LONG count, const char* text) {
  if (!text) return {};
  if (count < 0) return text;
  return std::string_view(text, std::size_t(count));
}

// Right and top edges are exclusive. A rectangle wholly outside the clip ends up with crossed
// edges, and the loops then do nothing.
void fill(PresentationSpace& ps, RECTL r, std::uint32_t rgb) {
  RECTL clip = ps.live_clip();
  r.xLeft = std::max(r.xLeft, clip.xLeft);
  r.xRight = std::min(r.xRight, clip.xRight);
  r.yBottom = std::max(r.yBottom, clip.yBottom);
  r.yTop = std::min(r.yTop, clip.yTop);
  for (LONG y = r.yBottom; y < r.yTop; ++y)
    for (LONG x = r.xLeft; x < r.xRight; ++x) ps.pixel(x, y) = rgb;
}

// Halves before adding, so no channel can carry into the next; the mask removes the bit shifted in
// from the neighbouring channel. White and black give 0x7F7F7F.
std::uint32_t halfway(std::uint32_t a, std::uint32_t b) {
  return ((a >> 1) & 0x7F7F7F) + ((b >> 1) & 0x7F7F7F);
}

}  // namespace

}  // namespace zvx::pm

namespace zvx {

using pm::find_space;
using pm::fonts;
using pm::PresentationSpace;

bool GpiSelectFont(HPS hps, LONG points, ULONG style) {
  pm::LockedSpace ps(hps);
  if (!ps || points < 1 || points > 384 || (style & ~ULONG(FONT_BOLD))) return false;
  ps->font_points = points;
  ps->font_style = style;
  return true;
}

bool pm_font_metrics(LONG points, ULONG style, FONTMETRICS* metrics) {
  if (!metrics) return false;
  auto& f = fonts();
  std::lock_guard lock(f.mutex);
  FT_Face face = f.face(points, style);
  return face && pm::metrics_locked(face, points, *metrics);
}

bool GpiQueryFontMetrics(HPS hps, FONTMETRICS* metrics) {
  pm::LockedSpace ps(hps);
  return ps && pm_font_metrics(ps->font_points, ps->font_style, metrics);
}

LONG pm_text_width(LONG points, ULONG style, std::string_view text) {
  auto& f = fonts();
  std::lock_guard lock(f.mutex);
  FT_Face face = f.face(points, style);
  return face ? pm::width_locked(face, text) : 0;
}

// Gives at least one line, empty for an empty text, and a final line feed adds an empty line.
// Marks stay in the returned lines and are only left out of the measuring.
std::vector<std::string> pm_wrap_text(LONG points, ULONG style, std::string_view text, LONG width,
                                      bool mnemonic) {
  std::vector<std::string> lines;
  auto& f = pm::fonts();
  std::lock_guard lock(f.mutex);
  FT_Face face = f.face(points, style);
  auto shown_width = [&](std::string_view s) {
    // Without a font each byte counts as one unit, so the text is still split.
    if (!face) return LONG(s.size());
    std::string out;
    for (char ch : s)
      if (!(mnemonic && ch == '~')) out += ch;
    return pm::width_locked(face, out);
  };
  std::size_t start = 0;
  while (start <= text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    std::string_view para = text.substr(start, end - start);
    if (!para.empty() && para.back() == '\r') para.remove_suffix(1);
    // Words that fit go on one line, taken one at a time; a word wider than
    // the line on its own is cut between characters.
    std::size_t pos = 0;
    // Runs once even for an empty paragraph, which is how blank lines are kept.
    do {
      // `cut` is the end of the last word that fits and `scan` the start of the next one. For "one
      // two three" with room for "one two" they go to 3 and 4, then 7 and 8, and the third word
      // stops the loop.
      std::size_t cut = pos, scan = pos;
      while (scan < para.size()) {
        std::size_t word_end = para.find(' ', scan);
        if (word_end == std::string_view::npos) word_end = para.size();
        if (shown_width(para.substr(pos, word_end - pos)) > width) break;
        cut = word_end;
        scan = word_end;
        while (scan < para.size() && para[scan] == ' ') ++scan;
      }
      // Taking one character even when it is too wide keeps `pos` moving; a zero width would
      // otherwise loop forever.
      if (cut == pos && pos < para.size()) {
        // Not even the first word fits: as many characters as do, at least one.
        cut = os::next_utf8_boundary(para, pos);
        for (std::size_t next; cut < para.size() && para[cut] != ' ' &&
                               shown_width(para.substr(pos, (next = os::next_utf8_boundary(para, cut)) - pos)) <= width;)
          cut = next;
      }
      lines.emplace_back(para.substr(pos, cut - pos));
      pos = cut;
      while (pos < para.size() && para[pos] == ' ') ++pos;
    } while (pos < para.size());
    // At the last paragraph this steps past the size of the text, which ends the outer loop.
    start = end + 1;
  }
  return lines;
}

LONG pm_text_width(HPS hps, std::string_view text) {
  pm::LockedSpace ps(hps);
  return ps ? pm_text_width(ps->font_points, ps->font_style, text) : 0;
}

bool GpiQueryTextBox(HPS hps, LONG count, const char* text, LONG points, POINTL* box) {
  pm::LockedSpace ps(hps);
  FONTMETRICS m;
  // `points` is the number of corners wanted, and zero is allowed, with no box needed.
  if (!ps || count < 0 || (count > 0 && !text) || points < 0 || (points > 0 && !box) ||
      !pm_font_metrics(ps->font_points, ps->font_style, &m))
    return false;
  LONG w = pm_text_width(ps->font_points, ps->font_style, std::string_view(text, std::size_t(count)));
  // Offsets from the start of the text on its base line: top left, bottom left, top right, bottom
  // right, then the point where following text would start.
  const POINTL corners[TXTBOX_COUNT] = {
      {0, m.lMaxAscender}, {0, -m.lMaxDescender}, {w, m.lMaxAscender}, {w, -m.lMaxDescender},
      {w, 0}};
  for (LONG i = 0; i < std::min<LONG>(points, TXTBOX_COUNT); ++i) box[i] = corners[i];
  return true;
}

namespace {

// Text at a base-line point in the space's colours and mixes; returns the
// advance, or -1 when the space or the font is missing.
LONG char_string(PresentationSpace& ps, POINTL at, std::string_view text) {
  auto& f = fonts();
  std::lock_guard lock(f.mutex);
  FT_Face face = f.face(ps.font_points, ps.font_style);
  if (!face) return -1;
  if (ps.back_mix == BM_OVERPAINT) {
    FONTMETRICS m;
    pm::metrics_locked(face, ps.font_points, m);
    LONG w = pm::width_locked(face, text);
    // Painted before the glyphs, whose edges blend with what lies under them.
    pm::fill(ps, RECTL{at.x, at.y - m.lMaxDescender, at.x + w, at.y + m.lMaxAscender},
             ps.background_rgb());
  }
  return pm::draw_locked(ps, face, at.x, at.y, text, ps.foreground_rgb(), ps.mix);
}

}  // namespace

bool GpiCharStringAt(HPS hps, const POINTL* point, LONG count, const char* text) {
  pm::LockedSpace ps(hps);
  if (!ps || !point || count < 0 || (count > 0 && !text)) return false;
  LONG w = char_string(*ps, *point, std::string_view(text, std::size_t(count)));
  if (w < 0) return false;
  // Leaves the position at the end of the text, where GpiCharString picks up.
  ps->position = POINTL{point->x + w, point->y};
  return true;
}

bool GpiCharString(HPS hps, LONG count, const char* text) {
  pm::LockedSpace ps(hps);
  if (!ps) return false;
  POINTL at = ps->position;
  // Locks the same space a second time, which works because the surface lock is recursive.
  return GpiCharStringAt(hps, &at, count, text);
}

// Returns how many bytes of the text were dealt with, or 0 on failure. Marks and skipped line
// breaks are counted, so the result can be added to the text pointer.
LONG WinDrawText(HPS hps, LONG count, const char* text, RECTL* rect, LONG fore, LONG back,
                 ULONG flags) {
  pm::LockedSpace ps(hps);
  if (!ps || !rect) return 0;
  std::string_view all = pm::counted(count, text);

  std::uint32_t fg = 0, bg = 0xFFFFFF;
  if (flags & DT_TEXTATTRS) {
    fg = ps->foreground_rgb();
    bg = ps->background_rgb();
  } else if (!ps->resolve(fore, false, fg) || !ps->resolve(back, true, bg)) {
    return 0;
  }

  auto& f = pm::fonts();
  std::lock_guard lock(f.mutex);
  FT_Face face = f.face(ps->font_points, ps->font_style);
  if (!face) return 0;
  FONTMETRICS m;
  pm::metrics_locked(face, ps->font_points, m);

  // The line: up to a line end; with DT_WORDBREAK only the words that fit.
  std::size_t end = all.find_first_of("\r\n");
  std::string_view line = all.substr(0, end);
  // Without DT_WORDBREAK the whole text counts as consumed, though only its first line is drawn.
  std::size_t consumed = all.size();
  bool mnemonic = flags & DT_MNEMONIC;
  auto shown = [&](std::string_view s) {
    std::string out;
    for (std::size_t i = 0; i < s.size(); ++i)
      if (!(mnemonic && s[i] == '~')) out += s[i];
    return out;
  };
  LONG room = rect->xRight - rect->xLeft;
  if (flags & DT_WORDBREAK) {
    std::size_t cut = line.size();
    // Drops words from the end until the rest fits. "one two three" with room for nine equal
    // characters goes from 13 to 7; the space is then skipped and 8 is returned.
    while (cut > 0 && pm::width_locked(face, shown(line.substr(0, cut))) > room) {
      std::size_t space = line.find_last_of(' ', cut - 1);
      if (space == std::string_view::npos || space == 0) break;  // one long word: draw it
      cut = space;
    }
    consumed = cut;
    // The break (spaces, then one line end) counts as drawn, so a caller
    // looping on the return value moves to the next line.
    while (consumed < all.size() && all[consumed] == ' ') ++consumed;
    // Compares with the full line, so it has to run before the line is shortened below. For
    // "one\r\ntwo" with a fitting first line, 3 becomes 5.
    if (consumed == line.size() && consumed < all.size()) {
      consumed += all.compare(consumed, 2, "\r\n") == 0 ? 2 : 1;
    }
    line = line.substr(0, cut);
  }

  std::string visible = shown(line);
  LONG width = pm::width_locked(face, visible);
  LONG x = rect->xLeft;
  // Text wider than the rectangle gets a negative offset and sticks out equally on both sides,
  // where the clip cuts it. Centring wins if both flags are set.
  if (flags & DT_CENTER) x = rect->xLeft + (room - width) / 2;
  else if (flags & DT_RIGHT) x = rect->xRight - width;
  LONG height = rect->yTop - rect->yBottom;
  LONG base = rect->yTop - m.lMaxAscender;
  // Centres the full font height, not the ink: for a rectangle from 0 to 30, a height of 16 and a
  // descender of 3, the base line is 7 + 3 = 10.
  if (flags & DT_VCENTER) base = rect->yBottom + (height - m.lMaxBaselineExt) / 2 + m.lMaxDescender;
  else if (flags & DT_BOTTOM) base = rect->yBottom + m.lMaxDescender;

  // Only measures: the caller's rectangle is replaced by the box of the text and no pixel changes.
  if (flags & DT_QUERYEXTENT) {
    *rect = RECTL{x, base - m.lMaxDescender, x + width, base + m.lMaxAscender};
    return LONG(consumed);
  }
  if (flags & DT_ERASERECT) pm::fill(*ps, *rect, bg);

  // Drawing stays within the rectangle.
  RECTL saved = ps->clip;
  // inside() reads the space's clip, so narrowing it here limits both glyphs and rules. It must be
  // put back before returning, or later drawing would stay confined.
  ps->clip = RECTL{std::max(saved.xLeft, rect->xLeft), std::max(saved.yBottom, rect->yBottom),
                   std::min(saved.xRight, rect->xRight), std::min(saved.yTop, rect->yTop)};
  if (ps->clip.xRight > ps->clip.xLeft && ps->clip.yTop > ps->clip.yBottom) {
    std::uint32_t ink = flags & DT_HALFTONE ? pm::halfway(fg, bg) : fg;
    pm::draw_locked(*ps, face, x, base, visible, ink, FM_OVERPAINT);
    // Half the descender below the base line, but at least one pixel so the rule never touches it.
    LONG under = base - std::max<LONG>(1, m.lMaxDescender / 2);
    auto rule = [&](LONG from, LONG to, LONG y) {
      for (LONG px = from; px < to; ++px) ps->plot(px, y, ink, FM_OVERPAINT);
    };
    if (flags & DT_UNDERSCORE) rule(x, x + width, under);
    if (flags & DT_STRIKEOUT) rule(x, x + width, base + m.lXHeight / 2);
    if (mnemonic) {
      // "~" marks the next character: underline it.
      std::size_t at = line.find('~');
      // A mark at the very end has no character to underline. Only the first mark is underlined,
      // though shown() removes them all.
      if (at != std::string_view::npos && at + 1 < line.size()) {
        LONG from = x + pm::width_locked(face, shown(line.substr(0, at)));
        std::size_t next = at + 1;
        // Steps over a whole character, so one of several bytes is underlined at its full width.
        pm::next_char(line, next);
        LONG to = from + pm::width_locked(face, line.substr(at + 1, next - at - 1));
        rule(from, to, under);
      }
    }
  }
  ps->clip = saved;
  return LONG(consumed);
}

}  // namespace zvx
