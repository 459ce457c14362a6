// Dialface's window driven in-process on the headless window system, at a
// fixed time.
#include "dialface/dialface_form.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "dialface/clock_geometry.h"
#include "placement/placement.h"
#include "platform/pmgpi.h"
#include "platform/pmharness.h"
#include "platform/pmprf.h"
#include "platform/profile.h"
#include "support/scratch.h"

namespace zvx::dialface {
namespace {

constexpr time_value three_oclock = 1767236400;  // 2026-01-01 03:00:00 UTC
// The clock the tick thread reads stands still at that time (read once, so
// set before anything runs).
const bool clock_fixed = ::setenv("ZVX_FAKE_NOW", "1767236400", 1) == 0;

class DialfaceForm : public ::testing::Test {
 protected:
  // Each test gets its own profile files in a scratch directory, so placements saved by one cannot
  // move the windows of another. The backend is chosen before the application object is created.
  void SetUp() override {
    ::setenv("ZVX_PM_BACKEND", "headless", 1);
    ASSERT_EQ(os::reset_process_profiles(scratch_ / "user.ini", scratch_ / "system.ini"), os::NO_ERROR);
    app_ = std::make_unique<GuiApplication>();
  }

  // Load fills the time as local time, because universal_ is still false then, and starts the tick
  // thread. The later show_time replaces it with 03:00:00 UTC; ticks handled by the pump carry the
  // same instant, since the clock stands still. Invalidating the whole client makes the pump paint
  // the dial with the chosen direction.
  std::unique_ptr<Frame1_WINDOW> open(const char* instance = "", bool anticlockwise = false) {
    auto form = std::make_unique<Frame1_WINDOW>(0, 0, instance);
    EXPECT_TRUE(form->Load(&app_->desktop(), nullptr));
    form->set_universal(true);
    form->set_anticlockwise(anticlockwise);
    form->frame()._set_visible(1);
    form->show_time(three_oclock);
    form->InvalidateRect(nullptr, 1);
    harness::pump();
    return form;
  }

  // The client's pixels.
  static std::vector<LONG> pixels(GuiWindow& client, LONG& cx, LONG& cy) {
    LONG x, y;
    // The window passed in must really be a GuiForm, as the cast is not checked.
    static_cast<GuiForm&>(client).GetClientRect(x, y, cx, cy);
    std::vector<LONG> out;
    GuiWindowPS ps(client);
    // Rows are stored from y = 0, the bottom one, upwards, so pixel (x, y) is found at y * cx + x.
    for (LONG j = 0; j < cy; ++j)
      for (LONG i = 0; i < cx; ++i) {
        const POINTL p{i, j};
        out.push_back(GpiQueryPel(ps._get_handle(), &p));
      }
    return out;
  }

