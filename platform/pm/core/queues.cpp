// Anchor blocks, message queues, sending and posting, classes, window
// creation and destruction, and the input that the backend delivers.
#include "platform/pm/core/core.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <unistd.h>
#include <sys/syscall.h>

namespace zvx::pm {

namespace {
// Keeps windows, queues and classes in one Core under one lock, while each thread holds its own
// anchor count, queue pointer and last error. A thread needs WinInitialize, then
// WinCreateMsgQueue, before it can create windows. Posted messages and display events wait in the
// queue of the window's thread until get_message returns them and WinDispatchMsg calls the
// procedure. A send is a direct call on the same thread, or a SendRecord that the owning thread
// runs in serve_sends. Window procedures run with the lock released, so a Window pointer must be
// looked up again afterwards.
thread_local HAB t_hab = 0;
thread_local int t_hab_count = 0;
thread_local Queue* t_queue = nullptr;
thread_local ERRORID t_error = 0;
}  // namespace

Core& core() {
  static Core* instance = new Core;  // lives until exit: other threads may still use it
  return *instance;
}

// Needs no lock, because the code is kept per thread and a thread sees only the errors of its own
// calls.
void set_error(ERRORID error) { t_error = error; }

// Marks posted input: a WM_CHAR that still has to find the focus window,
// and mouse messages. Both are dropped when read for a disabled window.
constexpr ULONG kKeyboardInput = 0x4B455953;
constexpr ULONG kMouseInput = 0x4D4F5553;

// Walks up to the desktop without testing it, so a disabled parent disables everything beneath it.
// An unknown handle counts as enabled.
bool disabled_chain(Core& c, HWND hwnd) {
  for (Window* a = c.find(hwnd); a && a->hwnd != HWND_DESKTOP; a = c.find(a->parent))
    if (a->style & WS_DISABLED) return true;
  return false;
}

// A window counts as its own descendant; an unknown handle gives false.
bool is_descendant(Core& c, HWND hwnd, HWND ancestor) {
  for (Window* w = c.find(hwnd); w; w = c.find(w->parent)) {
    if (w->hwnd == ancestor) return true;
  }
  return false;
}

// The caller holds c.lock. Input functions set the reserved mark on posted.back() after this
// returns, which hits the right message only because they still hold that lock. A null queue is
// refused, which covers windows that have outlived their queue.
bool post_locked(Queue* q, HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  if (!q) return false;
  QMSG m;
  m.hwnd = hwnd;
  m.msg = msg;
  m.mp1 = mp1;
  m.mp2 = mp2;
  m.time = ULONG(std::chrono::duration_cast<std::chrono::milliseconds>(
                     std::chrono::steady_clock::now().time_since_epoch())
                     .count());
  q->posted.push_back(m);
  q->cv.notify_all();
  return true;
}

// Runs the sends waiting for `q`; the lock is held on entry and on return.
static void serve_sends(Core& c, Queue* q, std::unique_lock<std::mutex>& lk) {
  while (!q->sends.empty()) {
    SendRecord* rec = q->sends.front();
    // Taken off the list before the lock is released: the procedure may send a message itself and
    // enter this function again, and must not find the same record.
    q->sends.pop_front();
    Window* w = c.find(rec->hwnd);
    // A window destroyed since the send gives a null result, but its sender is still woken.
    PFNWP proc = w ? w->proc : nullptr;
    MRESULT result = nullptr;
    if (proc) {
      // A count rather than a flag, since serving can nest when a procedure sends to another
      // thread. WinInSendMsg reads it.
      ++q->serving_sends;
      lk.unlock();
      result = proc(rec->hwnd, rec->msg, rec->mp1, rec->mp2);
      lk.lock();
      --q->serving_sends;
    }
    rec->result = result;
    // The record lives on the sender's stack. The sender cannot leave WinSendMsg before it gets
    // the lock back, so rec is still valid for the notification below.
    rec->done = true;
    rec->wake->notify_all();
  }
}

}  // namespace zvx::pm

