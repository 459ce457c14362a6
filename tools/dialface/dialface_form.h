// Dialface's window: an analogue clock drawn on the form's client. A tick
// thread wakes about 8 ms into every second and posts the time to the
// window's thread, which moves the hands; all drawing happens there.
#pragma once
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

#include "rtl/time.h"
#include "winframe/form_program.h"
#include "win/ps.h"

namespace zvx::dialface {

inline constexpr ULONG dialog_id = 3000;
inline constexpr USHORT help_panel = 3000;
inline constexpr const char* placement_application = "OS2ZVX Analogue Clock:Position";
// The message the tick thread posts to the form: mp1 holds the time.
inline constexpr ULONG WM_TICK = WM_USER + 1;

class Frame1_WINDOW : public ProgramForm {
 public:
  Frame1_WINDOW& operator=(const Frame1_WINDOW&) { return *this; }
  Frame1_WINDOW(int confirmClose, int onTop, const char* instanceName);
  ~Frame1_WINDOW() override;
  const char* somGetClassName() const override { return "Frame1_WINDOW"; }

  using GuiForm::Load;
  BOOL Load(GuiWindow* parent, GuiWindow* owner) override;
  void Unload() override;
  virtual void CreateEvent();
  virtual void DestroyEvent();
  // The tick thread's body: posts the time every second until stopped.
  virtual void TickThread();
  // Draws the hands for the current time, or only what changed since the
  // last drawing unless `force` is set.
  virtual void UpdateHands(GuiPS& ps, int force);
  virtual void DrawHourHand(GuiPS& ps, const POINTL& centre, ULONG radius, int hour, int minute);
  virtual void DrawMinuteHand(GuiPS& ps, const POINTL& centre, ULONG radius, int minute);
  virtual void DrawSecondHand(GuiPS& ps, const POINTL& centre, ULONG radius, int second);
  // Whether the title bar, system menu and the minimise and maximise
  // buttons are shown.
  virtual ULONG _get_show_widgets() const { return show_widgets_; }
  virtual void _set_show_widgets(ULONG show);

  MRESULT Paint() override;
  MRESULT Button1DblClk(USHORT x, USHORT y) override;
  MRESULT Event(ULONG msg, MPARAM mp1, MPARAM mp2) override;

  void set_anticlockwise(bool on) { anticlockwise_ = on; }
  void set_universal(bool on) { universal_ = on; }
  // What Load applies once the form exists: the frame's title (none: the
  // dialog's own) and whether the frame controls show.
  void set_start(const std::string& title, bool widgets) { start_title_ = title, start_widgets_ = widgets; }
  // Sets the time the hands show (as a tick does) and moves them.
  void show_time(time_value t);

 private:
  void set_colours(GuiPS& ps);
  void stop_ticking();

  int on_top_;
  int anticlockwise_ = 0;
  ULONG show_widgets_ = 1;
  tm now_{};
  int last_second_ = 0, last_minute_ = 0, last_hour_ = 0;
  std::thread tick_thread_;
  std::mutex stop_lock_;
  std::condition_variable stop_signal_;
  bool stop_ = false;
  std::string instance_name_;
  bool universal_ = false;
  LONG foreground_ = 0, background_ = 0;
  std::string start_title_;
  bool start_widgets_ = true;
};

// The whole program: command line, window, exit status.
int run(int argc, char** argv);

}  // namespace zvx::dialface
