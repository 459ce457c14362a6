// The control classes: each wraps one standard control of the window
// system. Bound to a control of a loaded dialog (Attach(form, id, owns)) or
// to one it makes itself (Create), an object's members send one control
// message to the control and return its result; attributes read or set one
// property of the control (_get_x / _set_x). Members are declared in the
// order of each class's method table. On an unbound object every member
// returns 0 (null, false) and sends nothing.
//
// The common arguments of every Create, in order: text, parent, x, y, cx,
// cy, owner, insert-behind, identifier and presentation parameters; then the
// class's own.
#pragma once
#include "win/application.h"
#include "win/window.h"

namespace zvx {

class GuiTitleBar : public GuiWindow {
public:
  const char* somGetClassName() const override { return "GuiTitleBar"; }
  virtual ULONG _get_highlight() const;
  virtual void _set_highlight(ULONG on);
  virtual BOOL Create(const char* text, GuiWindow* parent, LONG x, LONG y, LONG cx, LONG cy, GuiWindow* owner,
                      GuiWindow* behind, ULONG id, void* presParams);
};

class GuiMenu : public GuiWindow {
public:
  enum Type { submenu = 0, action_bar = 1 };
  const char* somGetClassName() const override { return "GuiMenu"; }

  // The item chosen when the menu is taken without a choice; kept here.
  virtual USHORT _get_defaultID() const { return default_id_; }
  virtual void _set_defaultID(USHORT id) { default_id_ = id; }
  // Event method: the menu is told to select `item` (called before normal
  // processing); the default does nothing.
  virtual void Select(USHORT item, USHORT dismiss);
  // Insert an item (at `position`, the end by default); the result is the
  // item's position, or 0xFFFF when it could not be inserted.
  virtual SHORT AddItem(USHORT id, const char* text, USHORT style = MIS_TEXT, USHORT attributes = 0,
                        SHORT position = SHORT(MIT_END));
  virtual SHORT AddSubMenu(USHORT id, const char* text, GuiMenu& submenu, USHORT attributes = 0,
                           SHORT position = SHORT(MIT_END));
  virtual BOOL CheckItem(USHORT id, ULONG state);
  virtual BOOL EnableItem(USHORT id, ULONG state);
  virtual BOOL FrameItem(USHORT id, ULONG state);
  virtual BOOL HighlightItem(USHORT id, ULONG state);
  virtual BOOL UndismissableItem(USHORT id, ULONG state);
  virtual BOOL IsItemChecked(USHORT id) const;
  virtual BOOL IsItemEnabled(USHORT id) const;
  virtual BOOL IsItemFramed(USHORT id) const;
  virtual BOOL IsItemHighlighted(USHORT id) const;
  virtual BOOL IsItemUndismissable(USHORT id) const;
  virtual BOOL IsItemValid(USHORT id) const;
  virtual USHORT ItemIDFromPosition(SHORT position) const;
  virtual SHORT ItemPositionFromID(USHORT id) const;
  virtual USHORT QueryItemAttr(USHORT id, USHORT mask) const;
  virtual SHORT QueryItemCount() const;
  virtual USHORT QuerySelItemID() const;
  virtual SHORT RemoveItem(USHORT id);
  virtual BOOL SetItemAttr(USHORT id, USHORT mask, USHORT value);
  virtual BOOL SetItemText(USHORT id, const char* text);
  // Copies at most size-1 bytes and a NUL; returns the length copied.
  virtual SHORT QueryItemText(USHORT id, char* buffer, SHORT size) const;
  virtual SHORT QueryItemTextLength(USHORT id) const;
  virtual BOOL SetItemHandle(USHORT id, ULONG handle);
  // Binds to the submenu of item `id` of `menu`.
  virtual BOOL Attach(GuiMenu& menu, ULONG id, int owns);
  virtual BOOL Attach(GuiWindow& parent, ULONG id, int owns);
  using GuiWindow::Attach;
  // The menu resource `id` of `module`: the menu bar of frame `owner`, or
  // with no owner a menu to pop up (GuiPopupMenu::Popup).
  virtual BOOL Load(GuiWindow* owner, GuiModule& module, ULONG id);
  virtual BOOL Create(const char* text, GuiWindow* parent, LONG x, LONG y, LONG cx, LONG cy, GuiWindow* owner,
                      GuiWindow* behind, ULONG id, void* presParams, Type type);
  using GuiWindow::Create;

