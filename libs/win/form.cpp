/*
 * Drives a standard frame window and its client area as one form, and packs help requests into
 * messages. A form comes to life through Create or Load: the frame is made first, then the objects
 * for its controls are attached, and the client is bound last. From then on flags_ is the form's
 * own record of the frame's parts; the attribute getters read it, and the setters change it and
 * send the frame an update. Teardown runs the other way, client first and frame last. The help
 * methods gather their arguments into an Init record or a single message.
 */
#include "win/form.h"

namespace zvx {

namespace {

// The help manager's messages.
constexpr ULONG hm_display_help = 0x0222, hm_general_help = 0x0223, hm_set_active_window = 0x0224,
                hm_load_help_table = 0x0225, hm_set_help_window_title = 0x0227, hm_set_show_panel_id = 0x0228,
                hm_set_using_help_panel = 0x0229, hm_help_index = 0x022A, hm_help_contents = 0x022B,
                hm_keys_help = 0x022C, hm_set_help_library_name = 0x022D;
// Sent as the second parameter of hm_display_help, these tell whether the first one holds a panel
// number or a pointer to a panel name.
constexpr ULONG help_by_number = 0, help_by_name = 1;
// A help table taken from the resources of a module.
constexpr ULONG help_table_from_resources = 0xFFFF0000;

// Covers every bit used in button_table, so clearing this mask removes whichever choice was set
// before.
constexpr ULONG button_flags = FCF_MINMAX | FCF_HIDEBUTTON;

// GuiForm::Buttons values and the frame flags they stand for.
constexpr ULONG button_table[] = {0, FCF_MINBUTTON, FCF_MAXBUTTON, FCF_MINMAX, FCF_HIDEBUTTON,
                                  FCF_HIDEBUTTON | FCF_MAXBUTTON};

}  // namespace

// --- Frames ---------------------------------------------------------------------------

BOOL GuiFrame::Create(const char* text, GuiWindow* parent, LONG x, LONG y, LONG cx, LONG cy, GuiWindow* owner,
                      GuiWindow* behind, ULONG id, void* presParams, ULONG style, ULONG createFlags) {
  FRAMECDATA data;
  data.flCreateFlags = createFlags;
  return GuiWindow::Create(WC_FRAME, text, style, parent, x, y, cx, cy, owner, behind, id, &data, presParams);
}

// Only the dialog itself is essential: a missing menu, accelerator table or icon is passed over
// and the result is still true.
BOOL GuiFrame::Load(GuiModule& module, ULONG id, GuiWindow* parent, GuiWindow* owner, GuiWindow*) {
  if (!LoadDlg(parent, owner, module, id, nullptr)) return false;
  const HWND frame = _get_handle();
  WinLoadMenu(frame, module._get_handle(), id);
  // Accelerator tables belong to an anchor block, so this step needs a GuiAnchorThread for the
  // current thread and is skipped without one.
  if (GuiAnchorThread* thread = GuiAnchorThread::Current()) {
    if (HACCEL accel = WinLoadAccelTable(thread->_get_AnchorHandle(), module._get_handle(), id))
      WinSetAccelTable(thread->_get_AnchorHandle(), accel, frame);
  }
  if (HPOINTER icon = WinLoadPointer(HWND_DESKTOP, module._get_handle(), id))
    SendMsg(WM_SETICON, MPFROMLONG(icon), nullptr);
  // The menu was added after the dialog had been built, so the frame has to be told to take it
  // into its layout.
  SendMsg(WM_UPDATEFRAME, MPFROMLONG(FCF_MENU), nullptr);
  return true;
}

// Without a window there is no loop to run, and the caller gets DID_ERROR at once.
ULONG GuiFrame::Process() { return _get_handle() ? WinProcessDlg(_get_handle()) : DID_ERROR; }

BOOL GuiFrame::Dismiss(ULONG result) { return WinDismissDlg(_get_handle(), result); }

void GuiFrame::Unload() { Detach(); }

MRESULT GuiFrame::Event(ULONG msg, MPARAM mp1, MPARAM mp2) { return GuiWindow::Event(msg, mp1, mp2); }

// --- Forms ----------------------------------------------------------------------------

GuiForm::~GuiForm() {
  // The client first, so that the destruction of the frame's windows no
  // longer reaches this half-destroyed object.
  GuiWindow::Detach();
  // The controls are windows of the frame, so their objects let go before the frame does.
  titlebar_.Detach();
  horizscroll_.Detach();
  vertscroll_.Detach();
  sysmenu_.Detach();
  buttons_.Detach();
  frame_.Detach();
}

// Looks the masked bits up in button_table, where the index is the enum value. With FCF_TITLEBAR |
// FCF_MAXBUTTON set, the mask leaves FCF_MAXBUTTON, which is entry 2, maximise.
GuiForm::Buttons GuiForm::_get_buttons() const {
  const ULONG bits = flags_ & button_flags;
  for (int value = 0; value <= hide_maximise; ++value)
    if (button_table[value] == bits) return Buttons(value);
  return no_buttons;
}

// Clearing comes before setting, so a bit given in both arguments ends up set. The message carries
// the complete new flags, not just the difference.
void GuiForm::set_flags(ULONG clear, ULONG set) {
  flags_ = (flags_ & ~clear) | set;
  frame_.SendMsg(WM_UPDATEFRAME, MPFROMLONG(flags_), nullptr);
}

void GuiForm::_set_buttons(Buttons buttons) {
  // The unsigned comparison also turns away negative values: -1 becomes a huge number, fails the
  // upper bound and gives 0, so the table is never read outside its six entries.
  const ULONG bits = unsigned(buttons) >= minimise && unsigned(buttons) <= hide_maximise ? button_table[buttons] : 0;
  set_flags(button_flags, bits);
}

// The on/off attributes are answered from flags_ without asking the window. Any nonzero value
// counts as on and reads back as 1: setting 7 gives 1.
ULONG GuiForm::_get_sysmenu() const { return flag(FCF_SYSMENU); }
void GuiForm::_set_sysmenu(ULONG on) { set_flags(FCF_SYSMENU, on ? FCF_SYSMENU : 0); }
ULONG GuiForm::_get_appmenu() const { return flag(FCF_MENU); }
void GuiForm::_set_appmenu(ULONG on) { set_flags(FCF_MENU, on ? FCF_MENU : 0); }
ULONG GuiForm::_get_vertscroll() const { return flag(FCF_VERTSCROLL); }
void GuiForm::_set_vertscroll(ULONG on) { set_flags(FCF_VERTSCROLL, on ? FCF_VERTSCROLL : 0); }
ULONG GuiForm::_get_horzscroll() const { return flag(FCF_HORZSCROLL); }
void GuiForm::_set_horzscroll(ULONG on) { set_flags(FCF_HORZSCROLL, on ? FCF_HORZSCROLL : 0); }

// Calls the base class directly. Going through Event would lead straight back here, since
// GuiForm::Event sends WM_CLOSE to this method.
MRESULT GuiForm::CloseEvent(MPARAM mp1, MPARAM mp2) { return GuiWindow::Event(WM_CLOSE, mp1, mp2); }

// Queries the form's own handle, which is the client's; the inherited position attributes such as
// _get_left are redirected to the frame and would give other numbers. On failure all four outputs
// are zeroed.
BOOL GuiForm::GetClientRect(LONG& x, LONG& y, LONG& cx, LONG& cy) const {
  SWP swp;
  if (!_get_handle() || !WinQueryWindowPos(_get_handle(), &swp)) {
    x = y = cx = cy = 0;
    return false;
  }
  x = swp.x;
  y = swp.y;
  cx = swp.cx;
  cy = swp.cy;
  return true;
}

// Sizing can be started from the system menu as well as from the min/max control, so both are
// switched together. flags_ stays as it is, because the parts remain on the frame.
void GuiForm::EnableSizing(ULONG enable) {
  sysmenu_.EnableItem(SC_MINIMIZE, enable);
  sysmenu_.EnableItem(SC_MAXIMIZE, enable);
  sysmenu_.EnableItem(SC_RESTORE, enable);
  buttons_._set_enabled(enable);
}

void GuiForm::EnableClose(ULONG enable) { sysmenu_.EnableItem(SC_CLOSE, enable); }

// Finds each control by its standard frame identifier, so the frame must already exist. Load
// afterwards tells from the handles which controls were found.
void GuiForm::attach_frame_controls() {
  sysmenu_.Attach(frame_, FID_SYSMENU, 0);
  titlebar_.Attach(frame_, FID_TITLEBAR, 0);
  buttons_.Attach(frame_, FID_MINMAX, 0);
  vertscroll_.Attach(frame_, FID_VERTSCROLL, 0);
  horizscroll_.Attach(frame_, FID_HORZSCROLL, 0);
}

// flags_ is assigned before the attempt, so a failed call does not bring back its earlier value.
BOOL GuiForm::Create(const char* title, GuiWindow* parent, GuiModule& module, ULONG id, ULONG frameStyle,
                     ULONG createFlags) {
  flags_ = createFlags;
  HWND client = 0;
  if (!frame_.CreateStd(parent, frameStyle, flags_, "FormClient", title, WS_VISIBLE, module, id, client)) return false;
  attach_frame_controls();
  return GuiWindow::Attach(client, 0);
}

BOOL GuiForm::Load(GuiModule& module, ULONG id, GuiWindow* parent, GuiWindow* owner) {
  if (!frame_.Load(module, id, parent, owner, nullptr)) return false;
  attach_frame_controls();
  GuiWindow::Attach(frame_, FID_CLIENT, 0);
  // The flags as the frame has them. The min/max control stands for both
  // buttons, whichever it shows.
  flags_ = 0;
  // These tests depend on attach_frame_controls having run. A dialog with only a title bar and
  // system menu gives FCF_SYSMENU | FCF_TITLEBAR, so the sysmenu attribute reads 1 and the buttons
  // read no_buttons.
  if (sysmenu_._get_handle()) flags_ |= FCF_SYSMENU;
  if (titlebar_._get_handle()) flags_ |= FCF_TITLEBAR;
  if (buttons_._get_handle()) flags_ |= FCF_MINMAX;
  if (vertscroll_._get_handle()) flags_ |= FCF_VERTSCROLL;
  if (horizscroll_._get_handle()) flags_ |= FCF_HORZSCROLL;
  // The form keeps no object for the application menu, so the frame is asked directly.
  // GuiFrame::Load has added the menu by now.
  if (WinWindowFromID(frame_._get_handle(), FID_MENU)) flags_ |= FCF_MENU;
  return true;
}

// The dialog is the frame, not the client, so the modal loop and its dismissal are both passed to
// frame_.
ULONG GuiForm::Process() { return frame_.Process(); }

BOOL GuiForm::Dismiss(ULONG result) { return frame_.Dismiss(result); }

// Follows the destructor's order, but leaves the object usable for another Load, which rebuilds
// flags_ from zero.
void GuiForm::Unload() {
  GuiWindow::Detach();
  titlebar_.Detach();
  horizscroll_.Detach();
  vertscroll_.Detach();
  sysmenu_.Detach();
  buttons_.Detach();
  frame_.Unload();
}

ULONG GuiForm::MakeFlags(ULONG titleBar, ULONG sysMenu, ULONG menu, Buttons buttons, ULONG vertScroll,
                         ULONG horzScroll, ULONG sizeBorder, ULONG border, ULONG dialogBorder, ULONG accelTable,
                         ULONG icon, ULONG shellPosition, ULONG systemModal, ULONG noByteAlign, ULONG taskList,
                         ULONG noMoveWithOwner, ULONG autoIcon) {
  const struct {
    ULONG wanted, flag;
  } parts[] = {
      {titleBar, FCF_TITLEBAR},        {sysMenu, FCF_SYSMENU},         {menu, FCF_MENU},
      {vertScroll, FCF_VERTSCROLL},    {horzScroll, FCF_HORZSCROLL},   {sizeBorder, FCF_SIZEBORDER},
      {border, FCF_BORDER},            {dialogBorder, FCF_DLGBORDER},  {accelTable, FCF_ACCELTABLE},
      {icon, FCF_ICON},                {shellPosition, FCF_SHELLPOSITION}, {systemModal, FCF_SYSMODAL},
      {noByteAlign, FCF_NOBYTEALIGN},  {taskList, FCF_TASKLIST},       {noMoveWithOwner, FCF_NOMOVEWITHOWNER},
      {autoIcon, FCF_AUTOICON},
  };
  // The buttons are a choice of one value rather than a yes/no part, so they come from the table,
  // with out-of-range values adding nothing. For example, titleBar 1, sysMenu 1 and
  // minimise_maximise with the rest 0 give FCF_TITLEBAR | FCF_SYSMENU | FCF_MINMAX.
  ULONG flags = unsigned(buttons) <= hide_maximise ? button_table[buttons] : 0;
  for (const auto& part : parts)
    if (part.wanted) flags |= part.flag;
  return flags;
}

// CloseEvent is virtual, so a derived form can handle closing by overriding that alone.
MRESULT GuiForm::Event(ULONG msg, MPARAM mp1, MPARAM mp2) {
  if (msg == WM_CLOSE) return CloseEvent(mp1, mp2);
  return GuiWindow::Event(msg, mp1, mp2);
}

// Returns without calling the base class; a derived form overrides this to act on its commands.
MRESULT GuiForm::Command(ULONG, USHORT, USHORT) { return nullptr; }

// --- Help instances ----------------------------------------------------------------------

GuiHelpInstance::~GuiHelpInstance() {
  // A real instance would be destroyed with the help manager here; none can
  // be bound yet, so detaching is all.
  Detach();
}

BOOL GuiHelpInstance::create(Init&) {
  // The window system offers no help manager yet: no instance is made.
  Detach();
  return false;
}

BOOL GuiHelpInstance::Create(const char* title, const char* library, const char* tutorial, const GuiModule& module,
                             ULONG helpTable, int showPanelIds) {
  Init init;
  init.pszTutorialName = tutorial;
  // The high word marks a resource table and the low word holds its identifier. An identifier of
  // 0x12 gives 0xFFFF0012; anything above 16 bits is cut off so that it cannot disturb the marker.
  init.phtHelpTable = help_table_from_resources | (helpTable & 0xFFFF);
  init.hmodHelpTableModule = module._get_handle();
  init.pszHelpWindowTitle = title;
  init.fShowPanelId = showPanelIds ? 1 : 0;
  init.pszHelpLibraryName = library;
  return create(init);
}

// Differs from the shorter form in naming an accelerator table and action bar, whose module may be
// another than the one holding the help table.
BOOL GuiHelpInstance::Create(const char* title, const char* library, const char* tutorial, const GuiModule& module,
                             ULONG helpTable, int showPanelIds, const GuiModule& resources, ULONG accelTable,
                             ULONG actionBar) {
  Init init;
  init.pszTutorialName = tutorial;
  init.phtHelpTable = help_table_from_resources | (helpTable & 0xFFFF);
  init.hmodHelpTableModule = module._get_handle();
  init.hmodAccelActionBarModule = resources._get_handle();
  init.idAccelTable = accelTable;
  init.idActionBar = actionBar;
  init.pszHelpWindowTitle = title;
  init.fShowPanelId = showPanelIds ? 1 : 0;
  init.pszHelpLibraryName = library;
  return create(init);
}

BOOL GuiHelpInstance::AssociateWith(GuiWindow*) { return false; }

BOOL GuiHelpInstance::DisassociateFrom(GuiWindow*) { return false; }

MRESULT GuiHelpInstance::DisplayHelp(USHORT panel) {
  return SendMsg(hm_display_help, MPFROMSHORT(panel), MPFROMLONG(help_by_number));
}

// The message carries the caller's pointer itself, so the name must stay valid for the duration of
// the call.
MRESULT GuiHelpInstance::DisplayHelp(const char* panelName) {
  return SendMsg(hm_display_help, MPFROMP(panelName), MPFROMLONG(help_by_name));
}

MRESULT GuiHelpInstance::Contents() { return SendMsg(hm_help_contents, nullptr, nullptr); }
MRESULT GuiHelpInstance::Index() { return SendMsg(hm_help_index, nullptr, nullptr); }
MRESULT GuiHelpInstance::GeneralHelp() { return SendMsg(hm_general_help, nullptr, nullptr); }
MRESULT GuiHelpInstance::KeysHelp() { return SendMsg(hm_keys_help, nullptr, nullptr); }
MRESULT GuiHelpInstance::ShowPanelID(ULONG show) { return SendMsg(hm_set_show_panel_id, MPFROMLONG(show), nullptr); }

// Either window may be null, which is sent as handle 0.
MRESULT GuiHelpInstance::SetActiveWindow(GuiWindow* active, GuiWindow* relative) {
  return SendMsg(hm_set_active_window, MPFROMHWND(active ? active->_get_handle() : 0),
                 MPFROMHWND(relative ? relative->_get_handle() : 0));
}

MRESULT GuiHelpInstance::SetLibraryName(const char* library) {
  return SendMsg(hm_set_help_library_name, MPFROMP(library), nullptr);
}

MRESULT GuiHelpInstance::SetWindowTitle(const char* title) {
  return SendMsg(hm_set_help_window_title, MPFROMP(title), nullptr);
}

MRESULT GuiHelpInstance::SetHelpTable(const GuiModule& module, USHORT id) {
  return SendMsg(hm_load_help_table, MPFROM2SHORT(0xFFFF, id), MPFROMLONG(module._get_handle()));
}

MRESULT GuiHelpInstance::SetUsingHelpPanel(ULONG panel) {
  return SendMsg(hm_set_using_help_panel, MPFROMLONG(panel), nullptr);
}

}  // namespace zvx
