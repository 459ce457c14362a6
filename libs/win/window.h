// The base of every window object: a window object is bound to one window
// of the window system, and a process-wide registry (127 buckets, one
// mutex) turns a handle back into its object. A bound window is subclassed
// with the event router, which hands each message to the object.
//
// This is the binding core that the application object needs (the desktop
// window object); the window attributes, event methods and handlers build on
// it.
#pragma once
#include "platform/pmwin.h"
#include "win/som.h"

namespace zvx {

class GuiWindow : public virtual SOMObject {
public:
  // A window object stands for its own binding: a copy starts unbound and
  // assignment changes nothing.
  GuiWindow& operator=(const GuiWindow&) { return *this; }
  GuiWindow() = default;
  GuiWindow(const GuiWindow&) : SOMObject() {}
  ~GuiWindow() override;
  const char* somGetClassName() const override { return "GuiWindow"; }

  virtual HWND _get_handle() const { return handle_; }

  // Binds the object to `handle` (after undoing any earlier binding). With
  // `owns` the object destroys the window when it detaches. Handle 0 only
  // sets the ownership flag.
  virtual BOOL Attach(HWND handle, int owns);
  // Unbinds: the window gets its previous procedure back and, when owned, is
  // destroyed.
  virtual void Detach();
  // The object bound to `handle`, or null.
  static GuiWindow* Find(HWND handle);

  virtual MRESULT DispatchEvent(ULONG msg, MPARAM mp1, MPARAM mp2);
  virtual MRESULT Event(ULONG msg, MPARAM mp1, MPARAM mp2);
  // The window's previous procedure for this message.
  virtual MRESULT DefEvent(ULONG msg, MPARAM mp1, MPARAM mp2);
  // The window procedure installed on every bound window.
  static MRESULT EventRouter(HWND handle, ULONG msg, MPARAM mp1, MPARAM mp2);

  // Registry entry and exit.
  virtual void SetHandle(HWND handle);
  virtual void ResetHandle();

private:
  friend class WindowRegistry;
  HWND handle_ = 0;
  bool owns_ = false;
  PFNWP previous_ = nullptr;
  GuiWindow* bucket_next_ = nullptr;
  GuiWindow** bucket_link_ = nullptr;
};

}  // namespace zvx
