/*
 * Binds objects to windows of the window system and routes window messages to their virtual
 * methods. Attach() subclasses a window with EventRouter and enters the object in a registry
 * hashed by handle; creating or loading a window ends there too. A message goes from EventRouter
 * through the object's event handlers to Event(), which splits the parameters and calls the
 * matching method, and often on through DefEvent() to the earlier window procedure. Windows and
 * handlers list each other in two vectors that are changed together. Detach() or WM_DESTROY ends
 * the binding but not the object.
 */
#include "win/window.h"

#include "win/application.h"
#include "win/controls.h"

#include "platform/pmdos.h"

#include <cstdio>
#include <cstring>
#include <mutex>

namespace zvx {

namespace {

// The drag messages.
constexpr ULONG drop_help_msg = 0x032C, drag_over_msg = 0x032E, drop_msg = 0x032F;

// Only a null object gives `otherwise`; an object without a window gives its own handle, which is
// 0.
HWND handle_or(const GuiWindow* w, HWND otherwise) { return w ? w->_get_handle() : otherwise; }

// A handle as the diagnostics show it.
void print_handle(std::FILE* stream, HWND h) {
  std::fprintf(stream, "%p", reinterpret_cast<void*>(std::uintptr_t(h)));
}

}  // namespace

// Handles to objects. The mutex is held only inside SetHandle, ResetHandle
// and Find, never while a window method runs.
class WindowRegistry {
public:
  static constexpr ULONG buckets = 127;

