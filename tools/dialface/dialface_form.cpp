/*
 * Runs the clock window: a thread posts the time once a second, Event passes it to show_time, and
 * UpdateHands changes only the hands that moved, while Paint redraws the whole dial. The last_
 * fields record which hands are on the screen and must match it, because old hands are removed by
 * drawing them again. Drawing state belongs to the window's thread; the tick thread shares only
 * stop_, under stop_lock_. CreateEvent starts that thread and DestroyEvent joins it before the
 * window goes.
 */
#include "dialface/dialface_form.h"

#include <chrono>

#include "dialface/clock_geometry.h"
#include "placement/placement.h"
#include "platform/pmgpi.h"

namespace zvx::dialface {
namespace {

// A colour of the window's presentation parameters (RGB or index, as
// given), else a system colour.
LONG window_colour(GuiWindow& w, ULONG rgb_id, ULONG index_id, LONG system_colour) {
  ULONG found = 0;
  LONG colour = 0;
  // The query returns the number of bytes it stored, so anything but a full LONG counts as no
  // colour set.
  if (w.QueryPresParam(rgb_id, index_id, found, sizeof colour, &colour, QPF_ID2COLORINDEX | QPF_PURERGBCOLOR) ==
      sizeof colour)
    return colour;
  return WinQuerySysColor(HWND_DESKTOP, system_colour, 0);
}

ClockGeometry geometry_of(GuiForm& form) {
  LONG x = 0, y = 0, cx = 0, cy = 0;
  form.GetClientRect(x, y, cx, cy);
  return clock_geometry(cx, cy);
}

// A line from the centre along a ray: a partial arc of sweep 0.
void draw_ray(GuiPS& ps, const POINTL& centre, const Ray& ray) {
  // A partial arc first draws a line from the current position to the arc's start. With the
  // position at the centre and a sweep of 0, that line is all that appears.
  ps.MoveTo(centre.x, centre.y);
  ps.PartialArc(centre, MAKEFIXED(LONG(ray.length), 0), MAKEFIXED(ray.angle, 0), 0);
}

}  // namespace

Frame1_WINDOW::Frame1_WINDOW(int confirmClose, int onTop, const char* instanceName)
    : ProgramForm(confirmClose), on_top_(onTop), instance_name_(instanceName ? instanceName : "") {}

// Destroying a joinable std::thread ends the program, so this covers a form that was never
// unloaded. After Unload the call finds nothing to join.
Frame1_WINDOW::~Frame1_WINDOW() { stop_ticking(); }

BOOL Frame1_WINDOW::Load(GuiWindow* parent, GuiWindow* owner) {
  if (!GuiForm::Load(*GuiApplication::Current(), dialog_id, parent, owner)) return 0;
  CreateEvent();
  if (!start_title_.empty()) _set_text(start_title_.c_str());
  _set_show_widgets(start_widgets_);
  return 1;
}

// DestroyEvent comes first because the placement is read from the frame's handle and the tick
// thread posts to the form's, so both must still exist.
void Frame1_WINDOW::Unload() {
  DestroyEvent();
  GuiForm::Unload();
}

void Frame1_WINDOW::CreateEvent() {
  if (const std::optional<SWP> p = read_placement(placement_application, instance_name_))
    MoveTo(p->x, p->y, p->cx, p->cy);
  time_value t = 0;
  zvx::time(&t);
  // now_ is filled before the first tick, so an early Paint already has a time to show.
  universal_ ? zvx::gmtime_r(&t, &now_) : zvx::localtime_r(&t, &now_);
  // A true left by an earlier stop would end the new thread at once. The previous thread must have
  // been joined by now, since assigning over a joinable std::thread terminates the program.
  stop_ = false;
  tick_thread_ = std::thread([this] { TickThread(); });
}

void Frame1_WINDOW::stop_ticking() {
  {
    // Setting the flag under the lock means the thread cannot test it, miss the notification and
    // then sleep out its full wait. The lock is released before the join because the thread needs
    // it to leave wait_for.
    std::lock_guard lock(stop_lock_);
    stop_ = true;
  }
  stop_signal_.notify_all();
  if (tick_thread_.joinable()) tick_thread_.join();
}

void Frame1_WINDOW::DestroyEvent() {
  stop_ticking();
  write_placement(placement_application, instance_name_, frame()._get_handle());
}

void Frame1_WINDOW::TickThread() {
  const HWND target = _get_handle();
  std::unique_lock lock(stop_lock_);
  while (!stop_) {
    time_value t = 0;
    zvx::time(&t);
    // Posting does not wait for the window's thread, which may itself be waiting in stop_ticking
    // for this thread to end.
    WinPostMsg(target, WM_TICK, MPARAM(std::intptr_t(t)), nullptr);
    const auto now = std::chrono::system_clock::now().time_since_epoch();
    const int hundredths = int(std::chrono::duration_cast<std::chrono::milliseconds>(now).count() % 1000 / 10);
    // A pass at 374 ms gives 37 hundredths and a wait of 638 ms, so the next starts at about 1012
    // ms. The lock is free only during this wait, and a stop ends it early.
    stop_signal_.wait_for(lock, std::chrono::milliseconds(tick_wait_milliseconds(hundredths)), [this] { return stop_; });
  }
}

MRESULT Frame1_WINDOW::Event(ULONG msg, MPARAM mp1, MPARAM mp2) {
  if (msg != WM_TICK) return GuiForm::Event(msg, mp1, mp2);
  show_time(time_value(std::intptr_t(mp1)));
  if (on_top_) frame()._set_sibling(nullptr);
  return 0;
}

void Frame1_WINDOW::show_time(time_value t) {
  universal_ ? zvx::gmtime_r(&t, &now_) : zvx::localtime_r(&t, &now_);
  GuiWindowPS ps(*this);
  UpdateHands(ps, 0);
}

void Frame1_WINDOW::set_colours(GuiPS& ps) {
  // RGB mode belongs to the presentation space, so each new one needs it before colours such as
  // 0xFFFFFF are used.
  GpiCreateLogColorTable(ps._get_handle(), 0, LCOLF_RGB, 0, 0, nullptr);
  background_ = window_colour(*this, PP_BACKGROUNDCOLOR, PP_BACKGROUNDCOLORINDEX, SYSCLR_DIALOGBACKGROUND);
  foreground_ = window_colour(*this, PP_FOREGROUNDCOLOR, PP_FOREGROUNDCOLORINDEX, SYSCLR_OUTPUTTEXT);
}

MRESULT Frame1_WINDOW::Paint() {
  RECTL update{};
  GuiPaintPS ps(*this, update);
  set_colours(ps);
  ps.FillRect(update, background_);
  const ClockGeometry g = geometry_of(*this);
  const POINTL centre{g.centre_x, g.centre_y};
  const LONG s = LONG(g.scale);
  ps.SetArcParams(s, s, 0, 0);
  ps._set_draw_colour(foreground_);
  ps.MoveTo(centre.x, centre.y);
  ps.FullArc(DRO_OUTLINE, MAKEFIXED(LONG(g.radius), 0));
  for (int a = 0; a < 360; a += 6) {
    // An invisible line to the inner end of the mark, then the mark.
    ps.MoveTo(centre.x, centre.y);
    ps._set_line_type(LINETYPE_INVISIBLE);
    // With a radius of 200, the pen moves unseen to 175 on an hour or 187 elsewhere, and the next
    // arc draws from there to 193.
    ps.PartialArc(centre, MAKEFIXED(LONG(mark_start(g, a)), 0), MAKEFIXED(a, 0), 0);
    ps._set_line_type(LINETYPE_DEFAULT);
    ps.PartialArc(centre, MAKEFIXED(LONG(mark_end(g)), 0), MAKEFIXED(a, 0), 0);
  }
  // Forced, because the fill has wiped the old hands: inverting the old second hand here would
  // draw it instead of removing it.
  UpdateHands(ps, 1);
  return 0;
}

void Frame1_WINDOW::DrawHourHand(GuiPS& ps, const POINTL& centre, ULONG radius, int hour, int minute) {
  // Scale is 1 because the caller has already put the real one into the arc parameters; only the
  // radius matters for the length.
  const ClockGeometry g{centre.x, centre.y, radius, 1};
  draw_ray(ps, centre, hour_hand(g, hour, minute, anticlockwise_));
}

void Frame1_WINDOW::DrawMinuteHand(GuiPS& ps, const POINTL& centre, ULONG radius, int minute) {
  const ClockGeometry g{centre.x, centre.y, radius, 1};
  draw_ray(ps, centre, minute_hand(g, minute, anticlockwise_));
}

void Frame1_WINDOW::DrawSecondHand(GuiPS& ps, const POINTL& centre, ULONG radius, int second) {
  const ClockGeometry g{centre.x, centre.y, radius, 1};
  draw_ray(ps, centre, second_hand(g, second, anticlockwise_));
}

void Frame1_WINDOW::UpdateHands(GuiPS& ps, int force) {
  set_colours(ps);
  const ClockGeometry g = geometry_of(*this);
  const POINTL centre{g.centre_x, g.centre_y};
  const LONG s = LONG(g.scale);
  ps.SetArcParams(s, s, 0, 0);
  const HPS hps = ps._get_handle();
  const ULONG r = g.radius;
  if (!force && now_.tm_min == last_minute_ && now_.tm_hour == last_hour_) {
    if (now_.tm_sec == last_second_) return;
    // Only the second hand moves: two inverting draws.
    ps._set_draw_colour(0xFFFFFF);
    GpiSetMix(hps, FM_INVERT);
    // Inverting the same line twice restores the pixels beneath, so going from second 0 to 17
    // clears the hand at 0 and then draws the one at 17.
    DrawSecondHand(ps, centre, r, last_second_);
    DrawSecondHand(ps, centre, r, now_.tm_sec);
    GpiSetMix(hps, FM_DEFAULT);
    ps._set_draw_colour(foreground_);
    last_second_ = now_.tm_sec;
    return;
  }
  if (!force) {
    // Remove the old hands: the second hand by inverting it again, the
    // others by drawing them in the background colour.
    ps._set_draw_colour(0xFFFFFF);
    // The second hand must go before the others are erased, since inverting it over pixels that
    // have changed would leave a trace.
    GpiSetMix(hps, FM_INVERT);
    DrawSecondHand(ps, centre, r, last_second_);
    GpiSetMix(hps, FM_DEFAULT);
    ps._set_draw_colour(background_);
    // The width must match the one the hands were drawn with, or their edges would remain. Both
    // hands go even if only the minute changed, as they can overlap.
    ps._set_line_width(LINEWIDTH_THICK);
    DrawHourHand(ps, centre, r, last_hour_, last_minute_);
    DrawMinuteHand(ps, centre, r, last_minute_);
    ps._set_line_width(LINEWIDTH_NORMAL);
  }
  ps._set_draw_colour(foreground_);
  ps._set_line_width(LINEWIDTH_THICK);
  DrawHourHand(ps, centre, r, now_.tm_hour, now_.tm_min);
  DrawMinuteHand(ps, centre, r, now_.tm_min);
  ps._set_line_width(LINEWIDTH_NORMAL);
  ps._set_draw_colour(0xFFFFFF);
  GpiSetMix(hps, FM_INVERT);
  // Drawn last, over the finished hands, so that inverting it at the next tick brings their pixels
  // back.
  DrawSecondHand(ps, centre, r, now_.tm_sec);
  GpiSetMix(hps, FM_DEFAULT);
  ps._set_draw_colour(foreground_);
  last_second_ = now_.tm_sec, last_minute_ = now_.tm_min, last_hour_ = now_.tm_hour;
}

MRESULT Frame1_WINDOW::Button1DblClk(USHORT, USHORT) {
  _set_show_widgets(!show_widgets_);
  return 0;
}

void Frame1_WINDOW::_set_show_widgets(ULONG show) {
  show_widgets_ = show;
  GuiWindow object_window;
  // Hidden controls are moved under the object window, not destroyed, so showing them again only
  // needs the frame as parent. A control without a handle is skipped.
  object_window.Attach(HWND_OBJECT, 0);
  GuiWindow* parent = show ? &frame() : &object_window;
  for (GuiWindow* control : {static_cast<GuiWindow*>(&_get_SysMenu()), static_cast<GuiWindow*>(&_get_TitleBar()),
                             static_cast<GuiWindow*>(&_get_Buttons()), static_cast<GuiWindow*>(&_get_VertScroll()),
                             static_cast<GuiWindow*>(&_get_HorizScroll())})
    if (control->_get_handle()) control->_set_parent(parent);
  // The frame lays itself out again, which gives the client the room of the hidden controls or
  // takes it back.
  frame().SendMsg(WM_UPDATEFRAME, MPFROMLONG(FCF_MENU), nullptr);
}

}  // namespace zvx::dialface
