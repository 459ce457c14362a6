/*
 * Ties a thread object to the thread that constructs it and finds it again through one linked list
 * searched by thread ID. Construction enters the object in the list, then the derived constructors
 * add an anchor block and, on that anchor, a message queue. The derived Current() calls look up
 * the calling thread's object and create whichever handle they need and find missing. The message
 * calls pass these handles on to the window system.
 */
#include "win/thread.h"

#include "platform/pmdos.h"

#include <mutex>

namespace zvx {

// The list of thread objects. Its mutex is held only while the list itself
// is read or changed; no other lock of the library is taken meanwhile.
class GuiThreadList {
public:
  static void add(GuiThread& t) {
    std::lock_guard lock(mutex_);
    t.next_ = head_;
    // link_ holds the address of the pointer that leads to an object, either head_ or a
    // neighbour's next_, so remove() needs no walk through the list.
    if (head_) head_->link_ = &t.next_;
    t.link_ = &head_;
    head_ = &t;
  }
  static void remove(GuiThread& t) {
    std::lock_guard lock(mutex_);
    if (!t.link_) return;
    *t.link_ = t.next_;
    if (t.next_) t.next_->link_ = t.link_;
    t.next_ = nullptr;
    t.link_ = nullptr;
  }
  // Scans from the head, where add() puts new objects, so of several objects with one ID the
  // newest is found.
  static GuiThread* find(ULONG id) {
    std::lock_guard lock(mutex_);
    for (GuiThread* t = head_; t; t = t->next_)
      if (t->id_ == id) return t;
    return nullptr;
  }

private:
  static inline std::mutex mutex_;
  static inline GuiThread* head_ = nullptr;
};

GuiThread::GuiThread() : id_(DosQueryThreadID()) { GuiThreadList::add(*this); }

GuiThread::GuiThread(const GuiThread&) : GuiThread() {}

GuiThread::~GuiThread() {
  // The queue was created on the anchor block, so it has to go before the anchor does.
  if (queue_) WinDestroyMsgQueue(queue_);
  if (anchor_) WinTerminate(anchor_);
  GuiThreadList::remove(*this);
}

GuiThread* GuiThread::Find(ULONG id) { return GuiThreadList::find(id); }

GuiThread* GuiThread::Current() { return Find(DosQueryThreadID()); }

GuiAnchorThread::GuiAnchorThread() { anchor_ = WinInitialize(0); }

// SOMObject is a virtual base, so the most derived class has to initialize it.
GuiAnchorThread::GuiAnchorThread(const GuiAnchorThread& other)
    : SOMObject(other), GuiThread(other) {
  anchor_ = WinInitialize(0);
}

GuiAnchorThread* GuiAnchorThread::Current() {
  GuiThread* t = GuiThread::Current();
  if (!t) return nullptr;
  if (!t->anchor_) t->anchor_ = WinInitialize(0);
  return dynamic_cast<GuiAnchorThread*>(t);
}

GuiMessageThread::GuiMessageThread() { queue_ = WinCreateMsgQueue(anchor_, 32); }

GuiMessageThread::GuiMessageThread(const GuiMessageThread& other)
    : SOMObject(other), GuiAnchorThread(other) {
  queue_ = WinCreateMsgQueue(anchor_, 32);
}

GuiMessageThread* GuiMessageThread::Current() {
  GuiThread* t = GuiThread::Current();
  if (!t) return nullptr;
  if (!t->anchor_) t->anchor_ = WinInitialize(0);
  if (!t->queue_) t->queue_ = WinCreateMsgQueue(t->anchor_, 0);
  return dynamic_cast<GuiMessageThread*>(t);
}

BOOL GuiMessageThread::EventLoop() {
  QMSG message;
  BOOL more;
  while ((more = WinGetMsg(anchor_, &message, 0, 0, 0))) WinDispatchMsg(anchor_, &message);
  return more;
}

void GuiMessageThread::Yield() {
  QMSG message;
  while (WinPeekMsg(anchor_, &message, 0, 0, 0, PM_REMOVE)) WinDispatchMsg(anchor_, &message);
}

BOOL GuiMessageThread::CancelShutdown() { return WinCancelShutdown(queue_, 0); }

BOOL GuiMessageThread::PreventQuitAtShutdown() { return WinCancelShutdown(queue_, 1); }

BOOL GuiMessageThread::GetMsg(QMSG& message, HWND window, ULONG first, ULONG last) {
  return WinGetMsg(anchor_, &message, window, first, last);
}

MRESULT GuiMessageThread::DispatchMsg(QMSG& message) { return WinDispatchMsg(anchor_, &message); }

}  // namespace zvx
