/*
 * Gives C++ objects the interface of the platform's standard controls: title bars, menus, scroll
 * bars, bevelled windows, buttons, entry fields, list boxes, spin buttons, notebooks and
 * containers. A call packs its arguments into two message parameters, sends them to the bound
 * window with SendMsg and unpacks the reply with the small helpers below, so the control itself
 * holds most of the state. Members mirror a value where the painter reads it or where one message
 * must carry two values and a setter changes just one. The Create methods choose a window class
 * and style bits and leave the rest to GuiWindow::Create. Two Event overrides let the object see a
 * selection or click before the normal handling goes on.
 */
#include "win/controls.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace zvx {

namespace {

// List-box item positions.
constexpr SHORT lit_end = LIT_END, lit_first = LIT_FIRST, lit_cursor = LIT_CURSOR;

// Notebook page orders and delete ranges.
constexpr USHORT page_orders[] = {BKA_FIRST, BKA_LAST, BKA_NEXT, BKA_PREV, BKA_TOP};
// Indexed like the notebook's sizes_: entries 0 and 1 are the width and height of major tabs, 2
// and 3 of minor tabs, 4 and 5 of page buttons. Both halves of a pair name the same kind because
// they travel in one message.
constexpr USHORT dimension_kind[] = {BKA_MAJORTAB, BKA_MAJORTAB, BKA_MINORTAB, BKA_MINORTAB, BKA_PAGEBUTTON,
                                     BKA_PAGEBUTTON};

// The control classes by number.
constexpr const char* class_of_titlebar = "#9";

// Callers cast 16-bit values to ULONG before calling, which selects this overload by exact match
// and leaves the upper half of the parameter zero.
MPARAM mp(ULONG v) { return MPFROMLONG(v); }
// Goes through ULONG so that a negative number keeps its bit pattern: -1 arrives as all bits set.
MPARAM mp(LONG v) { return MPFROMLONG(ULONG(v)); }
// Accepts any object pointer, const or not, although some messages make the control write through
// the address, as MM_QUERYITEM does with the item in GuiMenu::Attach. The type therefore does not
// tell whether the pointed-to data may change.
MPARAM mp(const void* p) { return MPFROMP(p); }
// The first argument lands in the low 16 bits and the second in the high 16 bits: pair(5, 1) is
// 0x00010005. Swapping them still compiles, so check the order each message expects.
MPARAM pair(USHORT lo, USHORT hi) { return MPFROM2SHORT(lo, hi); }
// A 16-bit argument, zero-extended.
MPARAM sh(SHORT v) { return MPFROMSHORT(USHORT(v)); }
// The whole 32-bit reply, for handles, styles and long positions. Callers that need a sign cast it
// to LONG.
ULONG r32(MRESULT r) { return LONGFROMMR(r); }
// Keeps the low half of the reply and reads it as signed, so 0xFFFF becomes -1. The error and
// "none" values of the 16-bit messages come out negative this way.
SHORT r16(MRESULT r) { return SHORT(SHORT1FROMMR(r)); }
// Tests all 32 bits and yields exactly 0 or 1. Casting a reply to a narrower type instead could
// lose a bit set in its upper half.
BOOL truth(MRESULT r) { return r32(r) != 0; }

}  // namespace

// --- Title bar -------------------------------------------------------------------------

ULONG GuiTitleBar::_get_highlight() const { return r32(SendMsg(TBM_QUERYHILITE, nullptr, nullptr)); }
void GuiTitleBar::_set_highlight(ULONG on) { SendMsg(TBM_SETHILITE, mp(on), nullptr); }

BOOL GuiTitleBar::Create(const char* text, GuiWindow* parent, LONG x, LONG y, LONG cx, LONG cy, GuiWindow* owner,
                         GuiWindow* behind, ULONG id, void* presParams) {
  // The nullptr before presParams is the place for control data. Only entry fields and spin
  // buttons in this library fill it, with a block describing their initial state.
  return GuiWindow::Create(class_of_titlebar, text, WS_VISIBLE, parent, x, y, cx, cy, owner, behind, id, nullptr,
                           presParams);
}

// --- Menus -------------------------------------------------------------------------------

void GuiMenu::Select(USHORT, USHORT) {}

// The hook runs first and the message then goes on to GuiWindow::Event in every case, so nothing
// done in Select can hold the selection back. Select gets the low half of the first parameter and
// the high half of the second.
MRESULT GuiMenu::Event(ULONG m, MPARAM mp1, MPARAM mp2) {
  if (m == MM_SELECTITEM) Select(SHORT1FROMMP(mp1), SHORT2FROMMP(mp2));
  return GuiWindow::Event(m, mp1, mp2);
}

SHORT GuiMenu::AddItem(USHORT id, const char* text, USHORT style, USHORT attributes, SHORT position) {
  // MIT_ERROR keeps a missing window distinct from 0, which is a real item position.
  if (!_get_handle()) return SHORT(MIT_ERROR);
  MENUITEM item;
  item.iPosition = position;
  item.afStyle = style;
  item.afAttribute = attributes;
  item.id = id;
  // The text is handed over as it is, null included, whereas SetItemText turns null into an empty
  // string.
  return r16(SendMsg(MM_INSERTITEM, mp(&item), mp(text)));
}

// Adds a text item that opens another menu. The submenu's window handle is read at this moment, so
// the submenu must already have been created or attached.
SHORT GuiMenu::AddSubMenu(USHORT id, const char* text, GuiMenu& submenu, USHORT attributes, SHORT position) {
  if (!_get_handle()) return SHORT(MIT_ERROR);
  MENUITEM item;
  item.iPosition = position;
  item.afStyle = MIS_TEXT | MIS_SUBMENU;
  item.afAttribute = attributes;
  item.id = id;
  item.hwndSubMenu = submenu._get_handle();
  return r16(SendMsg(MM_INSERTITEM, mp(&item), mp(text)));
}

// Item attributes are looked for in the submenus too.
BOOL GuiMenu::set_flag(USHORT id, USHORT flag, bool on) {
  // The second parameter is a mask and a value. Checking an item sends (MIA_CHECKED, MIA_CHECKED),
  // unchecking it sends (MIA_CHECKED, 0); attributes outside the mask stay as they were.
  return truth(SendMsg(MM_SETITEMATTR, pair(id, 1), pair(flag, on ? flag : 0)));
}

BOOL GuiMenu::has_flag(USHORT id, USHORT flag) const {
  // The reply is masked again with the flag, so the answer depends on that one bit alone.
  return (SHORT1FROMMR(SendMsg(MM_QUERYITEMATTR, pair(id, 1), mp(ULONG(flag)))) & flag) != 0;
}

