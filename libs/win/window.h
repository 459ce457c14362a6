// The base of every window object: a window object is bound to one window
// of the window system, and a process-wide registry (127 buckets, one
// mutex) turns a handle back into its object. A bound window is subclassed
// with the event router, which hands each message to the object: first to
// the event handlers attached to it (newest first), then to its Event
// method, which turns the common messages into calls of the named virtual
// methods below and passes everything else to the window's previous
// procedure (DefEvent).
//
// Attributes are accessor pairs: _get_x() reads attribute x, _set_x(value)
// writes it. Every member is virtual and they are declared in the order of
// the class's method table. A null window pointer argument stands for the
// desktop, except an insert-behind window, where null is the top of the
// z-order. On an unbound object every call fails the way the window call
// fails for handle 0: 0, null or false.
#pragma once
#include "platform/pmwin.h"
#include "win/som.h"

namespace zvx {

class GuiModule;

class GuiWindow : public virtual SOMObject {
public:
  class EventHandler;
  class Enumerator;

  // A window object stands for its own binding, so it cannot be copied (a
  // copy would register the handle twice).
  GuiWindow& operator=(const GuiWindow&) = delete;
  GuiWindow() = default;
  GuiWindow(const GuiWindow&) = delete;
  ~GuiWindow() override;
  const char* somGetClassName() const override { return "GuiWindow"; }

  virtual HWND _get_handle() const { return handle_; }
  virtual ULONG _get_flashing() const { return flashing_; }
  virtual void _set_flashing(ULONG flashing);
  virtual ULONG _get_update() const { return update_; }
  virtual void _set_update(ULONG update);
  // The text, in a buffer the object owns until the next get or set.
  virtual const char* _get_text();
  virtual void _set_text(const char* text);
  virtual GuiWindow* _get_parent() const;
  virtual void _set_parent(GuiWindow* parent);
  virtual GuiWindow* _get_owner() const;
  virtual void _set_owner(GuiWindow* owner);
  virtual GuiWindow* _get_sibling() const;
  virtual void _set_sibling(GuiWindow* behind);
  virtual ULONG _get_style() const;
  virtual void _set_style(ULONG style);
  virtual USHORT _get_ID() const;
  virtual void _set_ID(USHORT id);
  virtual ULONG _get_enabled() const;
  virtual void _set_enabled(ULONG enabled);
  virtual ULONG _get_visible() const;
  virtual void _set_visible(ULONG visible);
  virtual ULONG _get_animate() const;
  virtual void _set_animate(ULONG on);
  virtual ULONG _get_group() const;
  virtual void _set_group(ULONG on);
  virtual ULONG _get_tabstop() const;
  virtual void _set_tabstop(ULONG on);
  virtual ULONG _get_syncpaint() const;
  virtual void _set_syncpaint(ULONG on);
  virtual ULONG _get_clipchildren() const;
  virtual void _set_clipchildren(ULONG on);
  virtual ULONG _get_clipsiblings() const;
  virtual void _set_clipsiblings(ULONG on);
  virtual ULONG _get_parentclip() const;
  virtual void _set_parentclip(ULONG on);
  virtual ULONG _get_savebits() const;
  virtual void _set_savebits(ULONG on);
  // Geometry in the parent's coordinates; 0 when the position cannot be read.
  virtual LONG _get_left() const;
  virtual void _set_left(LONG x);
  virtual LONG _get_width() const;
  virtual void _set_width(LONG cx);
  virtual LONG _get_height() const;
  virtual void _set_height(LONG cy);
  virtual LONG _get_bottom() const;
  virtual void _set_bottom(LONG y);

