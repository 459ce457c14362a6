// For tests: a private virtual X server (Xvfb on a free display number, which
// the server picks itself through -displayfd), and a small X client that
// plays the user and the window manager: it finds windows by title, grabs
// their pixels, clicks, types, serves its clipboard and sends the close
// request.
#pragma once
#include "platform/pmgpi.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

extern char** environ;

namespace zvx::test {

class Xvfb {
public:
  Xvfb() {
    int fds[2];
    if (pipe(fds) != 0) return;
    fcntl(fds[0], F_SETFD, FD_CLOEXEC);
    std::string fd = std::to_string(fds[1]);
    const char* argv[] = {"Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "800x600x24",
                          "-nolisten", "tcp", "-noreset", nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    if (posix_spawnp(&pid_, "Xvfb", &actions, nullptr, const_cast<char**>(argv), environ) != 0)
      pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
    close(fds[1]);
    // The server writes its display number once it accepts clients.
    std::string number;
    char c;
    while (pid_ > 0 && read(fds[0], &c, 1) == 1 && c != '\n') number += c;
    close(fds[0]);
    if (!number.empty()) display_ = ":" + number;
  }

  ~Xvfb() {
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      waitpid(pid_, nullptr, 0);
    }
  }

  Xvfb(const Xvfb&) = delete;
  Xvfb& operator=(const Xvfb&) = delete;

  // ":N", or empty when the server did not start.
  const std::string& display() const { return display_; }

private:
  pid_t pid_ = -1;
  std::string display_;
};

class XClient {
public:
  explicit XClient(const std::string& display) : display_(XOpenDisplay(display.c_str())) {}
  ~XClient() {
    if (display_) XCloseDisplay(display_);
  }
  XClient(const XClient&) = delete;
  XClient& operator=(const XClient&) = delete;

  bool ok() const { return display_ != nullptr; }

  // The mapped top-level window with this title, waiting up to `seconds`.
  Window find(const std::string& title, double seconds = 20) {
    auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    do {
      Window root = DefaultRootWindow(display_), parent, *children = nullptr;
      unsigned count = 0;
      Window found = 0;
      if (XQueryTree(display_, root, &root, &parent, &children, &count)) {
        for (unsigned i = 0; i < count && !found; ++i) {
          char* name = nullptr;
          XWindowAttributes a;
          if (XFetchName(display_, children[i], &name) && name && title == name &&
              XGetWindowAttributes(display_, children[i], &a) && a.map_state == IsViewable)
            found = children[i];
          if (name) XFree(name);
        }
        if (children) XFree(children);
      }
      if (found) return found;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    } while (std::chrono::steady_clock::now() < until);
    return 0;
  }

  // What the server shows of the window.
  bool grab(Window w, pm::Surface& out) {
    XWindowAttributes a;
    if (!XGetWindowAttributes(display_, w, &a)) return false;
    XImage* image = XGetImage(display_, w, 0, 0, unsigned(a.width), unsigned(a.height), AllPlanes,
                              ZPixmap);
    if (!image) return false;
    out.resize(a.width, a.height, 0);
    for (int r = 0; r < a.height; ++r)
      for (int x = 0; x < a.width; ++x)
        out.row(r)[x] = std::uint32_t(XGetPixel(image, x, r)) & 0xFFFFFF;
    XDestroyImage(image);
    return true;
  }

  // What a window manager sends when the user clicks the close button.
  void close_request(Window w) {
    XEvent e{};
    e.xclient.type = ClientMessage;
    e.xclient.window = w;
    e.xclient.message_type = XInternAtom(display_, "WM_PROTOCOLS", False);
    e.xclient.format = 32;
    e.xclient.data.l[0] = long(XInternAtom(display_, "WM_DELETE_WINDOW", False));
    e.xclient.data.l[1] = CurrentTime;
    XSendEvent(display_, w, False, NoEventMask, &e);
    XFlush(display_);
  }

  // A click at (x, y), top-left coordinates of the window.
  void click(Window w, int x, int y) {
    for (int type : {ButtonPress, ButtonRelease}) {
      XEvent e{};
      e.xbutton.type = type;
      e.xbutton.window = w;
      e.xbutton.x = x;
      e.xbutton.y = y;
      e.xbutton.button = Button1;
      e.xbutton.same_screen = True;
      XSendEvent(display_, w, False, type == ButtonPress ? ButtonPressMask : ButtonReleaseMask, &e);
    }
    XFlush(display_);
  }

  // A key pressed and released with the modifier `state` held.
  void key(Window w, KeySym sym, unsigned state) {
    for (int type : {KeyPress, KeyRelease}) {
      XEvent e{};
      e.xkey.type = type;
      e.xkey.window = w;
      e.xkey.root = DefaultRootWindow(display_);
      e.xkey.keycode = XKeysymToKeycode(display_, sym);
      e.xkey.state = state;
      e.xkey.same_screen = True;
      XSendEvent(display_, w, False, type == KeyPress ? KeyPressMask : KeyReleaseMask, &e);
    }
    XFlush(display_);
  }

  // Each character of the ASCII text typed as its key.
  void type(Window w, const std::string& text) {
    for (char c : text) {
      const std::string name(1, c);
      KeySym sym = XStringToKeysym(name.c_str());
      unsigned state = 0;
      if (c == ' ') sym = XK_space;
      else if (c == '.') sym = XK_period;
      if (c >= 'A' && c <= 'Z') state = ShiftMask;
      key(w, sym, state);
    }
  }

  // The next event of a kind for this client, waited for (at most 5 s).
  bool wait_event(int type, XEvent& out) {
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (std::chrono::steady_clock::now() < until) {
      while (XPending(display_)) {
        XNextEvent(display_, &out);
        if (out.type == type) return true;
      }
      pollfd fd{ConnectionNumber(display_), POLLIN, 0};
      ::poll(&fd, 1, 100);
    }
    return false;
  }

  // Answers the next request for a selection this client owns with `text`.
  bool serve_clipboard(const std::string& text) {
    XEvent ev;
    if (!wait_event(SelectionRequest, ev)) return false;
    XSelectionRequestEvent req = ev.xselectionrequest;
    XChangeProperty(display_, req.requestor, req.property, XInternAtom(display_, "UTF8_STRING", False), 8,
                    PropModeReplace, reinterpret_cast<const unsigned char*>(text.data()), int(text.size()));
    XSelectionEvent reply{};
    reply.type = SelectionNotify;
    reply.requestor = req.requestor;
    reply.selection = req.selection;
    reply.target = req.target;
    reply.property = req.property;
    reply.time = req.time;
    XSendEvent(display_, req.requestor, False, 0, reinterpret_cast<XEvent*>(&reply));
    XFlush(display_);
    return true;
  }

  Display* display() { return display_; }

private:
  Display* display_;
};

}  // namespace zvx::test