  MRESULT Event(ULONG msg, MPARAM mp1, MPARAM mp2) override;

private:
  BOOL set_flag(USHORT id, USHORT flag, bool on);
  BOOL has_flag(USHORT id, USHORT flag) const;
  USHORT default_id_ = 0;
};

class GuiPopupMenu : public GuiMenu {
public:
  enum Restraints { none = 0, keep_in_window = 1, keep_on_screen = 2 };
  enum Device { any = 0, mouse = 1, keyboard = 2 };
  const char* somGetClassName() const override { return "GuiPopupMenu"; }
  GuiPopupMenu() = default;
  // The submenu of item `id` of `menu`.
  GuiPopupMenu(GuiMenu& menu, ULONG id);
  BOOL Create(const char* text, GuiWindow* parent, LONG x, LONG y, LONG cx, LONG cy, GuiWindow* owner,
              GuiWindow* behind, ULONG id, void* presParams, Type type) override;
  using GuiMenu::Create;
  // Shows the menu at (x, y) of `parent` (its bottom-left corner there, or
  // item `item` under the point with PU_POSITIONONITEM in `flags`); the
  // chosen item is posted to `owner` (the parent when null). False when
  // the menu or the parent is not a window.
  virtual BOOL Popup(GuiWindow* parent, GuiWindow* owner, LONG x, LONG y, ULONG item, Restraints restraints,
                     Device device, ULONG flags);
};

class GuiScrollBar : public GuiWindow {
public:
  enum Direction { horizontal = 0, vertical = 1 };
  const char* somGetClassName() const override { return "GuiScrollBar"; }
  // The thumb's position.
  virtual SHORT _get_thumb() const;
  virtual void _set_thumb(SHORT position);
  // The range of positions.
  virtual SHORT _get_first() const;
  virtual void _set_first(SHORT first);
  virtual SHORT _get_last() const;
  virtual void _set_last(SHORT last);
  // The thumb's size: `nvisible` of `ntotal` shown (kept here, sent
  // together).
  virtual USHORT _get_nvisible() const { return nvisible_; }
  virtual void _set_nvisible(USHORT n);
  virtual USHORT _get_ntotal() const { return ntotal_; }
  virtual void _set_ntotal(USHORT n);
  virtual BOOL Create(const char* text, GuiWindow* parent, LONG x, LONG y, LONG cx, LONG cy, GuiWindow* owner,
                      GuiWindow* behind, ULONG id, void* presParams, Direction direction);
  using GuiWindow::Create;

private:
  void set_range(SHORT first, SHORT last);
  USHORT nvisible_ = 0, ntotal_ = 0;
};

// Windows of the library's "Bevelled" class.
class GuiBevelled : public GuiWindow {
public:
  enum Border { flat = 0, sunken = 1, raised = 2 };
  const char* somGetClassName() const override { return "GuiBevelled"; }
  virtual Border _get_border() const { return border_; }
  virtual void _set_border(Border border);
  virtual BOOL Create(const char* text, GuiWindow* parent, LONG x, LONG y, LONG cx, LONG cy, GuiWindow* owner,
                      GuiWindow* behind, ULONG id, void* presParams, Border border);
  using GuiWindow::Create;

private:
  Border border_ = flat;
};

class GuiToolBar : public GuiBevelled {
public:
  const char* somGetClassName() const override { return "GuiToolBar"; }
  // A raised bar.
  virtual BOOL Create(const char* text, GuiWindow* parent, LONG x, LONG y, LONG cx, LONG cy, GuiWindow* owner,
                      GuiWindow* behind, ULONG id, void* presParams);
  using GuiBevelled::Create;
};

class GuiStatusField : public GuiBevelled {
public:
  const char* somGetClassName() const override { return "GuiStatusField"; }
  // A sunken field.
  virtual BOOL Create(const char* text, GuiWindow* parent, LONG x, LONG y, LONG cx, LONG cy, GuiWindow* owner,
                      GuiWindow* behind, ULONG id, void* presParams);
  using GuiBevelled::Create;
};

class GuiButton : public GuiWindow {
public:
  enum Type {
    push_button = 0,
    check_box = 1,
    auto_check_box = 2,
    three_state = 3,
    auto_three_state = 4,
    radio_button = 5,
    auto_radio_button = 6,
    user_button = 7,
  };
  const char* somGetClassName() const override { return "GuiButton"; }
  virtual ULONG _get_checked() const;
  virtual void _set_checked(ULONG state);
  // The default-button style bit (0x400) of a push button; 0 for the other
  // kinds, which cannot be default buttons.
  virtual ULONG _get_isdefault() const;
  virtual void _set_isdefault(ULONG state);
  virtual ULONG _get_highlight() const;
  virtual void _set_highlight(ULONG state);
  virtual ULONG _get_checkindex() const;
  // Event method, called before normal processing whenever the button is
  // clicked by message; the default does nothing.
  virtual void Click(ULONG mp1);
  virtual BOOL Create(const char* text, GuiWindow* parent, LONG x, LONG y, LONG cx, LONG cy, GuiWindow* owner,
                      GuiWindow* behind, ULONG id, void* presParams, ULONG style);
  virtual BOOL Create(const char* text, GuiWindow* parent, LONG x, LONG y, LONG cx, LONG cy, GuiWindow* owner,
                      GuiWindow* behind, ULONG id, void* presParams, Type type);
  // A bitmap button showing bitmap `bitmap` of `module`.
  virtual BOOL Create(GuiWindow* parent, LONG x, LONG y, LONG cx, LONG cy, GuiWindow* owner, GuiWindow* behind,
                      ULONG id, void* presParams, ULONG bitmap, GuiModule& module);
  using GuiWindow::Create;