  // Event methods. The first group does nothing and returns 0 unless
  // overridden; Command, Control, MeasureItem, DrawItem and MouseMove hand
  // their message to DefEvent.
  virtual MRESULT BeginDrag(USHORT x, USHORT y);
  virtual MRESULT Button1Click(USHORT x, USHORT y);
  virtual MRESULT Button1DblClk(USHORT x, USHORT y);
  virtual MRESULT Button1Down(USHORT x, USHORT y);
  virtual MRESULT Button1Up(USHORT x, USHORT y);
  virtual MRESULT Button2Click(USHORT x, USHORT y);
  virtual MRESULT Button2DblClk(USHORT x, USHORT y);
  virtual MRESULT Button2Down(USHORT x, USHORT y);
  virtual MRESULT Button2Up(USHORT x, USHORT y);
  virtual MRESULT Button3Click(USHORT x, USHORT y);
  virtual MRESULT Button3DblClk(USHORT x, USHORT y);
  virtual MRESULT Button3Down(USHORT x, USHORT y);
  virtual MRESULT Button3Up(USHORT x, USHORT y);
  virtual MRESULT DragDrop(DRAGINFO* info);
  virtual MRESULT DragHelp(DRAGINFO* info);
  virtual MRESULT DragOver(DRAGINFO* info, USHORT indicator, USHORT operation);
  virtual MRESULT Paint();
  virtual MRESULT SizeEvent(USHORT cx, USHORT cy);
  virtual MRESULT Command(ULONG command, USHORT source, USHORT pointer);
  virtual MRESULT Control(USHORT id, USHORT notification, MPARAM data);
  virtual MRESULT MeasureItem(USHORT id, MPARAM item);
  virtual MRESULT DrawItem(USHORT id, MPARAM item);
  virtual MRESULT MouseMove(USHORT x, USHORT y, USHORT hit, USHORT flags);

  virtual BOOL MoveTo(LONG x, LONG y);
  virtual BOOL MoveTo(LONG x, LONG y, LONG cx, LONG cy);
  virtual BOOL Resize(LONG cx, LONG cy);
  virtual GuiWindow* QueryActive() const;
  virtual BOOL Activate();
  virtual BOOL SetPresParam(ULONG id, ULONG size, const void* value);
  virtual BOOL RemovePresParam(ULONG id);
  virtual ULONG QueryPresParam(ULONG id1, ULONG id2, ULONG& found, ULONG size, void* value,
                               ULONG options) const;
  // A font such as "10.Helv".
  virtual BOOL SetFontNameSize(const char* font);
  virtual BOOL InvalidateRect(const RECTL* rect, ULONG children);
  virtual BOOL PostMsg(ULONG msg, MPARAM mp1, MPARAM mp2) const;
  virtual MRESULT SendMsg(ULONG msg, MPARAM mp1, MPARAM mp2) const;

  // Binding. Create, LoadDlg and CreateStd make a window the object owns;
  // each returns nonzero when the window was made and leaves the object
  // unbound otherwise.
  virtual BOOL Create(const char* windowClass, const char* text, ULONG style, GuiWindow* parent, LONG x,
                      LONG y, LONG cx, LONG cy, GuiWindow* owner, GuiWindow* behind, ULONG id,
                      void* controlData, void* presParams);
  virtual BOOL LoadDlg(GuiWindow* parent, GuiWindow* owner, GuiModule& module, ULONG id, void* createParams);
  virtual BOOL CreateStd(GuiWindow* parent, ULONG frameStyle, ULONG& createFlags, const char* clientClass,
                         const char* title, ULONG clientStyle, GuiModule& module, ULONG id, HWND& client);
  // Binds to the child `id` of `parent`; false when there is none.
  virtual BOOL Attach(GuiWindow& parent, ULONG id, int owns);
  // Binds the object to `handle` (after undoing any earlier binding). With
  // `owns` the object destroys the window when it detaches. Handle 0 only
  // sets the ownership flag. A window bound to another object keeps that
  // binding: the attach is reported on the standard error stream, this
  // object stays unbound and the result is false.
  virtual BOOL Attach(HWND handle, int owns);
  // Unbinds: the window gets its previous procedure back and, when owned, is
  // destroyed.
  virtual void Detach();
  // The object bound to `handle`, or null.
  static GuiWindow* Find(HWND handle);

