// For tests of window programs under a private X server: the program is
// started as a user would start it, its window found by title, a picture of
// it kept beside the test's output, and the window closed as the window
// manager closes it. Tests that include this link X11.
#pragma once
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/pmgpi.h"
#include "platform/pm/tests/xvfb_fixture.h"
#include "support/window_program.h"
#include "support/child.h"
#include "support/scratch.h"

namespace zvx::test {

class WindowProgramTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(server_.display().empty()) << "Xvfb did not start";
    user_ = std::make_unique<XClient>(server_.display());
    ASSERT_TRUE(user_->ok());
  }

  // Starts the program on the test's display, with the profiles in the
  // test's scratch folder.
  std::unique_ptr<Child> start(const std::string& program, const std::vector<std::string>& args,
                               std::vector<std::string> env = {}) {
    env.push_back("DISPLAY=" + server_.display());
    env.push_back("ZVX_PM_BACKEND=x11");
    env.push_back("USER_INI=" + scratch_ / "user.ini");
    env.push_back("SYSTEM_INI=" + scratch_ / "system.ini");
    return std::make_unique<Child>(program, args, RunOptions{.env = env});
  }

  XClient& user() { return *user_; }

  // The program's main window; 0 (and a failure) when an error box comes
  // first.
  Window find_main(const std::string& title, const std::string& error_title) {
    return find_main_window(*user_, title, error_title);
  }

  // The CLIPBOARD selection as another client reads it (as UTF-8 text);
  // empty when no one owns it or it cannot be had.
  std::string read_clipboard() {
    Display* d = user_->display();
    const Window peer = XCreateSimpleWindow(d, DefaultRootWindow(d), 0, 0, 1, 1, 0, 0, 0);
    const Atom clipboard = XInternAtom(d, "CLIPBOARD", False), utf8 = XInternAtom(d, "UTF8_STRING", False),
               target = XInternAtom(d, "ZVX_TEST_PASTE", False);
    std::string text;
    if (XGetSelectionOwner(d, clipboard) != None) {
      XConvertSelection(d, clipboard, utf8, target, peer, CurrentTime);
      XEvent e;
      const bool answered = eventually([&] { return XCheckTypedWindowEvent(d, peer, SelectionNotify, &e) != 0; }, 10);
      Atom type;
      int format;
      unsigned long count = 0, left = 0;
      unsigned char* data = nullptr;
      if (answered && e.xselection.property != None &&
          XGetWindowProperty(d, peer, target, 0, 1 << 20, True, AnyPropertyType, &type, &format, &count, &left,
                             &data) == Success && data)
        text.assign(reinterpret_cast<char*>(data), count);
      if (data) XFree(data);
    }
    XDestroyWindow(d, peer);
    return text;
  }

  // The settled picture of the window, kept as screenshots/NAME.png.
  bool keep_picture(Window w, const std::string& name, pm::Surface& shot) {
    return keep_screenshot(*user_, w, name, &shot);
  }

  ScratchDir scratch_;

 private:
  Xvfb server_;
  std::unique_ptr<XClient> user_;
};

}  // namespace zvx::test
