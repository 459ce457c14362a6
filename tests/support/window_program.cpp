/*
 * Works out where a dialog's controls lie, finds a program's window and keeps pictures of it.
 * DialogLayout loads the dialog on the headless backend inside the test and turns its coordinates
 * into X ones. find_main_window() looks for the wanted window and an error box in turn, and uses
 * keep_screenshot() to record the box before closing it.
 */
#include "support/window_program.h"

#include <sys/stat.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include "platform/pmharness.h"
#include "win/application.h"
#include "support/run.h"

namespace zvx::test {

namespace {

// A window the test looks at may go away meanwhile (a message box that was
// just answered): the request then fails, which is no reason to end the test.
int ignore_x_error(Display*, XErrorEvent*) { return 0; }
// Set during static initialisation, for the whole process; Xlib's default handler would end the
// program on such an error.
const bool x_errors_ignored = [] {
  XSetErrorHandler(ignore_x_error);
  return true;
}();

}  // namespace

DialogLayout::DialogLayout(unsigned long dialog) {
  // The application registers the library's window classes the templates
  // name ("FormClient").
  static GuiApplication* application = [] {
    ::setenv("ZVX_PM_BACKEND", "headless", 1);
    // Created once and shared by later layouts. The backend variable has to be set before the
    // constructor runs.
    return new GuiApplication;
  }();
  if (!application->_get_QueueHandle()) return;
  frame_ = WinLoadDlg(HWND_DESKTOP, 0, WinDefDlgProc, 0, dialog, nullptr);
  harness::pump();
}

DialogLayout::~DialogLayout() {
  if (frame_) WinDestroyWindow(frame_);
}

int DialogLayout::width() const {
  SWP swp;
  return WinQueryWindowPos(frame_, &swp) ? swp.cx : 0;
}

int DialogLayout::height() const {
  SWP swp;
  return WinQueryWindowPos(frame_, &swp) ? swp.cy : 0;
}

XPoint DialogLayout::at(unsigned long id, double fx, double fy) const {
  HWND control = 0;
  // The controls sit in the client, which sits in the frame.
  for (HWND parent : {WinWindowFromID(HWND(frame_), FID_CLIENT), HWND(frame_)})
    if (parent && (control = WinWindowFromID(parent, id))) break;
  if (!control) return {-1, -1};
  RECTL r;
  WinQueryWindowRect(control, &r);
  // With the default fractions, a control 80 wide and 20 high gives (40, 10) from its bottom-left
  // corner.
  POINTL p{LONG(r.xLeft + (r.xRight - r.xLeft) * fx), LONG(r.yBottom + (r.yTop - r.yBottom) * fy)};
  WinMapWindowPoints(control, frame_, &p, 1);
  // The window system counts y upwards from the bottom, X downwards from the top: in a frame 200
  // high, y = 50 becomes 200 - 1 - 50 = 149.
  return {int(p.x), height() - 1 - int(p.y)};
}

bool keep_screenshot(XClient& user, Window window, const std::string& name, pm::Surface* out);

Window find_main_window(XClient& user, const std::string& title, const std::string& error_title, double seconds) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  do {
    if (const Window w = user.find(title, 0.05)) return w;
    if (const Window box = user.find(error_title, 0.05)) {
      std::fprintf(stderr, "a \"%s\" box came before the window \"%s\"\n", error_title.c_str(), title.c_str());
      keep_screenshot(user, box, "last_box_before_" + title);
      user.close_request(box);
      return 0;
    }
  } while (std::chrono::steady_clock::now() < until);
  return 0;
}

bool keep_screenshot(XClient& user, Window window, const std::string& name, pm::Surface* out) {
  pm::Surface shot, previous;
  auto settled = [&] {
    if (!user.grab(window, shot)) return false;
    std::size_t dark = 0;
    for (std::uint32_t p : shot.pixels) dark += (p & 0xFF) < 0x40;
    const bool same = shot.width == previous.width && shot.height == previous.height && shot.pixels == previous.pixels;
    previous = shot;
    // previous starts empty, so the first grab can't match and at least two are needed. A pixel is
    // dark when its low byte is below 0x40.
    return dark > 200 && same;
  };
  bool done = false;
  // Sleeps add up to at most 250 * 20 ms = 5 seconds.
  for (int i = 0; i < 250 && !done; ++i) {
    done = settled();
    if (!done) std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  const std::string folder = bin_dir() + "/../tests/screenshots";
  ::mkdir(folder.c_str(), 0755);
  // The last grab is written even if the window never settled, so a failing test still leaves a
  // picture.
  if (!shot.pixels.empty()) pm::write_png(shot, folder + "/" + name + ".png");
  if (out) *out = shot;
  return done;
}

}  // namespace zvx::test
