// A harness for driving window programs in-process on the headless backend,
// for tests: run a form, click, type, spin, answer
// the next message box, take a picture and dump the window tree. Every
// action goes through the backend's input path (as a user's would) and
// then runs the queue until it is empty, so its effects are visible when it
// returns.
#pragma once
#include "platform/pmwin.h"

#include <functional>
#include <string>
#include <string_view>

namespace zvx::harness {

// The headless window system for the calling thread: an anchor block and a
// message queue for as long as the object lives.
class Session {
public:
  Session();
  ~Session();
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;
  HAB hab() const { return hab_; }
  bool ok() const { return hmq_ != 0; }

private:
  HAB hab_ = 0;
  HMQ hmq_ = 0;
};

// Runs every message waiting in the calling thread's queue, paints included.
void pump();
// A dialog from template text (0 and `error` on a malformed one).
HWND load(const std::string& text, PFNWP proc = WinDefDlgProc, std::string* error = nullptr);

// Mouse button `button` down and up at (x, y) of `window` (its own
// coordinates; -1 means the middle); a double click is two clicks within
// the double-click time.
void click(HWND window, LONG x = -1, LONG y = -1, int button = 1);
void double_click(HWND window, LONG x = -1, LONG y = -1, int button = 1);
// A key pressed and released on the top-level window of `window` (it goes
// to the focus window there).
void key(HWND window, USHORT vkey, char32_t character = 0, USHORT modifiers = 0);
// Each character of the UTF-8 text typed in turn.
void type(HWND window, std::string_view text);
// Gives `spin` the focus and presses Up (steps > 0) or Down that often.
void spin(HWND spin, int steps);

// Edits a text cell of a container as a user does: Alt+click on the cell
// (scrolled into view first), the old text selected, `text` typed over it,
// then Enter, or Escape with `cancel`. False when the cell is not shown or
// not editable.
bool edit_cell(HWND container, RECORDCORE* record, FIELDINFO* field, std::string_view text,
               bool cancel = false);

// What the next message box showed.
struct MessageBoxSeen {
  std::string text, title;
  ULONG style = 0;
  LONG cx = 0, cy = 0;  // its size
  HWND box = 0;
};
// The next message box (of any thread) is answered with `answer` (an MBID_*
// value of one of its buttons) as soon as it is shown; `seen`, when given,
// receives what it showed. Answers queue up in order.
void answer_next_message_box(ULONG answer, MessageBoxSeen* seen = nullptr);
// Number of answers not yet used.
int pending_message_box_answers();

// The pixels of a top-level window as a PNG file.
os::APIRET picture(HWND top, const std::string& path);
// One line per window, children indented by two spaces under their
// parent, in z-order from the top:
//   id class "text" value=N state
// where value is a button's check state, a spin button's value, a
// container's number of top-level records or a notebook's top page
// (omitted for other classes) and
// state lists "hidden", "disabled" and "focus" where they apply.
std::string window_tree(HWND root);

}  // namespace zvx::harness