BOOL GuiMenu::CheckItem(USHORT id, ULONG state) { return set_flag(id, MIA_CHECKED, state != 0); }
// The control stores the opposite, a disabled bit, so the test is inverted: state 1 clears
// MIA_DISABLED and state 0 sets it.
BOOL GuiMenu::EnableItem(USHORT id, ULONG state) { return set_flag(id, MIA_DISABLED, state == 0); }
BOOL GuiMenu::FrameItem(USHORT id, ULONG state) { return set_flag(id, MIA_FRAMED, state != 0); }
BOOL GuiMenu::HighlightItem(USHORT id, ULONG state) { return set_flag(id, MIA_HILITED, state != 0); }
BOOL GuiMenu::UndismissableItem(USHORT id, ULONG state) { return set_flag(id, MIA_NODISMISS, state != 0); }
BOOL GuiMenu::IsItemChecked(USHORT id) const { return has_flag(id, MIA_CHECKED); }
// The handle is tested first because of the negation: a reply without the disabled bit reads as
// "enabled", which an object with no window must not report.
BOOL GuiMenu::IsItemEnabled(USHORT id) const { return _get_handle() && !has_flag(id, MIA_DISABLED); }
BOOL GuiMenu::IsItemFramed(USHORT id) const { return has_flag(id, MIA_FRAMED); }
BOOL GuiMenu::IsItemHighlighted(USHORT id) const { return has_flag(id, MIA_HILITED); }
BOOL GuiMenu::IsItemUndismissable(USHORT id) const { return has_flag(id, MIA_NODISMISS); }
BOOL GuiMenu::IsItemValid(USHORT id) const { return truth(SendMsg(MM_ISITEMVALID, pair(id, 1), nullptr)); }

USHORT GuiMenu::ItemIDFromPosition(SHORT position) const {
  // Without a window the answer is MID_NONE and not 0, so it cannot be taken for an item whose id
  // is 0.
  return _get_handle() ? SHORT1FROMMR(SendMsg(MM_ITEMIDFROMPOSITION, sh(position), nullptr)) : MID_NONE;
}

SHORT GuiMenu::ItemPositionFromID(USHORT id) const {
  return _get_handle() ? r16(SendMsg(MM_ITEMPOSITIONFROMID, pair(id, 1), nullptr)) : SHORT(MIT_NONE);
}

USHORT GuiMenu::QueryItemAttr(USHORT id, USHORT mask) const {
  // Unlike has_flag, this returns the low half of the reply without masking it here; the mask goes
  // to the control, which selects the attributes.
  return SHORT1FROMMR(SendMsg(MM_QUERYITEMATTR, pair(id, 1), mp(ULONG(mask))));
}

SHORT GuiMenu::QueryItemCount() const { return r16(SendMsg(MM_QUERYITEMCOUNT, nullptr, nullptr)); }

USHORT GuiMenu::QuerySelItemID() const {
  // The low half is unused by this message; the 1 in the high half asks for a selection inside
  // submenus as well.
  return _get_handle() ? SHORT1FROMMR(SendMsg(MM_QUERYSELITEMID, pair(0, 1), nullptr)) : MID_NONE;
}

SHORT GuiMenu::RemoveItem(USHORT id) { return r16(SendMsg(MM_REMOVEITEM, pair(id, 1), nullptr)); }

BOOL GuiMenu::SetItemAttr(USHORT id, USHORT mask, USHORT value) {
  return truth(SendMsg(MM_SETITEMATTR, pair(id, 1), pair(mask, value)));
}

BOOL GuiMenu::SetItemText(USHORT id, const char* text) {
  // Here the first parameter is the bare id, without the submenu flag that the attribute messages
  // carry in the high half.
  return truth(SendMsg(MM_SETITEMTEXT, mp(ULONG(id)), mp(text ? text : "")));
}

SHORT GuiMenu::QueryItemText(USHORT id, char* buffer, SHORT size) const {
  // A missing or empty buffer is refused before anything is sent. Otherwise the buffer is made an
  // empty string first, so the caller can read it even when the control stores nothing.
  if (!buffer || size <= 0) return 0;
  buffer[0] = '\0';
  return r16(SendMsg(MM_QUERYITEMTEXT, pair(id, USHORT(size)), mp(buffer)));
}

SHORT GuiMenu::QueryItemTextLength(USHORT id) const {
  return r16(SendMsg(MM_QUERYITEMTEXTLENGTH, mp(ULONG(id)), nullptr));
}

BOOL GuiMenu::SetItemHandle(USHORT id, ULONG handle) {
  return truth(SendMsg(MM_SETITEMHANDLE, mp(ULONG(id)), mp(handle)));
}

// Binds this object to the submenu window of one item of another menu. When that fails, the object
// loses its earlier binding as well and does not keep showing the old menu. The id is cut to 16
// bits for the message.
BOOL GuiMenu::Attach(GuiMenu& menu, ULONG id, int owns) {
  MENUITEM item;
  // The order of the tests matters: the item block has contents worth reading only after
  // MM_QUERYITEM has succeeded, so hwndSubMenu is looked at last. An item without a submenu counts
  // as a failure.
  if (!menu._get_handle() || !truth(menu.SendMsg(MM_QUERYITEM, pair(USHORT(id), 1), mp(&item))) ||
      !item.hwndSubMenu) {
    Detach();
    return false;
  }
  return GuiWindow::Attach(item.hwndSubMenu, owns);
}

// Declaring an Attach in GuiMenu hides the overloads of the base class, so this one passes the
// parent-and-id form through. An argument whose static type is GuiMenu selects the submenu form
// above instead.
BOOL GuiMenu::Attach(GuiWindow& parent, ULONG id, int owns) { return GuiWindow::Attach(parent, id, owns); }

BOOL GuiMenu::Load(GuiWindow* owner, GuiModule& module, ULONG id) {
  // Without an owner the menu is one to pop up.
  HWND h = WinLoadMenu(owner ? owner->_get_handle() : HWND_OBJECT, module._get_handle(), id);
  // A failed load also drops the window the object was bound to before, the same rule as in
  // Attach.
  if (!h) {
    Detach();
    return false;
  }
  // The menu window was made by this call, so it is attached with owns set to 1, in contrast to
  // the pop-up constructor, which borrows a submenu and passes 0.
  return GuiWindow::Attach(h, 1);
}

BOOL GuiMenu::Create(const char* text, GuiWindow* parent, LONG x, LONG y, LONG cx, LONG cy, GuiWindow* owner,
                     GuiWindow* behind, ULONG id, void* presParams, Type type) {
  // Only an action bar is created visible. Other types get no style bits at all and stay hidden
  // until something shows them, as Popup does.
  const ULONG style = type == action_bar ? WS_VISIBLE | 0x1 : 0;
  return GuiWindow::Create(WC_MENU, text, style, parent, x, y, cx, cy, owner, behind, id, nullptr, presParams);
}

// Borrows the submenu of the given item without owning it, so the menu it belongs to must outlive
// the use of this object. A constructor cannot return the failure of Attach; it shows later, when
// Popup finds no window and returns false.
GuiPopupMenu::GuiPopupMenu(GuiMenu& menu, ULONG id) { GuiMenu::Attach(menu, id, 0); }

BOOL GuiPopupMenu::Create(const char* text, GuiWindow* parent, LONG x, LONG y, LONG cx, LONG cy, GuiWindow* owner,
                          GuiWindow* behind, ULONG id, void* presParams, Type) {
  // The Type argument is ignored: a pop-up menu is created as a submenu, hence hidden, whatever
  // the caller asks for.
  return GuiMenu::Create(text, parent, x, y, cx, cy, owner, behind, id, presParams, submenu);
}