namespace zvx {
using namespace pm;

// --- Anchor blocks ---------------------------------------------------------

HAB WinInitialize(ULONG) {
  Core& c = core();
  // Repeated calls on one thread share an anchor block, and each needs its own WinTerminate.
  if (t_hab) {
    ++t_hab_count;
    return t_hab;
  }
  std::lock_guard lk(c.lock);
  // Runs for the first anchor block of the process, and again after the last WinTerminate has
  // closed the backend.
  if (!c.backend) {
    os::APIRET rc = 0;
    c.backend = make_backend(c, rc);
    if (!c.backend) {
      set_error(PMERR_NO_DISPLAY);
      return 0;
    }
    SIZEL size = c.backend->desktop_size();
    c.desktop_cx = size.cx;
    c.desktop_cy = size.cy;
    register_builtin_classes(c);
    // The two roots are ordinary entries in the window map, so parent walks and searches from the
    // top need no special case for them.
    for (HWND special : {HWND_DESKTOP, HWND_OBJECT}) {
      auto w = std::make_unique<Window>();
      w->hwnd = special;
      w->cls = &c.classes["#desktop"];
      w->proc = WinDefWindowProc;
      w->style = special == HWND_DESKTOP ? WS_VISIBLE : 0;
      w->cx = c.desktop_cx;
      w->cy = c.desktop_cy;
      c.windows[special] = std::move(w);
    }
  }
  ++c.anchors;
  t_hab = c.next_hab++;
  t_hab_count = 1;
  return t_hab;
}

BOOL WinTerminate(HAB hab) {
  if (!hab || hab != t_hab) {
    set_error(PMERR_INVALID_PARAMETER);
    return false;
  }
  if (--t_hab_count > 0) return true;
  // Done while the anchor block still exists, because the windows' WM_DESTROY handlers run inside
  // this call. It must also come before c.lock is taken, since the call locks it itself.
  if (t_queue) WinDestroyMsgQueue(t_queue->hmq);
  t_hab = 0;
  Core& c = core();
  // Receives the backend under the lock but is destroyed after the lock is released. The event
  // functions of Core take the same lock, so an event arriving during the close would otherwise
  // block against it.
  std::unique_ptr<Backend> closing;
  {
    std::lock_guard lk(c.lock);
    if (--c.anchors == 0) {
      // The last user is gone: close the display; windows left by threads
      // without queues go with it.
      c.windows.clear();
      c.focus_window = c.active = c.capture = 0;
      closing = std::move(c.backend);
    }
  }
  closing.reset();
  return true;
}

ERRORID WinGetLastError(HAB) {
  // Reading clears the code, so a second call in a row returns 0.
  ERRORID e = t_error;
  set_error(0);
  return e;
}

// --- Queues ------------------------------------------------------------------

HMQ WinCreateMsgQueue(HAB hab, LONG) {
  if (!hab || hab != t_hab) {
    set_error(PMERR_NOT_IN_A_PM_SESSION);
    return 0;
  }
  // One queue per thread: t_queue can point at only one, and window ownership is judged by
  // comparing with it.
  if (t_queue) {
    set_error(PMERR_HMQ_EXISTS);
    return 0;
  }
  Core& c = core();
  std::lock_guard lk(c.lock);
  auto q = std::make_unique<Queue>();
  q->hmq = c.next_hmq++;
  q->hab = hab;
  q->thread = std::this_thread::get_id();
  q->tid = ULONG(::syscall(SYS_gettid));
  t_queue = q.get();
  HMQ h = q->hmq;
  c.queues[h] = std::move(q);
  return h;
}

BOOL WinDestroyMsgQueue(HMQ hmq) {
  Core& c = core();
  if (!t_queue || t_queue->hmq != hmq) {
    set_error(PMERR_INVALID_HMQ);
    return false;
  }
  // Windows of this thread go first (their procedures run on this thread).
  std::vector<HWND> mine;
  {
    std::lock_guard lk(c.lock);
    for (auto& [h, w] : c.windows) {
      Window* parent = c.find(w->parent);
      // Only the topmost windows of this thread are listed, since destroying one takes its subtree
      // along: a frame with two buttons gives one entry. A child whose parent belongs to another
      // thread is listed too. Handles are copied out because the destruction changes the map and
      // takes the lock.
      if (w->queue == t_queue && (!parent || parent->queue != t_queue)) mine.push_back(h);
    }
  }
  for (HWND h : mine) WinDestroyWindow(h);
  std::lock_guard lk(c.lock);
  Queue* q = t_queue;
  // Threads still waiting for an answer are released without their message being run; otherwise
  // they would wait for ever on a queue that no longer exists.
  for (SendRecord* rec : q->sends) {
    rec->done = true;
    rec->wake->notify_all();
  }
  q->sends.clear();
  // A window this thread could not destroy (one being destroyed further up
  // the stack) outlives the queue: it must not point at it.
  for (auto& [h, w] : c.windows)
    if (w->queue == q) w->queue = nullptr;
  // c.queues owns the queue, so the thread's plain pointer is cleared before the entry is erased.
  t_queue = nullptr;
  c.queues.erase(hmq);
  return true;
}

HMQ WinQueryQueue(HAB) { return t_queue ? t_queue->hmq : 0; }

BOOL WinCancelShutdown(HMQ hmq, BOOL) { return t_queue && t_queue->hmq == hmq; }

// True only while this thread runs a message sent by another thread; a send within one thread is a
// plain call and is not counted. No lock is needed, as only the owning thread changes the count.
BOOL WinInSendMsg(HAB) { return t_queue && t_queue->serving_sends > 0; }

// A filter of 0 accepts every window, and any other accepts its descendants too. The range 0 to 0
// accepts every message. With first 0x200 and last 0x100 the range wraps: 0x300 and 0x50 match,
// 0x180 does not.
static bool matches(Core& c, const QMSG& m, HWND filter, ULONG first, ULONG last) {
  if (filter && m.hwnd != filter && !is_descendant(c, m.hwnd, filter)) return false;
  if (first == 0 && last == 0) return true;
  if (first <= last) return m.msg >= first && m.msg <= last;
  return m.msg >= first || m.msg <= last;  // a range that wraps excludes the middle
}

// The first window of `q` (in painting order: parents before children,
// lower siblings before higher ones) that needs painting.
static HWND first_dirty(Core& c, Queue* q, HWND root) {
  Window* w = c.find(root);
  // A hidden window ends the search for its whole subtree, whatever its children's dirty flags
  // say.
  if (!w || !(w->style & WS_VISIBLE)) return 0;
  if (w->dirty && w->queue == q && w->update_enabled) return w->hwnd;
  // The child list runs from the highest sibling to the lowest, so it is read backwards here,
  // while hit reads it forwards.
  for (auto it = w->children.rbegin(); it != w->children.rend(); ++it) {
    if (HWND h = first_dirty(c, q, *it)) return h;
  }
  return 0;
}

// Serves waiting sends first, then posted messages, then painting. WM_PAINT is never stored: it is
// made up from a dirty window once no posted message matches. The dirty flag is not cleared here,
// so the same window is reported again until something else clears it. False means that there is
// no queue, or that nothing matched and wait is off.
static bool get_message(QMSG* out, HWND filter, ULONG first, ULONG last, bool remove, bool wait) {
  Core& c = core();
  Queue* q = t_queue;
  if (!q) {
    set_error(PMERR_NO_MSG_QUEUE);
    *out = QMSG{};
    return false;
  }
  std::unique_lock lk(c.lock);
  for (;;) {
    // Comes before the iterator is taken, because it may release the lock and let other threads
    // post.
    serve_sends(c, q, lk);
    for (auto it = q->posted.begin(); it != q->posted.end();) {
      bool input = it->reserved == kKeyboardInput || it->reserved == kMouseInput;
      // Tested at reading time, since the window may have been disabled after the post. The
      // message is dropped even on a peek without removal, and even if the filter would have
      // passed over it.
      if (input && disabled_chain(c, it->hwnd)) {
        it = q->posted.erase(it);
        continue;
      }
      // WM_QUIT gets past the window filter and the range, so a loop that reads only some messages
      // still ends.
      if (it->msg == WM_QUIT || matches(c, *it, filter, first, last)) {
        *out = *it;
        out->reserved = 0;
        // Keys are posted to the top-level window and redirected here if the focus lies inside it.
        // Only the copy is changed: a key left in the queue by a peek is matched with the focus
        // again at its next read.
        if (it->reserved == kKeyboardInput && c.focus_window &&
            is_descendant(c, c.focus_window, out->hwnd))
          out->hwnd = c.focus_window;
        if (remove) q->posted.erase(it);
        return true;
      }
      ++it;
    }
    QMSG paint;
    paint.msg = WM_PAINT;
    // The window filter is passed as 0 because paint has no window yet; it is applied below
    // instead, as the root of the search.
    if (first == 0 && last == 0 ? true : matches(c, paint, 0, first, last)) {
      HWND h = filter ? first_dirty(c, q, filter) : first_dirty(c, q, HWND_DESKTOP);
      if (!h && !filter) h = first_dirty(c, q, HWND_OBJECT);
      if (h) {
        paint.hwnd = h;
        *out = paint;
        return true;
      }
    }
    if (!wait) return false;
    // Posts and sends both notify this variable. Every wake-up, even a spurious one, starts the
    // scan again from the sends.
    q->cv.wait(lk);
  }
}

BOOL WinGetMsg(HAB, QMSG* msg, HWND filter, ULONG first, ULONG last) {
  // False ends the usual message loop, so a missing queue ends it just as WM_QUIT does.
  if (!get_message(msg, filter, first, last, true, true)) return false;
  translate_keys(*msg);
  return msg->msg != WM_QUIT;
}

BOOL WinPeekMsg(HAB, QMSG* msg, HWND filter, ULONG first, ULONG last, ULONG options) {
  if (!get_message(msg, filter, first, last, options & PM_REMOVE, false)) return false;
  // Keys are translated only when removed; a message that stays in the queue would otherwise be
  // translated once per peek and again at its final read. Unlike WinGetMsg, this returns true for
  // WM_QUIT.
  if (options & PM_REMOVE) translate_keys(*msg);
  return true;
}

MRESULT WinDispatchMsg(HAB, const QMSG* msg) {
  if (!msg || !msg->hwnd) return nullptr;
  PFNWP proc = nullptr;
  {
    Core& c = core();
    std::lock_guard lk(c.lock);
    // The procedure is fetched under the lock but called without it, since it may call functions
    // here that take the same non-recursive mutex.
    if (Window* w = c.find(msg->hwnd)) proc = w->proc;
  }
  if (!proc) return nullptr;
  return proc(msg->hwnd, msg->msg, msg->mp1, msg->mp2);
}

BOOL WinPostMsg(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  Core& c = core();
  std::lock_guard lk(c.lock);
  // Without a window the message goes to the caller's own queue. WinDispatchMsg ignores such
  // messages, so the loop has to handle them itself.
  if (!hwnd) return post_locked(t_queue, 0, msg, mp1, mp2);
  Window* w = find_window(c, hwnd);
  if (!w) return false;
  if (!w->queue) {
    set_error(PMERR_INVALID_HWND);
    return false;
  }
  return post_locked(w->queue, hwnd, msg, mp1, mp2);
}

BOOL WinPostQueueMsg(HMQ hmq, ULONG msg, MPARAM mp1, MPARAM mp2) {
  Core& c = core();
  std::lock_guard lk(c.lock);
  auto it = c.queues.find(hmq);
  if (it == c.queues.end()) {
    set_error(PMERR_INVALID_HMQ);
    return false;
  }
  return post_locked(it->second.get(), 0, msg, mp1, mp2);
}

MRESULT WinSendMsg(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  Core& c = core();
  std::unique_lock lk(c.lock);
  Window* w = find_window(c, hwnd);
  if (!w) return nullptr;
  if (!w->proc) {
    set_error(PMERR_INVALID_HWND);
    return nullptr;
  }
  Queue* target = w->queue;
  PFNWP proc = w->proc;
  // A window without a queue, such as the desktop, has no thread to hand the message to, so its
  // procedure runs on the caller's thread.
  if (!target || target == t_queue) {
    lk.unlock();
    return proc(hwnd, msg, mp1, mp2);
  }
  // Another thread's window: hand the message to that thread and serve the
  // sends addressed to this thread while waiting, so that two threads
  // sending to each other cannot deadlock.
  std::condition_variable own;
  SendRecord rec;
  rec.hwnd = hwnd;
  rec.msg = msg;
  rec.mp1 = mp1;
  rec.mp2 = mp2;
  // A thread with a queue waits on the queue's own variable, so an incoming send wakes it as well
  // as the answer. A thread without one has no sends to serve and needs only the answer.
  rec.wake = t_queue ? &t_queue->cv : &own;
  target->sends.push_back(&rec);
  target->cv.notify_all();
  while (!rec.done) {
    if (t_queue) serve_sends(c, t_queue, lk);
    // Tested again because serve_sends may have released the lock, and the answer may have come
    // meanwhile. Waiting then would miss its notification.
    if (!rec.done) rec.wake->wait(lk);
  }
  return rec.result;
}

// --- Classes -------------------------------------------------------------------

BOOL WinRegisterClass(HAB hab, const char* name, PFNWP proc, ULONG style, ULONG extra) {
  if (!hab || !name || !*name || !proc) {
    set_error(PMERR_INVALID_PARAMETER);
    return false;
  }
  Core& c = core();
  std::lock_guard lk(c.lock);
  // Registering a known name again overwrites the entry. Existing windows keep the procedure and
  // extra bytes they received at creation; new ones get the new values.
  WindowClass& cls = c.classes[name];
  cls.name = name;
  cls.proc = proc;
  cls.style = style;
  cls.extra = extra;
  return true;
}

BOOL WinQueryClassName(HWND hwnd, LONG size, char* buffer) {
  Core& c = core();
  std::lock_guard lk(c.lock);
  Window* w = find_window(c, hwnd);
  if (!w || size <= 0 || !buffer) return false;
  // Leaves room for the terminator: "Clock" with size 4 is stored as "Clo".
  std::size_t n = std::min<std::size_t>(w->cls->name.size(), std::size_t(size - 1));
  std::memcpy(buffer, w->cls->name.data(), n);
  buffer[n] = 0;
  return true;
}

// --- Creation and destruction ------------------------------------------------------


HWND WinCreateWindow(HWND parent, const char* cls_name, const char* text, ULONG style, LONG x,
                     LONG y, LONG cx, LONG cy, HWND owner, HWND behind, ULONG id, void* ctl_data,
                     void* pres_params) {
  // Works in stages: the entry is made and linked under the lock, the native window and WM_CREATE
  // follow with the lock released, and the window is shown last. The handle is therefore already
  // valid while the procedure handles WM_CREATE.
  Core& c = core();
  HWND hwnd;
  PFNWP proc;
  bool top_level = false;
  TopLevelParams params;
  {
    std::lock_guard lk(c.lock);
    if (!t_queue) {
      set_error(PMERR_NO_MSG_QUEUE);
      return 0;
    }
    if (!parent) parent = HWND_DESKTOP;
    Window* p = find_window(c, parent);
    if (!p) return 0;
    auto it = c.classes.find(cls_name ? cls_name : "");
    if (it == c.classes.end()) {
      set_error(PMERR_INVALID_CLASS);
      return 0;
    }
    auto w = std::make_unique<Window>();
    hwnd = w->hwnd = c.next_hwnd++;
    w->cls = &it->second;
    w->proc = proc = it->second.proc;
    // Only these class bits are passed on to the window; other class styles stay in the class
    // entry.
    w->style = style | (it->second.style & (CS_CLIPCHILDREN | CS_CLIPSIBLINGS | CS_PARENTCLIP |
                                            CS_SAVEBITS | CS_SYNCPAINT));
    w->id = USHORT(id);
    w->parent = parent;
    w->owner = c.find(owner) ? owner : 0;
    // Negative sizes become 0, and a child's size stops at 32767: a cx of -5 gives 0 and one of
    // 40000 gives 32767.
    LONG most = parent == HWND_DESKTOP ? kMaxTopLevelSize : 0x7FFF;
    w->x = x, w->y = y, w->cx = std::clamp<LONG>(cx, 0, most), w->cy = std::clamp<LONG>(cy, 0, most);
    w->text = text ? text : "";
    w->words.assign(it->second.extra, 0);
    w->queue = t_queue;
    Window* raw = w.get();
    c.windows[hwnd] = std::move(w);
    link_child(c, p, hwnd, behind);
    if (parent == HWND_DESKTOP) {
      top_level = true;
      params = top_level_created(c, raw);
    }
  }
  if (top_level) {
    // A failure here does not stop the creation. The window lives on with native false, and
    // showing and destroying then skip the backend.
    bool native = c.backend->create_window(hwnd, params) == os::NO_ERROR;
    std::lock_guard lk(c.lock);
    if (Window* w = c.find(hwnd)) w->native = native;
  }
  // The procedure sees the caller's own arguments, with the size as it was before clamping; only a
  // zero parent has been replaced by the desktop.
  CREATESTRUCT cs;
  cs.pPresParams = pres_params;
  cs.pCtlData = ctl_data;
  cs.id = id;
  cs.hwndInsertBehind = behind;
  cs.hwndOwner = owner;
  cs.x = x, cs.y = y, cs.cx = cx, cs.cy = cy;
  cs.flStyle = style;
  cs.pszText = text;
  cs.pszClass = cls_name;
  cs.hwndParent = parent;
  if (WinSendMsg(hwnd, WM_CREATE, ctl_data, &cs)) {  // the window refused to be created
    WinDestroyWindow(hwnd);
    set_error(PMERR_INVALID_PARAMETER);
    return 0;
  }
  std::lock_guard lk(c.lock);
  // Looked up again, because the WM_CREATE handler may have destroyed the window.
  Window* w = find_window(c, hwnd);
  if (!w) return 0;
  if (w->style & WS_VISIBLE) {
    invalidate_window_area(c, w);
    if (w->native) c.backend->show(hwnd, true);
  }
  return hwnd;
}

// Lists each window ahead of everything below it, which gives the order of the WM_DESTROY
// messages.
static void collect_subtree(Core& c, HWND hwnd, std::vector<HWND>& out) {
  out.push_back(hwnd);
  if (Window* w = c.find(hwnd)) {
    for (HWND child : w->children) collect_subtree(c, child, out);
  }
}

BOOL WinDestroyWindow(HWND hwnd) {
  Core& c = core();
  std::vector<HWND> doomed;
  {
    std::lock_guard lk(c.lock);
    Window* w = find_window(c, hwnd);
    if (!w) return false;
    if (hwnd == HWND_DESKTOP || hwnd == HWND_OBJECT) {
      set_error(PMERR_INVALID_HWND);
      return false;
    }
    // A handler that destroys the window again gets success at once, and the outer call finishes
    // the work.
    if (w->destroying) return true;
    collect_subtree(c, hwnd, doomed);
    // The whole subtree is marked before any handler runs, so a handler destroying a child changes
    // nothing and WinIsWindow already denies these windows.
    for (HWND h : doomed) c.find(h)->destroying = true;
    if (w->style & WS_VISIBLE) invalidate_window_area(c, w);
  }
  // Parents hear of their destruction before their children.
  for (HWND h : doomed) WinSendMsg(h, WM_DESTROY, nullptr, nullptr);
  std::lock_guard lk(c.lock);
  // The handlers ran without the lock, so the earlier pointer cannot be used any more.
  Window* w = find_window(c, hwnd);
  if (!w) return true;
  HWND parent = w->parent;
  unlink_child(c, w);
  for (HWND h : doomed) {
    Window* d = c.find(h);
    if (!d) continue;
    if (d->native) c.backend->destroy_window(h);
    forget_spaces(c, d);
    if (c.focus_window == h) c.focus_window = 0;
    if (c.capture == h) c.capture = 0;
    if (c.active == h) c.active = 0;
    // Other windows hold owner and saved focus as handles, so the whole map is searched for each
    // window removed; otherwise they would name a window that is gone.
    for (auto& [other, ow] : c.windows) {
      if (ow->owner == h) ow->owner = 0;
      if (ow->focus_save == h) ow->focus_save = 0;
    }
    c.windows.erase(h);
  }
  // If nothing has the focus now, the parent takes it, provided it lies within the active window:
  // destroying the focused field of an active dialog gives the focus to the dialog.
  if (!c.focus_window && parent != HWND_DESKTOP && parent != HWND_OBJECT && c.find(parent) &&
      c.active && is_descendant(c, parent, c.active))
    c.focus_window = parent;
  return true;
}

BOOL WinIsWindow(HAB, HWND hwnd) {
  Core& c = core();
  std::lock_guard lk(c.lock);
  Window* w = c.find(hwnd);
  // A window being destroyed is still in the map while its handlers run, but is reported as gone.
  return w && !w->destroying;
}

PFNWP WinSubclassWindow(HWND hwnd, PFNWP proc) {
  Core& c = core();
  std::lock_guard lk(c.lock);
  Window* w = find_window(c, hwnd);
  if (!w) return nullptr;
  if (!proc || hwnd == HWND_DESKTOP || hwnd == HWND_OBJECT) {
    set_error(PMERR_INVALID_HWND);
    return nullptr;
  }
  // The old procedure is returned so that the new one can pass on the messages it does not handle.
  PFNWP old = w->proc;
  w->proc = proc;
  return old;
}

// --- Window words --------------------------------------------------------------

ULONG WinQueryWindowULong(HWND hwnd, LONG index) {
  Core& c = core();
  std::lock_guard lk(c.lock);
  Window* w = find_window(c, hwnd);
  if (!w) return 0;
  if (index == QWL_STYLE) return w->style;
  if (index == QWS_ID) return w->id;
  if (index == QWL_HMQ) return w->queue ? w->queue->hmq : 0;
  // Other indexes are byte offsets into the extra bytes, and all 4 bytes must fit: with 8 extra
  // bytes, offset 4 is accepted and 5 is refused. The copy by memcpy allows unaligned offsets.
  if (index >= 0 && std::size_t(index) + 4 <= w->words.size()) {
    ULONG v;
    std::memcpy(&v, w->words.data() + index, 4);
    return v;
  }
  if (index == QWL_HWNDFOCUSSAVE) return w->focus_save;
  set_error(PMERR_PARAMETER_OUT_OF_RANGE);
  return 0;
}

BOOL WinSetWindowULong(HWND hwnd, LONG index, ULONG value) {
  Core& c = core();
  std::unique_lock lk(c.lock);
  Window* w = find_window(c, hwnd);
  if (!w) return false;
  if (index == QWL_STYLE) {
    ULONG changed = w->style ^ value;
    // Released because the two calls below make the window hear of the change, and its procedure
    // must not run under the lock. The window may be gone afterwards, hence the new lookup and the
    // false result in that case.
    lk.unlock();
    // Visibility and enabling go through their calls so that the window
    // hears of the change.
    if (changed & WS_VISIBLE) WinShowWindow(hwnd, value & WS_VISIBLE);
    if (changed & WS_DISABLED) WinEnableWindow(hwnd, !(value & WS_DISABLED));
    lk.lock();
    if ((w = c.find(hwnd))) {
      w->style = value;
      invalidate_window_area(c, w);
    }
    return w != nullptr;
  }
  if (index == QWS_ID) {
    w->id = USHORT(value);
    return true;
  }
  if (index >= 0 && std::size_t(index) + 4 <= w->words.size()) {
    std::memcpy(w->words.data() + index, &value, 4);
    return true;
  }
  if (index == QWL_HWNDFOCUSSAVE) {
    w->focus_save = value;
    return true;
  }
  set_error(PMERR_PARAMETER_OUT_OF_RANGE);
  return false;
}

USHORT WinQueryWindowUShort(HWND hwnd, LONG index) {
  // Passed on before the lock is taken, since the called function locks the same mutex itself.
  if (index == QWS_ID) return USHORT(WinQueryWindowULong(hwnd, QWS_ID));
  Core& c = core();
  std::lock_guard lk(c.lock);
  Window* w = find_window(c, hwnd);
  if (!w) return 0;
  if (index < 0 || std::size_t(index) + 2 > w->words.size()) {
    set_error(PMERR_PARAMETER_OUT_OF_RANGE);
    return 0;
  }
  USHORT v;
  std::memcpy(&v, w->words.data() + index, 2);
  return v;
}

BOOL WinSetWindowUShort(HWND hwnd, LONG index, USHORT value) {
  if (index == QWS_ID) return WinSetWindowULong(hwnd, QWS_ID, value);
  Core& c = core();
  std::lock_guard lk(c.lock);
  Window* w = find_window(c, hwnd);
  if (!w) return false;
  if (index < 0 || std::size_t(index) + 2 > w->words.size()) {
    set_error(PMERR_PARAMETER_OUT_OF_RANGE);
    return false;
  }
  std::memcpy(w->words.data() + index, &value, 2);
  return true;
}

void* WinQueryWindowPtr(HWND hwnd, LONG index) {
  if (index == QWP_PFNWP) {
    Core& c = core();
    std::lock_guard lk(c.lock);
    Window* w = c.find(hwnd);
    return w ? reinterpret_cast<void*>(w->proc) : nullptr;
  }
  Core& c = core();
  std::lock_guard lk(c.lock);
  Window* w = find_window(c, hwnd);
  if (!w) return nullptr;
  // A pointer takes sizeof(void*) bytes, so a 64-bit program must reserve 8 extra bytes for each
  // one; 4 are refused.
  if (index < 0 || std::size_t(index) + sizeof(void*) > w->words.size()) {
    set_error(PMERR_PARAMETER_OUT_OF_RANGE);
    return nullptr;
  }
  void* v;
  std::memcpy(&v, w->words.data() + index, sizeof v);
  return v;
}

BOOL WinSetWindowPtr(HWND hwnd, LONG index, void* value) {
  Core& c = core();
  std::lock_guard lk(c.lock);
  Window* w = find_window(c, hwnd);
  if (!w) return false;
  if (index < 0 || std::size_t(index) + sizeof(void*) > w->words.size()) {
    set_error(PMERR_PARAMETER_OUT_OF_RANGE);
    return false;
  }
  std::memcpy(w->words.data() + index, &value, sizeof value);
  return true;
}

BOOL WinSetWindowBits(HWND hwnd, LONG index, ULONG data, ULONG mask) {
  ULONG v = WinQueryWindowULong(hwnd, index);
  // Only bits set in mask change: a value of 0xF0 with data 0x0F and mask 0x3C becomes 0xC0 |
  // 0x0C, which is 0xCC.
  return WinSetWindowULong(hwnd, index, (v & ~mask) | (data & mask));
}

BOOL WinQueryWindowProcess(HWND hwnd, ULONG* pid, ULONG* tid) {
  Core& c = core();
  std::lock_guard lk(c.lock);
  Window* w = find_window(c, hwnd);
  if (!w) return false;
  if (pid) *pid = ULONG(::getpid());
  // A window without a queue belongs to no thread and gives 0.
  if (tid) *tid = w->queue ? w->queue->tid : 0;
  return true;
}

// --- Input --------------------------------------------------------------------------

void WinInjectMouse(HWND top, int button, bool down, LONG x, LONG y, USHORT modifiers,
                    ULONG elapsed_ms) {
  // Injected events carry the time of their own clock, which only moves
  // when an event is injected: tests decide what pairs up as a double click.
  static std::atomic<std::uint64_t> injected_clock{0};
  // The new total is passed on: two calls with 100 ms each are stamped 100 and 200 if the clock
  // stood at 0.
  core().mouse_button(top, button, down, x, y, modifiers, injected_clock += elapsed_ms);
}

void WinInjectKey(HWND top, bool down, USHORT vkey, char32_t character, USHORT modifiers) {
  core().key(top, down, vkey, character, modifiers, 0);
}

}  // namespace zvx

