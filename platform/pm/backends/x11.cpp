// The X11 backend: one X window per top-level window. A backend thread owns
// the display: it alone calls Xlib. The other threads hand it commands
// through a queue and wake it through an eventfd; it turns X events into
// calls of the core's sink. Each window keeps a copy of its last presented
// pixels, so an expose is redrawn here without a round trip to the core.
#include "platform/pm/backends/backend.h"
#include "platform/pmgpi.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <chrono>
#include <mutex>
#include <thread>

namespace zvx::pm {

namespace {

// Errors of requests on windows that are already gone are expected (the
// window manager and the core race); they must not end the process.
int ignore_x_error(Display*, XErrorEvent*) { return 0; }

// Translates the X modifier mask into KC_ flags. X reports the mask as it stood just before the
// event, so the press of Shift itself arrives without KC_SHIFT. Mod1 is the modifier that X
// keyboards conventionally bind to Alt.
USHORT modifiers_of(unsigned state) {
  USHORT m = 0;
  if (state & ShiftMask) m |= KC_SHIFT;
  if (state & ControlMask) m |= KC_CTRL;
  if (state & Mod1Mask) m |= KC_ALT;
  return m;
}

// Maps keys that have a virtual key code; 0 tells the caller to look for a character instead. F1
// to F12 are consecutive on both sides, so F5 becomes VK_F1 + 4. Keypad symbols such as XK_KP_Home
// arrive when the keypad acts as cursor keys; its digits are missing here and are left to
// character_of.
USHORT virtual_key(KeySym sym) {
  if (sym >= XK_F1 && sym <= XK_F12) return USHORT(VK_F1 + (sym - XK_F1));
  switch (sym) {
    case XK_BackSpace: return VK_BACKSPACE;
    case XK_Tab: return VK_TAB;
    // X reports Shift+Tab as a symbol of its own, hence the separate code.
    case XK_ISO_Left_Tab: return VK_BACKTAB;
    // The main Return key and the keypad Enter key have different virtual keys, so they must not
    // share a case.
    case XK_Return: return VK_NEWLINE;
    case XK_KP_Enter: return VK_ENTER;
    case XK_Escape: return VK_ESC;
    case XK_space: return VK_SPACE;
    case XK_Prior: case XK_KP_Prior: return VK_PAGEUP;
    case XK_Next: case XK_KP_Next: return VK_PAGEDOWN;
    case XK_End: case XK_KP_End: return VK_END;
    case XK_Home: case XK_KP_Home: return VK_HOME;
    case XK_Left: case XK_KP_Left: return VK_LEFT;
    case XK_Up: case XK_KP_Up: return VK_UP;
    case XK_Right: case XK_KP_Right: return VK_RIGHT;
    case XK_Down: case XK_KP_Down: return VK_DOWN;
    case XK_Insert: case XK_KP_Insert: return VK_INSERT;
    case XK_Delete: case XK_KP_Delete: return VK_DELETE;
    case XK_Shift_L: case XK_Shift_R: return VK_SHIFT;
    case XK_Control_L: case XK_Control_R: return VK_CTRL;
    case XK_Alt_L: case XK_Meta_L: return VK_ALT;
    case XK_Alt_R: case XK_ISO_Level3_Shift: return VK_ALTGRAF;
    case XK_Pause: return VK_PAUSE;
    case XK_Caps_Lock: return VK_CAPSLOCK;
    case XK_Num_Lock: return VK_NUMLOCK;
    case XK_Scroll_Lock: return VK_SCRLLOCK;
    case XK_Print: return VK_PRINTSCRN;
    case XK_Sys_Req: return VK_SYSRQ;
    case XK_Break: return VK_BREAK;
    default: return 0;
  }
}

// The printable character of a key symbol (Latin-1 symbols are their code
// points, Unicode symbols carry theirs), or 0.
char32_t character_of(KeySym sym) {
  if ((sym >= 0x20 && sym <= 0x7E) || (sym >= 0xA0 && sym <= 0xFF)) return char32_t(sym);
  // Unicode symbols are the code point plus 0x1000000: 0x10020AC gives U+20AC, the euro sign.
  if (sym >= 0x1000100 && sym <= 0x110FFFF) return char32_t(sym - 0x1000000);
  if (sym == XK_KP_Space) return U' ';
  // Keypad digits have symbols outside Latin-1 and are rebased on '0', so XK_KP_7 gives '7'.
  if (sym >= XK_KP_0 && sym <= XK_KP_9) return char32_t(U'0' + (sym - XK_KP_0));
  return 0;
}

// Translates between two coordinate systems as well as two threads. The core counts y upward from
// the bottom left, X counts it downward from the top left. A window's X position is therefore
// desktop_.cy - (y + cy), a point inside a window is height - 1 - y, and the first pixel row of an
// area is height - yTop. Windows are known to the core by HWND and to X by Window, and the two
// maps translate one into the other.
class X11 final : public Backend {
public:
  // Runs on the creating thread, which may call Xlib here because the backend thread does not
  // exist yet. Atoms, the clipboard window and the eventfd must all be ready before the last line
  // starts run(), which uses them at once.
  X11(BackendSink& sink, Display* display) : sink_(sink), display_(display) {
    screen_ = DefaultScreen(display_);
    root_ = RootWindow(display_, screen_);
    // Read once and not changed afterwards, so desktop_size() can return it from other threads
    // without a lock.
    desktop_ = SIZEL{DisplayWidth(display_, screen_), DisplayHeight(display_, screen_)};
    visual_ = DefaultVisual(display_, screen_);
    depth_ = DefaultDepth(display_, screen_);
    gc_ = DefaultGC(display_, screen_);
    wm_protocols_ = XInternAtom(display_, "WM_PROTOCOLS", False);
    wm_delete_ = XInternAtom(display_, "WM_DELETE_WINDOW", False);
    net_wm_name_ = XInternAtom(display_, "_NET_WM_NAME", False);
    utf8_ = XInternAtom(display_, "UTF8_STRING", False);
    net_wm_pid_ = XInternAtom(display_, "_NET_WM_PID", False);
    clipboard_ = XInternAtom(display_, "CLIPBOARD", False);
    targets_ = XInternAtom(display_, "TARGETS", False);
    transfer_ = XInternAtom(display_, "ZVX_CLIPBOARD", False);
    // The clipboard is served by a window of its own that is never shown.
    clip_window_ = XCreateSimpleWindow(display_, root_, 0, 0, 1, 1, 0, 0, 0);
    XSelectInput(display_, clip_window_, PropertyChangeMask);
    // Non-blocking, because run() reads it on each pass, also when an X event and not a command
    // woke the thread.
    wake_ = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    thread_ = std::thread([this] { run(); });
  }