// `flags` holds further PU_* options; the restraints keep the menu inside
// (menus are drawn within their top-level window, so both mean the same),
// the device says which button or the keyboard works the menu.
BOOL GuiPopupMenu::Popup(GuiWindow* parent, GuiWindow* owner, LONG x, LONG y, ULONG item, Restraints restraints,
                         Device device, ULONG flags) {
  // The menu and the parent both need a window; the position is given relative to the parent. The
  // owner is optional.
  if (!_get_handle() || !parent || !parent->_get_handle()) return false;
  ULONG options = flags;
  if (restraints != none) options |= PU_HCONSTRAIN | PU_VCONSTRAIN;
  // Any other device adds no option here, so the caller then has to supply the matching PU_* bits
  // in flags.
  if (device == mouse) options |= PU_MOUSEBUTTON1;
  if (device == keyboard) options |= PU_KEYBOARD;
  // The window that will receive the menu's messages: the owner when it has a window, otherwise
  // the parent.
  const HWND to = owner && owner->_get_handle() ? owner->_get_handle() : parent->_get_handle();
  return WinPopupMenu(parent->_get_handle(), to, _get_handle(), x, y, LONG(item), options);
}

// --- Scroll bars ---------------------------------------------------------------------------

SHORT GuiScrollBar::_get_thumb() const { return r16(SendMsg(SBM_QUERYPOS, nullptr, nullptr)); }
// Narrowing to USHORT before widening stops sign extension: -1 is sent as 0x0000FFFF, and the
// getter's r16 turns 0xFFFF back into -1.
void GuiScrollBar::_set_thumb(SHORT position) { SendMsg(SBM_SETPOS, mp(ULONG(USHORT(position))), nullptr); }
SHORT GuiScrollBar::_get_first() const { return r16(SendMsg(SBM_QUERYRANGE, nullptr, nullptr)); }
// One reply holds both ends of the range, the first in the low half and the last in the high half.
// A reply of 0x00640000 means a range from 0 to 100.
SHORT GuiScrollBar::_get_last() const { return SHORT(SHORT2FROMMP(SendMsg(SBM_QUERYRANGE, nullptr, nullptr))); }

void GuiScrollBar::set_range(SHORT first, SHORT last) {
  // SBM_SETSCROLLBAR sets position and range together, so the present thumb position is read back
  // and sent again; passing a constant here would move the thumb whenever the range changes.
  SendMsg(SBM_SETSCROLLBAR, mp(ULONG(USHORT(_get_thumb()))), pair(USHORT(first), USHORT(last)));
}
// Each end is changed alone by reading the other from the control just before. Going from 0..10 to
// 5..30, _set_first(5) sends 5..10 and _set_last(30) then sends 5..30.
void GuiScrollBar::_set_first(SHORT first) { set_range(first, _get_last()); }
void GuiScrollBar::_set_last(SHORT last) { set_range(_get_first(), last); }

void GuiScrollBar::_set_nvisible(USHORT n) {
  // The thumb size message needs the visible and the total amount at once, so both are kept in the
  // object. The first of the two setters to be called goes out with whatever value the other
  // member holds.
  nvisible_ = n;
  SendMsg(SBM_SETTHUMBSIZE, pair(nvisible_, ntotal_), nullptr);
}
void GuiScrollBar::_set_ntotal(USHORT n) {
  ntotal_ = n;
  SendMsg(SBM_SETTHUMBSIZE, pair(nvisible_, ntotal_), nullptr);
}

BOOL GuiScrollBar::Create(const char* text, GuiWindow* parent, LONG x, LONG y, LONG cx, LONG cy, GuiWindow* owner,
                          GuiWindow* behind, ULONG id, void* presParams, Direction direction) {
  // A vertical bar adds style bit 1; the horizontal one adds nothing.
  return GuiWindow::Create(WC_SCROLLBAR, text, WS_VISIBLE | (direction == vertical ? 1 : 0), parent, x, y, cx, cy,
                           owner, behind, id, nullptr, presParams);
}

// --- Bevelled windows ------------------------------------------------------------------------

namespace {
// The window words of a "Bevelled" window: text, its length, and the
// horizontal and vertical border widths.
constexpr LONG bevel_border_x = 8, bevel_border_y = 12;
// Marks added to the style of an existing bevelled window by the two Create methods below, on top
// of the bits it was made with.
constexpr ULONG tool_bar_style = 0x1, status_field_style = 0x2;
}  // namespace

// The border kind lives only in this object: the window's paint code finds the object by its
// handle and asks for _get_border. Without the invalidation the old edge would stay on the screen
// until some other repaint.
void GuiBevelled::_set_border(Border border) {
  border_ = border;
  InvalidateRect(nullptr, 0);
}

BOOL GuiBevelled::Create(const char* text, GuiWindow* parent, LONG x, LONG y, LONG cx, LONG cy, GuiWindow* owner,
                         GuiWindow* behind, ULONG id, void* presParams, Border border) {
  // Stored before the window exists, because the window is created visible and its painting takes
  // the edge from this member.
  border_ = border;
  // The "Bevelled" class is registered by a hook that runs when a GuiApplication is constructed,
  // so creation depends on an application object having been made first.
  if (!GuiWindow::Create("Bevelled", text, WS_VISIBLE, parent, x, y, cx, cy, owner, behind, id, nullptr, presParams))
    return false;
  // The widths are stored in window words, not in this object. The class reserves 16 bytes, so the
  // four-byte words at 8 and 12 are the last two. The painter uses the larger width, limited to
  // half the shorter side: 1 and 1 give a single edge line.
  WinSetWindowULong(_get_handle(), bevel_border_x, 1);
  WinSetWindowULong(_get_handle(), bevel_border_y, 1);
  return true;
}

BOOL GuiToolBar::Create(const char* text, GuiWindow* parent, LONG x, LONG y, LONG cx, LONG cy, GuiWindow* owner,
                        GuiWindow* behind, ULONG id, void* presParams) {
  if (!GuiBevelled::Create(text, parent, x, y, cx, cy, owner, behind, id, presParams, raised)) return false;
  // The present style is read and extended, not replaced, so bits such as WS_VISIBLE survive. This
  // can be done only once the window exists, hence after the base class's Create has succeeded.
  _set_style(_get_style() | tool_bar_style);
  return true;
}

BOOL GuiStatusField::Create(const char* text, GuiWindow* parent, LONG x, LONG y, LONG cx, LONG cy,
                            GuiWindow* owner, GuiWindow* behind, ULONG id, void* presParams) {
  // Differs from the tool bar in its sunken edge and its own style mark.
  if (!GuiBevelled::Create(text, parent, x, y, cx, cy, owner, behind, id, presParams, sunken)) return false;
  _set_style(_get_style() | status_field_style);
  return true;
}

// --- Buttons ---------------------------------------------------------------------------------

ULONG GuiButton::_get_checked() const { return r32(SendMsg(BM_QUERYCHECK, nullptr, nullptr)); }
// The state is passed on unreduced, since a three-state button knows more than checked and
// unchecked.
void GuiButton::_set_checked(ULONG state) { SendMsg(BM_SETCHECK, mp(state), nullptr); }

ULONG GuiButton::_get_isdefault() const {
  const ULONG style = _get_style();
  // The low three bits are compared with the push-button kind first, because the default bit is
  // meaningful here only for push buttons. The result is the bit itself, not 1, so compare it with
  // zero.
  return (style & 0x7) == BS_PUSHBUTTON ? style & BS_DEFAULT : 0;
}
void GuiButton::_set_isdefault(ULONG state) { SendMsg(BM_SETDEFAULT, mp(state), nullptr); }
ULONG GuiButton::_get_highlight() const { return r32(SendMsg(BM_QUERYHILITE, nullptr, nullptr)); }
void GuiButton::_set_highlight(ULONG state) { SendMsg(BM_SETHILITE, mp(state), nullptr); }
ULONG GuiButton::_get_checkindex() const { return r32(SendMsg(BM_QUERYCHECKINDEX, nullptr, nullptr)); }

