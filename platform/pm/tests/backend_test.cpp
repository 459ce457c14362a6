// The backends behind the core's seam: headless composition and PNG output,
// the selection by ZVX_PM_BACKEND, and the X11 backend under a private Xvfb
// (pixels shown, input and the window manager's close request delivered).
// The sample program's own X11 test is beside it in tools/pmsample.
#include "support/run.h"
#include "platform/pm/backends/backend.h"
#include "platform/pmgpi.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <thread>
#include <mutex>
#include <vector>

#include "platform/pm/tests/xvfb_fixture.h"
#include "support/scratch.h"

namespace zvx {
namespace {

// Records what a backend delivers.
class Recorder : public pm::BackendSink {
public:
  // Repaints, pointer moves and size changes are dropped here, so a test cannot wait for them.
  void expose(HWND, const RECTL&) override {}
  // Pressing button 1 in window 7 at (5, 9) is noted as "button 7 1 down 5,9". wait_for compares
  // whole strings, so this format and the texts in the tests must change together.
  void mouse_button(HWND top, int button, bool down, LONG x, LONG y, USHORT, std::uint64_t) override {
    note("button " + std::to_string(top) + " " + std::to_string(button) + (down ? " down " : " up ") +
         std::to_string(x) + "," + std::to_string(y));
  }
  void mouse_move(HWND, LONG, LONG, USHORT) override {}
  // The character is noted as its number: Shift with the a key gives virtual key 0 and character
  // 65, followed by the modifier bits.
  void key(HWND top, bool down, USHORT vkey, char32_t c, USHORT modifiers, std::uint8_t) override {
    note("key " + std::to_string(top) + (down ? " down " : " up ") + std::to_string(vkey) + " " +
         std::to_string(std::uint32_t(c)) + " " + std::to_string(modifiers));
  }
  void close_request(HWND top) override { note("close " + std::to_string(top)); }
  void focus(HWND top, bool gained) override {
    note("focus " + std::to_string(top) + (gained ? " gained" : " lost"));
  }
  void configure(HWND, LONG, LONG, LONG, LONG) override {}