  // The stop request goes through the queue like any other command, so commands posted earlier
  // still run first. Once the thread is joined nobody else uses the display, and the windows can
  // be destroyed from this thread. The eventfd is closed last, since post() and run() need it
  // until then.
  ~X11() override {
    post([this] { stopping_ = true; });
    thread_.join();
    for (auto& [hwnd, w] : windows_) XDestroyWindow(display_, w.xid);
    XDestroyWindow(display_, clip_window_);
    XCloseDisplay(display_);
    ::close(wake_);
  }

  const char* name() const override { return "x11"; }
  SIZEL desktop_size() const override { return desktop_; }

  // Waits for the backend thread, because the caller needs the result; that also makes it valid
  // for the command to capture rc and shape by reference. A handle that already has a window is
  // refused before anything is created.
  os::APIRET create_window(HWND top, const TopLevelParams& shape) override {
    os::APIRET rc = os::NO_ERROR;
    call([&] {
      if (windows_.count(top)) {
        rc = os::ERROR_INVALID_PARAMETER;
        return;
      }
      // X rejects windows of zero width or height, so an empty shape becomes one pixel. The
      // clamped size is used from here on, for the position, the pixel copy and the expected
      // geometry alike.
      LONG cx = std::max<LONG>(shape.cx, 1), cy = std::max<LONG>(shape.cy, 1);
      XSetWindowAttributes a{};
      a.background_pixel = WhitePixel(display_, screen_);
      a.event_mask = ExposureMask | ButtonPressMask | ButtonReleaseMask | PointerMotionMask |
                     KeyPressMask | KeyReleaseMask | FocusChangeMask | StructureNotifyMask;
      // With a desktop 768 high, a window at y = 100 and 200 high gets the X position 768 - (100 +
      // 200) = 468.
      Window xid = XCreateWindow(display_, root_, shape.x, desktop_.cy - (shape.y + cy), unsigned(cx),
                                 unsigned(cy), 0, CopyFromParent, InputOutput, CopyFromParent,
                                 CWBackPixel | CWEventMask, &a);
      if (!xid) {
        rc = os::ERROR_NOT_ENOUGH_MEMORY;
        return;
      }
      // Having announced this protocol, the window receives a message when the user closes it, and
      // the connection is not cut by the window manager; handle() passes it on as a close request.
      XSetWMProtocols(display_, xid, &wm_delete_, 1);
      // The window's own position, not one the window manager picks.
      XSizeHints hints{};
      hints.flags = USPosition | USSize;
      hints.x = shape.x;
      hints.y = desktop_.cy - (shape.y + cy);
      hints.width = cx;
      hints.height = cy;
      XSetWMNormalHints(display_, xid, &hints);
      // Xlib takes properties of format 32 as an array of long, even where long has 64 bits, so
      // the pid must be widened first.
      long pid = long(getpid());
      XChangeProperty(display_, xid, net_wm_pid_, XA_CARDINAL, 32, PropModeReplace,
                      reinterpret_cast<unsigned char*>(&pid), 1);
      Shown& w = windows_[top];
      w.xid = xid;
      w.pixels.resize(cx, cy);
      // Must be set before the window is mapped: the ConfigureNotify that follows is compared with
      // it, and a match is not reported to the core.
      w.expected = {shape.x, shape.y, cx, cy};
      // Events are looked up through this entry; without it handle() drops whatever arrives for
      // the window.
      by_xid_[xid] = top;
      title(w, shape.title);
      if (shape.visible) XMapRaised(display_, xid);
      XFlush(display_);
    });
    return rc;
  }