void GuiButton::Click(ULONG) {}

// Click is told of the message before the base class handles it. The message is passed on whatever
// Click does, so overriding Click adds to the button's behaviour and does not replace it.
MRESULT GuiButton::Event(ULONG m, MPARAM mp1, MPARAM mp2) {
  if (m == BM_CLICK) Click(LONGFROMMP(mp1));
  return GuiWindow::Event(m, mp1, mp2);
}

BOOL GuiButton::Create(const char* text, GuiWindow* parent, LONG x, LONG y, LONG cx, LONG cy, GuiWindow* owner,
                       GuiWindow* behind, ULONG id, void* presParams, ULONG style) {
  // The other two Create overloads end here, so style_ is recorded whichever one is called. The
  // style is used exactly as given: a caller of this form must add WS_VISIBLE itself.
  style_ = style;
  return GuiWindow::Create(WC_BUTTON, text, style, parent, x, y, cx, cy, owner, behind, id, nullptr, presParams);
}

BOOL GuiButton::Create(const char* text, GuiWindow* parent, LONG x, LONG y, LONG cx, LONG cy, GuiWindow* owner,
                       GuiWindow* behind, ULONG id, void* presParams, Type type) {
  // Indexed by Type, so the order of entries must follow the order of that enumeration.
  static constexpr ULONG kinds[] = {BS_PUSHBUTTON, BS_CHECKBOX, BS_AUTOCHECKBOX,   BS_3STATE,
                                    BS_AUTO3STATE, BS_RADIOBUTTON, BS_AUTORADIOBUTTON, BS_USERBUTTON};
  // The cast to unsigned turns a negative value into a huge one, so a single comparison catches
  // both ends. Anything out of range becomes a push button.
  const ULONG kind = unsigned(type) < 8 ? kinds[type] : BS_PUSHBUTTON;
  // The combined bits are a ULONG, which selects the overload taking a style and not this one
  // again.
  return Create(text, parent, x, y, cx, cy, owner, behind, id, presParams, WS_VISIBLE | WS_TABSTOP | kind);
}

BOOL GuiButton::Create(GuiWindow* parent, LONG x, LONG y, LONG cx, LONG cy, GuiWindow* owner, GuiWindow* behind,
                       ULONG id, void* presParams, ULONG bitmap, GuiModule& module) {
  bitmap_ = bitmap;
  module_ = module._get_handle();
  // A bitmap button names its picture in the window text as "#" and the resource number: bitmap 42
  // gives "#42". The string has to live until Create returns, hence the named variable.
  const std::string text = "#" + std::to_string(bitmap);
  return Create(text.c_str(), parent, x, y, cx, cy, owner, behind, id, presParams,
                WS_VISIBLE | WS_TABSTOP | BS_BITMAP);
}

// --- Entry fields ------------------------------------------------------------------------------

SHORT GuiEntryField::_get_firstchar() const { return r16(SendMsg(EM_QUERYFIRSTCHAR, nullptr, nullptr)); }
void GuiEntryField::_set_firstchar(SHORT first) { SendMsg(EM_SETFIRSTCHAR, mp(ULONG(USHORT(first))), nullptr); }
USHORT GuiEntryField::_get_minsel() const { return SHORT1FROMMR(SendMsg(EM_QUERYSEL, nullptr, nullptr)); }
// The selection comes back as one reply with its start in the low half and its end in the high
// half. Positions are therefore limited to 16 bits.
USHORT GuiEntryField::_get_maxsel() const { return SHORT2FROMMP(SendMsg(EM_QUERYSEL, nullptr, nullptr)); }
// EM_SETSEL sets both ends, so the one that should stay is read from the control first. The next
// method does the same for the other end.
void GuiEntryField::_set_minsel(USHORT first) { SendMsg(EM_SETSEL, pair(first, _get_maxsel()), nullptr); }
void GuiEntryField::_set_maxsel(USHORT last) { SendMsg(EM_SETSEL, pair(_get_minsel(), last), nullptr); }

void GuiEntryField::_set_maxlength(USHORT limit) {
  // The limit is remembered here and the reply to the message is not examined, so the member holds
  // the value asked for, not one confirmed by the control.
  maxlength_ = limit;
  SendMsg(EM_SETTEXTLIMIT, mp(ULONG(limit)), nullptr);
}

ULONG GuiEntryField::_get_readonly() const { return r32(SendMsg(EM_QUERYREADONLY, nullptr, nullptr)); }
void GuiEntryField::_set_readonly(ULONG on) { SendMsg(EM_SETREADONLY, mp(on), nullptr); }
ULONG GuiEntryField::_get_changed() const { return r32(SendMsg(EM_QUERYCHANGED, nullptr, nullptr)); }

void GuiEntryField::_set_insertmode(ULONG on) {
  // Kept in the object in the same way as the text limit.
  insertmode_ = on;
  SendMsg(EM_SETINSERTMODE, mp(on), nullptr);
}

BOOL GuiEntryField::Clear() { return truth(SendMsg(EM_CLEAR, nullptr, nullptr)); }
BOOL GuiEntryField::Copy() { return truth(SendMsg(EM_COPY, nullptr, nullptr)); }
BOOL GuiEntryField::Cut() { return truth(SendMsg(EM_CUT, nullptr, nullptr)); }
BOOL GuiEntryField::Paste() { return truth(SendMsg(EM_PASTE, nullptr, nullptr)); }

BOOL GuiEntryField::Create(const char* text, GuiWindow* parent, LONG x, LONG y, LONG cx, LONG cy, GuiWindow* owner,
                           GuiWindow* behind, ULONG id, void* presParams, USHORT maxLength, USHORT firstSelected,
                           USHORT lastSelected) {
  // This block is on the stack and is valid only until Create returns, which is enough because the
  // control reads it while it is being created.
  ENTRYFDATA data;
  data.cchEditLimit = maxLength;
  data.ichMinSel = firstSelected;
  data.ichMaxSel = lastSelected;
  // Keeps the remembered limit equal to the one the new control starts with, as _set_maxlength
  // does for later changes.
  maxlength_ = maxLength;
  return GuiWindow::Create(WC_ENTRYFIELD, text, WS_VISIBLE | WS_TABSTOP, parent, x, y, cx, cy, owner, behind, id,
                           &data, presParams);
}

// --- Multi-line entry fields ---------------------------------------------------------------------

