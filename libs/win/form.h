// Forms: a frame window loaded from a dialog template of the program (or
// made with its frame controls), whose client area is a window of the
// library's "FormClient" class holding the program's controls. GuiForm is
// the object of the client area; it owns a GuiFrame for the frame and one
// object for each frame control. GuiHelpInstance is the object of a
// help-manager instance.
#pragma once
#include "win/application.h"
#include "win/controls.h"
#include "win/window.h"

namespace zvx {

class GuiFrame : public GuiWindow {
public:
  const char* somGetClassName() const override { return "GuiFrame"; }
  // A frame window with these creation flags (FCF_*).
  virtual BOOL Create(const char* text, GuiWindow* parent, LONG x, LONG y, LONG cx, LONG cy, GuiWindow* owner,
                      GuiWindow* behind, ULONG id, void* presParams, ULONG style, ULONG createFlags);
  using GuiWindow::Create;
  // The dialog `id` of `module`, with the menu, accelerator table and icon
  // of that identifier where the module has them; false when the dialog
  // cannot be loaded. `spare` is not used.
  virtual BOOL Load(GuiModule& module, ULONG id, GuiWindow* parent, GuiWindow* owner, GuiWindow* spare);
  // The modal loop; returns the value given to Dismiss.
  virtual ULONG Process();
  virtual BOOL Dismiss(ULONG result);
  // Destroys the loaded dialog.
  virtual void Unload();
  MRESULT Event(ULONG msg, MPARAM mp1, MPARAM mp2) override;
};

class GuiForm : public GuiWindow {
public:
  // The buttons of the minimise/maximise control.
  enum Buttons { no_buttons = 0, minimise = 1, maximise = 2, minimise_maximise = 3, hide = 4, hide_maximise = 5 };

  GuiForm() = default;
  ~GuiForm() override;
  const char* somGetClassName() const override { return "GuiForm"; }

  // Frame-flag attributes: each set updates the frame. A combination of
  // button flags that is not one of the values reads 0 (the min/max
  // control of a loaded form stands for both buttons: it reads 3).
  virtual Buttons _get_buttons() const;
  virtual void _set_buttons(Buttons buttons);
  virtual ULONG _get_sysmenu() const;
  virtual void _set_sysmenu(ULONG on);
  virtual ULONG _get_appmenu() const;
  virtual void _set_appmenu(ULONG on);
  virtual ULONG _get_vertscroll() const;
  virtual void _set_vertscroll(ULONG on);
  virtual ULONG _get_horzscroll() const;
  virtual void _set_horzscroll(ULONG on);
  // The close message; the default passes it to the default processing,
  // which ends the form's modal loop with 0.
  virtual MRESULT CloseEvent(MPARAM mp1, MPARAM mp2);
  // The client's position and size within the frame.
  virtual BOOL GetClientRect(LONG& x, LONG& y, LONG& cx, LONG& cy) const;
  virtual void EnableSizing(ULONG enable);
  virtual void EnableClose(ULONG enable);
  virtual BOOL Create(const char* title, GuiWindow* parent, GuiModule& module, ULONG id, ULONG frameStyle,
                      ULONG createFlags);
  using GuiWindow::Create;
  // Loads dialog `id` of `module` and binds the form to its client
  // (identifier 0x8008); false when it cannot be loaded.
  virtual BOOL Load(GuiModule& module, ULONG id, GuiWindow* parent, GuiWindow* owner);
  virtual ULONG Process();
  virtual BOOL Dismiss(ULONG result);
  virtual void Unload();
  virtual GuiMenu& _get_Buttons() { return buttons_; }
  virtual GuiMenu& _get_SysMenu() { return sysmenu_; }
  virtual GuiScrollBar& _get_VertScroll() { return vertscroll_; }
  virtual GuiScrollBar& _get_HorizScroll() { return horizscroll_; }
  virtual GuiTitleBar& _get_TitleBar() { return titlebar_; }
  // Frame-creation flags from the wanted parts: each argument but the
  // buttons adds its flag when nonzero.
  static ULONG MakeFlags(ULONG titleBar, ULONG sysMenu, ULONG menu, Buttons buttons, ULONG vertScroll,
                         ULONG horzScroll, ULONG sizeBorder, ULONG border, ULONG dialogBorder, ULONG accelTable,
                         ULONG icon, ULONG shellPosition, ULONG systemModal, ULONG noByteAlign, ULONG taskList,
                         ULONG noMoveWithOwner, ULONG autoIcon);

  // The frame; the attributes below act on it, not on the client.
  GuiFrame& frame() { return frame_; }
  ULONG frame_flags() const { return flags_; }