  // Returns before the window is gone. Both maps lose their entry together, so events still queued
  // for the old X window find nothing in by_xid_ and are dropped.
  void destroy_window(HWND top) override {
    post([this, top] {
      auto it = windows_.find(top);
      if (it == windows_.end()) return;
      by_xid_.erase(it->second.xid);
      XDestroyWindow(display_, it->second.xid);
      windows_.erase(it);
    });
  }

  // Records the geometry before requesting it, so the server's confirmation is recognised as an
  // echo and not reported as a change made by the user. The pixel copy keeps its old size until
  // present() delivers pixels of the new one.
  void move_resize(HWND top, LONG x, LONG y, LONG cx, LONG cy) override {
    cx = std::max<LONG>(cx, 1);
    cy = std::max<LONG>(cy, 1);
    post([=, this] {
      if (Shown* w = find(top)) {
        w->expected = {x, y, cx, cy};
        XMoveResizeWindow(display_, w->xid, x, desktop_.cy - (y + cy), unsigned(cx), unsigned(cy));
      }
    });
  }

  void show(HWND top, bool visible) override {
    post([=, this] {
      if (Shown* w = find(top)) {
        if (visible) XMapWindow(display_, w->xid);
        else XUnmapWindow(display_, w->xid);
      }
    });
  }

  void set_title(HWND top, const std::string& text) override {
    // The text is captured by value, since the command may run after the caller's string is gone.
    // The other posted commands copy their arguments for the same reason.
    post([=, this] {
      if (Shown* w = find(top)) title(*w, text);
    });
  }