LONG GuiMultiLineEntryField::_get_firstchar() const { return LONG(r32(SendMsg(MLM_QUERYFIRSTCHAR, nullptr, nullptr))); }
void GuiMultiLineEntryField::_set_firstchar(LONG first) { SendMsg(MLM_SETFIRSTCHAR, mp(first), nullptr); }
// Unlike the single-line field, this control is asked for each end of the selection separately,
// and each reply is a full 32-bit position. The anchor can lie after the cursor when the user
// selected backwards.
LONG GuiMultiLineEntryField::_get_anchorsel() const { return LONG(r32(SendMsg(MLM_QUERYSEL, mp(MLFQS_ANCHORSEL), nullptr))); }
LONG GuiMultiLineEntryField::_get_cursorsel() const { return LONG(r32(SendMsg(MLM_QUERYSEL, mp(MLFQS_CURSORSEL), nullptr))); }
LONG GuiMultiLineEntryField::_get_maxlength() const { return LONG(r32(SendMsg(MLM_QUERYTEXTLIMIT, nullptr, nullptr))); }
void GuiMultiLineEntryField::_set_maxlength(LONG limit) { SendMsg(MLM_SETTEXTLIMIT, mp(limit), nullptr); }
LONG GuiMultiLineEntryField::_get_tabwidth() const { return LONG(r32(SendMsg(MLM_QUERYTABSTOP, nullptr, nullptr))); }
void GuiMultiLineEntryField::_set_tabwidth(LONG pixels) { SendMsg(MLM_SETTABSTOP, mp(pixels), nullptr); }
ULONG GuiMultiLineEntryField::_get_readonly() const { return r32(SendMsg(MLM_QUERYREADONLY, nullptr, nullptr)); }
void GuiMultiLineEntryField::_set_readonly(ULONG on) { SendMsg(MLM_SETREADONLY, mp(on), nullptr); }
ULONG GuiMultiLineEntryField::_get_changed() const { return r32(SendMsg(MLM_QUERYCHANGED, nullptr, nullptr)); }
void GuiMultiLineEntryField::_set_changed(ULONG on) { SendMsg(MLM_SETCHANGED, mp(on), nullptr); }
ULONG GuiMultiLineEntryField::_get_wordwrap() const { return r32(SendMsg(MLM_QUERYWRAP, nullptr, nullptr)); }
void GuiMultiLineEntryField::_set_wordwrap(ULONG on) { SendMsg(MLM_SETWRAP, mp(on), nullptr); }
BOOL GuiMultiLineEntryField::Clear() { return truth(SendMsg(MLM_CLEAR, nullptr, nullptr)); }
BOOL GuiMultiLineEntryField::Copy() { return truth(SendMsg(MLM_COPY, nullptr, nullptr)); }
BOOL GuiMultiLineEntryField::Cut() { return truth(SendMsg(MLM_CUT, nullptr, nullptr)); }
BOOL GuiMultiLineEntryField::Paste() { return truth(SendMsg(MLM_PASTE, nullptr, nullptr)); }

BOOL GuiMultiLineEntryField::Search(const char* text, ULONG flags) {
  SearchBlock block;
  block.pchFind = text ? text : "";
  // The length is counted without the terminating zero. A null text has become an empty string by
  // now, so strlen has something to read.
  block.cchFind = LONG(std::strlen(block.pchFind));
  block.iptStart = -1;  // from the cursor on
  // The change-all bit is removed from the caller's flags, so a search never turns into a
  // replacement, whatever is passed in.
  return truth(SendMsg(MLM_SEARCH, mp(flags & ~search_change_all), mp(&block)));
}

// Sends the same message as Search but forces the change-all bit on, with the replacement text and
// its length in the same block. A null replacement counts as an empty string of length 0.
BOOL GuiMultiLineEntryField::ReplaceAll(const char* text, const char* replacement, ULONG flags) {
  SearchBlock block;
  block.pchFind = text ? text : "";
  block.cchFind = LONG(std::strlen(block.pchFind));
  block.pchReplace = replacement ? replacement : "";
  block.cchReplace = LONG(std::strlen(block.pchReplace));
  return truth(SendMsg(MLM_SEARCH, mp(flags | search_change_all), mp(&block)));
}

BOOL GuiMultiLineEntryField::Create(const char* text, GuiWindow* parent, LONG x, LONG y, LONG cx, LONG cy,
                                    GuiWindow* owner, GuiWindow* behind, ULONG id, void* presParams, ULONG style) {
  // The caller's style bits are added to the visible and tab-stop bits, so this method cannot
  // create the field hidden.
  return GuiWindow::Create(WC_MLE, text, WS_VISIBLE | WS_TABSTOP | style, parent, x, y, cx, cy, owner, behind, id,
                           nullptr, presParams);
}

BOOL GuiMultiLineEntryField::SetTextColour(LONG colour) { return truth(SendMsg(MLM_SETTEXTCOLOR, mp(colour), nullptr)); }
BOOL GuiMultiLineEntryField::SetBackColour(LONG colour) { return truth(SendMsg(MLM_SETBACKCOLOR, mp(colour), nullptr)); }

// --- List boxes ----------------------------------------------------------------------------------

BOOL GuiListBox::Create(const char* text, GuiWindow* parent, LONG x, LONG y, LONG cx, LONG cy, GuiWindow* owner,
                        GuiWindow* behind, ULONG id, void* presParams, ULONG style) {
  return GuiWindow::Create(WC_LISTBOX, text, WS_VISIBLE | WS_TABSTOP | style, parent, x, y, cx, cy, owner, behind,
                           id, nullptr, presParams);
}

SHORT GuiListBox::_get_count() const { return r16(SendMsg(LM_QUERYITEMCOUNT, nullptr, nullptr)); }
SHORT GuiListBox::_get_top() const {
  // With no window the list box methods that return an index or a length give none, because 0
  // would be a valid answer.
  return _get_handle() ? r16(SendMsg(LM_QUERYTOPINDEX, nullptr, nullptr)) : none;
}
void GuiListBox::_set_top(SHORT index) { SendMsg(LM_SETTOPINDEX, sh(index), nullptr); }
BOOL GuiListBox::DeleteAll() { return truth(SendMsg(LM_DELETEALL, nullptr, nullptr)); }
SHORT GuiListBox::DeleteItem(SHORT index) { return r16(SendMsg(LM_DELETEITEM, sh(index), nullptr)); }
// LIT_END takes the place of an index and asks for the end of the list. It is handed through
// InsertItem, so null text and a missing window are treated the same way in both.
SHORT GuiListBox::AppendItem(const char* text) { return InsertItem(lit_end, text); }

SHORT GuiListBox::InsertItem(SHORT index, const char* text) {
  // The reply is the index at which the item now stands; use it instead of the index that was
  // asked for, which may have been a special value such as LIT_END.
  return _get_handle() ? r16(SendMsg(LM_INSERTITEM, sh(index), mp(text ? text : ""))) : none;
}

ULONG GuiListBox::QueryItemHandle(SHORT index) const {
  // The handle is one ULONG per item that the program attaches with SetItemHandle.
  return r32(SendMsg(LM_QUERYITEMHANDLE, sh(index), nullptr));
}

SHORT GuiListBox::QueryItemText(SHORT index, char* buffer, SHORT size) const {
  if (!buffer || size <= 0) return 0;
  buffer[0] = '\0';
  // The index and the buffer size share one parameter, so both travel as 16-bit values.
  return r16(SendMsg(LM_QUERYITEMTEXT, pair(USHORT(index), USHORT(size)), mp(buffer)));
}

SHORT GuiListBox::QueryItemTextLength(SHORT index) const {
  return _get_handle() ? r16(SendMsg(LM_QUERYITEMTEXTLENGTH, sh(index), nullptr)) : none;
}

SHORT GuiListBox::QuerySelItemFirst() const {
  // One message serves three questions, depending on the start value: LIT_FIRST finds the first
  // selected item, an index finds the next one after it, and LIT_CURSOR finds the item with the
  // cursor. A walk through the selection begins here and feeds each result to QuerySelItemNext.
  return _get_handle() ? r16(SendMsg(LM_QUERYSELECTION, sh(lit_first), nullptr)) : none;
}