  MRESULT Event(ULONG msg, MPARAM mp1, MPARAM mp2) override;

private:
  ULONG style_ = 0;
  ULONG bitmap_ = 0;
  HMODULE module_ = 0;
};

class GuiEntryField : public virtual GuiWindow {
public:
  const char* somGetClassName() const override { return "GuiEntryField"; }
  virtual SHORT _get_firstchar() const;
  virtual void _set_firstchar(SHORT first);
  virtual USHORT _get_minsel() const;
  virtual void _set_minsel(USHORT first);
  virtual USHORT _get_maxsel() const;
  virtual void _set_maxsel(USHORT last);
  virtual USHORT _get_maxlength() const { return maxlength_; }
  virtual void _set_maxlength(USHORT limit);
  virtual ULONG _get_readonly() const;
  virtual void _set_readonly(ULONG on);
  // Whether the text changed since the last query; cannot be set.
  virtual ULONG _get_changed() const;
  virtual void _set_changed(ULONG) {}
  virtual ULONG _get_insertmode() const { return insertmode_; }
  virtual void _set_insertmode(ULONG on);
  virtual BOOL Clear();
  virtual BOOL Copy();
  virtual BOOL Cut();
  virtual BOOL Paste();
  virtual BOOL Create(const char* text, GuiWindow* parent, LONG x, LONG y, LONG cx, LONG cy, GuiWindow* owner,
                      GuiWindow* behind, ULONG id, void* presParams, USHORT maxLength, USHORT firstSelected,
                      USHORT lastSelected);
  using GuiWindow::Create;

private:
  USHORT maxlength_ = 0;
  ULONG insertmode_ = 0;
};

class GuiMultiLineEntryField : public GuiWindow {
public:
  const char* somGetClassName() const override { return "GuiMultiLineEntryField"; }
  virtual LONG _get_firstchar() const;
  virtual void _set_firstchar(LONG first);
  virtual LONG _get_anchorsel() const;
  virtual LONG _get_cursorsel() const;
  virtual LONG _get_maxlength() const;
  virtual void _set_maxlength(LONG limit);
  virtual LONG _get_tabwidth() const;
  virtual void _set_tabwidth(LONG pixels);
  virtual ULONG _get_readonly() const;
  virtual void _set_readonly(ULONG on);
  virtual ULONG _get_changed() const;
  virtual void _set_changed(ULONG on);
  virtual ULONG _get_wordwrap() const;
  virtual void _set_wordwrap(ULONG on);
  // Kept here.
  virtual ULONG _get_refresh() const { return refresh_; }
  virtual void _set_refresh(ULONG on) { refresh_ = on; }
  virtual BOOL Clear();
  virtual BOOL Copy();
  virtual BOOL Cut();
  virtual BOOL Paste();
  // The search block of Search and ReplaceAll: the window system's own.
  using SearchBlock = MLE_SEARCHDATA;
  static constexpr ULONG search_case_sensitive = MLFSEARCH_CASESENSITIVE, search_select_match = MLFSEARCH_SELECTMATCH,
                         search_change_all = MLFSEARCH_CHANGEALL;
  // Finds `text` from the cursor on; true when found.
  virtual BOOL Search(const char* text, ULONG flags);
  // Replaces every occurrence of `text` by `replacement`.
  virtual BOOL ReplaceAll(const char* text, const char* replacement, ULONG flags);
  virtual BOOL Create(const char* text, GuiWindow* parent, LONG x, LONG y, LONG cx, LONG cy, GuiWindow* owner,
                      GuiWindow* behind, ULONG id, void* presParams, ULONG style);
  using GuiWindow::Create;
  virtual BOOL SetTextColour(LONG colour);
  virtual BOOL SetBackColour(LONG colour);

private:
  ULONG refresh_ = 1;
};

class GuiListBox : public virtual GuiWindow {
public:
  static constexpr SHORT end = -1, sorted_ascending = -2, sorted_descending = -3, none = -1;
  const char* somGetClassName() const override { return "GuiListBox"; }
  virtual BOOL Create(const char* text, GuiWindow* parent, LONG x, LONG y, LONG cx, LONG cy, GuiWindow* owner,
                      GuiWindow* behind, ULONG id, void* presParams, ULONG style);
  using GuiWindow::Create;
  virtual SHORT _get_count() const;
  virtual SHORT _get_top() const;
  virtual void _set_top(SHORT index);
  virtual BOOL DeleteAll();
  // The number of items left.
  virtual SHORT DeleteItem(SHORT index);
  // The new item's index.
  virtual SHORT AppendItem(const char* text);
  virtual SHORT InsertItem(SHORT index, const char* text);
  virtual ULONG QueryItemHandle(SHORT index) const;
  // Copies at most size-1 bytes and a NUL; returns the length copied.
  virtual SHORT QueryItemText(SHORT index, char* buffer, SHORT size) const;
  virtual SHORT QueryItemTextLength(SHORT index) const;
  // Selected items: the first, the next after `after`; none (-1) at the end.
  virtual SHORT QuerySelItemFirst() const;
  virtual SHORT QuerySelItemNext(SHORT after) const;
  virtual SHORT QueryCursorItem() const;
  virtual SHORT SearchString(const char* text, USHORT flags, SHORT start) const;
  virtual BOOL SelectItem(SHORT index, ULONG select);
  virtual BOOL SetItemHandle(SHORT index, ULONG handle);
  virtual BOOL SetItemHeight(SHORT height);
  virtual BOOL SetItemText(SHORT index, const char* text);
};

class GuiComboBox : public GuiEntryField, public GuiListBox {
public:
  enum Type { simple = 0, drop_down = 1, drop_down_list = 2 };
  const char* somGetClassName() const override { return "GuiComboBox"; }
  virtual ULONG _get_list_showing() const;
  virtual void _set_list_showing(ULONG show);
  virtual BOOL SetHighlight(USHORT on);
  virtual BOOL Create(const char* text, GuiWindow* parent, LONG x, LONG y, LONG cx, LONG cy, GuiWindow* owner,
                      GuiWindow* behind, ULONG id, void* presParams, Type type);
  using GuiWindow::Create;
};

class GuiSpinButton : public GuiWindow {
public:
  enum DataType { any_characters = 0, numeric = 1, read_only = 2 };
  enum Justify { left = 0, centre = 1, right = 2 };
  const char* somGetClassName() const override { return "GuiSpinButton"; }