  void set_list_entry(HWND top, const std::string& cls, const std::string& name) override {
    post([=, this] {
      Shown* w = find(top);
      if (!w) return;
      // Without a name the class serves as the instance name too.
      std::string instance = name.empty() ? cls : name;
      XClassHint hint;
      // XClassHint has non-const pointers, but XSetClassHint just reads the strings, which live
      // until the command ends.
      hint.res_name = const_cast<char*>(instance.c_str());
      hint.res_class = const_cast<char*>(cls.c_str());
      XSetClassHint(display_, w->xid, &hint);
      XChangeProperty(display_, w->xid, XInternAtom(display_, "_NET_WM_ICON_NAME", False),
                      XInternAtom(display_, "UTF8_STRING", False), 8, PropModeReplace,
                      reinterpret_cast<const unsigned char*>(name.data()), int(name.size()));
      XSetIconName(display_, w->xid, name.c_str());
      XFlush(display_);
    });
  }

  void set_attention(HWND top, bool wanted) override {
    post([=, this] {
      Shown* w = find(top);
      if (!w) return;
      // The hints are read, changed and written back, so that other hints already set on the
      // window survive. Xlib returns null when there are none; a zeroed structure then takes their
      // place, and it must not be passed to XFree.
      XWMHints* hints = XGetWMHints(display_, w->xid);
      XWMHints fresh{};
      XWMHints* h = hints ? hints : &fresh;
      if (wanted) h->flags |= XUrgencyHint;
      else h->flags &= ~XUrgencyHint;
      XSetWMHints(display_, w->xid, h);
      if (hints) XFree(hints);
      XFlush(display_);
    });
  }

  // An X selection holds no data: the owner is asked for it on each paste. The text is therefore
  // kept here for serve_selection, and the call returns as soon as the command is queued.
  bool set_clipboard(const std::string& text) override {
    post([=, this] {
      clip_text_ = text;
      XSetSelectionOwner(display_, clipboard_, clip_window_, CurrentTime);
    });
    return true;
  }

  // Our own text while we own the selection; else the owner is asked and
  // its answer awaited (a bounded wait: an owner may never answer).
  bool get_clipboard(std::string& text) override {
    // Shared between the caller and the backend thread, because either may let go last: after a
    // timeout the caller has left while pending_ can still point to the request.
    auto request = std::make_shared<ClipRequest>();
    post([this, request] {
      // Ownership is asked of the server each time, so another program having taken the clipboard
      // is noticed even though clip_text_ still holds our old text. With no owner at all the
      // request fails immediately, without the wait.
      Window owner = XGetSelectionOwner(display_, clipboard_);
      if (owner == clip_window_ || owner == None) {
        finish(*request, owner == clip_window_, clip_text_);
        return;
      }
      // One transfer runs at a time. A newer request fails the older one, so its caller wakes up
      // now and does not sit out the timeout.
      if (pending_) finish(*pending_, false, "");
      pending_ = request;
      // Removes what an earlier transfer may have left, so that old data cannot be taken for the
      // new answer.
      XDeleteProperty(display_, clip_window_, transfer_);
      XConvertSelection(display_, clipboard_, utf8_, transfer_, clip_window_, CurrentTime);
    });
    std::unique_lock lock(request->mutex);
    // Testing done covers an answer that came before the wait began as well as spurious wakeups.
    // On a timeout or a failure the caller's text is left untouched.
    if (!request->cv.wait_for(lock, std::chrono::seconds(2), [&] { return request->done; })) return false;
    if (!request->ok) return false;
    text = request->text;
    return true;
  }

  void raise(HWND top) override {
    post([=, this] {
      if (Shown* w = find(top)) {
        XRaiseWindow(display_, w->xid);
        // Only a viewable window can take the keyboard focus.
        XWindowAttributes a;
        if (XGetWindowAttributes(display_, w->xid, &a) && a.map_state == IsViewable)
          XSetInputFocus(display_, w->xid, RevertToParent, CurrentTime);
      }
    });
  }