  ULONG _get_enabled() const override { return frame_._get_enabled(); }
  void _set_enabled(ULONG on) override { frame_._set_enabled(on); }
  ULONG _get_visible() const override { return frame_._get_visible(); }
  void _set_visible(ULONG on) override { frame_._set_visible(on); }
  ULONG _get_flashing() const override { return frame_._get_flashing(); }
  void _set_flashing(ULONG on) override { frame_._set_flashing(on); }
  LONG _get_left() const override { return frame_._get_left(); }
  void _set_left(LONG x) override { frame_._set_left(x); }
  LONG _get_width() const override { return frame_._get_width(); }
  void _set_width(LONG cx) override { frame_._set_width(cx); }
  LONG _get_height() const override { return frame_._get_height(); }
  void _set_height(LONG cy) override { frame_._set_height(cy); }
  LONG _get_bottom() const override { return frame_._get_bottom(); }
  void _set_bottom(LONG y) override { frame_._set_bottom(y); }
  GuiWindow* _get_parent() const override { return frame_._get_parent(); }
  void _set_parent(GuiWindow* parent) override { frame_._set_parent(parent); }
  GuiWindow* _get_owner() const override { return frame_._get_owner(); }
  void _set_owner(GuiWindow* owner) override { frame_._set_owner(owner); }
  GuiWindow* _get_sibling() const override { return frame_._get_sibling(); }
  void _set_sibling(GuiWindow* behind) override { frame_._set_sibling(behind); }
  const char* _get_text() override { return frame_._get_text(); }
  void _set_text(const char* text) override { frame_._set_text(text); }
  BOOL MoveTo(LONG x, LONG y) override { return frame_.MoveTo(x, y); }
  BOOL MoveTo(LONG x, LONG y, LONG cx, LONG cy) override { return frame_.MoveTo(x, y, cx, cy); }
  BOOL Resize(LONG cx, LONG cy) override { return frame_.Resize(cx, cy); }
  BOOL Activate() override { return frame_.Activate(); }
  MRESULT Event(ULONG msg, MPARAM mp1, MPARAM mp2) override;
  // Commands stop at the form.
  MRESULT Command(ULONG command, USHORT source, USHORT pointer) override;

private:
  void attach_frame_controls();
  ULONG flag(ULONG bit) const { return (flags_ & bit) ? 1 : 0; }
  void set_flags(ULONG clear, ULONG set);

  GuiFrame frame_;
  GuiMenu buttons_;
  GuiMenu sysmenu_;
  GuiScrollBar vertscroll_;
  GuiScrollBar horizscroll_;
  GuiTitleBar titlebar_;
  ULONG flags_ = 0;
};

// A help-manager instance. The window system has no help manager yet:
// Create fails (the form program frame then reports message 81 and runs on
// without help), and the other members send their messages to nothing.
class GuiHelpInstance : public GuiWindow {
public:
  const char* somGetClassName() const override { return "GuiHelpInstance"; }
  ~GuiHelpInstance() override;
  // Help table `helpTable` of `module`; showPanelIds shows panel numbers.
  virtual BOOL Create(const char* title, const char* library, const char* tutorial, const GuiModule& module,
                      ULONG helpTable, int showPanelIds);
  virtual BOOL Create(const char* title, const char* library, const char* tutorial, const GuiModule& module,
                      ULONG helpTable, int showPanelIds, const GuiModule& resources, ULONG accelTable,
                      ULONG actionBar);
  using GuiWindow::Create;
  virtual BOOL AssociateWith(GuiWindow* window);
  virtual BOOL DisassociateFrom(GuiWindow* window);
  virtual MRESULT DisplayHelp(USHORT panel);
  virtual MRESULT DisplayHelp(const char* panelName);
  virtual MRESULT Contents();
  virtual MRESULT Index();
  virtual MRESULT GeneralHelp();
  virtual MRESULT KeysHelp();
  virtual MRESULT ShowPanelID(ULONG show);
  virtual MRESULT SetActiveWindow(GuiWindow* active, GuiWindow* relative);
  virtual MRESULT SetLibraryName(const char* library);
  virtual MRESULT SetWindowTitle(const char* title);
  virtual MRESULT SetHelpTable(const GuiModule& module, USHORT id);
  virtual MRESULT SetUsingHelpPanel(ULONG panel);

  // The record the instance is created from.
  struct Init {
    ULONG cb = 44;
    ULONG ulReturnCode = 0;
    const char* pszTutorialName = nullptr;
    ULONG phtHelpTable = 0;
    HMODULE hmodHelpTableModule = 0;
    HMODULE hmodAccelActionBarModule = 0;
    ULONG idAccelTable = 0;
    ULONG idActionBar = 0;
    const char* pszHelpWindowTitle = nullptr;
    ULONG fShowPanelId = 0;
    const char* pszHelpLibraryName = nullptr;
  };

private:
  BOOL create(Init& init);
};

}  // namespace zvx