  virtual GuiSpinButton* _get_master() const { return master_; }
  virtual void _set_master(GuiSpinButton* master);
  virtual ULONG _get_textlimit() const { return textlimit_; }
  virtual void _set_textlimit(ULONG limit);
  // The limits are set together: each set takes the other limit from what
  // the last get of either read (0 before any get).
  virtual LONG _get_lower();
  virtual void _set_lower(LONG lower);
  virtual LONG _get_upper();
  virtual void _set_upper(LONG upper);
  // With size 0 the value is a 32-bit number (for a list, the index); flags
  // 3 read it without updating from the text.
  virtual BOOL QueryValue(void* value, USHORT size, USHORT flags) const;
  // The control shows the texts and its value becomes an index.
  virtual BOOL SetArray(const char* const* items, USHORT count);
  virtual BOOL SetCurrentValue(ULONG value);
  virtual BOOL SpinUp(ULONG steps);
  virtual BOOL SpinDown(ULONG steps);
  virtual BOOL Create(const char* text, GuiWindow* parent, LONG x, LONG y, LONG cx, LONG cy, GuiWindow* owner,
                      GuiWindow* behind, ULONG id, void* presParams, DataType type, Justify justify,
                      ULONG noBorder, ULONG fastSpin, ULONG padWithZeros, ULONG textLimit, LONG lower, LONG upper,
                      ULONG extra);
  using GuiWindow::Create;

private:
  void query_limits();
  GuiSpinButton* master_ = nullptr;
  ULONG textlimit_ = 0;
  LONG lower_ = 0, upper_ = 0;
};

class GuiNotebook : public GuiWindow {
public:
  enum TabStyle { no_tab = 0, major_tab = 1, minor_tab = 2 };
  enum PageOrder { first = 0, last = 1, next = 2, previous = 3, top = 4 };
  enum Position { back_bottom_right = 0, back_bottom_left = 1, back_top_right = 2, back_top_left = 3 };
  enum MajorTabPosition { tabs_right = 0, tabs_left = 1, tabs_top = 2, tabs_bottom = 3 };
  enum TabType { square = 0, rounded = 1, polygon = 2 };
  enum Alignment { align_left = 0, align_right = 1, align_centre = 2 };
  // Page styles as QueryPageTabStyle and friends read them.
  static constexpr USHORT style_status_text = 0x1, style_major = 0x40, style_minor = 0x80, style_auto_size = 0x100;
  const char* somGetClassName() const override { return "GuiNotebook"; }

