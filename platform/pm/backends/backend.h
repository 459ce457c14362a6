// The seam between the window core and a backend that shows top-level
// windows to a person (X11) or keeps them as pixel buffers (headless).
//
// The core owns every window, its tree, its messages and its backing
// surface; a backend only knows the top-level windows (children of the
// desktop), identified by their HWND. The core draws into a top-level
// window's surface and calls present() for the part that changed; the
// backend copies what it needs before present() returns.
//
// Coordinates at this seam are the window system's: origin at the
// bottom-left, y grows upward. Window positions are desktop coordinates
// (the backend converts to its own, e.g. X11's top-left origin); pointer
// positions and dirty rectangles are relative to the top-level window.
//
// Threads: every Backend method may be called from any thread (each window
// is used by the thread that owns it, so calls for one window come from one
// thread); the backend serialises its own state. The BackendSink methods are
// called on the backend's own thread (X11) or on the thread that injects the
// event (headless); the core's sink turns each event into a message, posts
// it into the queue of the thread that owns the window and wakes that thread
// (see core.h). A sink call never calls back into the backend.
#pragma once
#include "platform/errors.h"
#include "platform/pmdef.h"

#include <cstdint>
#include <memory>
#include <string>

namespace zvx::pm {

class Surface;  // platform/pmgpi.h: the pixels of one top-level window

// Events the backend delivers into the core.
class BackendSink {
public:
  virtual ~BackendSink() = default;
  // Part of a window must be drawn again (e.g. uncovered under X11).
  virtual void expose(HWND top, const RECTL& area) = 0;
  // A mouse button (1, 2 or 3) went down or up at (x, y) within the window.
  // modifiers: KC_SHIFT | KC_CTRL | KC_ALT. time_ms: a monotonic time stamp
  // (the core detects double clicks from it).
  virtual void mouse_button(HWND top, int button, bool down, LONG x, LONG y, USHORT modifiers,
                            std::uint64_t time_ms) = 0;
  virtual void mouse_move(HWND top, LONG x, LONG y, USHORT modifiers) = 0;
  // A key went down or up. vkey: a VK_* value or 0; character: the Unicode
  // code point that the key produced, or 0; modifiers: KC_SHIFT | KC_CTRL |
  // KC_ALT. The core builds WM_CHAR from these for the focus window.
  virtual void key(HWND top, bool down, USHORT vkey, char32_t character, USHORT modifiers,
                   std::uint8_t scan_code) = 0;
  // The user asked to close the window (the window manager's close button).
  // The core sends the frame WM_SYSCOMMAND SC_CLOSE, so close confirmation
  // applies as for the system menu.
  virtual void close_request(HWND top) = 0;
  // The window gained or lost the keyboard focus of the display.
  virtual void focus(HWND top, bool gained) = 0;
  // The window manager moved or resized the window (desktop coordinates).
  virtual void configure(HWND top, LONG x, LONG y, LONG cx, LONG cy) = 0;
};

struct TopLevelParams {
  LONG x = 0, y = 0, cx = 0, cy = 0;  // desktop coordinates
  std::string title;                  // UTF-8
  bool visible = false;
};

class Backend {
public:
  virtual ~Backend() = default;
  virtual const char* name() const = 0;  // "headless" or "x11"
  // Size of the desktop (the screen), in pixels.
  virtual SIZEL desktop_size() const = 0;

  virtual os::APIRET create_window(HWND top, const TopLevelParams& params) = 0;
  virtual void destroy_window(HWND top) = 0;
  virtual void move_resize(HWND top, LONG x, LONG y, LONG cx, LONG cy) = 0;
  virtual void show(HWND top, bool visible) = 0;
  virtual void set_title(HWND top, const std::string& title) = 0;
  // Bring the window to the top of the z-order (and ask for the focus).
  virtual void raise(HWND top) = 0;
  // The window's entry in the display's window list: its class and the
  // name shown for it there (X11: WM_CLASS and the icon name).
  virtual void set_list_entry(HWND, const std::string& /*cls*/, const std::string& /*name*/) {}
  // Ask for the user's attention (X11: the urgency hint), or stop asking.
  virtual void set_attention(HWND, bool /*wanted*/) {}
  // The display's clipboard (X11: the CLIPBOARD selection). A backend
  // without one returns false and the process keeps its own. get_clipboard
  // is never called on the backend's own thread or with the core lock held.
  virtual bool set_clipboard(const std::string& /*text*/) { return false; }
  virtual bool get_clipboard(std::string& /*text*/) { return false; }
  // The pixels of `area` (window coordinates) changed in `pixels`, which is
  // exactly as large as the window.
  virtual void present(HWND top, const Surface& pixels, const RECTL& area) = 0;
};

// The X11 backend: opens the display named by DISPLAY and starts the thread
// that owns it. Returns null (and an error code in `rc`) when no display can
// be opened.
std::unique_ptr<Backend> make_x11_backend(BackendSink& sink, os::APIRET& rc);

// Headless only: the screen composed from all visible windows in z-order, or
// a PNG of it. Implemented by the headless backend; the core uses these for
// WinScreenshot-style helpers and tests.
class HeadlessBackend : public Backend {
public:
  virtual os::APIRET write_screen_png(const std::string& path) const = 0;
};

// The headless backend: keeps the presented pixels of every window and
// composes them in z-order on request. Never fails.
std::unique_ptr<HeadlessBackend> make_headless_backend(BackendSink& sink);

// The backend the environment asks for (backends/select.cpp):
// ZVX_PM_BACKEND=headless -> headless; x11 or unset -> X11, null and `rc`
// when no display opens; anything else -> null and ERROR_INVALID_PARAMETER.
std::unique_ptr<Backend> make_backend(BackendSink& sink, os::APIRET& rc);

}  // namespace zvx::pm
