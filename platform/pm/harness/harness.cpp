// The in-process test harness (platform/pmharness.h).
#include "platform/pmharness.h"

#include "platform/pm/controls/controls.h"
#include "platform/utf8.h"

#include <cstdlib>
#include <deque>
#include <mutex>

namespace zvx::harness {

// The backend variable goes into the environment before WinInitialize, so it is in place for
// whatever initialization reads; the final 1 overwrites a value already set. A message queue is
// created only when there is an anchor block.
Session::Session() {
  ::setenv("ZVX_PM_BACKEND", "headless", 1);
  hab_ = WinInitialize(0);
  if (hab_) hmq_ = WinCreateMsgQueue(hab_, 0);
}

// Teardown runs in reverse order, the queue before the anchor block that it was created with.
Session::~Session() {
  if (hmq_) WinDestroyMsgQueue(hmq_);
  if (hab_) WinTerminate(hab_);
}

// Peeking does not wait, so this returns once the queue is found empty. Messages that handlers
// post while the loop runs are dispatched too.
void pump() {
  QMSG q;
  HAB hab = 1;
  while (WinPeekMsg(hab, &q, 0, 0, 0, PM_REMOVE)) WinDispatchMsg(hab, &q);
}

// Pumping before the return lets messages posted during creation take effect before a test looks
// at the dialog.
HWND load(const std::string& text, PFNWP proc, std::string* error) {
  HWND dlg = WinCreateDlgFromText(HWND_DESKTOP, 0, proc, text, nullptr, error);
  pump();
  return dlg;
}

namespace {

// Climbs the parents and stops below the desktop or the object window. A window without a further
// parent is its own top.
HWND top_of(HWND window) {
  HWND top = window;
  for (HWND p; (p = WinQueryWindow(top, QW_PARENT)) && p != HWND_DESKTOP && p != HWND_OBJECT;) top = p;
  return top;
}

// A negative x or y means the middle of that side: in a window 100 wide, x = -1 gives 50. The
// result is in the top window's coordinates, which the mouse injection is given.
POINTL in_top(HWND window, LONG x, LONG y) {
  RECTL r;
  WinQueryWindowRect(window, &r);
  POINTL p{x < 0 ? r.xRight / 2 : x, y < 0 ? r.yTop / 2 : y};
  WinMapWindowPoints(window, top_of(window), &p, 1);
  return p;
}

}  // namespace

// Opens the cell's editor with an Alt click and finds it through the focus. True means that the
// text and the closing key were sent, not that the container accepted the change.
bool edit_cell(HWND container, RECORDCORE* record, FIELDINFO* field, std::string_view text, bool cancel) {
  // Cursoring the record scrolls it into view.
  WinSendMsg(container, CM_SETRECORDEMPHASIS, record, MPFROM2SHORT(1, CRA_CURSORED));
  pump();
  RECTL cell;
  if (!pm::container_cell_rect(container, record, field, &cell)) return false;
  POINTL p = in_top(container, (cell.xLeft + cell.xRight) / 2, (cell.yBottom + cell.yTop) / 2);
  WinInjectMouse(top_of(container), 1, true, p.x, p.y, KC_ALT);
  WinInjectMouse(top_of(container), 1, false, p.x, p.y, KC_ALT);
  pump();
  HWND editor = WinQueryFocus(HWND_DESKTOP);
  // A focus window that is not a child of the container means no editor opened, so nothing is
  // typed.
  if (WinQueryWindow(editor, QW_PARENT) != container) return false;
  type(editor, text);
  key(editor, cancel ? VK_ESC : VK_ENTER);
  return true;
}

void click(HWND window, LONG x, LONG y, int button) {
  POINTL p = in_top(window, x, y);
  WinInjectMouse(top_of(window), button, true, p.x, p.y);
  WinInjectMouse(top_of(window), button, false, p.x, p.y);
  pump();
}

void double_click(HWND window, LONG x, LONG y, int button) {
  POINTL p = in_top(window, x, y);
  // The first click lies well after any earlier input, the second follows
  // at once.
  WinInjectMouse(top_of(window), button, true, p.x, p.y);
  WinInjectMouse(top_of(window), button, false, p.x, p.y, 0, 0);
  WinInjectMouse(top_of(window), button, true, p.x, p.y, 0, 0);
  WinInjectMouse(top_of(window), button, false, p.x, p.y, 0, 0);
  pump();
}

// The window serves only to find its top window; the focus is not moved here, so callers set it
// first where it matters, as spin does.
void key(HWND window, USHORT vkey, char32_t character, USHORT modifiers) {
  WinInjectKey(top_of(window), true, vkey, character, modifiers);
  WinInjectKey(top_of(window), false, vkey, character, modifiers);
  pump();
}

void type(HWND window, std::string_view text) {
  for (std::size_t i = 0; i < text.size();) {
    os::Utf8Char c = os::decode_utf8(text, i);
    // A byte that does not decode is sent as its own value and skipped alone, so 0xFF becomes
    // character 0xFF and the loop still advances.
    char32_t ch = c.length ? c.code : char32_t(std::uint8_t(text[i]));
    i += c.length ? c.length : 1;
    WinInjectKey(top_of(window), true, ch == ' ' ? VK_SPACE : 0, ch);
    WinInjectKey(top_of(window), false, ch == ' ' ? VK_SPACE : 0, ch);
  }
  pump();
}

// The sign picks the direction: -3 sends VK_DOWN three times, and 0 only sets the focus.
void spin(HWND spin, int steps) {
  WinSetFocus(HWND_DESKTOP, spin);
  pump();
  for (int i = 0; i < (steps < 0 ? -steps : steps); ++i) key(spin, steps > 0 ? VK_UP : VK_DOWN);
}

namespace {

struct Answer {
  ULONG answer;
  // May be null; otherwise it must stay valid until the box appears, because watch writes through
  // it.
  MessageBoxSeen* seen;
};
std::mutex g_answers_lock;
std::deque<Answer> g_answers;

// Takes the oldest queued answer; with none queued the box is left alone. The lock is released
// before the window calls.
void watch(HWND box, const char* text, const char* title, ULONG style) {
  Answer a{};
  {
    std::lock_guard lk(g_answers_lock);
    if (g_answers.empty()) return;
    a = g_answers.front();
    g_answers.pop_front();
  }
  if (a.seen) {
    SWP swp;
    WinQueryWindowPos(box, &swp);
    *a.seen = MessageBoxSeen{text, title, style, swp.cx, swp.cy, box};
  }
  // Posted, not sent, so the command is handled later from the queue, like a pushed button.
  WinPostMsg(box, WM_COMMAND, MPFROMSHORT(USHORT(a.answer)), MPFROM2SHORT(CMDSRC_PUSHBUTTON, 0));
}

}  // namespace

// Answers are used in the order queued, one for each box.
void answer_next_message_box(ULONG answer, MessageBoxSeen* seen) {
  std::lock_guard lk(g_answers_lock);
  g_answers.push_back({answer, seen});
  pm::message_box_watcher = watch;
}

int pending_message_box_answers() {
  std::lock_guard lk(g_answers_lock);
  return int(g_answers.size());
}

os::APIRET picture(HWND top, const std::string& path) { return WinSaveWindowPNG(top, path); }

namespace {

void tree(HWND hwnd, int depth, std::string& out) {
  char cls[32] = {};
  WinQueryClassName(hwnd, sizeof cls, cls);
  std::string line(std::size_t(depth) * 2, ' ');
  line += std::to_string(WinQueryWindowUShort(hwnd, QWS_ID)) + " " + cls + " \"" +
          WinQueryWindowString(hwnd) + "\"";
  std::string c = cls;
  ULONG style = WinQueryWindowULong(hwnd, QWL_STYLE);
  // Push buttons are left out because they have no check state to report.
  if (c == WC_BUTTON && (style & BS_PRIMARYSTYLES) != BS_PUSHBUTTON)
    line += " value=" + std::to_string(LONGFROMMR(WinSendMsg(hwnd, BM_QUERYCHECK, nullptr, nullptr)));
  if (c == WC_CONTAINER) {
    CNRINFO info;
    WinSendMsg(hwnd, CM_QUERYCNRINFO, &info, MPFROMSHORT(sizeof info));
    line += " value=" + std::to_string(info.cRecords);
  }
  if (c == WC_NOTEBOOK)
    line += " value=" + std::to_string(LONGFROMMR(WinSendMsg(hwnd, BKM_QUERYPAGEID, nullptr, MPFROM2SHORT(BKA_TOP, 0))));
  if (c == WC_SPINBUTTON) {
    LONG v = 0;
    WinSendMsg(hwnd, SPBM_QUERYVALUE, &v, MPFROM2SHORT(0, SPBQ_DONOTUPDATE));
    line += " value=" + std::to_string(v);
  }
  if (!(style & WS_VISIBLE)) line += " hidden";
  if (style & WS_DISABLED) line += " disabled";
  if (WinQueryFocus(HWND_DESKTOP) == hwnd) line += " focus";
  out += line + "\n";
  // Children follow in Z-order from the top, so a change of that order changes the text; each
  // level indents by two spaces.
  for (HWND child = WinQueryWindow(hwnd, QW_TOP); child; child = WinQueryWindow(child, QW_NEXT))
    tree(child, depth + 1, out);
}

}  // namespace

std::string window_tree(HWND root) {
  std::string out;
  tree(root, 0, out);
  return out;
}

}  // namespace zvx::harness
