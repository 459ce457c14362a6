#include "win/window.h"

#include <mutex>

namespace zvx {

// Handles to objects. The mutex is held only inside SetHandle, ResetHandle
// and Find, never while a window method runs.
class WindowRegistry {
public:
  static constexpr ULONG buckets = 127;

  static void enter(GuiWindow& w, HWND h) {
    std::lock_guard lock(mutex_);
    unlink(w);
    w.handle_ = h;
    GuiWindow*& head = heads_[h % buckets];
    w.bucket_next_ = head;
    if (head) head->bucket_link_ = &w.bucket_next_;
    w.bucket_link_ = &head;
    head = &w;
  }
  static void leave(GuiWindow& w) {
    std::lock_guard lock(mutex_);
    unlink(w);
    w.handle_ = 0;
  }
  static GuiWindow* find(HWND h) {
    std::lock_guard lock(mutex_);
    for (GuiWindow* w = heads_[h % buckets]; w; w = w->bucket_next_)
      if (w->handle_ == h) return w;
    return nullptr;
  }

private:
  static void unlink(GuiWindow& w) {
    if (!w.bucket_link_) return;
    *w.bucket_link_ = w.bucket_next_;
    if (w.bucket_next_) w.bucket_next_->bucket_link_ = w.bucket_link_;
    w.bucket_next_ = nullptr;
    w.bucket_link_ = nullptr;
  }
  static inline std::mutex mutex_;
  static inline GuiWindow* heads_[buckets] = {};
};

GuiWindow::~GuiWindow() { Detach(); }

void GuiWindow::SetHandle(HWND handle) { WindowRegistry::enter(*this, handle); }

void GuiWindow::ResetHandle() { WindowRegistry::leave(*this); }

GuiWindow* GuiWindow::Find(HWND handle) { return WindowRegistry::find(handle); }

BOOL GuiWindow::Attach(HWND handle, int owns) {
  Detach();
  if (handle == 0) {
    owns_ = owns & 1;
    return 0;
  }
  SetHandle(handle);
  PFNWP previous = WinSubclassWindow(handle, EventRouter);
  // A window already bound to another object keeps that binding's
  // procedure chain; remembering the router as our own previous procedure
  // would make DefEvent call itself.
  if (previous == EventRouter) return 0;
  previous_ = previous;
  owns_ = owns & 1;
  return 1;
}

void GuiWindow::Detach() {
  if (handle_ == 0) return;
  HWND handle = handle_;
  if (previous_) {
    WinSubclassWindow(handle, previous_);
    previous_ = nullptr;
  }
  if (owns_) WinDestroyWindow(handle);
  ResetHandle();
}

MRESULT GuiWindow::EventRouter(HWND handle, ULONG msg, MPARAM mp1, MPARAM mp2) {
  GuiWindow* w = Find(handle);
  return w ? w->DispatchEvent(msg, mp1, mp2) : nullptr;
}

MRESULT GuiWindow::DispatchEvent(ULONG msg, MPARAM mp1, MPARAM mp2) { return Event(msg, mp1, mp2); }

MRESULT GuiWindow::Event(ULONG msg, MPARAM mp1, MPARAM mp2) {
  if (msg == WM_DESTROY) {
    // The window system destroys the window: the object lives on, unbound.
    MRESULT result = DefEvent(msg, mp1, mp2);
    previous_ = nullptr;
    ResetHandle();
    return result;
  }
  return DefEvent(msg, mp1, mp2);
}

MRESULT GuiWindow::DefEvent(ULONG msg, MPARAM mp1, MPARAM mp2) {
  return previous_ ? previous_(handle_, msg, mp1, mp2) : WinDefWindowProc(handle_, msg, mp1, mp2);
}

}  // namespace zvx