  // Clips the area to the surface, copies that part on the calling thread and leaves the drawing
  // to the backend thread. An area that is empty after clipping posts nothing.
  void present(HWND top, const Surface& pixels, const RECTL& area) override {
    // Copy the changed rows now: the core may draw on as soon as this returns.
    LONG x0 = std::max<LONG>(area.xLeft, 0), x1 = std::min(area.xRight, pixels.width);
    LONG y0 = std::max<LONG>(area.yBottom, 0), y1 = std::min(area.yTop, pixels.height);
    if (x0 >= x1 || y0 >= y1) return;
    // For a surface 100 high and an area from y = 10 to 30, r0 is 70 and the part has 20 rows: y =
    // 29 lies in row 70 and y = 10 in row 89.
    LONG r0 = pixels.height - y1;  // top row of the area
    Surface part(x1 - x0, y1 - y0);
    for (LONG r = 0; r < part.height; ++r)
      std::copy(pixels.row(r0 + r) + x0, pixels.row(r0 + r) + x1, part.row(r));
    LONG full_cx = pixels.width, full_cy = pixels.height;
    post([this, top, part = std::move(part), x0, r0, full_cx, full_cy] {
      Shown* w = find(top);
      if (!w) return;
      // The copy follows the size of the core's surface. Old pixels stay fixed to the bottom left
      // corner, the origin of window coordinates: growing from 100 to 150 rows moves them down by
      // 50 rows.
      if (w->pixels.width != full_cx || w->pixels.height != full_cy) {
        Surface resized(full_cx, full_cy);
        resized.blit(w->pixels, 0, full_cy - w->pixels.height);
        w->pixels = std::move(resized);
      }
      // The copy is updated first, as put() reads from it and later exposes are redrawn from it.
      w->pixels.blit(part, x0, r0);
      put(*w, x0, r0, part.width, part.height);
    });
  }

private:
  struct Shown {
    Window xid = 0;
    Surface pixels;
    RECTL expected{};  // last requested geometry (x, y, cx, cy)
  };

  Shown* find(HWND top) {
    auto it = windows_.find(top);
    return it == windows_.end() ? nullptr : &it->second;
  }

  // Sets the title twice: XStoreName for the traditional property and _NET_WM_NAME, declared as
  // UTF-8, for window managers that know it.
  void title(Shown& w, const std::string& text) {
    XStoreName(display_, w.xid, text.c_str());
    XChangeProperty(display_, w.xid, net_wm_name_, utf8_, 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(text.data()), int(text.size()));
  }

  // Sends a rectangle of the window's copy (column x, row r, top-down) to the
  // server.
  void put(Shown& w, LONG x, LONG r, LONG cx, LONG cy) {
    x = std::max<LONG>(x, 0);
    r = std::max<LONG>(r, 0);
    // Cuts the rectangle at the edge of the copy: at x = 90 in a copy 100 wide, a width of 30
    // becomes 10. This matters when the window has grown but the core has not presented yet; the
    // part outside the copy keeps the window background.
    cx = std::min(cx, w.pixels.width - x);
    cy = std::min(cy, w.pixels.height - r);
    if (cx <= 0 || cy <= 0) return;
    XImage* image = XCreateImage(display_, visual_, unsigned(depth_), ZPixmap, 0, nullptr,
                                 unsigned(cx), unsigned(cy), 32, 0);
    if (!image) return;
    // The image is created without data because Xlib works out bytes_per_line. The buffer must
    // come from malloc, since XDestroyImage releases it with free.
    image->data = static_cast<char*>(std::malloc(std::size_t(image->bytes_per_line) * std::size_t(cy)));
    if (!image->data) {
      XDestroyImage(image);
      return;
    }
    // When the server's pixels have the layout of the copy's 0xRRGGBB words, whole rows are
    // copied. Other layouts go pixel by pixel through pixel_value, which is slower.
    bool direct = image->bits_per_pixel == 32 && image->red_mask == 0xFF0000 &&
                  image->green_mask == 0xFF00 && image->blue_mask == 0xFF &&
                  image->byte_order == LSBFirst;
    for (LONG i = 0; i < cy; ++i) {
      const std::uint32_t* src = w.pixels.row(r + i) + x;
      if (direct) {
        std::memcpy(image->data + std::ptrdiff_t(i) * image->bytes_per_line, src,
                    std::size_t(cx) * 4);
        continue;
      }
      for (LONG j = 0; j < cx; ++j) XPutPixel(image, j, i, pixel_value(image, src[j]));
    }
    XPutImage(display_, w.xid, gc_, image, 0, 0, x, r, unsigned(cx), unsigned(cy));
    XDestroyImage(image);  // frees the data too
  }

