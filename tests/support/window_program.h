// For tests that run a window program under a private X server as a user
// would: where a control of the program's dialog lies in the program's X
// window (worked out from the same embedded template, laid out in-process on
// the headless window system with the same fonts), and a screenshot kept
// with the test output once the window has painted.
#pragma once
#include <string>

#include "platform/pm/tests/xvfb_fixture.h"

namespace zvx::test {

// A point of the program's frame window, in X coordinates (top-left origin).
struct XPoint {
  int x = 0, y = 0;
};

// The layout of dialog `dialog` of the resources embedded in the test.
class DialogLayout {
 public:
  explicit DialogLayout(unsigned long dialog);
  ~DialogLayout();
  DialogLayout(const DialogLayout&) = delete;
  DialogLayout& operator=(const DialogLayout&) = delete;
  bool ok() const { return frame_ != 0; }
  int width() const;
  int height() const;
  // The point at (fx, fy) of control `id`, as fractions of its width and
  // height from its bottom-left corner.
  XPoint at(unsigned long id, double fx = 0.5, double fy = 0.5) const;

 private:
  unsigned frame_ = 0;  // the headless frame (a window handle)
};

// The program's main window titled `title`; 0 when a message box titled
// `error_title` comes first (a fault, said on standard error; the box's
// picture is kept as screenshots/last_box_before_<title>.png, and it is
// closed so that the program can end).
Window find_main_window(XClient& user, const std::string& title, const std::string& error_title,
                        double seconds = 20);

// Grabs `window` until it has painted (dark text on the light background)
// and two grabs in a row agree (a picture taken at the first dark pixels can
// be half painted), writes the picture to <build>/tests/screenshots/<name>.png
// (and into `shot`, where given) and returns whether it painted.
bool keep_screenshot(XClient& user, Window window, const std::string& name, pm::Surface* shot = nullptr);

}  // namespace zvx::test