SHORT GuiListBox::QuerySelItemNext(SHORT after) const {
  return _get_handle() ? r16(SendMsg(LM_QUERYSELECTION, sh(after), nullptr)) : none;
}

SHORT GuiListBox::QueryCursorItem() const {
  return _get_handle() ? r16(SendMsg(LM_QUERYSELECTION, sh(lit_cursor), nullptr)) : none;
}

SHORT GuiListBox::SearchString(const char* text, USHORT flags, SHORT start) const {
  // The flags are in the low half and the start index in the high half, so the index is not first
  // as it is in the text query above.
  return _get_handle() ? r16(SendMsg(LM_SEARCHSTRING, pair(flags, USHORT(start)), mp(text ? text : ""))) : none;
}

BOOL GuiListBox::SelectItem(SHORT index, ULONG select) {
  // A nonzero select marks the item and 0 removes the mark.
  return truth(SendMsg(LM_SELECTITEM, sh(index), mp(select)));
}

BOOL GuiListBox::SetItemHandle(SHORT index, ULONG handle) {
  return truth(SendMsg(LM_SETITEMHANDLE, sh(index), mp(handle)));
}

BOOL GuiListBox::SetItemHeight(SHORT height) { return truth(SendMsg(LM_SETITEMHEIGHT, sh(height), nullptr)); }

BOOL GuiListBox::SetItemText(SHORT index, const char* text) {
  return truth(SendMsg(LM_SETITEMTEXT, sh(index), mp(text ? text : "")));
}

// --- Combination boxes ------------------------------------------------------------------------------

ULONG GuiComboBox::_get_list_showing() const { return r32(SendMsg(CBM_ISLISTSHOWING, nullptr, nullptr)); }
void GuiComboBox::_set_list_showing(ULONG show) { SendMsg(CBM_SHOWLIST, mp(show), nullptr); }
BOOL GuiComboBox::SetHighlight(USHORT on) { return truth(SendMsg(CBM_HILITE, mp(ULONG(on)), nullptr)); }

BOOL GuiComboBox::Create(const char* text, GuiWindow* parent, LONG x, LONG y, LONG cx, LONG cy, GuiWindow* owner,
                         GuiWindow* behind, ULONG id, void* presParams, Type type) {
  // The order must match Type. A value outside the table falls back to the first entry, the simple
  // box.
  static constexpr ULONG kinds[] = {CBS_SIMPLE, CBS_DROPDOWN, CBS_DROPDOWNLIST};
  const ULONG kind = unsigned(type) < 3 ? kinds[type] : kinds[0];
  return GuiWindow::Create(WC_COMBOBOX, text, WS_VISIBLE | WS_TABSTOP | kind, parent, x, y, cx, cy, owner, behind,
                           id, nullptr, presParams);
}

// --- Spin buttons -------------------------------------------------------------------------------------

void GuiSpinButton::_set_master(GuiSpinButton* master) {
  master_ = master;
  // The control learns only the handle the master has at this moment, so the master must be
  // created before it is set here and set again if it gets a new window. Null sends handle 0.
  SendMsg(SPBM_SETMASTER, mp(ULONG(master ? master->_get_handle() : 0)), nullptr);
}

void GuiSpinButton::_set_textlimit(ULONG limit) {
  textlimit_ = limit;
  SendMsg(SPBM_SETTEXTLIMIT, mp(limit), nullptr);
}

// The control writes both limits straight into the members, the upper one through the first
// parameter. If it writes nothing, the last known values stay and are what the getters return.
void GuiSpinButton::query_limits() { SendMsg(SPBM_QUERYLIMITS, mp(&upper_), mp(&lower_)); }

LONG GuiSpinButton::_get_lower() {
  query_limits();
  return lower_;
}

LONG GuiSpinButton::_get_upper() {
  query_limits();
  return upper_;
}

void GuiSpinButton::_set_lower(LONG lower) {
  lower_ = lower;
  // SPBM_SETLIMITS replaces both limits, so the other one comes from its member. With 0..10
  // stored, _set_upper(99) sends 99 and 0. The value is not queried first, so a limit changed
  // behind this object's back would be overwritten.
  SendMsg(SPBM_SETLIMITS, mp(upper_), mp(lower_));
}

void GuiSpinButton::_set_upper(LONG upper) {
  upper_ = upper;
  SendMsg(SPBM_SETLIMITS, mp(upper_), mp(lower_));
}

BOOL GuiSpinButton::QueryValue(void* value, USHORT size, USHORT flags) const {
  // The value pointer is untyped because the size and flags decide what the control stores: with
  // size 0 it is a LONG, otherwise text of at most that many bytes.
  return truth(SendMsg(SPBM_QUERYVALUE, mp(value), pair(size, flags)));
}

BOOL GuiSpinButton::SetArray(const char* const* items, USHORT count) {
  return truth(SendMsg(SPBM_SETARRAY, mp(items), mp(ULONG(count))));
}

BOOL GuiSpinButton::SetCurrentValue(ULONG value) { return truth(SendMsg(SPBM_SETCURRENTVALUE, mp(value), nullptr)); }
BOOL GuiSpinButton::SpinUp(ULONG steps) { return truth(SendMsg(SPBM_SPINUP, mp(steps), nullptr)); }
BOOL GuiSpinButton::SpinDown(ULONG steps) { return truth(SendMsg(SPBM_SPINDOWN, mp(steps), nullptr)); }

BOOL GuiSpinButton::Create(const char* text, GuiWindow* parent, LONG x, LONG y, LONG cx, LONG cy, GuiWindow* owner,
                           GuiWindow* behind, ULONG id, void* presParams, DataType type, Justify justify,
                           ULONG noBorder, ULONG fastSpin, ULONG padWithZeros, ULONG textLimit, LONG lower,
                           LONG upper, ULONG extra) {
  // Every spin button starts as a master; one that should follow another is linked afterwards with
  // _set_master.
  ULONG style = WS_VISIBLE | WS_TABSTOP | SPBS_MASTER | extra;
  // Any type other than these two adds no restriction on what can be typed.
  if (type == numeric) style |= SPBS_NUMERICONLY;
  if (type == read_only) style |= SPBS_READONLY;
  // Everything that is neither centre nor right, including an unknown value, is justified to the
  // left.
  style |= justify == centre ? SPBS_JUSTCENTER : justify == right ? SPBS_JUSTRIGHT : SPBS_JUSTLEFT;
  if (noBorder) style |= SPBS_NOBORDER;
  if (fastSpin) style |= SPBS_FASTSPIN;
  if (padWithZeros) style |= SPBS_PADWITHZEROS;
  SPBCDATA data;
  // The chained assignments put the same numbers into the members and the creation data. The limit
  // setters rely on this: they send the untouched limit from its member.
  data.ulTextLimit = textlimit_ = textLimit;
  data.lLowerLimit = lower_ = lower;
  data.lUpperLimit = upper_ = upper;
  return GuiWindow::Create(WC_SPINBUTTON, text, style, parent, x, y, cx, cy, owner, behind, id, &data, presParams);
}

// --- Notebooks ------------------------------------------------------------------------------------------

void GuiNotebook::set_size(int which, USHORT value) {
  // Here which must lie in 0..5: even numbers are widths and odd ones heights.
  sizes_[which] = value;
  // Clearing the lowest bit finds the width of the pair: 3 becomes 2, so changing the minor tab
  // height sends sizes_[2] and sizes_[3] with BKA_MINORTAB. The partner goes out with its stored
  // value, even if it was never set.
  const int pair_start = which & ~1;
  SendMsg(BKM_SETDIMENSIONS, pair(sizes_[pair_start], sizes_[pair_start + 1]), mp(ULONG(dimension_kind[which])));
}