  // Fits a colour into the visual's channel masks by dropping the low bits of each channel. With a
  // 16-bit visual whose red mask is 0xF800, shift is 11 and bits is 5, so red 0x80 becomes 0x80 >>
  // 3 = 16, shifted to 0x8000.
  static unsigned long pixel_value(const XImage* image, std::uint32_t rgb) {
    auto channel = [](unsigned long mask, unsigned value) {
      // The count of trailing zeros is undefined for 0, so an absent channel has to return first.
      if (!mask) return 0UL;
      int shift = __builtin_ctzl(mask), bits = __builtin_popcountl(mask);
      return ((unsigned long)(value >> (8 - std::min(bits, 8))) << shift) & mask;
    };
    return channel(image->red_mask, (rgb >> 16) & 0xFF) |
           channel(image->green_mask, (rgb >> 8) & 0xFF) | channel(image->blue_mask, rgb & 0xFF);
  }

  // Queues a command for the backend thread and returns without waiting; commands run in the order
  // in which they were queued. The command goes in before the eventfd is written, so a woken
  // thread finds it. Several posts may add up to a single wakeup, which is enough because run()
  // takes the whole queue.
  void post(std::function<void()> command) {
    {
      std::lock_guard lock(mutex_);
      commands_.push_back(std::move(command));
    }
    std::uint64_t one = 1;
    [[maybe_unused]] ssize_t n = ::write(wake_, &one, sizeof one);
  }

  // Runs a command on the backend thread and waits for it.
  void call(const std::function<void()>& command) {
    std::mutex done_mutex;
    std::condition_variable done_cv;
    bool done = false;
    post([&] {
      command();
      // Held while notifying: otherwise the waiting thread could see done, return and destroy the
      // condition variable while it is still in use.
      std::lock_guard lock(done_mutex);
      done = true;
      done_cv.notify_one();
    });
    std::unique_lock lock(done_mutex);
    done_cv.wait(lock, [&] { return done; });
  }

  // Each pass waits, runs the queued commands, then handles the X events and flushes the requests
  // that both produced.
  void run() {
    XSetErrorHandler(ignore_x_error);
    while (!stopping_) {
      pollfd fds[2] = {{ConnectionNumber(display_), POLLIN, 0}, {wake_, POLLIN, 0}};
      // Xlib may already have read events into its own queue, and the socket would then stay
      // silent. XPending finds those, so the thread sleeps only when there are none.
      if (XPending(display_) == 0 && ::poll(fds, 2, -1) < 0 && errno != EINTR) break;
      // Resets the eventfd before the queue is taken. In the opposite order, a command posted
      // between the two steps would have its wakeup swallowed and could lie there until the next
      // event.
      std::uint64_t count;
      [[maybe_unused]] ssize_t n = ::read(wake_, &count, sizeof count);
      std::deque<std::function<void()>> batch;
      {
        std::lock_guard lock(mutex_);
        // The commands run from a local batch without the mutex, so other threads can post
        // meanwhile and a command may itself post; such a command runs in the next pass.
        batch.swap(commands_);
      }
      for (auto& command : batch) command();
      // Once a command has set stopping_, no further events reach the sink.
      while (!stopping_ && XPending(display_) > 0) {
        XEvent event;
        XNextEvent(display_, &event);
        handle(event);
      }
      XFlush(display_);
    }
  }

  struct ClipRequest {
    std::mutex mutex;
    std::condition_variable cv;
    bool done = false, ok = false;
    std::string text;
  };

  // Completes a request under its own mutex. The waiting caller reads ok and text after seeing
  // done, so the three must change together.
  static void finish(ClipRequest& r, bool ok, std::string text) {
    std::lock_guard lock(r.mutex);
    r.done = true;
    r.ok = ok;
    r.text = std::move(text);
    r.cv.notify_all();
  }