  virtual USHORT _get_MajorTabWidth() const { return sizes_[0]; }
  virtual void _set_MajorTabWidth(USHORT v);
  virtual USHORT _get_MajorTabHeight() const { return sizes_[1]; }
  virtual void _set_MajorTabHeight(USHORT v);
  virtual USHORT _get_MinorTabWidth() const { return sizes_[2]; }
  virtual void _set_MinorTabWidth(USHORT v);
  virtual USHORT _get_MinorTabHeight() const { return sizes_[3]; }
  virtual void _set_MinorTabHeight(USHORT v);
  virtual USHORT _get_PageButtonWidth() const { return sizes_[4]; }
  virtual void _set_PageButtonWidth(USHORT v);
  virtual USHORT _get_PageButtonHeight() const { return sizes_[5]; }
  virtual void _set_PageButtonHeight(USHORT v);
  // Event methods for the notebook's notifications. These reach the
  // notebook's owner; when the owner is a window object and the notebook its
  // child, the owner calls them before its Control. The defaults do nothing.
  // A page was turned from page `from` to page `to`.
  virtual void PageChanged(ULONG from, ULONG to);
  // A page was deleted; `page` is its window's handle (0 when it had none).
  virtual void PageDeleted(ULONG page);
  // The notebook's size, and so its pages' size, changed.
  virtual void PageResized();
  // The new page's identifier, 0 when none was made.
  virtual ULONG InsertPage(ULONG relative, ULONG autoSize, ULONG statusText, TabStyle tab, PageOrder order);
  virtual BOOL DeletePage(ULONG page);
  virtual BOOL DeleteMajorTab(ULONG page);
  virtual BOOL DeleteAllPages();
  // Pages of the whole book (page 0) or of the section of `page`.
  virtual USHORT QueryPageCount(ULONG page, USHORT which) const;
  // Turns a page rectangle into the book's (pageToBook 1) or back.
  virtual BOOL PageToBook(RECTL& rect, ULONG pageToBook) const;
  virtual ULONG QueryPageID(ULONG page, PageOrder order, TabStyle tab) const;
  virtual BOOL QueryPageIsAutoSize(ULONG page) const;
  virtual BOOL QueryPageHasStatusLine(ULONG page) const;
  virtual TabStyle QueryPageTabStyle(ULONG page) const;
  virtual HWND QueryPageWindow(ULONG page) const;
  virtual ULONG QueryStatusLineText(ULONG page, char* buffer, ULONG size) const;
  virtual BOOL SetStatusLineText(ULONG page, const char* text);
  virtual ULONG QueryTabBitmap(ULONG page) const;
  virtual BOOL SetTabBitmap(ULONG page, ULONG bitmap);
  virtual ULONG QueryTabText(ULONG page, char* buffer, ULONG size) const;
  virtual BOOL SetTabText(ULONG page, const char* text);
  virtual ULONG QueryPageData(ULONG page) const;
  virtual BOOL SetPageData(ULONG page, ULONG data);
  virtual BOOL SetPageWindow(ULONG page, GuiWindow& window);
  virtual BOOL TurnToPage(ULONG page);
  virtual BOOL SetColours(ULONG region, LONG colour);
  virtual BOOL Create(const char* text, GuiWindow* parent, LONG x, LONG y, LONG cx, LONG cy, GuiWindow* owner,
                      GuiWindow* behind, ULONG id, void* presParams, Position position, MajorTabPosition tabs,
                      TabType tabType, Alignment statusAlign, Alignment tabAlign);
  using GuiWindow::Create;
  virtual BOOL InvalidateTabs();

private:
  void set_size(int which, USHORT value);
  USHORT sizes_[6] = {};
};

class GuiContainer : public GuiWindow {
public:
  // Records and fields are the window system's RECORDCORE and FIELDINFO
  // blocks (platform/pmctl.h); InsertRecord and InsertField fill its
  // RECORDINSERT and FIELDINFOINSERT blocks from their arguments.
  const char* somGetClassName() const override { return "GuiContainer"; }