void GuiNotebook::_set_MajorTabWidth(USHORT v) { set_size(0, v); }
void GuiNotebook::_set_MajorTabHeight(USHORT v) { set_size(1, v); }
void GuiNotebook::_set_MinorTabWidth(USHORT v) { set_size(2, v); }
void GuiNotebook::_set_MinorTabHeight(USHORT v) { set_size(3, v); }
void GuiNotebook::_set_PageButtonWidth(USHORT v) { set_size(4, v); }
void GuiNotebook::_set_PageButtonHeight(USHORT v) { set_size(5, v); }

void GuiNotebook::PageChanged(ULONG, ULONG) {}
void GuiNotebook::PageDeleted(ULONG) {}
void GuiNotebook::PageResized() {}

ULONG GuiNotebook::InsertPage(ULONG relative, ULONG autoSize, ULONG statusText, TabStyle tab, PageOrder order) {
  USHORT flags = 0;
  if (autoSize) flags |= style_auto_size;
  if (statusText) flags |= style_status_text;
  if (tab == major_tab) flags |= style_major;
  if (tab == minor_tab) flags |= style_minor;
  // An unknown order puts the page last. QueryPageID uses the same table but falls back to the
  // next page.
  const USHORT where = unsigned(order) < 5 ? page_orders[order] : page_orders[last];
  // The page flags are in the low half and the place in the high half; relative is the page that a
  // next or previous placement refers to.
  return r32(SendMsg(BKM_INSERTPAGE, mp(relative), pair(flags, where)));
}

// The three delete methods send one message and differ in the range: a single page, the pages of a
// major tab, or the whole book, where no page is named.
BOOL GuiNotebook::DeletePage(ULONG page) { return truth(SendMsg(BKM_DELETEPAGE, mp(page), mp(ULONG(BKA_SINGLE)))); }
BOOL GuiNotebook::DeleteMajorTab(ULONG page) { return truth(SendMsg(BKM_DELETEPAGE, mp(page), mp(ULONG(BKA_TAB)))); }
BOOL GuiNotebook::DeleteAllPages() { return truth(SendMsg(BKM_DELETEPAGE, nullptr, mp(ULONG(BKA_ALL)))); }

USHORT GuiNotebook::QueryPageCount(ULONG page, USHORT which) const {
  return SHORT1FROMMR(SendMsg(BKM_QUERYPAGECOUNT, mp(page), mp(ULONG(which))));
}

BOOL GuiNotebook::PageToBook(RECTL& rect, ULONG pageToBook) const {
  // The rectangle is both input and output: the control converts it in place, so the caller's
  // original values are lost.
  return truth(SendMsg(BKM_CALCPAGERECT, mp(&rect), mp(pageToBook)));
}

ULONG GuiNotebook::QueryPageID(ULONG page, PageOrder order, TabStyle tab) const {
  // Asks for a page by its place relative to the given one.
  const USHORT where = unsigned(order) < 5 ? page_orders[order] : page_orders[next];
  const USHORT kind = tab == major_tab ? style_major : tab == minor_tab ? style_minor : 0;
  // The halves are the other way round from InsertPage: the place is low and the tab kind high. A
  // kind of 0 does not restrict the search to pages with a tab.
  return r32(SendMsg(BKM_QUERYPAGEID, mp(page), pair(where, kind)));
}

BOOL GuiNotebook::QueryPageIsAutoSize(ULONG page) const {
  // Auto-size, status line and tab kind are all bits of one page style word, which each of these
  // queries fetches anew.
  return (r32(SendMsg(BKM_QUERYPAGESTYLE, mp(page), nullptr)) & style_auto_size) != 0;
}

BOOL GuiNotebook::QueryPageHasStatusLine(ULONG page) const {
  return (r32(SendMsg(BKM_QUERYPAGESTYLE, mp(page), nullptr)) & style_status_text) != 0;
}

GuiNotebook::TabStyle GuiNotebook::QueryPageTabStyle(ULONG page) const {
  const ULONG style = r32(SendMsg(BKM_QUERYPAGESTYLE, mp(page), nullptr));
  // The major bit is tested first, so a page carrying both bits counts as a major tab.
  return (style & style_major) ? major_tab : (style & style_minor) ? minor_tab : no_tab;
}

HWND GuiNotebook::QueryPageWindow(ULONG page) const {
  return r32(SendMsg(BKM_QUERYPAGEWINDOWHWND, mp(page), nullptr));
}

ULONG GuiNotebook::QueryStatusLineText(ULONG page, char* buffer, ULONG size) const {
  // The same protection as for menu and list box texts: no message without a usable buffer, and an
  // empty string in place before the control is asked.
  if (!buffer || size == 0) return 0;
  buffer[0] = '\0';
  // The control gets the buffer and its size through this block, which is needed only while
  // SendMsg runs.
  BOOKTEXT text;
  text.pString = buffer;
  text.textLen = size;
  return r32(SendMsg(BKM_QUERYSTATUSLINETEXT, mp(page), mp(&text)));
}

BOOL GuiNotebook::SetStatusLineText(ULONG page, const char* text) {
  return truth(SendMsg(BKM_SETSTATUSLINETEXT, mp(page), mp(text ? text : "")));
}

ULONG GuiNotebook::QueryTabBitmap(ULONG page) const { return r32(SendMsg(BKM_QUERYTABBITMAP, mp(page), nullptr)); }

BOOL GuiNotebook::SetTabBitmap(ULONG page, ULONG bitmap) {
  return truth(SendMsg(BKM_SETTABBITMAP, mp(page), mp(bitmap)));
}

ULONG GuiNotebook::QueryTabText(ULONG page, char* buffer, ULONG size) const {
  if (!buffer || size == 0) return 0;
  buffer[0] = '\0';
  BOOKTEXT text;
  text.pString = buffer;
  text.textLen = size;
  return r32(SendMsg(BKM_QUERYTABTEXT, mp(page), mp(&text)));
}

BOOL GuiNotebook::SetTabText(ULONG page, const char* text) {
  return truth(SendMsg(BKM_SETTABTEXT, mp(page), mp(text ? text : "")));
}

// One ULONG per page for the program's own use, set with SetPageData.
ULONG GuiNotebook::QueryPageData(ULONG page) const { return r32(SendMsg(BKM_QUERYPAGEDATA, mp(page), nullptr)); }
BOOL GuiNotebook::SetPageData(ULONG page, ULONG data) { return truth(SendMsg(BKM_SETPAGEDATA, mp(page), mp(data))); }

BOOL GuiNotebook::SetPageWindow(ULONG page, GuiWindow& window) {
  // Only the window handle is passed on, so the window must already exist, and a window created
  // again later has to be set again.
  return truth(SendMsg(BKM_SETPAGEWINDOWHWND, mp(page), mp(ULONG(window._get_handle()))));
}

BOOL GuiNotebook::TurnToPage(ULONG page) { return truth(SendMsg(BKM_TURNTOPAGE, mp(page), nullptr)); }

BOOL GuiNotebook::SetColours(ULONG region, LONG colour) {
  // The message takes the colour first and the region second, the reverse of this method's
  // arguments.
  return truth(SendMsg(BKM_SETNOTEBOOKCOLORS, mp(colour), mp(region)));
}