namespace zvx::pm {

// The deepest visible window under a point of `root` (root coordinates).
static HWND hit(Core& c, HWND root, LONG x, LONG y) {
  // The first child that contains the point wins, as the list starts with the highest. The point
  // is shifted for each level: (50, 40) inside a child at (30, 10) becomes (20, 30). Right and
  // bottom edges lie outside. Disabled children are still found, so a click on one is not passed
  // to the window beneath.
  Window* w = c.find(root);
  for (HWND child : w->children) {
    Window* ch = c.find(child);
    // Hidden windows and static controls (labels, group boxes) let the
    // mouse through to what lies beneath them.
    if (!(ch->style & WS_VISIBLE) || ch->cls->name == WC_STATIC) continue;
    if (x >= ch->x && x < ch->x + ch->cx && y >= ch->y && y < ch->y + ch->cy)
      return hit(c, child, x - ch->x, y - ch->y);
  }
  return root;
}

void Core::expose(HWND top, const RECTL& area) {
  std::lock_guard lk(lock);
  if (Window* w = find(top); w && w->native && w->surface) {
    // The surface lock is taken while the core lock is held; code that needs both should keep this
    // order.
    std::lock_guard pixels(w->surface->lock);
    // The backing pixels are current: show them again.
    backend->present(top, w->surface->pixels, area);
  }
}

void Core::mouse_button(HWND top, int button, bool down, LONG x, LONG y, USHORT modifiers,
                        std::uint64_t time_ms) {
  // The number indexes click_window and selects the message, so it must lie between 1 and 3.
  if (button < 1 || button > 3) return;
  std::lock_guard lk(lock);
  Window* t = find(top);
  if (!t) return;
  // A capturing window gets the mouse wherever it is, so the coordinates below can be negative or
  // beyond its size.
  HWND target = capture ? capture : hit(*this, top, x, y);
  Window* w = find(target);
  if (!w || !w->queue) return;  // the desktop has no queue
  POINTL origin = origin_in_top(*this, w, nullptr);
  LONG wx = x - origin.x, wy = y - origin.y;
  // Input never reaches a disabled window.
  // (a modal dialog's owner is disabled as a whole).
  for (Window* a = w; a && a->hwnd != HWND_DESKTOP; a = find(a->parent)) {
    if (a->style & WS_DISABLED) return;
  }
  // Each button has three consecutive messages: press, release and double click. Button 2 gives
  // WM_BUTTON1DOWN plus 3, 4 and 5.
  ULONG base = WM_BUTTON1DOWN + ULONG(button - 1) * 3;
  // Going through SHORT keeps the sign in 16 bits: -5 is sent as 0xFFFB and reads back as -5.
  MPARAM mp1 = MPFROM2SHORT(USHORT(SHORT(wx)), USHORT(SHORT(wy)));
  MPARAM mp2 = MPFROM2SHORT(0, modifiers);
  if (down) {
    // A second press of the same button on the same window, soon after and
    // close to the first, is the double click; the press after it starts
    // a new pair. Time stamps that run backwards never pair up.
    bool dbl = last_down_window == target && last_down_button == button &&
               time_ms >= last_down_time && time_ms - last_down_time <= kDoubleClickTime &&
               std::abs(x - last_down_point.x) <= kDoubleClickDistance &&
               std::abs(y - last_down_point.y) <= kDoubleClickDistance;
    post_locked(w->queue, target, dbl ? base + 2 : base, mp1, mp2);
    w->queue->posted.back().reserved = kMouseInput;
    last_down_window = dbl ? 0 : target;
    last_down_button = button;
    last_down_time = time_ms;
    last_down_point = {x, y};
    // The double click stands for the second click: its release makes no
    // WM_BUTTONxCLICK.
    click_window[button] = dbl ? 0 : target;
  } else {
    post_locked(w->queue, target, base + 1, mp1, mp2);
    w->queue->posted.back().reserved = kMouseInput;
    // A click needs press and release on the same window. Pressing on one and releasing over
    // another gives only the release message.
    if (click_window[button] == target) {
      post_locked(w->queue, target, WM_BUTTON1CLICK + ULONG(button - 1) * 3, mp1, mp2);
      w->queue->posted.back().reserved = kMouseInput;
    }
    click_window[button] = 0;
  }
}

void Core::mouse_move(HWND top, LONG x, LONG y, USHORT modifiers) {
  std::lock_guard lk(lock);
  if (!find(top)) return;
  HWND target = capture ? capture : hit(*this, top, x, y);
  Window* w = find(target);
  // Moves over a disabled window are still posted; get_message drops them when they are read.
  if (!w || !w->queue) return;
  POINTL origin = origin_in_top(*this, w, nullptr);
  post_locked(w->queue, target, WM_MOUSEMOVE,
              MPFROM2SHORT(USHORT(SHORT(x - origin.x)), USHORT(SHORT(y - origin.y))),
              MPFROM2SHORT(0, modifiers));
  w->queue->posted.back().reserved = kMouseInput;
}

void Core::key(HWND top, bool down, USHORT vkey, char32_t character, USHORT modifiers,
               std::uint8_t scan_code) {
  std::lock_guard lk(lock);
  if (!find(top)) return;
  // Keys go to the window that has the focus when they are read, so that
  // keys typed ahead follow focus changes made by the keys before them.
  // A disabled window (the owner of a modal dialog) takes none.
  Window* w = find(top);
  if (!w || !w->queue || (w->style & WS_DISABLED)) return;
  USHORT flags = USHORT(modifiers & (KC_SHIFT | KC_CTRL | KC_ALT));
  if (!down) flags |= KC_KEYUP;
  if (vkey) flags |= KC_VIRTUALKEY;
  if (scan_code) flags |= KC_SCANCODE;
  // Values above 0x10FFFF and surrogates are not characters. They become 0, so KC_CHAR stays off
  // while the virtual key still counts.
  if (character > 0x10FFFF || (character >= 0xD800 && character <= 0xDFFF)) character = 0;
  if (character) flags |= KC_CHAR;
  // Flags fill the low 16 bits and the scan code the top 8: scan code 0x1E with flags 0x0004 gives
  // 0x1E010004.
  post_locked(w->queue, top, WM_CHAR, MPFROMLONG(ULONG(flags) | 1u << 16 | ULONG(scan_code) << 24),
              MPFROMCHARKEY(character, vkey));
  w->queue->posted.back().reserved = kKeyboardInput;
}

void Core::close_request(HWND top) {
  std::lock_guard lk(lock);
  // Closing is only requested here; the window's own thread acts on the message when it reads it.
  if (Window* w = find(top))
    post_locked(w->queue, top, WM_SYSCOMMAND, MPFROMSHORT(SC_CLOSE), MPFROM2SHORT(CMDSRC_OTHER, 1));
}

void Core::focus(HWND top, bool gained) {
  std::lock_guard lk(lock);
  Window* w = find(top);
  // The user activated the window on the display: its own thread carries
  // the activation out, so its procedures run there.
  if (w && gained && active != top) post_locked(w->queue, top, WM_PM_ACTIVATE, nullptr, nullptr);
}

void Core::configure(HWND top, LONG x, LONG y, LONG cx, LONG cy) {
  std::lock_guard lk(lock);
  Window* w = find(top);
  // Unchanged geometry is ignored, so a report that merely repeats what the window already has
  // causes no message. The fields are not updated here; the new values travel in the message.
  if (!w || (w->x == x && w->y == y && w->cx == cx && w->cy == cy)) return;
  post_locked(w->queue, top, WM_PM_CONFIGURE, MPFROM2SHORT(USHORT(SHORT(x)), USHORT(SHORT(y))),
              MPFROM2SHORT(USHORT(cx), USHORT(cy)));
}

}  // namespace zvx::pm
