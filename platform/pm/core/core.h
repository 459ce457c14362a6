// Internal state of the window core: windows, classes, queues and the
// backend. One process-wide lock guards it; it is never held while a window
// procedure runs, so procedures may call any window function.
#pragma once
#include "platform/pm/backends/backend.h"
#include "platform/pmwin.h"

#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

namespace zvx::pm {

// Messages the core posts to itself: the display moved or resized a
// top-level window (mp1 = x, y; mp2 = cx, cy), or activated it.
constexpr ULONG WM_PM_CONFIGURE = 0x0FF0;
constexpr ULONG WM_PM_ACTIVATE = 0x0FF1;
// Asks a frame for its frame-creation flags.
constexpr ULONG WM_QUERYFRAMEINFO_FLAGS = 0x0FF2;

// Top-level windows are at most this many pixels wide and high: their
// backing pixels must fit in memory whatever size a template or a program
// asks for.
constexpr LONG kMaxTopLevelSize = 4096;

// Two presses of a button at most this many milliseconds and this many
// pixels (on each axis) apart make a double click.
constexpr std::uint64_t kDoubleClickTime = 500;
constexpr LONG kDoubleClickDistance = 4;

struct WindowClass {
  std::string name;
  PFNWP proc = nullptr;
  ULONG style = 0;
  ULONG extra = 0;
};

// Per-window state of a built-in control or of the frame.
struct ControlData {
  virtual ~ControlData() = default;
};

struct Queue;

struct Window {
  HWND hwnd = 0;
  const WindowClass* cls = nullptr;
  PFNWP proc = nullptr;
  ULONG style = 0;
  USHORT id = 0;
  HWND parent = 0;
  HWND owner = 0;
  std::vector<HWND> children;  // z-order: front() is the top
  LONG x = 0, y = 0, cx = 0, cy = 0;
  std::string text;
  std::vector<std::uint8_t> words;  // the class's extra bytes
  HWND focus_save = 0;
  Queue* queue = nullptr;
  std::map<ULONG, std::vector<std::uint8_t>> pres_params;
  bool dirty = false;
  RECTL update{};  // window coordinates
  bool destroying = false;
  bool update_enabled = true;
  // Dialog state.
  bool dialog = false;
  bool modal = false;  // WinProcessDlg runs for it
  bool dismissed = false;
  ULONG result = 0;
  HWND initial_focus = 0;
  // Top-level windows: the backing pixels.
  std::shared_ptr<SharedSurface> surface;
  bool native = false;
  std::unique_ptr<ControlData> data;
};

struct SendRecord {
  HWND hwnd = 0;
  ULONG msg = 0;
  MPARAM mp1 = nullptr, mp2 = nullptr;
  MRESULT result = nullptr;
  bool done = false;
  std::condition_variable* wake = nullptr;
};

struct Queue {
  HMQ hmq = 0;
  HAB hab = 0;
  std::thread::id thread;
  ULONG tid = 0;
  std::deque<QMSG> posted;
  std::deque<SendRecord*> sends;
  std::condition_variable cv;
  int serving_sends = 0;
};

struct Core final : BackendSink {
  std::mutex lock;
  std::unordered_map<HWND, std::unique_ptr<Window>> windows;
  std::map<std::string, WindowClass> classes;
  std::unordered_map<HMQ, std::unique_ptr<Queue>> queues;
  std::unique_ptr<Backend> backend;
  int anchors = 0;
  HWND next_hwnd = 0x80000001;
  HMQ next_hmq = 1;
  HAB next_hab = 1;
  HWND focus_window = 0;
  HWND active = 0;
  HWND capture = 0;
  // Double-click detection.
  HWND last_down_window = 0;
  int last_down_button = 0;
  std::uint64_t last_down_time = 0;
  POINTL last_down_point{};
  HWND click_window[4] = {};
  LONG desktop_cx = 1024, desktop_cy = 768;

  Window* find(HWND hwnd) {
    auto it = windows.find(hwnd);
    return it == windows.end() ? nullptr : it->second.get();
  }

  // BackendSink
  void expose(HWND top, const RECTL& area) override;
  void mouse_button(HWND top, int button, bool down, LONG x, LONG y, USHORT modifiers,
                    std::uint64_t time_ms) override;
  void mouse_move(HWND top, LONG x, LONG y, USHORT modifiers) override;
  void key(HWND top, bool down, USHORT vkey, char32_t character, USHORT modifiers,
           std::uint8_t scan_code) override;
  void close_request(HWND top) override;
  void focus(HWND top, bool gained) override;
  void configure(HWND top, LONG x, LONG y, LONG cx, LONG cy) override;
};

Core& core();
void set_error(ERRORID error);

// The window of a handle, or null with PMERR_INVALID_HWND recorded.
inline Window* find_window(Core& c, HWND hwnd) {
  Window* w = c.find(hwnd);
  if (!w) set_error(PMERR_INVALID_HWND);
  return w;
}

// Called with the lock held.
bool post_locked(Queue* q, HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);
// Window position relative to its top-level window (y upward); the top-level
// window itself is returned through `top`.
POINTL origin_in_top(Core& c, const Window* w, Window** top);
bool is_descendant(Core& c, HWND hwnd, HWND ancestor);
// Tree links (z-order position `behind`: HWND_TOP, HWND_BOTTOM or a sibling).
void link_child(Core& c, Window* parent, HWND hwnd, HWND behind);
void unlink_child(Core& c, Window* w);
// The area the window covers must be drawn again.
void invalidate_window_area(Core& c, Window* w);
// Gives a new child of the desktop its backing pixels; returns what its
// native window needs (created outside the lock: the backend may wait for
// its own thread, which may be waiting for the lock to deliver input).
TopLevelParams top_level_created(Core& c, Window* w);

// The window is being destroyed: every space still open on it fails from now
// on, whichever thread holds it. Called with the lock held.
void forget_spaces(Core& c, Window* w);

// When set, every message box is handed to it once it is built and before
// it runs (the test harness answers boxes this way).
extern std::function<void(HWND box, const char* text, const char* title, ULONG style)>
    message_box_watcher;

// Built-in classes (controls/); registered when the first anchor block opens.
void register_builtin_classes(Core& c);
MRESULT frame_proc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);

// Menus (menus/menu.cpp): the height of a frame's menu bar.
LONG menu_bar_height(HWND menu);
// A frame passes a command on to its client, once: a client that hands it
// back to its owner (the frame) ends it there. False without a client.
bool forward_to_client(HWND frame, ULONG msg, MPARAM mp1, MPARAM mp2);
// Accelerators (menus/accel.cpp): a key-down message becomes the command
// the tables bind, in place. Called by WinGetMsg and WinPeekMsg.
void translate_keys(QMSG& msg);
// The help manager (help/) hears the help requests of frames it serves.
extern bool (*help_hook)(HWND frame, ULONG msg, MPARAM mp1, MPARAM mp2);

// The clipboard's text, shared by the entry fields of the process.
void clipboard_set(const std::string& text);
std::string clipboard_get();

// Dialog units of the default font.
struct DialogUnits {
  LONG char_width = 6;
  LONG char_height = 12;
};
DialogUnits dialog_units();

// Drawing helpers for the built-in controls (controls/frame.cpp).
void draw_bevel(HPS hps, const RECTL& r, bool raised);
void draw_frame_rect(HPS hps, const RECTL& r, LONG rgb);
LONG sys_rgb(LONG sysclr);
// The character after "~" in a text, lower-cased; 0 when there is none.
char32_t mnemonic_of(const std::string& text);

}  // namespace zvx::pm