BOOL GuiNotebook::Create(const char* text, GuiWindow* parent, LONG x, LONG y, LONG cx, LONG cy, GuiWindow* owner,
                         GuiWindow* behind, ULONG id, void* presParams, Position position, MajorTabPosition tabs,
                         TabType tabType, Alignment statusAlign, Alignment tabAlign) {
  // Each table uses bits of its own, so one choice from each can be combined. Indexes 1, 2, 1, 0
  // and 2 give 0x2, 0x40, 0x100, 0 and 0x8000, together 0x8142. The entries must stay in the order
  // of their enumerations.
  static constexpr ULONG backs[] = {0x1, 0x2, 0x4, 0x8}, majors[] = {0x10, 0x20, 0x40, 0x80},
                         types[] = {0x0, 0x100, 0x200}, status[] = {0x0, 0x1000, 0x2000},
                         tab_text[] = {0x0, 0x4000, 0x8000};
  ULONG style = WS_VISIBLE | WS_TABSTOP;
  // A value out of range selects entry 0. For these two tables that is still a real bit, so the
  // book always has one back-page position and one major tab side.
  style |= backs[unsigned(position) < 4 ? position : 0] | majors[unsigned(tabs) < 4 ? tabs : 0];
  style |= types[unsigned(tabType) < 3 ? tabType : 0] | status[unsigned(statusAlign) < 3 ? statusAlign : 0];
  style |= tab_text[unsigned(tabAlign) < 3 ? tabAlign : 0];
  return GuiWindow::Create(WC_NOTEBOOK, text, style, parent, x, y, cx, cy, owner, behind, id, nullptr, presParams);
}

BOOL GuiNotebook::InvalidateTabs() { return truth(SendMsg(BKM_INVALIDATETABS, nullptr, nullptr)); }

// --- Containers ------------------------------------------------------------------------------------------

void* GuiContainer::AllocateRecord(unsigned int extraBytes, unsigned int count) {
  // extraBytes is the room for the program's own data behind the standard part of each record.
  // With a count above one the reply is the first record of a linked chain. Such memory must go
  // back through FreeRecord or RemoveRecord, not through delete.
  return PVOIDFROMMP(SendMsg(CM_ALLOCRECORD, mp(ULONG(extraBytes)), mp(ULONG(count))));
}

BOOL GuiContainer::FreeRecord(void** records, unsigned int count) {
  // Expects an array of record pointers, not the linked chain that AllocateRecord returns.
  return truth(SendMsg(CM_FREERECORD, mp(records), mp(ULONG(count))));
}

ULONG GuiContainer::InsertRecord(void* record, void* order, void* parent, ULONG invalidate, ULONG zOrder,
                                 unsigned int count) {
  RECORDINSERT insert;
  // The order argument is either a record to insert after or one of the special CMA_* values
  // dressed as a pointer, so it must not be dereferenced here. A null parent places the records at
  // the top level.
  insert.pRecordOrder = static_cast<RECORDCORE*>(order);
  insert.pRecordParent = static_cast<RECORDCORE*>(parent);
  insert.fInvalidateRecord = invalidate;
  insert.zOrder = zOrder;
  // Must equal the number of records linked from the first one, since the control walks the chain
  // by this count.
  insert.cRecordsInsert = count;
  return r32(SendMsg(CM_INSERTRECORD, mp(record), mp(&insert)));
}

LONG GuiContainer::RemoveRecord(void** records, unsigned int count, ULONG free, ULONG invalidate) {
  // Bit 1 frees the records and bit 2 repaints, so asking for both gives 3. Without the free bit
  // the records remain allocated and can be inserted again.
  const USHORT flags = USHORT((free ? 1 : 0) | (invalidate ? 2 : 0));
  // The count shares a parameter with the flags and must therefore fit in 16 bits. The reply is
  // made signed so that an error shows as -1.
  return LONG(r32(SendMsg(CM_REMOVERECORD, mp(records), pair(USHORT(count), flags))));
}

void* GuiContainer::QueryRecord(void* record, USHORT command, USHORT order) const {
  // The reply is handed on unchanged: null means there is no such record, but an error comes back
  // as -1 in pointer form, so a test for null alone does not catch it.
  return PVOIDFROMMP(SendMsg(CM_QUERYRECORD, mp(record), pair(command, order)));
}

void* GuiContainer::QueryRecordEmphasis(void* after, USHORT emphasis) const {
  // Passing the previous result as after continues the search from there, which makes it possible
  // to step through all selected records.
  return PVOIDFROMMP(SendMsg(CM_QUERYRECORDEMPHASIS, mp(after), mp(ULONG(emphasis))));
}

BOOL GuiContainer::SetRecordEmphasis(void* record, USHORT on, USHORT emphasis) {
  // The on-or-off value is in the low half and the emphasis bits in the high half.
  return truth(SendMsg(CM_SETRECORDEMPHASIS, mp(record), pair(on, emphasis)));
}

BOOL GuiContainer::QueryRecordRect(RECTL& rect, void* query) const {
  // The query block is the caller's and says which record and which part of it are meant; the
  // answer is written into rect.
  return truth(SendMsg(CM_QUERYRECORDRECT, mp(&rect), mp(query)));
}

BOOL GuiContainer::InvalidateRecord(void** records, USHORT count, USHORT flags) {
  return truth(SendMsg(CM_INVALIDATERECORD, mp(records), pair(count, flags)));
}

BOOL GuiContainer::MoveTree(void* move) { return truth(SendMsg(CM_MOVETREE, mp(move), nullptr)); }

void* GuiContainer::AllocateField(unsigned int count) {
  // Columns follow the same pattern as records: allocated by the control, linked when there are
  // several, and released with FreeField or by RemoveField.
  return PVOIDFROMMP(SendMsg(CM_ALLOCDETAILFIELDINFO, mp(ULONG(count)), nullptr));
}

BOOL GuiContainer::FreeField(void** fields, unsigned int count) {
  return truth(SendMsg(CM_FREEDETAILFIELDINFO, mp(fields), mp(ULONG(count))));
}

USHORT GuiContainer::InsertField(void* field, void* order, ULONG invalidate, unsigned int count) {
  FIELDINFOINSERT insert;
  // As with records, this may be a CMA_* position in place of a real column.
  insert.pFieldInfoOrder = static_cast<FIELDINFO*>(order);
  insert.fInvalidateFieldInfo = invalidate;
  insert.cFieldInfoInsert = count;
  return SHORT1FROMMR(SendMsg(CM_INSERTDETAILFIELDINFO, mp(field), mp(&insert)));
}

SHORT GuiContainer::RemoveField(void** fields, USHORT count, USHORT flags) {
  // The caller supplies the flag bits directly here, whereas RemoveRecord builds them from two
  // separate arguments.
  return r16(SendMsg(CM_REMOVEDETAILFIELDINFO, mp(fields), pair(count, flags)));
}

BOOL GuiContainer::InvalidateFields() { return truth(SendMsg(CM_INVALIDATEDETAILFIELDINFO, nullptr, nullptr)); }

void* GuiContainer::QueryField(void* field, USHORT command) const {
  return PVOIDFROMMP(SendMsg(CM_QUERYDETAILFIELDINFO, mp(field), mp(ULONG(command))));
}

}  // namespace zvx
