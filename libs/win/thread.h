// Threads known to the graphical class library. Every GuiThread object is
// in one process-wide list (guarded by its own mutex), so the object of the
// calling thread can always be found. A GuiAnchorThread also holds an
// anchor block of the window system; a GuiMessageThread also a message
// queue. The handles live in the GuiThread part and are released when any
// thread object is destroyed.
//
// A thread object stands for the thread that constructs it: a copy is a new
// object of the calling thread with resources of its own, and assignment
// leaves the target as it is.
#pragma once
#include "platform/pmwin.h"
#include "win/som.h"

namespace zvx {

class GuiThread : public virtual SOMObject {
public:
  GuiThread& operator=(const GuiThread&) { return *this; }
  GuiThread();
  GuiThread(const GuiThread&);
  ~GuiThread() override;
  const char* somGetClassName() const override { return "GuiThread"; }

  virtual ULONG _get_ID() const { return id_; }
  // The object of the calling thread, or null.
  static GuiThread* Current();
  // The object whose ID is `id`, or null.
  static GuiThread* Find(ULONG id);

protected:
  HAB anchor_ = 0;
  HMQ queue_ = 0;

private:
  friend class GuiThreadList;
  // The derived Current() calls give resources to any thread object.
  friend class GuiAnchorThread;
  friend class GuiMessageThread;
  ULONG id_ = 0;
  GuiThread* next_ = nullptr;
  GuiThread** link_ = nullptr;  // the link that points to this object
};

class GuiAnchorThread : public GuiThread {
public:
  GuiAnchorThread& operator=(const GuiAnchorThread&) { return *this; }
  GuiAnchorThread();
  GuiAnchorThread(const GuiAnchorThread&);
  ~GuiAnchorThread() override = default;
  const char* somGetClassName() const override { return "GuiAnchorThread"; }

  virtual HAB _get_AnchorHandle() const { return anchor_; }
  virtual ERRORID _get_LastError() const { return WinGetLastError(anchor_); }
  // The calling thread's object; a thread object without an anchor block
  // gets one now. Null when the thread has no object, or when its object is
  // only a GuiThread (which still keeps the anchor block it was given).
  static GuiAnchorThread* Current();
};

class GuiMessageThread : public GuiAnchorThread {
public:
  GuiMessageThread& operator=(const GuiMessageThread&) { return *this; }
  GuiMessageThread();
  GuiMessageThread(const GuiMessageThread&);
  ~GuiMessageThread() override = default;
  const char* somGetClassName() const override { return "GuiMessageThread"; }

  virtual HMQ _get_QueueHandle() const { return queue_; }
  // Gets and dispatches messages until the quit message; returns the last
  // WinGetMsg result (false).
  virtual BOOL EventLoop();
  // Dispatches every waiting message, then returns; a quit message is
  // dispatched like any other.
  virtual void Yield();
  // The calling thread's object; one without a message queue gets one of the
  // default size now (and an anchor block first when it has none).
  static GuiMessageThread* Current();
  virtual BOOL CancelShutdown();
  virtual BOOL PreventQuitAtShutdown();
  virtual BOOL GetMsg(QMSG& message, HWND window, ULONG first, ULONG last);
  virtual MRESULT DispatchMsg(QMSG& message);
};

}  // namespace zvx