  virtual MRESULT DispatchEvent(ULONG msg, MPARAM mp1, MPARAM mp2);
  virtual void AddHandler(EventHandler& handler);
  virtual MRESULT Event(ULONG msg, MPARAM mp1, MPARAM mp2);
  // Removes every attachment of `handler`.
  virtual void RemoveHandler(EventHandler& handler);
  // The window's previous procedure for this message.
  virtual MRESULT DefEvent(ULONG msg, MPARAM mp1, MPARAM mp2);
  // The window procedure installed on every bound window.
  static MRESULT EventRouter(HWND handle, ULONG msg, MPARAM mp1, MPARAM mp2);

  virtual BOOL ValidateRect(const RECTL* rect, ULONG children);
  virtual BOOL UpdateWindow();
  // Takes the focus when this process has it; otherwise the window gets it
  // when its parent is next activated.
  virtual BOOL SetFocus();
  virtual GuiWindow* QueryFocus() const;

  // Registry entry and exit.
  virtual void SetHandle(HWND handle);
  virtual void ResetHandle();

  virtual MRESULT SetBorderSize(LONG cx, LONG cy);
  virtual MRESULT QueryBorderSize(POINTL& size) const;
  virtual MRESULT MoveEvent();
  virtual MRESULT Help(ULONG command, USHORT source, USHORT pointer);
  virtual MRESULT SysCommand(ULONG command, USHORT source, USHORT pointer);

  // The handlers attached to this window, in the order of attachment.
  const SOMVector& handlers() const { return handlers_; }

private:
  friend class WindowRegistry;
  friend class EventHandler;
  ULONG style_bit(ULONG bit) const;
  void set_style_bit(ULONG bit, ULONG on);
  bool query_position(SWP& swp) const;

  HWND handle_ = 0;
  ULONG flashing_ = 0;
  ULONG update_ = 0;
  bool owns_ = false;
  PFNWP previous_ = nullptr;
  SOMVector handlers_;
  char* text_ = nullptr;
  GuiWindow* bucket_next_ = nullptr;
  GuiWindow** bucket_link_ = nullptr;
};

// A filter attached to windows: it sees each message of those windows before
// the window object does.
class GuiWindow::EventHandler : public virtual SOMObject {
public:
  // A handler is attached to windows one by one: a copy is attached to none
  // and assignment changes nothing.
  EventHandler& operator=(const EventHandler&) { return *this; }
  EventHandler() = default;
  EventHandler(const EventHandler&) : SOMObject() {}
  ~EventHandler() override;
  const char* somGetClassName() const override { return "GuiWindow::EventHandler"; }

  // Nonzero when the handler has dealt with the message, whose value is
  // then `result`.
  virtual BOOL Event(GuiWindow& window, ULONG msg, MPARAM mp1, MPARAM mp2, MRESULT& result) = 0;
  virtual void AddWindow(GuiWindow& window);
  virtual void RemoveWindow(GuiWindow& window);

  const SOMVector& windows() const { return windows_; }

private:
  SOMVector windows_;
};

// Asks before a window closes from its system menu (or anything else that
// sends the close system command), when its confirm flag is set.
class CloseEventHandler : public GuiWindow::EventHandler {
public:
  CloseEventHandler& operator=(const CloseEventHandler& other);
  CloseEventHandler() = default;
  CloseEventHandler(const CloseEventHandler& other);
  ~CloseEventHandler() override = default;
  const char* somGetClassName() const override { return "CloseEventHandler"; }

  explicit CloseEventHandler(int confirm) : confirm_(confirm) {}
  BOOL Event(GuiWindow& window, ULONG msg, MPARAM mp1, MPARAM mp2, MRESULT& result) override;

private:
  LONG confirm_ = 0;
};

// Walks the children of a window, top of the z-order first, as objects.
// Next() is null at the end and for a child without a window object.
class GuiWindow::Enumerator : public virtual SOMObject {
public:
  Enumerator& operator=(const Enumerator&) = delete;
  Enumerator(const Enumerator&) = delete;
  ~Enumerator() override;
  const char* somGetClassName() const override { return "GuiWindow::Enumerator"; }

  explicit Enumerator(GuiWindow& parent);
  virtual GuiWindow* Next();

private:
  HENUM enumeration_ = 0;
};

}  // namespace zvx
