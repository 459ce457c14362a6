// Pixel tests of the drawing layer: figures at known places, clipping,
// colour tables, the reversible mixes, text and PNG files.
#include "platform/pmgpi.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <set>
#include <utility>

#include "support/scratch.h"

namespace zvx {
namespace {

constexpr std::uint32_t white = 0xFFFFFF;

// A white surface with a space covering it; points are window coordinates.
class Canvas : public ::testing::Test {
protected:
  pm::Surface surface{100, 80, white};
  // Members are initialised in declaration order, so the surface above exists before the space
  // takes its address. The destructor body runs before the members go, so the space is destroyed
  // while its surface still lives.
  HPS hps = GpiCreateSurfacePS(&surface, POINTL{0, 0}, RECTL{0, 0, 100, 80});

  ~Canvas() override { GpiDestroyPS(hps); }

  // Here y counts up from the bottom row, while Surface::at counts rows down from the top: with a
  // height of 80, y = 5 is row 80 - 1 - 5 = 74.
  std::uint32_t at(LONG x, LONG y) const { return surface.at_point(x, y); }
  // Every non-white pixel, as window points.
  std::set<std::pair<LONG, LONG>> ink() const {
    // A set makes the result independent of drawing order and counts an overdrawn pixel once.
    // Anything drawn in white does not show up here.
    std::set<std::pair<LONG, LONG>> out;
    for (LONG y = 0; y < surface.height; ++y)
      for (LONG x = 0; x < surface.width; ++x)
        if (at(x, y) != white) out.insert({x, y});
    return out;
  }
  void move(LONG x, LONG y) {
    POINTL p{x, y};
    // A failed ASSERT leaves only this helper; the calling test carries on.
    ASSERT_TRUE(GpiMove(hps, &p));
  }
  void line(LONG x, LONG y) {
    POINTL p{x, y};
    ASSERT_TRUE(GpiLine(hps, &p));
  }
};

TEST_F(Canvas, LinesIncludeBothEndsInEveryDirection) {
  // The slope 1/2 case pins the rounding: at x = 1 the exact height is 0.5 and the pixel is y = 1,
  // at x = 3 it is 1.5 and the pixel is y = 2, so halves go up. Equal end points still give one
  // pixel.
  struct Case { POINTL a, b; std::set<std::pair<LONG, LONG>> pixels; };
  const Case cases[] = {
      {{2, 3}, {6, 3}, {{2, 3}, {3, 3}, {4, 3}, {5, 3}, {6, 3}}},
      {{6, 3}, {2, 3}, {{2, 3}, {3, 3}, {4, 3}, {5, 3}, {6, 3}}},
      {{4, 1}, {4, 4}, {{4, 1}, {4, 2}, {4, 3}, {4, 4}}},
      {{0, 0}, {3, 3}, {{0, 0}, {1, 1}, {2, 2}, {3, 3}}},
      {{3, 0}, {0, 3}, {{3, 0}, {2, 1}, {1, 2}, {0, 3}}},
      {{0, 0}, {4, 2}, {{0, 0}, {1, 1}, {2, 1}, {3, 2}, {4, 2}}},
      {{5, 5}, {5, 5}, {{5, 5}}},
  };
  for (const Case& c : cases) {
    // Resizing to the same size serves as the clear between cases, because it repaints everything
    // white. The space refers to the same Surface object and stays usable.
    surface.resize(100, 80, white);
    move(c.a.x, c.a.y);
    line(c.b.x, c.b.y);
    EXPECT_EQ(ink(), c.pixels) << c.a.x << "," << c.a.y << " to " << c.b.x << "," << c.b.y;
    POINTL now;
    // A line leaves the current position on its end point, which is what lets calls be chained
    // without a move between them.
    GpiQueryCurrentPosition(hps, &now);
    EXPECT_EQ(now.x, c.b.x);
    EXPECT_EQ(now.y, c.b.y);
  }
}

TEST_F(Canvas, WindowPointsMapToTheSurfaceThroughOriginAndClip) {
  // A window whose bottom-left sits at column 10, 5 rows above the bottom,
  // clipped to its 20 x 10 pixels.
  HPS child = GpiCreateSurfacePS(&surface, POINTL{10, 5}, RECTL{0, 0, 20, 10});
  POINTL p{0, 0};
  GpiSetPel(child, &p);
  EXPECT_EQ(surface.at(10, 80 - 1 - 5), 0u);
  // A line far beyond the clip (and the 32-bit range of its length) draws
  // only the clipped part, quickly.
  POINTL from{-2000000000, 3}, to{2000000000, 3};
  GpiMove(child, &from);
  GpiLine(child, &to);
  // Row 3 of the child is surface row 3 + 5 = 8, and its columns 0 to 19 are surface columns 10 to
  // 29. Column 30 must stay white, since the right edge of the clip is exclusive.
  for (LONG x = 0; x < 100; ++x)
    EXPECT_EQ(surface.at_point(x, 8) == 0, x >= 10 && x < 30) << x;
  RECTL box;
  ASSERT_TRUE(GpiQueryClipBox(child, &box));
  // The clip box is reported in the child's own coordinates, so the right edge is 20 and not 10 +
  // 20 = 30.
  EXPECT_EQ(box.xRight, 20);
  GpiDestroyPS(child);
}

TEST_F(Canvas, ASurfaceShrunkUnderItsSpaceIsNeverOverrun) {
  // The space was created with a 100 x 80 clip, so that clip no longer protects the 10 x 10
  // surface. Each drawing call below reaches beyond the pixels and has to be limited by the
  // current surface size.
  surface.resize(10, 10, white);
  RECTL all{0, 0, 100, 80};
  POINTL corner{99, 79}, text{0, 5};
  EXPECT_TRUE(WinFillRect(hps, &all, CLR_RED));
  move(0, 0);
  GpiBox(hps, DRO_OUTLINEFILL, &corner, 0, 0);
  line(99, 79);
  GpiFullArc(hps, DRO_OUTLINEFILL, MAKEFIXED(60, 0));
  GpiCharStringAt(hps, &text, 20, "far past the surface");
  GpiErase(hps);
  EXPECT_EQ(surface.pixels.size(), 100u);
}

TEST_F(Canvas, BoxesOutlineFillAndRounded) {
  POINTL corner{8, 6};
  move(2, 2);
  ASSERT_TRUE(GpiBox(hps, DRO_OUTLINE, &corner, 0, 0));
  auto outline = ink();
  // Both corners belong to the box: 8 - 2 + 1 = 7 columns and 6 - 2 + 1 = 5 rows. The side columns
  // count only the 3 rows between the two horizontal edges, so no corner is counted twice: 14 + 6
  // = 20.
  EXPECT_EQ(outline.size(), 2u * 7 + 2u * 3);  // 7 wide, 5 high
  EXPECT_TRUE(outline.count({2, 2}) && outline.count({8, 6}) && outline.count({8, 2}));
  EXPECT_FALSE(outline.count({5, 4}));

  surface.resize(100, 80, white);
  // There is no new move: the outline call left the current position at (2, 2), so the fill covers
  // the same 7 x 5 pixels.
  ASSERT_TRUE(GpiBox(hps, DRO_FILL, &corner, 0, 0));
  EXPECT_EQ(ink().size(), 7u * 5);

  surface.resize(100, 80, white);
  POINTL far{42, 32};
  move(2, 2);
  ASSERT_TRUE(GpiBox(hps, DRO_OUTLINEFILL, &far, 20, 20));
  auto round = ink();
  EXPECT_FALSE(round.count({2, 2})) << "corner cut by the rounding";
  // The box spans 2 to 42 by 2 to 32, so (22, 2) and (2, 17) are the middles of two edges, which
  // the rounding leaves alone, and (22, 17) is the filled centre.
  EXPECT_TRUE(round.count({22, 2}) && round.count({2, 17}) && round.count({22, 17}));
  EXPECT_FALSE(GpiBox(hps, 7, &far, 0, 0));
}

TEST_F(Canvas, FullArcIsACircleAroundTheCurrentPosition) {
  move(50, 40);
  ASSERT_TRUE(GpiFullArc(hps, DRO_OUTLINE, MAKEFIXED(20, 0)));
  auto circle = ink();
  // Pixels sit on whole coordinates, so a distance up to 1 off the exact radius is accepted. The
  // four axis points below must be hit exactly.
  for (auto [x, y] : circle) EXPECT_NEAR(std::hypot(x - 50, y - 40), 20.0, 1.0) << x << "," << y;
  for (auto p : {std::pair{70, 40}, {30, 40}, {50, 60}, {50, 20}}) EXPECT_TRUE(circle.count(p));
  // An unbroken one-pixel ring of radius 20 has roughly 4 * sqrt(2) * 20 = 113 pixels, so this
  // floor catches a ring with large gaps.
  EXPECT_GT(circle.size(), 100u);

  surface.resize(100, 80, white);
  // With a multiplier of 10 the half axes become 20 and 10, so the ellipse spans x 30 to 70 and y
  // 30 to 50 around (50, 40). The points tested lie just inside and just outside those limits. The
  // centre needs no new move, as a full arc leaves the current position alone.
  ARCPARAMS ellipse{2, 1, 0, 0};  // twice as wide as high
  GpiSetArcParams(hps, &ellipse);
  ASSERT_TRUE(GpiFullArc(hps, DRO_FILL, MAKEFIXED(10, 0)));
  auto area = ink();
  EXPECT_TRUE(area.count({50, 40}) && area.count({69, 40}) && area.count({50, 49}));
  EXPECT_FALSE(area.count({50, 52}) || area.count({72, 40}));
}

TEST_F(Canvas, PartialArcDrawsFromThePositionAndMovesAlong) {
  // Sweep 0: a line from the centre to the point at 90 degrees.
  POINTL centre{50, 40};
  move(50, 40);
  ASSERT_TRUE(GpiPartialArc(hps, &centre, MAKEFIXED(30, 0), MAKEFIXED(90, 0), 0));
  // Angles start at the positive x axis and turn towards positive y, so 90 degrees at radius 30 is
  // (50, 70). Both ends are drawn, which makes 31 pixels.
  std::set<std::pair<LONG, LONG>> hand;
  for (LONG y = 40; y <= 70; ++y) hand.insert({50, y});
  EXPECT_EQ(ink(), hand);
  POINTL now;
  GpiQueryCurrentPosition(hps, &now);
  EXPECT_EQ(now.y, 70);

  // Invisible lines move without drawing (the clock's tick marks).
  surface.resize(100, 80, white);
  move(50, 40);
  GpiSetLineType(hps, LINETYPE_INVISIBLE);
  GpiPartialArc(hps, &centre, MAKEFIXED(20, 0), 0, 0);
  EXPECT_TRUE(ink().empty());
  GpiSetLineType(hps, LINETYPE_DEFAULT);
  GpiPartialArc(hps, &centre, MAKEFIXED(25, 0), 0, 0);
  // The invisible call has already moved the position to radius 20, at (70, 40), so the visible
  // one draws only from there to radius 25, at (75, 40). If the position had stayed at the centre,
  // the line would begin at x = 50.
  std::set<std::pair<LONG, LONG>> mark;
  for (LONG x = 70; x <= 75; ++x) mark.insert({x, 40});
  EXPECT_EQ(ink(), mark);

  // A quarter arc with a sweep ends at its end point.
  surface.resize(100, 80, white);
  // This is the arc's own start, radius 20 at angle 0, so the line that joins the current position
  // to the arc adds no stray pixels. The end is (50, 40 + 20), and the whole quarter stays right
  // of and above the centre.
  move(70, 40);
  GpiPartialArc(hps, &centre, MAKEFIXED(20, 0), 0, MAKEFIXED(90, 0));
  GpiQueryCurrentPosition(hps, &now);
  EXPECT_EQ(now.x, 50);
  EXPECT_EQ(now.y, 60);
  for (auto [x, y] : ink()) {
    EXPECT_GE(x, 50);
    EXPECT_GE(y, 40);
  }
}

TEST_F(Canvas, ThickAndStyledLines) {
  GpiSetLineWidth(hps, LINEWIDTH_THICK);
  EXPECT_EQ(GpiQueryLineWidth(hps), LINEWIDTH_THICK);
  move(0, 10);
  line(9, 10);
  // Columns 0 to 9 are 10 pixels, and a thick line is two pixels wide. The width goes back to
  // normal before the alternate line, so the 5 below is every other one of 10 pixels.
  EXPECT_EQ(ink().size(), 20u);
  surface.resize(100, 80, white);
  GpiSetLineWidth(hps, LINEWIDTH_NORMAL);
  GpiSetLineType(hps, LINETYPE_ALTERNATE);
  move(0, 10);
  line(9, 10);
  EXPECT_EQ(ink().size(), 5u);
}

TEST_F(Canvas, ColourTablesAndRgbMode) {
  EXPECT_EQ(GpiQueryRGBColor(hps, 0, CLR_RED), 0xFF0000);
  EXPECT_EQ(GpiQueryRGBColor(hps, 0, CLR_PALEGRAY), 0xCCCCCC);
  EXPECT_FALSE(GpiSetColor(hps, 0x123456)) << "an RGB value is no index";
  LONG mine[] = {0x123456, 0x654321};
  // Consecutive entries start at index 16, so 0x123456 becomes index 16 and 0x654321 index 17.
  ASSERT_TRUE(GpiCreateLogColorTable(hps, 0, LCOLF_CONSECRGB, 16, 2, mine));
  EXPECT_EQ(GpiQueryRGBColor(hps, 0, 17), 0x654321);
  // In RGB mode a colour value is the colour itself, so the value refused above as an index is now
  // accepted.
  ASSERT_TRUE(GpiCreateLogColorTable(hps, 0, LCOLF_RGB, 0, 0, nullptr));
  ASSERT_TRUE(GpiSetColor(hps, 0x123456));
  POINTL p{1, 1};
  GpiSetPel(hps, &p);
  EXPECT_EQ(GpiQueryPel(hps, &p), 0x123456);
  EXPECT_EQ(GpiQueryRGBColor(hps, 0, CLR_DEFAULT), 0);
  // Rectangles leave out their right and top edges, unlike GpiBox, whose corners are both drawn:
  // this one covers columns 10 to 12 and rows 10 to 11.
  RECTL r{10, 10, 13, 12};
  ASSERT_TRUE(WinFillRect(hps, &r, 0x00FF00));
  EXPECT_EQ(at(10, 10), 0x00FF00u);
  EXPECT_EQ(at(12, 11), 0x00FF00u);
  EXPECT_EQ(at(13, 11), white) << "the right edge is excluded";
  EXPECT_EQ(at(12, 12), white) << "the top edge is excluded";
  // The array holds index and colour in pairs, so a count of 2 is a single entry. Its index, 300,
  // is refused.
  LONG bad[] = {300, 0};
  EXPECT_FALSE(GpiCreateLogColorTable(hps, 0, LCOLF_INDRGB, 0, 2, bad));
}

TEST_F(Canvas, InvertingFiguresDrawnTwiceRestoreEveryByte) {
  // A busy background, so inversion has something to get wrong.
  for (std::size_t i = 0; i < surface.pixels.size(); ++i)
    surface.pixels[i] = std::uint32_t(i * 2654435761u) & 0xFFFFFF;
  // A copy with its own pixels; the space goes on drawing on the original.
  const pm::Surface before = surface;
  // Both runs must touch exactly the same pixels, or the second would not undo the first. The
  // lambda therefore begins with a move and puts the line width back to normal after the thick
  // line.
  auto figures = [&] {
    POINTL centre{50, 40}, corner{90, 70}, poly[] = {{10, 10}, {30, 12}, {30, 30}, {10, 10}};
    move(50, 40);
    GpiPartialArc(hps, &centre, MAKEFIXED(33, 0), MAKEFIXED(17, 0), 0);  // a second hand
    move(5, 5);
    line(95, 77);
    GpiSetLineWidth(hps, LINEWIDTH_THICK);
    line(60, 3);
    GpiSetLineWidth(hps, LINEWIDTH_NORMAL);
    GpiBox(hps, DRO_OUTLINEFILL, &corner, 12, 8);
    move(50, 40);
    GpiFullArc(hps, DRO_OUTLINEFILL, MAKEFIXED(25, 0));
    GpiPartialArc(hps, &centre, MAKEFIXED(15, 0), MAKEFIXED(30, 0), MAKEFIXED(300, 0));
    move(10, 10);
    GpiPolyLine(hps, 4, poly);
    POINTL text{20, 50};
    GpiCharStringAt(hps, &text, 11, "Inverted Ag");
  };
  for (LONG mix : {LONG(FM_INVERT), LONG(FM_XOR)}) {
    GpiCreateLogColorTable(hps, 0, LCOLF_RGB, 0, 0, nullptr);
    // White flips all 24 colour bits under exclusive-or: 0x123456 becomes 0xEDCBA9 and then
    // 0x123456 again. Blending with the background, as soft text edges would do, could not be
    // undone this way.
    GpiSetColor(hps, 0xFFFFFF);
    ASSERT_TRUE(GpiSetMix(hps, mix));
    figures();
    // Without this check, figures that drew nothing at all would also pass the comparison below.
    EXPECT_NE(surface.pixels, before.pixels);
    figures();
    EXPECT_EQ(surface.pixels, before.pixels) << "mix " << mix;
  }
}

TEST_F(Canvas, TextSitsOnItsBaseLineWithinItsBox) {
  FONTMETRICS m;
  ASSERT_TRUE(GpiQueryFontMetrics(hps, &m));
  EXPECT_EQ(m.lEmHeight, 12);  // 9 points at 96 dots per inch
  EXPECT_GT(m.lMaxAscender, 8);
  EXPECT_GT(m.lMaxDescender, 1);
  EXPECT_EQ(m.lMaxBaselineExt, m.lMaxAscender + m.lMaxDescender);
  EXPECT_GE(m.lAveCharWidth, 5);
  EXPECT_LE(m.lAveCharWidth, 9);
  EXPECT_STREQ(m.szFamilyname, "DejaVu Sans");

  POINTL box[TXTBOX_COUNT];
  ASSERT_TRUE(GpiQueryTextBox(hps, 6, "Hello!", TXTBOX_COUNT, box));
  // The concatenation point is where following text would start, so its x is the advance width.
  // The current position checked further down must move by the same amount.
  LONG width = box[TXTBOX_CONCAT].x;
  EXPECT_EQ(width, pm_text_width(hps, "Hello!"));
  EXPECT_GT(width, 20);
  POINTL start{10, 30};
  ASSERT_TRUE(GpiCharStringAt(hps, &start, 6, "Hello!"));
  auto pixels = ink();
  ASSERT_FALSE(pixels.empty());
  LONG lowest = 1000;
  for (auto [x, y] : pixels) {
    EXPECT_GE(x, 10);
    EXPECT_LT(x, 10 + width);
    EXPECT_LT(y, 30 + m.lMaxAscender);
    lowest = std::min(lowest, y);
  }
  EXPECT_EQ(lowest, 30) << "no descenders in Hello!: the ink stands on the base line";
  bool solid = false;
  // One fully black pixel is enough, since the edges of glyphs may be shaded.
  for (auto [x, y] : pixels) solid = solid || at(x, y) == 0;
  EXPECT_TRUE(solid) << "the stems are solid black";
  POINTL now;
  GpiQueryCurrentPosition(hps, &now);
  EXPECT_EQ(now.x, 10 + width);

  // Bold is wider; a descender reaches below the base line.
  EXPECT_GT(pm_text_width(DEFAULT_FONT_POINTS, FONT_BOLD, "Hello!"), width);
  surface.resize(100, 80, white);
  GpiCharStringAt(hps, &start, 1, "g");
  LONG low = 1000;
  for (auto [x, y] : ink()) low = std::min(low, y);
  EXPECT_LT(low, 30);
  // The metrics bound the ink from below as well: nothing may reach further under the base line
  // than the largest descender.
  EXPECT_GE(low, 30 - m.lMaxDescender);
}

TEST_F(Canvas, DrawTextAlignsErasesAndBreaksWords) {
  RECTL rect{0, 0, 100, 30};
  // The query overwrites the rectangle it is given with the extent of the text, so it works on a
  // copy and leaves rect whole for the real drawing.
  RECTL extent = rect;
  WinDrawText(hps, -1, "Centre", &extent, CLR_BLACK, CLR_WHITE,
              DT_CENTER | DT_VCENTER | DT_QUERYEXTENT);
  LONG w = pm_text_width(hps, "Centre");
  EXPECT_EQ(extent.xRight - extent.xLeft, w);
  // The space left over is halved, and an odd remainder may fall on either side, hence the
  // tolerance of 1.
  EXPECT_NEAR(extent.xLeft, (100 - w) / 2, 1);
  EXPECT_TRUE(ink().empty()) << "a query draws nothing";

  WinDrawText(hps, -1, "Centre", &rect, CLR_BLACK, CLR_WHITE, DT_CENTER | DT_VCENTER);
  for (auto [x, y] : ink()) {
    EXPECT_GE(x, extent.xLeft);
    EXPECT_LT(x, extent.xRight);
    EXPECT_GE(y, extent.yBottom);
    EXPECT_LT(y, extent.yTop);
  }

  RECTL erase{0, 40, 10, 50};
  WinDrawText(hps, 0, "", &erase, CLR_BLACK, CLR_RED, DT_ERASERECT);
  EXPECT_EQ(at(5, 45), 0xFF0000u);

  // Word breaks: the words that fit, and the count to skip to the rest.
  RECTL narrow{0, 0, pm_text_width(hps, "one two") + 2, 30};
  const char* text = "one two three";
  LONG drawn = WinDrawText(hps, -1, text, &narrow, CLR_BLACK, CLR_WHITE, DT_WORDBREAK);
  // The blank at the break is counted too, 7 + 1, so text + 8 starts at "three". In the next check
  // the newline is counted the same way: "a" and the break make 2.
  EXPECT_EQ(drawn, 8);  // "one two "
  EXPECT_EQ(WinDrawText(hps, -1, "a\nb", &narrow, CLR_BLACK, CLR_WHITE, DT_WORDBREAK), 2);

  // A mnemonic "~" is not drawn and underlines the next letter.
  RECTL query = rect;
  WinDrawText(hps, -1, "~File", &query, CLR_BLACK, CLR_WHITE, DT_MNEMONIC | DT_QUERYEXTENT);
  EXPECT_EQ(query.xRight - query.xLeft, pm_text_width(hps, "File"));
}

TEST(Gpi, NullAndUnknownHandlesFailQuietly) {
  POINTL p{1, 1};
  RECTL r{0, 0, 5, 5};
  for (HPS h : {HPS(0), HPS(12345)}) {
    EXPECT_FALSE(GpiMove(h, &p));
    EXPECT_FALSE(GpiLine(h, &p));
    EXPECT_FALSE(GpiSetColor(h, CLR_RED));
    EXPECT_EQ(GpiQueryColor(h), CLR_ERROR);
    EXPECT_FALSE(WinFillRect(h, &r, CLR_RED));
    EXPECT_FALSE(GpiCharStringAt(h, &p, 1, "x"));
    EXPECT_EQ(WinDrawText(h, -1, "x", &r, 0, 0, 0), 0);
    EXPECT_FALSE(GpiDestroyPS(h));
  }
  // Creation reports failure as handle 0, the first of the handles tried above.
  EXPECT_EQ(GpiCreateSurfacePS(nullptr, p, r), 0u);
}

TEST(Png, RoundTripAndFailureLeavesNothing) {
  test::ScratchDir scratch;
  pm::Surface s(7, 3, 0x102030);
  // Opposite corners get different colours, so rows or columns reversed by only one of the two
  // functions would fail the comparison.
  s.row(0)[0] = 0xFF0000;
  s.row(2)[6] = 0x00FF00;
  std::string path = scratch / "shot.png";
  ASSERT_EQ(pm::write_png(s, path), os::NO_ERROR);
  pm::Surface back;
  ASSERT_EQ(pm::read_png(path, back), os::NO_ERROR);
  EXPECT_EQ(back.width, 7);
  EXPECT_EQ(back.height, 3);
  EXPECT_EQ(back.pixels, s.pixels);

  EXPECT_NE(pm::write_png(s, scratch / "missing/shot.png"), os::NO_ERROR);
  EXPECT_EQ(pm::write_png(pm::Surface{}, path), os::ERROR_INVALID_PARAMETER);
  // The count comes after the two failed writes and before bad.png is created, so shot.png must be
  // the only entry.
  std::size_t entries = 0;
  for ([[maybe_unused]] auto& e : std::filesystem::directory_iterator(scratch.path())) ++entries;
  EXPECT_EQ(entries, 1u) << "no temporary file left behind";
  EXPECT_NE(pm::read_png(scratch.write("bad.png", "not a picture"), back), os::NO_ERROR);
}

}  // namespace
}  // namespace zvx