  // Waits until `event` has been delivered.
  bool wait_for(const std::string& event) {
    // The predicate is tested before the first wait, so an event delivered earlier counts too.
    // Events are not removed, so waiting twice for the same text does not prove that it came
    // twice. After 20 seconds the result is false.
    std::unique_lock lock(mutex_);
    return cv_.wait_for(lock, std::chrono::seconds(20), [&] {
      return std::find(events_.begin(), events_.end(), event) != events_.end();
    });
  }

private:
  void note(const std::string& event) {
    // The X11 test blocks in wait_for without pumping the backend, so events have to come in on
    // another thread; the mutex guards events_ between the two.
    std::lock_guard lock(mutex_);
    events_.push_back(event);
    cv_.notify_all();
  }
  std::mutex mutex_;
  std::condition_variable cv_;
  std::vector<std::string> events_;
};

// Sets a variable for the enclosing scope, or unsets it when value is null, and puts the earlier
// state back at the end. The name is kept as a pointer and must outlive the guard, as a literal
// does.
class EnvironmentGuard {
public:
  EnvironmentGuard(const char* name, const char* value) : name_(name) {
    // The old value is copied before setenv or unsetenv runs, because either may invalidate the
    // pointer from getenv.
    if (const char* old = std::getenv(name)) saved_ = old, had_ = true;
    if (value) setenv(name, value, 1);
    else unsetenv(name);
  }
  ~EnvironmentGuard() {
    if (had_) setenv(name_, saved_.c_str(), 1);
    else unsetenv(name_);
  }

private:
  const char* name_;
  std::string saved_;
  // Tells a variable that was unset from one that was set but empty, which saved_ alone cannot do.
  bool had_ = false;
};

TEST(HeadlessBackend, ComposesWindowsInZOrder) {
  Recorder sink;
  auto backend = pm::make_headless_backend(sink);
  SIZEL screen = backend->desktop_size();
  ASSERT_EQ(backend->create_window(10, {0, 0, 40, 30, "back", true}), os::NO_ERROR);
  // Window 10 spans x 0 to 40 and y 0 to 30, window 11 spans x 20 to 60 and y 10 to 40. The point
  // (25, 15) lies in both and shows which is on top; (5, 5) lies in 10 but not in 11.
  ASSERT_EQ(backend->create_window(11, {20, 10, 40, 30, "front", true}), os::NO_ERROR);
  ASSERT_EQ(backend->create_window(12, {0, 0, 200, 200, "hidden", false}), os::NO_ERROR);
  pm::Surface red(40, 30, 0xFF0000), blue(40, 30, 0x0000FF), green(200, 200, 0x00FF00);
  backend->present(10, red, {0, 0, 40, 30});
  backend->present(11, blue, {0, 0, 40, 30});
  backend->present(12, green, {0, 0, 200, 200});

  test::ScratchDir scratch;
  // Goes through the PNG file and back, so the checks see what was written to disk and not the
  // backend's own memory.
  auto shot = [&] {
    pm::Surface s;
    EXPECT_EQ(backend->write_screen_png(scratch / "screen.png"), os::NO_ERROR);
    EXPECT_EQ(pm::read_png(scratch / "screen.png", s), os::NO_ERROR);
    return s;
  };
  pm::Surface s = shot();
  ASSERT_EQ(s.width, screen.cx);
  // Desktop coordinates have y upward: window 11 at (20, 10) covers 10's
  // top-right part.
  EXPECT_EQ(s.at_point(5, 5), 0xFF0000u);
  EXPECT_EQ(s.at_point(25, 15), 0x0000FFu);
  EXPECT_NE(s.at_point(100, 100), 0x00FF00u) << "hidden windows are not composed";

  backend->raise(10);
  EXPECT_EQ(shot().at_point(25, 15), 0xFF0000u);

  // Only the presented area changes.
  pm::Surface half(40, 30, 0xFFFFFF);
  // The surface is white over the full window but the area is 10 columns wide, so x = 5 turns
  // white and x = 15 stays red.
  backend->present(10, half, {0, 0, 10, 30});
  s = shot();
  EXPECT_EQ(s.at_point(5, 5), 0xFFFFFFu);
  EXPECT_EQ(s.at_point(15, 5), 0xFF0000u);

  backend->destroy_window(10);
  EXPECT_EQ(shot().at_point(25, 15), 0x0000FFu);
  EXPECT_EQ(backend->create_window(11, {}), os::ERROR_INVALID_PARAMETER);
}

TEST(BackendSelection, HeadlessOnlyWhenAskedFor) {
  Recorder sink;
  os::APIRET rc;
  {
    // With neither variable set the result must be an error, not a silent fall back to headless.
    // The inner scopes restore the environment before the next case.
    EnvironmentGuard display("DISPLAY", nullptr);
    EnvironmentGuard backend("ZVX_PM_BACKEND", nullptr);
    EXPECT_EQ(pm::make_backend(sink, rc), nullptr);
    EXPECT_NE(rc, os::NO_ERROR);
  }
  {
    EnvironmentGuard display("DISPLAY", ":9999");  // no such server
    EnvironmentGuard backend("ZVX_PM_BACKEND", "x11");
    EXPECT_EQ(pm::make_backend(sink, rc), nullptr);
    EXPECT_NE(rc, os::NO_ERROR);
  }
  {
    EnvironmentGuard display("DISPLAY", nullptr);
    EnvironmentGuard backend("ZVX_PM_BACKEND", "headless");
    auto b = pm::make_backend(sink, rc);
    ASSERT_NE(b, nullptr);
    EXPECT_STREQ(b->name(), "headless");
  }
  {
    EnvironmentGuard backend("ZVX_PM_BACKEND", "carrier-pigeon");
    EXPECT_EQ(pm::make_backend(sink, rc), nullptr);
    EXPECT_EQ(rc, os::ERROR_INVALID_PARAMETER);
  }
}

// The CLIPBOARD selection as another client reads it, once it has an owner
// (waited for); "" when it cannot be had.
std::string read_clipboard(test::XClient& user, Window peer) {
  Display* d = user.display();
  Atom clipboard = XInternAtom(d, "CLIPBOARD", False), utf8 = XInternAtom(d, "UTF8_STRING", False),
       prop = XInternAtom(d, "TEST_PASTE", False);
  // Waits up to 250 times 20 ms, or 5 seconds. If there is still no owner, the server answers the
  // conversion with property None and the result is "".
  for (int i = 0; i < 250; ++i) {
    Window owner = XGetSelectionOwner(d, clipboard);
    if (owner != None) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  XConvertSelection(d, clipboard, utf8, prop, peer, CurrentTime);
  XEvent ev;
  if (!user.wait_event(SelectionNotify, ev) || ev.xselection.property == None) return "";
  Atom type;
  int format;
  unsigned long count, left;
  unsigned char* data = nullptr;
  std::string got;
  // The length counts 32-bit units, so up to 4096 bytes are read. True deletes the property once
  // it has been read completely, which leaves it free for another paste.
  XGetWindowProperty(d, peer, prop, 0, 1024, True, AnyPropertyType, &type, &format, &count, &left, &data);
  if (data) {
    got.assign(reinterpret_cast<char*>(data), count);
    XFree(data);
  }
  return got;
}

TEST(X11Backend, ShowsPixelsAndDeliversInputAndCloseRequests) {
  test::Xvfb server;
  ASSERT_FALSE(server.display().empty()) << "Xvfb did not start";
  EnvironmentGuard display("DISPLAY", server.display().c_str());
  Recorder sink;
  os::APIRET rc;
  auto backend = pm::make_x11_backend(sink, rc);
  ASSERT_NE(backend, nullptr) << rc;
  EXPECT_EQ(backend->desktop_size().cx, 800);

  ASSERT_EQ(backend->create_window(7, {100, 100, 60, 40, "Backend check", true}), os::NO_ERROR);
  pm::Surface pixels(60, 40, 0x204080);
  // One row in a different colour makes a frame shown upside down fail the checks below.
  for (LONG x = 0; x < 60; ++x) pixels.row(39)[x] = 0xFF0000;  // bottom row (y = 0)
  backend->present(7, pixels, {0, 0, 60, 40});

  test::XClient user(server.display());
  ASSERT_TRUE(user.ok());
  Window w = user.find("Backend check");
  ASSERT_NE(w, 0u);
  pm::Surface seen;
  // The first frame may still be on its way.
  for (int i = 0; i < 500 && !(seen.width == 60 && seen.at(0, 39) == 0xFF0000); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    ASSERT_TRUE(user.grab(w, seen));
  }
  EXPECT_EQ(seen.at(0, 39), 0xFF0000u);
  EXPECT_EQ(seen.at(30, 10), 0x204080u);
  XWindowAttributes a;
  XGetWindowAttributes(user.display(), w, &a);
  EXPECT_EQ(a.x, 100);
  // The window's top edge is at desktop y 140; on a screen 600 high, X places that edge 460 pixels
  // from the top.
  EXPECT_EQ(a.y, 600 - (100 + 40)) << "desktop y counts upward";

  // Input arrives in window coordinates with y upward.
  user.click(w, 5, 30);
  // X row 30 of a window 40 high is y = 40 - 1 - 30 = 9 counted from the bottom.
  EXPECT_TRUE(sink.wait_for("button 7 1 down 5,9"));
  EXPECT_TRUE(sink.wait_for("button 7 1 up 5,9"));

  // Raising a shown window gives it the keyboard focus.
  backend->raise(7);
  EXPECT_TRUE(sink.wait_for("focus 7 gained"));

  // Keys: a character with Shift, and a virtual key.
  user.key(w, XK_a, ShiftMask);
  EXPECT_TRUE(sink.wait_for("key 7 down 0 65 " + std::to_string(KC_SHIFT)));
  user.key(w, XK_Tab, 0);
  EXPECT_TRUE(sink.wait_for("key 7 down " + std::to_string(VK_TAB) + " 0 0"));
  EXPECT_TRUE(sink.wait_for("key 7 up " + std::to_string(VK_TAB) + " 0 0"));

  // The window list entry and the request for attention reach the server.
  backend->set_list_entry(7, "zvx", "TZ calculator");
  backend->set_attention(7, true);
  std::string res_class, icon_name;
  bool urgent = false;
  for (int i = 0; i < 500 && !(urgent && icon_name == "TZ calculator"); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    XClassHint hint{};
    // Xlib allocates both strings of the hint, so both are freed, although the class alone is
    // compared.
    if (XGetClassHint(user.display(), w, &hint)) {
      res_class = hint.res_class ? hint.res_class : "";
      XFree(hint.res_name);
      XFree(hint.res_class);
    }
    char* name = nullptr;
    if (XGetIconName(user.display(), w, &name) && name) {
      icon_name = name;
      XFree(name);
    }
    if (XWMHints* h = XGetWMHints(user.display(), w)) {
      urgent = h->flags & XUrgencyHint;
      XFree(h);
    }
  }
  EXPECT_EQ(res_class, "zvx");
  EXPECT_EQ(icon_name, "TZ calculator");
  EXPECT_TRUE(urgent);

  // The clipboard is the display's CLIPBOARD selection, both ways.
  Display* d = user.display();
  // This window is never mapped; it serves as the receiver of the converted selection and later as
  // the selection's owner.
  Window peer = XCreateSimpleWindow(d, DefaultRootWindow(d), 0, 0, 1, 1, 0, 0, 0);
  backend->set_clipboard("copied in zvx");
  EXPECT_EQ(read_clipboard(user, peer), "copied in zvx");
  // Another client's clipboard is what a paste reads.
  XSetSelectionOwner(d, XInternAtom(d, "CLIPBOARD", False), peer, CurrentTime);
  // Xlib buffers requests, so the ownership change is sent out before the reader thread asks for
  // the selection.
  XFlush(d);
  std::string pasted;
  bool pasted_ok = false;
  // The read depends on an answer that this thread gives in serve_clipboard, so it needs a thread
  // of its own. Its two results are read after join.
  std::thread reader([&] { pasted_ok = backend->get_clipboard(pasted); });
  // EXPECT rather than ASSERT: returning here would destroy a joinable thread, which terminates
  // the process.
  EXPECT_TRUE(user.serve_clipboard("copied elsewhere \u00e9"));
  reader.join();
  EXPECT_TRUE(pasted_ok);
  EXPECT_EQ(pasted, "copied elsewhere \u00e9");
  XDestroyWindow(d, peer);

  user.close_request(w);
  EXPECT_TRUE(sink.wait_for("close 7"));
  backend->destroy_window(7);
  // The backend goes while the sink it reports to, the client and the server still exist.
  backend.reset();
}

// Runs the sample dialog program in the background.
class SampleProgram {
public:
  SampleProgram() {
    std::string path = test::bin_dir() + "/pmsample";
    char* argv[] = {path.data(), nullptr};
    // The child gets a copy of environ at this point, so an EnvironmentGuard has to be made before
    // the SampleProgram.
    if (posix_spawn(&pid_, path.c_str(), nullptr, nullptr, argv, environ) != 0) pid_ = -1;
  }
  ~SampleProgram() {
    // Once wait() has collected the child, pid_ is -1 and no signal goes to a process number the
    // system may have reused.
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
  }
  bool started() const { return pid_ > 0; }
  // The exit status, or -1 when it did not end normally within the time.
  int wait(int seconds = 20) {
    // Polls 50 times a second, 1000 times for the default 20 seconds. On a timeout pid_ is kept,
    // so the destructor still kills and collects the child.
    for (int i = 0; i < seconds * 50; ++i) {
      int status;
      if (waitpid(pid_, &status, WNOHANG) == pid_) {
        pid_ = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return -1;
  }

private:
  pid_t pid_ = -1;
};

TEST(X11Sample, WithoutADisplayTheWindowSystemDoesNotStart) {
  EnvironmentGuard display("DISPLAY", nullptr);
  // Unset so that a headless choice in the caller's environment does not reach the child.
  EnvironmentGuard backend("ZVX_PM_BACKEND", nullptr);
  SampleProgram sample;
  ASSERT_TRUE(sample.started());
  // Status 1 means the program ended by itself; a crash by signal would give -1.
  EXPECT_EQ(sample.wait(), 1);
}

}  // namespace
}  // namespace zvx