  virtual void* AllocateRecord(unsigned int extraBytes, unsigned int count);
  virtual BOOL FreeRecord(void** records, unsigned int count);
  // The number of records in the container afterwards.
  virtual ULONG InsertRecord(void* record, void* order, void* parent, ULONG invalidate, ULONG zOrder,
                             unsigned int count);
  virtual LONG RemoveRecord(void** records, unsigned int count, ULONG free, ULONG invalidate);
  virtual void* QueryRecord(void* record, USHORT command, USHORT order) const;
  virtual void* QueryRecordEmphasis(void* after, USHORT emphasis) const;
  virtual BOOL SetRecordEmphasis(void* record, USHORT on, USHORT emphasis);
  virtual BOOL QueryRecordRect(RECTL& rect, void* query) const;
  virtual BOOL InvalidateRecord(void** records, USHORT count, USHORT flags);
  virtual BOOL MoveTree(void* move);
  virtual void* AllocateField(unsigned int count);
  virtual BOOL FreeField(void** fields, unsigned int count);
  virtual USHORT InsertField(void* field, void* order, ULONG invalidate, unsigned int count);
  virtual SHORT RemoveField(void** fields, USHORT count, USHORT flags);
  virtual BOOL InvalidateFields();
  virtual void* QueryField(void* field, USHORT command) const;
};

}  // namespace zvx