  test::ScratchDir scratch_;
  std::unique_ptr<GuiApplication> app_;
};

// The colour near the end of a ray: the pixels within one of the point a
// little short of its end.
bool colour_near(const std::vector<LONG>& pixels, LONG cx, LONG cy, Point p, LONG colour) {
  for (LONG dy = -1; dy <= 1; ++dy)
    for (LONG dx = -1; dx <= 1; ++dx) {
      const LONG x = p.x + dx, y = p.y + dy;
      // The bounds are tested before indexing, so a point at the client's edge simply has fewer
      // neighbours to match.
      if (x >= 0 && y >= 0 && x < cx && y < cy && pixels[std::size_t(y * cx + x)] == colour) return true;
    }
  return false;
}

TEST_F(DialfaceForm, HandsAtThreeOclock) {
  // Direction moves only the hour hand here, from 0 to 180 degrees; at minute 0 and second 0 the
  // other two point to 90 either way.
  for (bool anticlockwise : {false, true}) {
    auto form = open("", anticlockwise);
    LONG cx = 0, cy = 0;
    const std::vector<LONG> shown = pixels(*form, cx, cy);
    const ClockGeometry g = clock_geometry(cx, cy);
    ASSERT_GT(g.radius, 20u);
    const LONG background = WinQuerySysColor(HWND_DESKTOP, SYSCLR_DIALOGBACKGROUND, 0);
    const LONG foreground = WinQuerySysColor(HWND_DESKTOP, SYSCLR_OUTPUTTEXT, 0);
    // The ray is taken by value, so shortening it leaves the original length for the later check
    // beyond the hour hand's end.
    auto short_of_end = [&](Ray r, std::uint32_t by) {
      r.length -= by;
      return ray_end(g, r);
    };
    // Hour hand at 3 o'clock (9 when anticlockwise), minute hand at 12.
    const Ray hour = hour_hand(g, 3, 0, anticlockwise), minute = minute_hand(g, 0, anticlockwise);
    EXPECT_EQ(hour.angle, anticlockwise ? 180 : 0);
    EXPECT_TRUE(colour_near(shown, cx, cy, short_of_end(hour, 1), foreground)) << anticlockwise;
    EXPECT_TRUE(colour_near(shown, cx, cy, short_of_end(minute, 1), foreground)) << anticlockwise;
    // Beyond the hour hand's end the background shows.
    EXPECT_EQ(shown[std::size_t(ray_end(g, {hour.length + 8, hour.angle}).y * cx +
                                ray_end(g, {hour.length + 8, hour.angle}).x)],
              background);
    // The second hand over the minute hand's tip: the inverted background.
    const Ray second = second_hand(g, 0, anticlockwise);
    // The second hand reaches 13/16 of the radius and the minute hand 12/16, so the last stretch
    // lies on bare background and shows its inverse. With a radius of 200 that is from 150 to 162.
    EXPECT_TRUE(colour_near(shown, cx, cy, short_of_end(second, 1), background ^ 0xFFFFFF)) << anticlockwise;
    form->Unload();
  }
}

// Moving the second hand on and back restores the picture byte for byte.
TEST_F(DialfaceForm, InvertingTwiceRestoresThePicture) {
  auto form = open();
  LONG cx = 0, cy = 0;
  const std::vector<LONG> before = pixels(*form, cx, cy);
  // Seventeen seconds later the hour and minute are unchanged, so UpdateHands takes the path that
  // only inverts the second hand. The inequality below proves that something moved, without which
  // the final comparison would mean nothing.
  form->show_time(three_oclock + 17);
  LONG cx2 = 0, cy2 = 0;
  EXPECT_NE(pixels(*form, cx2, cy2), before);
  form->show_time(three_oclock);
  EXPECT_EQ(pixels(*form, cx2, cy2), before);
  form->Unload();
}

TEST_F(DialfaceForm, DoubleClickHidesAndRestoresTheFrameControls) {
  auto form = open();
  const HWND frame = form->frame()._get_handle();
  auto shown = [&] {
    // A control is looked up among the frame's children, so one that has been moved under the
    // object window is not found, though it still exists.
    return std::vector<bool>{WinWindowFromID(frame, FID_TITLEBAR) != 0, WinWindowFromID(frame, FID_SYSMENU) != 0,
                             WinWindowFromID(frame, FID_MINMAX) != 0};
  };
  EXPECT_EQ(shown(), std::vector<bool>(3, true));
  LONG x, y, cx, cy;
  form->GetClientRect(x, y, cx, cy);
  // Two clicks in the middle of the dial, as a user double-clicks.
  auto double_click = [&] { harness::double_click(form->_get_handle(), cx / 2, cy / 2); };
  double_click();
  EXPECT_EQ(shown(), std::vector<bool>(3, false));
  EXPECT_EQ(form->_get_show_widgets(), 0u);
  LONG x2, y2, cx2, cy2;
  form->GetClientRect(x2, y2, cx2, cy2);
  EXPECT_GT(cy2, cy) << "the client takes the title bar's room";
  // This click uses the middle of the client as measured at the start. The client has only grown
  // since, so the point is still inside it.
  double_click();
  EXPECT_EQ(shown(), std::vector<bool>(3, true));
  form->Unload();
}

TEST_F(DialfaceForm, PlacementsPerInstance) {
  struct Case {
    const char* instance;
    LONG x, y, cx, cy;
  } cases[] = {{"a", 10, 20, 200, 220}, {"b", 300, 40, 150, 160}, {"", 50, 60, 170, 180}};
  // Every instance is saved, by Unload, before the loop below reads any back, so names that shared
  // one entry would show up as a wrong rectangle.
  for (const Case& c : cases) {
    auto form = open(c.instance);
    form->MoveTo(c.x, c.y, c.cx, c.cy);
    form->Unload();
  }
  for (const Case& c : cases) {
    auto form = open(c.instance);
    SWP p;
    ASSERT_TRUE(WinQueryWindowPos(form->frame()._get_handle(), &p));
    EXPECT_EQ(std::vector<LONG>({p.x, p.y, p.cx, p.cy}), std::vector<LONG>({c.x, c.y, c.cx, c.cy})) << c.instance;
    // Closed while minimised: kept as it will be restored.
    WinSetWindowPos(form->frame()._get_handle(), 0, 0, 0, 0, 0, SWP_MINIMIZE);
    form->Unload();
    // The entry is read directly, not through a new window, to see that neither the minimised flag
    // nor the minimised position was saved.
    const std::optional<SWP> kept = read_placement(placement_application, c.instance);
    ASSERT_TRUE(kept);
    EXPECT_EQ(kept->fl & SWP_MINIMIZE, 0u);
    EXPECT_EQ(kept->x, c.x);
  }
}

TEST_F(DialfaceForm, CorruptPlacementIsIgnored) {
  SWP off_screen;
  // This record is well formed and only its position is impossible, so it tests the check on
  // values; the other entries have a wrong size or meaningless bytes.
  off_screen.x = -5000, off_screen.y = 9000, off_screen.cx = 300, off_screen.cy = 200;
  const std::string record = encode_placement(off_screen);
  const std::string entries[] = {"", "short", std::string(36, '\xFF'), std::string(400, 'x'), record};
  const LONG screen_cy = WinQuerySysValue(HWND_DESKTOP, SV_CYSCREEN);
  for (const std::string& entry : entries) {
    // The entry has to be in place before open, because the form reads it while loading. It is
    // written anew on each pass, since Unload replaces it with the window's actual placement.
    ASSERT_TRUE(PrfWriteProfileData(HINI_USERPROFILE, placement_application, "c", entry.data(), ULONG(entry.size())));
    auto form = open("c");
    SWP p;
    ASSERT_TRUE(WinQueryWindowPos(form->frame()._get_handle(), &p));
    EXPECT_GE(p.x, 0);
    // With y counted upwards, y + cy is the top edge, so this keeps the title bar from lying above
    // the screen.
    EXPECT_LE(p.y + p.cy, screen_cy);
    EXPECT_GT(p.cx, 0);
    form->Unload();
  }
}

}  // namespace
}  // namespace zvx::dialface