  // Another client asks for our clipboard: the text as UTF-8 or Latin-1
  // bytes, or the list of the forms offered.
  void serve_selection(const XSelectionRequestEvent& req) {
    XSelectionEvent reply{};
    reply.type = SelectionNotify;
    reply.display = display_;
    reply.requestor = req.requestor;
    reply.selection = req.selection;
    reply.target = req.target;
    reply.time = req.time;
    // Old clients may send no property; by the selection conventions the target atom then names
    // it.
    reply.property = req.property ? req.property : req.target;
    if (req.selection != clipboard_) {
      // None as the property tells the requestor that the conversion was refused. A reply is sent
      // in this case too, so that the other client does not wait for one.
      reply.property = None;
    } else if (req.target == targets_) {
      Atom offered[] = {targets_, utf8_, XA_STRING};
      XChangeProperty(display_, req.requestor, reply.property, XA_ATOM, 32, PropModeReplace,
                      reinterpret_cast<unsigned char*>(offered), 3);
    } else if (req.target == utf8_ || req.target == XA_STRING) {
      XChangeProperty(display_, req.requestor, reply.property, req.target, 8, PropModeReplace,
                      reinterpret_cast<const unsigned char*>(clip_text_.data()), int(clip_text_.size()));
    } else {
      reply.property = None;
    }
    XSendEvent(display_, req.requestor, False, 0, reinterpret_cast<XEvent*>(&reply));
  }

  void receive_selection(const XSelectionEvent& ev) {
    // Nobody is waiting, for instance because the request was already completed.
    if (!pending_) return;
    std::shared_ptr<ClipRequest> request = std::move(pending_);
    pending_.reset();
    // The owner could not supply the text as UTF-8.
    if (ev.property == None) {
      finish(*request, false, "");
      return;
    }
    Atom type = None;
    int format = 0;
    unsigned long count = 0, left = 0;
    // Stays null if the server returns nothing, which the failure path checks before freeing. Data
    // in any format but 8, meaning bytes, counts as a failure.
    unsigned char* data = nullptr;
    // At most 4 MiB of text; a larger clipboard is cut there.
    if (XGetWindowProperty(display_, clip_window_, transfer_, 0, (4 << 20) / 4, True, AnyPropertyType,
                           &type, &format, &count, &left, &data) != Success ||
        format != 8) {
      if (data) XFree(data);
      finish(*request, false, "");
      return;
    }
    // For format 8 the item count is the byte count, so the length does not depend on a
    // terminator.
    std::string text(reinterpret_cast<char*>(data), count);
    XFree(data);
    finish(*request, true, std::move(text));
  }