  static void enter(GuiWindow& w, HWND h) {
    std::lock_guard lock(mutex_);
    // An object that already has a handle leaves its old bucket first, so it is never on two
    // chains at once.
    unlink(w);
    w.handle_ = h;
    // A reference to the slot itself, so that the assignment below changes the array. Handle 4223,
    // for instance, goes to slot 4223 % 127 = 32.
    GuiWindow*& head = heads_[h % buckets];
    w.bucket_next_ = head;
    // bucket_link_ is the address of the pointer that leads to an object, either the bucket's head
    // or a neighbour's bucket_next_. With it unlink() can take the object out without searching
    // the chain.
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
  // The caller must hold mutex_. An object on no chain has a null bucket_link_ and is left as it
  // is, so leaving twice does no harm.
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

GuiWindow::~GuiWindow() {
  // Comes first, so that EventRouter can no longer find this object while its handlers and its
  // text go away.
  Detach();
  // Each removal takes the handler's every attachment out of our vector.
  while (handlers_._get_Count() > 0) {
    auto* h = dynamic_cast<EventHandler*>(handlers_[handlers_._get_Count() - 1]);
    // This also takes the window out of the handler's own vector, so the handler's destructor will
    // not reach for a window object that is gone.
    if (h) h->RemoveWindow(*this);
    else handlers_.Remove(handlers_._get_Count() - 1);
  }
  delete[] text_;
}

// --- Attributes -------------------------------------------------------------------

void GuiWindow::_set_flashing(ULONG flashing) {
  flashing_ = flashing;
  WinFlashWindow(handle_, flashing);
}

void GuiWindow::_set_update(ULONG update) {
  update_ = update;
  WinEnableWindowUpdate(handle_, update);
}

// Asks the window afresh on each call and returns a buffer that the object owns. The pointer holds
// only until the next _get_text() or _set_text() or the end of the object. Without a window the
// result is an empty string, not null.
const char* GuiWindow::_get_text() {
  const LONG length = handle_ ? WinQueryWindowTextLength(handle_) : 0;
  char* buffer = new char[std::size_t(length) + 1];
  // Terminated at once, so that an empty text or a query that writes nothing still leaves a proper
  // string.
  buffer[0] = '\0';
  if (length > 0) WinQueryWindowText(handle_, length + 1, buffer);
  delete[] text_;
  text_ = buffer;
  return text_;
}

void GuiWindow::_set_text(const char* text) {
  if (!text) text = "";
  // The copy is made before the old buffer is freed, so `text` may be the very pointer that
  // _get_text() returned.
  char* copy = new char[std::strlen(text) + 1];
  std::strcpy(copy, text);
  delete[] text_;
  text_ = copy;
  WinSetWindowText(handle_, text_);
}

// Null has two meanings here: this object has no window, or the parent window has no object bound
// to it. The owner and sibling getters work the same way.
GuiWindow* GuiWindow::_get_parent() const { return handle_ ? Find(WinQueryWindow(handle_, QW_PARENT)) : nullptr; }

// A null parent stands for the desktop; the last argument asks for a redraw.
void GuiWindow::_set_parent(GuiWindow* parent) { WinSetParent(handle_, handle_or(parent, HWND_DESKTOP), true); }

GuiWindow* GuiWindow::_get_owner() const { return handle_ ? Find(WinQueryWindow(handle_, QW_OWNER)) : nullptr; }

void GuiWindow::_set_owner(GuiWindow* owner) { WinSetOwner(handle_, handle_or(owner, HWND_DESKTOP)); }

GuiWindow* GuiWindow::_get_sibling() const {
  SWP swp;
  return query_position(swp) ? Find(swp.hwndInsertBehind) : nullptr;
}

void GuiWindow::_set_sibling(GuiWindow* behind) {
  // With SWP_ZORDER alone the four zeros for position and size are ignored. A null `behind` puts
  // the window on top.
  WinSetWindowPos(handle_, handle_or(behind, HWND_TOP), 0, 0, 0, 0, SWP_ZORDER);
}

ULONG GuiWindow::_get_style() const { return WinQueryWindowULong(handle_, QWL_STYLE); }
void GuiWindow::_set_style(ULONG style) { WinSetWindowULong(handle_, QWL_STYLE, style); }
USHORT GuiWindow::_get_ID() const { return WinQueryWindowUShort(handle_, QWS_ID); }
void GuiWindow::_set_ID(USHORT id) { WinSetWindowUShort(handle_, QWS_ID, id); }
ULONG GuiWindow::_get_enabled() const { return WinIsWindowEnabled(handle_) ? 1 : 0; }
void GuiWindow::_set_enabled(ULONG enabled) { WinEnableWindow(handle_, enabled != 0); }
ULONG GuiWindow::_get_visible() const { return WinIsWindowVisible(handle_) ? 1 : 0; }
void GuiWindow::_set_visible(ULONG visible) { WinShowWindow(handle_, visible != 0); }

ULONG GuiWindow::style_bit(ULONG bit) const { return (_get_style() & bit) ? 1 : 0; }

// Changes one bit and writes the whole style back, so the other bits keep their values: with style
// 5 and bit 4, switching off gives 1.
void GuiWindow::set_style_bit(ULONG bit, ULONG on) {
  if (!handle_) return;
  const ULONG style = _get_style();
  _set_style(on ? style | bit : style & ~bit);
}

// The pairs from here to _set_savebits() each read one style bit as 0 or 1 and set it for any
// value but 0. Without a window the setters do nothing.
ULONG GuiWindow::_get_animate() const { return style_bit(WS_ANIMATE); }
void GuiWindow::_set_animate(ULONG on) { set_style_bit(WS_ANIMATE, on); }
ULONG GuiWindow::_get_group() const { return style_bit(WS_GROUP); }
void GuiWindow::_set_group(ULONG on) { set_style_bit(WS_GROUP, on); }
ULONG GuiWindow::_get_tabstop() const { return style_bit(WS_TABSTOP); }
void GuiWindow::_set_tabstop(ULONG on) { set_style_bit(WS_TABSTOP, on); }
ULONG GuiWindow::_get_syncpaint() const { return style_bit(WS_SYNCPAINT); }
void GuiWindow::_set_syncpaint(ULONG on) { set_style_bit(WS_SYNCPAINT, on); }
ULONG GuiWindow::_get_clipchildren() const { return style_bit(WS_CLIPCHILDREN); }
void GuiWindow::_set_clipchildren(ULONG on) { set_style_bit(WS_CLIPCHILDREN, on); }
ULONG GuiWindow::_get_clipsiblings() const { return style_bit(WS_CLIPSIBLINGS); }
void GuiWindow::_set_clipsiblings(ULONG on) { set_style_bit(WS_CLIPSIBLINGS, on); }
ULONG GuiWindow::_get_parentclip() const { return style_bit(WS_PARENTCLIP); }
void GuiWindow::_set_parentclip(ULONG on) { set_style_bit(WS_PARENTCLIP, on); }
ULONG GuiWindow::_get_savebits() const { return style_bit(WS_SAVEBITS); }
void GuiWindow::_set_savebits(ULONG on) { set_style_bit(WS_SAVEBITS, on); }

// After a false result swp has no usable contents, so the callers below test the result before
// they read it.
bool GuiWindow::query_position(SWP& swp) const { return handle_ && WinQueryWindowPos(handle_, &swp); }

LONG GuiWindow::_get_left() const {
  SWP swp;
  return query_position(swp) ? swp.x : 0;
}
LONG GuiWindow::_get_width() const {
  SWP swp;
  return query_position(swp) ? swp.cx : 0;
}
LONG GuiWindow::_get_height() const {
  SWP swp;
  return query_position(swp) ? swp.cy : 0;
}
LONG GuiWindow::_get_bottom() const {
  SWP swp;
  // The window system measures upwards from the parent's lower left corner, so y is the bottom
  // edge.
  return query_position(swp) ? swp.y : 0;
}
void GuiWindow::_set_left(LONG x) {
  SWP swp;
  // The other coordinate is read first and handed back unchanged: setting left to 50 on a window
  // at (10, 20) moves it to (50, 20). When the position cannot be read, nothing moves. The three
  // setters below follow the same pattern.
  if (query_position(swp)) MoveTo(x, swp.y);
}
void GuiWindow::_set_bottom(LONG y) {
  SWP swp;
  if (query_position(swp)) MoveTo(swp.x, y);
}
void GuiWindow::_set_width(LONG cx) {
  SWP swp;
  if (query_position(swp)) Resize(cx, swp.cy);
}
void GuiWindow::_set_height(LONG cy) {
  SWP swp;
  if (query_position(swp)) Resize(swp.cx, cy);
}

// --- Event methods ------------------------------------------------------------------

MRESULT GuiWindow::BeginDrag(USHORT, USHORT) { return nullptr; }
// Event() drops what the button methods, Paint() and SizeEvent() return and goes on to DefEvent().
// An override can therefore add to the default processing but not replace it.
MRESULT GuiWindow::Button1Click(USHORT, USHORT) { return nullptr; }
MRESULT GuiWindow::Button1DblClk(USHORT, USHORT) { return nullptr; }
MRESULT GuiWindow::Button1Down(USHORT, USHORT) { return nullptr; }
MRESULT GuiWindow::Button1Up(USHORT, USHORT) { return nullptr; }
MRESULT GuiWindow::Button2Click(USHORT, USHORT) { return nullptr; }
MRESULT GuiWindow::Button2DblClk(USHORT, USHORT) { return nullptr; }
MRESULT GuiWindow::Button2Down(USHORT, USHORT) { return nullptr; }
MRESULT GuiWindow::Button2Up(USHORT, USHORT) { return nullptr; }
MRESULT GuiWindow::Button3Click(USHORT, USHORT) { return nullptr; }
MRESULT GuiWindow::Button3DblClk(USHORT, USHORT) { return nullptr; }
MRESULT GuiWindow::Button3Down(USHORT, USHORT) { return nullptr; }
MRESULT GuiWindow::Button3Up(USHORT, USHORT) { return nullptr; }
// Event() returns the result of the drag methods as it is, with no default processing after them,
// so here an override decides the answer.
MRESULT GuiWindow::DragDrop(DRAGINFO*) { return nullptr; }
MRESULT GuiWindow::DragHelp(DRAGINFO*) { return nullptr; }
MRESULT GuiWindow::DragOver(DRAGINFO*, USHORT, USHORT) { return nullptr; }
MRESULT GuiWindow::Paint() { return nullptr; }
MRESULT GuiWindow::SizeEvent(USHORT, USHORT) { return nullptr; }

// Packs the arguments back into the two message parameters from which Event() took them. An
// override that calls neither this method nor DefEvent() keeps the command from the earlier window
// procedure.
MRESULT GuiWindow::Command(ULONG command, USHORT source, USHORT pointer) {
  return DefEvent(WM_COMMAND, MPFROMLONG(command), MPFROM2SHORT(source, pointer));
}
MRESULT GuiWindow::Control(USHORT id, USHORT notification, MPARAM data) {
  return DefEvent(WM_CONTROL, MPFROM2SHORT(id, notification), data);
}
MRESULT GuiWindow::MeasureItem(USHORT id, MPARAM item) { return DefEvent(WM_MEASUREITEM, MPFROMSHORT(id), item); }
MRESULT GuiWindow::DrawItem(USHORT id, MPARAM item) { return DefEvent(WM_DRAWITEM, MPFROMSHORT(id), item); }
MRESULT GuiWindow::MouseMove(USHORT x, USHORT y, USHORT hit, USHORT flags) {
  return DefEvent(WM_MOUSEMOVE, MPFROM2SHORT(x, y), MPFROM2SHORT(hit, flags));
}
MRESULT GuiWindow::MoveEvent() { return DefEvent(WM_MOVE, nullptr, nullptr); }
MRESULT GuiWindow::Help(ULONG command, USHORT source, USHORT pointer) {
  return DefEvent(WM_HELP, MPFROMLONG(command), MPFROM2SHORT(source, pointer));
}
MRESULT GuiWindow::SysCommand(ULONG command, USHORT source, USHORT pointer) {
  return DefEvent(WM_SYSCOMMAND, MPFROMLONG(command), MPFROM2SHORT(source, pointer));
}

// --- Geometry, state, messages --------------------------------------------------------

BOOL GuiWindow::MoveTo(LONG x, LONG y) { return WinSetWindowPos(handle_, 0, x, y, 0, 0, SWP_NOADJUST | SWP_MOVE); }

// SWP_NOADJUST keeps the window from being sent WM_ADJUSTWINDOWPOS, so it gets no chance to alter
// the values given here.
BOOL GuiWindow::MoveTo(LONG x, LONG y, LONG cx, LONG cy) {
  return WinSetWindowPos(handle_, 0, x, y, cx, cy, SWP_NOADJUST | SWP_MOVE | SWP_SIZE);
}

// Without SWP_MOVE the two zeros for the position are ignored and the lower left corner stays
// where it is.
BOOL GuiWindow::Resize(LONG cx, LONG cy) { return WinSetWindowPos(handle_, 0, 0, 0, cx, cy, SWP_NOADJUST | SWP_SIZE); }

GuiWindow* GuiWindow::QueryActive() const { return handle_ ? Find(WinQueryActiveWindow(handle_)) : nullptr; }

BOOL GuiWindow::Activate() { return WinSetActiveWindow(HWND_DESKTOP, handle_); }

BOOL GuiWindow::SetPresParam(ULONG id, ULONG size, const void* value) { return WinSetPresParam(handle_, id, size, value); }

BOOL GuiWindow::RemovePresParam(ULONG id) { return WinRemovePresParam(handle_, id); }

ULONG GuiWindow::QueryPresParam(ULONG id1, ULONG id2, ULONG& found, ULONG size, void* value, ULONG options) const {
  // Gives the caller a defined value even when the query writes nothing.
  found = 0;
  return WinQueryPresParam(handle_, id1, id2, &found, size, value, options);
}

BOOL GuiWindow::SetFontNameSize(const char* font) {
  if (!font) return false;
  // The size includes the terminating zero: "8.Helv" has 6 characters and is passed with size 7.
  return SetPresParam(PP_FONTNAMESIZE, ULONG(std::strlen(font) + 1), font);
}

BOOL GuiWindow::InvalidateRect(const RECTL* rect, ULONG children) { return WinInvalidateRect(handle_, rect, children); }

// Handle 0 would post to the thread's own queue: an unbound object posts
// nothing.
BOOL GuiWindow::PostMsg(ULONG msg, MPARAM mp1, MPARAM mp2) const {
  return handle_ ? WinPostMsg(handle_, msg, mp1, mp2) : false;
}

MRESULT GuiWindow::SendMsg(ULONG msg, MPARAM mp1, MPARAM mp2) const {
  return handle_ ? WinSendMsg(handle_, msg, mp1, mp2) : nullptr;
}

BOOL GuiWindow::ValidateRect(const RECTL* rect, ULONG children) { return WinValidateRect(handle_, rect, children); }

BOOL GuiWindow::UpdateWindow() { return WinUpdateWindow(handle_); }

BOOL GuiWindow::SetFocus() {
  if (!handle_) return false;
  HWND focus = WinQueryFocus(HWND_DESKTOP);
  ULONG pid = 0, tid = 0;
  // The focus may be taken at once when no window has it or when this process does. If the query
  // for the process fails, the focus is treated as another program's.
  if (!focus || (WinQueryWindowProcess(focus, &pid, &tid) && pid == DosQueryProcessID()))
    return WinFocusChange(HWND_DESKTOP, handle_, 0);
  // Another program has the focus: keep it there, and give this window the
  // focus when its parent is next activated.
  HWND parent = WinQueryWindow(handle_, QW_PARENT);
  return parent && WinSetWindowULong(parent, QWL_HWNDFOCUSSAVE, handle_);
}

GuiWindow* GuiWindow::QueryFocus() const { return Find(WinQueryFocus(HWND_DESKTOP)); }

MRESULT GuiWindow::SetBorderSize(LONG cx, LONG cy) {
  return SendMsg(WM_SETBORDERSIZE, MPFROMLONG(ULONG(cx)), MPFROMLONG(ULONG(cy)));
}

// The window writes through the pointer while it handles the message, so this has to be sent and
// not posted.
MRESULT GuiWindow::QueryBorderSize(POINTL& size) const { return SendMsg(WM_QUERYBORDERSIZE, MPFROMP(&size), nullptr); }

// --- Binding --------------------------------------------------------------------------

BOOL GuiWindow::Create(const char* windowClass, const char* text, ULONG style, GuiWindow* parent, LONG x, LONG y,
                       LONG cx, LONG cy, GuiWindow* owner, GuiWindow* behind, ULONG id, void* controlData,
                       void* presParams) {
  HWND h = WinCreateWindow(handle_or(parent, HWND_DESKTOP), windowClass, text, style, x, y, cx, cy,
                           handle_or(owner, HWND_DESKTOP), handle_or(behind, HWND_TOP), id, controlData,
                           presParams);
  if (!h) {
    // A failed creation ends the earlier binding too, just as Attach() does after a successful
    // one, so the object never goes on with its old window.
    Detach();
    return false;
  }
  // The object owns the new window, so Detach() will destroy it. Messages sent during creation,
  // WM_CREATE among them, came before the binding and did not reach the object.
  return Attach(h, 1);
}

BOOL GuiWindow::LoadDlg(GuiWindow* parent, GuiWindow* owner, GuiModule& module, ULONG id, void* createParams) {
  // Attach() finds WinDefDlgProc in place and keeps it as the previous procedure, so DefEvent()
  // gives the standard dialog behaviour.
  HWND h = WinLoadDlg(handle_or(parent, HWND_DESKTOP), handle_or(owner, HWND_DESKTOP), WinDefDlgProc,
                      module._get_handle(), id, createParams);
  if (!h) {
    Detach();
    return false;
  }
  return Attach(h, 1);
}

BOOL GuiWindow::CreateStd(GuiWindow* parent, ULONG frameStyle, ULONG& createFlags, const char* clientClass,
                          const char* title, ULONG clientStyle, GuiModule& module, ULONG id, HWND& client) {
  // The caller reads 0 when the creation fails. Only the frame is bound to this object; the
  // client's handle is merely passed back.
  client = 0;
  HWND h = WinCreateStdWindow(handle_or(parent, HWND_DESKTOP), frameStyle, &createFlags, clientClass, title,
                              clientStyle, module._get_handle(), id, &client);
  if (!h) {
    Detach();
    return false;
  }
  return Attach(h, 1);
}

BOOL GuiWindow::Attach(GuiWindow& parent, ULONG id, int owns) {
  // Searches the direct children of `parent`. A parent without a window and an unknown identifier
  // are both treated as a failed creation.
  HWND h = parent._get_handle() ? WinWindowFromID(parent._get_handle(), id) : 0;
  if (!h) {
    Detach();
    return false;
  }
  return Attach(h, owns);
}

BOOL GuiWindow::Attach(HWND handle, int owns) {
  // The old binding ends before the lookup below, so an object that attaches again to a window it
  // does not own is not refused because of itself.
  Detach();
  if (handle == 0) {
    owns_ = owns & 1;
    return false;
  }
  // A window already bound keeps its binding: a second object would make
  // the router its own previous procedure, and DefEvent would call itself.
  if (GuiWindow* existing = Find(handle)) {
    std::fprintf(stderr, "***ERROR*** Attempting to attach %s to an already attached window!\n", somGetClassName());
    std::fprintf(stderr, "***ERROR*** Existing window object was a %s, ID %u, handle ", existing->somGetClassName(),
                 unsigned(existing->_get_ID()));
    print_handle(stderr, handle);
    std::fprintf(stderr, ".\n");
    return false;
  }
  // Nothing may send this window a message between here and the assignment to previous_:
  // EventRouter would not find the object yet, or DefEvent() would have no procedure to call.
  PFNWP previous = WinSubclassWindow(handle, EventRouter);
  // The desktop and the object window take no procedure of ours but are
  // still found through the registry; any other refusal means no window.
  if (!previous && handle != HWND_DESKTOP && handle != HWND_OBJECT) return false;
  SetHandle(handle);
  previous_ = previous;
  // Only the lowest bit tells ownership: 1 and 3 own the window, 0 and 2 do not.
  owns_ = owns & 1;
  return true;
}

void GuiWindow::Detach() {
  if (handle_ == 0) {
    if (bucket_link_)
      std::fprintf(stderr, "***ERROR*** %s has handle = 0, but is still on a hash list !\n", somGetClassName());
    return;
  }
  // Kept in a local because ResetHandle() clears handle_ before the window is destroyed.
  HWND handle = handle_;
  // Null for the desktop and the object window, where there is no procedure to put back.
  if (previous_) {
    WinSubclassWindow(handle, previous_);
    previous_ = nullptr;
  }
  ResetHandle();
  // Comes last, when the earlier procedure is back and the registry has let go of the object. The
  // messages of the destruction then go to that procedure and not to an object that may be in its
  // own destructor.
  if (owns_) WinDestroyWindow(handle);
}

void GuiWindow::SetHandle(HWND handle) { WindowRegistry::enter(*this, handle); }

void GuiWindow::ResetHandle() { WindowRegistry::leave(*this); }

GuiWindow* GuiWindow::Find(HWND handle) { return WindowRegistry::find(handle); }

// --- Routing ----------------------------------------------------------------------------

MRESULT GuiWindow::EventRouter(HWND handle, ULONG msg, MPARAM mp1, MPARAM mp2) {
  // A window procedure is given only a handle, so the object is looked up anew for each message.
  // The registry's lock is released when Find() returns, which lets event methods attach and look
  // up windows themselves.
  if (GuiWindow* w = Find(handle)) return w->DispatchEvent(msg, mp1, mp2);
  std::printf("GuiWindow::Event: window ");
  print_handle(stdout, handle);
  std::printf(" cannot be found!\n");
  return nullptr;
}

MRESULT GuiWindow::DispatchEvent(ULONG msg, MPARAM mp1, MPARAM mp2) {
  // Newest first; a handler may detach handlers (itself too) as it runs.
  for (ULONG i = handlers_._get_Count(); i > 0; --i) {
    // A handler may have shortened the vector. With three handlers, if the newest removes two as
    // it runs, i = 2 lies past the end and is skipped, and i = 1 still gets its turn.
    if (i > handlers_._get_Count()) continue;
    auto* h = dynamic_cast<EventHandler*>(handlers_[i - 1]);
    MRESULT result = nullptr;
    // The first handler that returns true ends the matter: neither the older handlers nor Event()
    // see the message.
    if (h && h->Event(*this, msg, mp1, mp2, result)) return result;
  }
  return Event(msg, mp1, mp2);
}

void GuiWindow::AddHandler(EventHandler& handler) { handler.AddWindow(*this); }

void GuiWindow::RemoveHandler(EventHandler& handler) { handler.RemoveWindow(*this); }

namespace {

// A notebook tells its owner of a turned page, a deleted page and a new page
// size; when the notebook (a child of the owner with that identifier) is
// bound to a notebook object, that object's event method hears of it first.
// The notification's data is read only once the sender is known to be a
// notebook that this window owns.
void hand_to_notebook(HWND owner, USHORT id, USHORT code, MPARAM data) {
  if (code != BKN_PAGESELECTED && code != BKN_PAGEDELETED && code != BKN_NEWPAGESIZE) return;
  const HWND child = WinWindowFromID(owner, id);
  auto* book = dynamic_cast<GuiNotebook*>(GuiWindow::Find(child));
  char kind[8] = "";
  // The object's type alone does not prove what the window is, since Attach() does not compare the
  // two; hence the look at the window's class name.
  if (!book || WinQueryWindow(child, QW_OWNER) != owner || !WinQueryClassName(child, sizeof kind, kind) ||
      std::strcmp(kind, WC_NOTEBOOK) != 0)
    return;
  if (code == BKN_NEWPAGESIZE) {
    // With this code the data is the notebook's handle itself; with the other two it is a pointer
    // to a structure, tested for null before use.
    if (HWNDFROMMP(data) == child) book->PageResized();
  } else if (code == BKN_PAGESELECTED) {
    const auto* turn = static_cast<const PAGESELECTNOTIFY*>(data);
    if (turn && turn->hwndBook == child) book->PageChanged(turn->ulPageIdCur, turn->ulPageIdNew);
  } else {
    const auto* gone = static_cast<const DELETENOTIFY*>(data);
    if (gone && gone->hwndBook == child) book->PageDeleted(gone->hwndPage);
  }
}

}  // namespace

MRESULT GuiWindow::Event(ULONG msg, MPARAM mp1, MPARAM mp2) {
  // The first short is the low half of a parameter, the second the high half. A WM_SIZE to 640 by
  // 480 arrives with lo2 = 640 and hi2 = 480.
  const USHORT lo1 = SHORT1FROMMP(mp1), hi1 = SHORT2FROMMP(mp1);
  const USHORT lo2 = SHORT1FROMMP(mp2), hi2 = SHORT2FROMMP(mp2);
  // The button and paint methods run before default processing.
  auto then_default = [&](MRESULT) { return DefEvent(msg, mp1, mp2); };
  switch (msg) {
    case WM_DESTROY: {
      // The window system destroys the window: the object lives on, unbound.
      MRESULT result = DefEvent(msg, mp1, mp2);
      // Cleared without subclassing back, as the window is going away. It must come after
      // DefEvent(), which needs both previous_ and handle_. A later Detach() sees handle 0 and
      // does not destroy the window again.
      previous_ = nullptr;
      ResetHandle();
      return result;
    }
    case WM_MOVE: return MoveEvent();
    // The argument is evaluated before then_default() is entered, so the event method has finished
    // when DefEvent() starts.
    case WM_SIZE: return then_default(SizeEvent(lo2, hi2));
    case WM_COMMAND: return Command(LONGFROMMP(mp1), lo2, hi2);
    case WM_SYSCOMMAND: return SysCommand(LONGFROMMP(mp1), lo2, hi2);
    case WM_HELP: return Help(LONGFROMMP(mp1), lo2, hi2);
    case WM_PAINT: return then_default(Paint());
    case WM_CONTROL:
      hand_to_notebook(_get_handle(), lo1, hi1, mp2);
      return Control(lo1, hi1, mp2);
    case WM_DRAWITEM: return DrawItem(lo1, mp2);
    case WM_MEASUREITEM: return MeasureItem(lo1, mp2);
    case WM_MOUSEMOVE: return MouseMove(lo1, hi1, lo2, hi2);
    case WM_BUTTON1DOWN: return then_default(Button1Down(lo1, hi1));
    case WM_BUTTON1UP: return then_default(Button1Up(lo1, hi1));
    case WM_BUTTON1DBLCLK: return then_default(Button1DblClk(lo1, hi1));
    case WM_BUTTON2DOWN: return then_default(Button2Down(lo1, hi1));
    case WM_BUTTON2UP: return then_default(Button2Up(lo1, hi1));
    case WM_BUTTON2DBLCLK: return then_default(Button2DblClk(lo1, hi1));
    case WM_BUTTON3DOWN: return then_default(Button3Down(lo1, hi1));
    case WM_BUTTON3UP: return then_default(Button3Up(lo1, hi1));
    case WM_BUTTON3DBLCLK: return then_default(Button3DblClk(lo1, hi1));
    case WM_BUTTON1CLICK: return then_default(Button1Click(lo1, hi1));
    case WM_BUTTON2CLICK: return then_default(Button2Click(lo1, hi1));
    case WM_BUTTON3CLICK: return then_default(Button3Click(lo1, hi1));
    case WM_BEGINDRAG: return BeginDrag(lo1, hi1);
    case drop_help_msg:
    case drag_over_msg:
    case drop_msg: {
      auto* info = static_cast<DRAGINFO*>(PVOIDFROMMP(mp1));
      // Access must be gained before the structure is read, and it is given up again right after
      // the event method. An override therefore must not keep `info` for later.
      DrgAccessDraginfo(info);
      MRESULT result = msg == drag_over_msg ? DragOver(info, lo2, hi2) : msg == drop_msg ? DragDrop(info) : DragHelp(info);
      DrgFreeDraginfo(info);
      return result;
    }
    default: return DefEvent(msg, mp1, mp2);
  }
}

// There is no previous procedure while the object has no window, nor for the desktop and the
// object window. The message is then reported on stderr and answered with null.
MRESULT GuiWindow::DefEvent(ULONG msg, MPARAM mp1, MPARAM mp2) {
  if (previous_) return previous_(handle_, msg, mp1, mp2);
  std::fprintf(stderr, "***ERROR*** EventFN is NULL in %s:DefEvent, handle = ", somGetClassName());
  print_handle(stderr, handle_);
  std::fprintf(stderr, "\n");
  return nullptr;
}

// --- Event handlers ----------------------------------------------------------------------

namespace {

// Removes every occurrence of `element`, scanning from the end.
void remove_all(SOMVector& v, const SOMObject* element) {
  // i stays one above the index because an unsigned counter cannot go below 0. A removal shifts
  // only entries that were already looked at, so none is missed.
  for (ULONG i = v._get_Count(); i > 0; --i)
    if (v[i - 1] == element) v.Remove(i - 1);
}

}  // namespace

// Takes the handler off its windows, so that none of them goes on calling an object that is gone.
GuiWindow::EventHandler::~EventHandler() {
  while (windows_._get_Count() > 0) {
    auto* w = dynamic_cast<GuiWindow*>(windows_[windows_._get_Count() - 1]);
    if (w) RemoveWindow(*w);
    else windows_.Remove(windows_._get_Count() - 1);
  }
}

void GuiWindow::EventHandler::AddWindow(GuiWindow& window) {
  // If the second append fails, the first is taken back, so a window never holds a handler that
  // does not know of it. Nothing prevents a second entry: a handler added twice sees a message
  // twice unless it returns true the first time.
  if (window.handlers_.Append(this) && !windows_.Append(&window)) remove_all(window.handlers_, this);
}

// Removes every entry of the pair on both sides, so one call undoes any number of AddWindow()
// calls.
void GuiWindow::EventHandler::RemoveWindow(GuiWindow& window) {
  remove_all(window.handlers_, this);
  remove_all(windows_, &window);
}

CloseEventHandler::CloseEventHandler(const CloseEventHandler& other)
    : SOMObject(), EventHandler(other), confirm_(other.confirm_) {}

// Only the setting is copied; the target stays attached to its own windows.
CloseEventHandler& CloseEventHandler::operator=(const CloseEventHandler& other) {
  confirm_ = other.confirm_;
  return *this;
}

BOOL CloseEventHandler::Event(GuiWindow& window, ULONG msg, MPARAM mp1, MPARAM, MRESULT& result) {
  if (msg != WM_SYSCOMMAND || LONGFROMMP(mp1) != SC_CLOSE || !confirm_) return false;
  HWND owner = window._get_handle() ? window._get_handle() : HWND_DESKTOP;
  const ULONG answer = WinMessageBox(HWND_DESKTOP, owner, "Press OK to exit the program", "Confirm closure", 0,
                                     MB_OKCANCEL | MB_QUERY | MB_DEFBUTTON2 | MB_MOVEABLE);
  // False lets the close request go on to the older handlers and to Event(). Any other answer, a
  // message box that failed included, ends the message here and the window stays open.
  if (answer == MBID_OK) return false;
  result = nullptr;
  return true;
}

// --- Enumerator ----------------------------------------------------------------------------

GuiWindow::Enumerator::Enumerator(GuiWindow& parent)
    : enumeration_(parent._get_handle() ? WinBeginEnumWindows(parent._get_handle()) : 0) {}

GuiWindow::Enumerator::~Enumerator() {
  // The value is 0 when the parent had no window, and then there is no enumeration to end.
  if (enumeration_) WinEndEnumWindows(enumeration_);
}

// Null marks the end of the enumeration but also a child window that has no object, so a caller
// cannot tell the two apart by the result.
GuiWindow* GuiWindow::Enumerator::Next() {
  if (!enumeration_) return nullptr;
  HWND h = WinGetNextWindow(enumeration_);
  return h ? Find(h) : nullptr;
}

}  // namespace zvx