  void handle(XEvent& e) {
    // The clipboard window takes part in selection traffic alone; its other events, such as
    // property changes, end here.
    if (e.xany.window == clip_window_) {
      if (e.type == SelectionRequest) serve_selection(e.xselectionrequest);
      else if (e.type == SelectionNotify) receive_selection(e.xselection);
      return;
    }
    if (e.type == SelectionRequest && e.xselectionrequest.owner == clip_window_) {
      serve_selection(e.xselectionrequest);
      return;
    }
    auto it = by_xid_.find(e.xany.window);
    if (it == by_xid_.end()) return;
    HWND top = it->second;
    // Finds an existing entry and does not create one, because both maps gain and lose their
    // entries together.
    Shown& w = windows_[top];
    LONG height = w.pixels.height;
    switch (e.type) {
      case Expose:
        put(w, e.xexpose.x, e.xexpose.y, e.xexpose.width, e.xexpose.height);
        break;
      // Buttons above 3, which X uses for the wheel among others, are not passed on. The row is
      // turned over for the core: in a window 200 high, X row 0 becomes y = 199.
      case ButtonPress:
      case ButtonRelease:
        // X numbers the middle button 2 and the right one 3; here button 2
        // is the secondary (right) button and 3 the middle one.
        if (e.xbutton.button >= 1 && e.xbutton.button <= 3)
          sink_.mouse_button(top, e.xbutton.button == 1 ? 1 : e.xbutton.button == 2 ? 3 : 2, e.type == ButtonPress,
                             e.xbutton.x,
                             height - 1 - e.xbutton.y, modifiers_of(e.xbutton.state),
                             e.xbutton.time);
        break;
      case MotionNotify:
        sink_.mouse_move(top, e.xmotion.x, height - 1 - e.xmotion.y,
                         modifiers_of(e.xmotion.state));
        break;
      case KeyPress:
      case KeyRelease: {
        char text[8];
        KeySym sym = NoSymbol;
        // Yields the symbol with Shift and the other modifiers applied; the text it also produces
        // is not used, as character_of derives the character from the symbol.
        XLookupString(&e.xkey, text, sizeof text, &sym, nullptr);
        USHORT vkey = virtual_key(sym);
        // Space is reported both as a virtual key and as a character. Other virtual keys carry no
        // character.
        char32_t c = vkey == VK_SPACE ? U' ' : vkey ? 0 : character_of(sym);
        sink_.key(top, e.type == KeyPress, vkey, c, modifiers_of(e.xkey.state),
                  std::uint8_t(e.xkey.keycode));
        break;
      }
      // Passes the wish to close on to the core; the window itself stays until destroy_window is
      // called.
      case ClientMessage:
        if (e.xclient.message_type == wm_protocols_ && Atom(e.xclient.data.l[0]) == wm_delete_)
          sink_.close_request(top);
        break;
      case FocusIn:
      case FocusOut:
        // Focus events with the grab and ungrab modes are left out: they come from a temporary
        // keyboard grab, such as a window manager's shortcut, and not from a real change of focus.
        if (e.xfocus.mode == NotifyNormal || e.xfocus.mode == NotifyWhileGrabbed)
          sink_.focus(top, e.type == FocusIn);
        break;
      case ConfigureNotify: {
        // Desktop position of the window itself, whatever frame the window
        // manager put around it.
        int rx = 0, ry = 0;
        Window child;
        XTranslateCoordinates(display_, w.xid, root_, 0, 0, &rx, &ry, &child);
        LONG cx = e.xconfigure.width, cy = e.xconfigure.height;
        // The inverse of the conversion in create_window: with a desktop 768 high, ry = 468 and a
        // height of 200 give y = 100.
        LONG x = rx, y = desktop_.cy - (ry + cy);
        RECTL now{x, y, cx, cy};
        if (now.xLeft != w.expected.xLeft || now.yBottom != w.expected.yBottom ||
            now.xRight != w.expected.xRight || now.yTop != w.expected.yTop) {
          // Remembered before the core is told, so a further event with the same geometry is not
          // reported again.
          w.expected = now;
          sink_.configure(top, x, y, cx, cy);
        }
        break;
      }
      default:
        break;
    }
  }

  BackendSink& sink_;
  Display* display_;
  int screen_ = 0;
  Window root_ = 0;
  SIZEL desktop_{};
  Visual* visual_ = nullptr;
  int depth_ = 24;
  GC gc_{};
  Atom wm_protocols_ = 0, wm_delete_ = 0, net_wm_name_ = 0, utf8_ = 0, net_wm_pid_ = 0;
  Atom clipboard_ = 0, targets_ = 0, transfer_ = 0;
  Window clip_window_ = 0;
  std::string clip_text_;                   // backend thread only
  std::shared_ptr<ClipRequest> pending_;    // backend thread only
  int wake_ = -1;
  // Guards commands_ alone; the window maps need no lock, being confined to the backend thread
  // while it runs.
  std::mutex mutex_;
  std::deque<std::function<void()>> commands_;
  bool stopping_ = false;  // only touched on the backend thread
  // Only touched on the backend thread.
  std::map<HWND, Shown> windows_;
  std::map<Window, HWND> by_xid_;
  std::thread thread_;
};

}  // namespace

// Returns null with ERROR_NOT_READY when DISPLAY is unset or empty and also when the display
// cannot be opened. On success the backend owns the connection and closes it in its destructor.
std::unique_ptr<Backend> make_x11_backend(BackendSink& sink, os::APIRET& rc) {
  const char* name = std::getenv("DISPLAY");
  if (!name || !*name) {
    rc = os::ERROR_NOT_READY;
    return nullptr;
  }
  Display* display = XOpenDisplay(name);
  if (!display) {
    rc = os::ERROR_NOT_READY;
    return nullptr;
  }
  rc = os::NO_ERROR;
  return std::make_unique<X11>(sink, display);
}

}  // namespace zvx::pm
