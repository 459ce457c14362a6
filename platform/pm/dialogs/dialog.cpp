// Dialogs: building them from templates, the modal loop, the default dialog
// procedure with its keyboard interface, the standard window and the
// message box.
#include "platform/pm/core/core.h"
#include "platform/pm/controls/controls.h"
#include "platform/pm/dialogs/template.h"

#include <algorithm>
#include <cstring>

namespace zvx::pm {
// Builds dialog windows from parsed templates, runs them modally and supplies their default
// keyboard and command handling. A template becomes a hidden frame plus its controls, then the
// dialog procedure is attached and gets WM_INITDLG, and the window is shown. The modal loop and
// the dismiss call communicate through the window record, whose dismissed flag, result and initial
// focus are accessed under the core lock. The message box lays out its own frame and buttons but
// runs in the same loop, after calling this hook if one is set. Loading and running leave the
// window in existence; the box functions destroy theirs after the loop.
std::function<void(HWND, const char*, const char*, ULONG)> message_box_watcher;
}

namespace zvx {
using namespace pm;

namespace {

// Four horizontal units make one average character width, and eight vertical units one character
// height. With characters 8 pixels wide, 40 units are 80 pixels; fractions are dropped.
LONG du_x(LONG v) { return v * dialog_units().char_width / 4; }
LONG du_y(LONG v) { return v * dialog_units().char_height / 8; }

bool create_items(HWND parent, HWND dlg, const std::vector<TemplateItem>& items) {
  // Each item goes to HWND_BOTTOM, behind its earlier siblings, so a walk from the top gives
  // template order. Tab and group navigation depend on that.
  for (const TemplateItem& it : items) {
    ENTRYFDATA efd;
    void* ctl = nullptr;
    if (it.cls == WC_ENTRYFIELD) {
      // A field takes at least 32 bytes, and more if its starting text is longer. With a fixed
      // limit of 32, a 50-byte text would be cut when the control is created.
      efd.cchEditLimit = USHORT(std::max<std::size_t>(32, it.text.size()));
      ctl = &efd;
    }
    // Every control of a template is owned by the dialog, whatever its parent.
    HWND h = WinCreateWindow(parent, it.cls.c_str(), it.text.c_str(), it.style, du_x(it.x),
                             du_y(it.y), du_x(it.cx), du_y(it.cy), dlg, HWND_BOTTOM, it.id, ctl,
                             nullptr);
    if (!h) return false;
    // The size includes the terminating zero.
    if (!it.font.empty()) WinSetPresParam(h, PP_FONTNAMESIZE, ULONG(it.font.size() + 1), it.font.c_str());
    // Children get this control as parent but the same dialog as owner, so their notifications
    // still reach the dialog.
    if (!create_items(h, dlg, it.children)) return false;
  }
  return true;
}

// Order matters here: controls first, then the procedure, then WM_INITDLG, and showing last. On
// failure it returns 0 and destroys a half-built dialog.
HWND build_dialog(HWND parent, HWND owner, PFNWP proc, const TemplateItem& t, void* params) {
  FRAMECDATA fcd;
  fcd.flCreateFlags = t.frame_flags;
  ULONG style = t.style & ~WS_VISIBLE;  // shown once its controls exist
  HWND dlg = WinCreateWindow(parent ? parent : HWND_DESKTOP, t.cls.c_str(), t.text.c_str(), style,
                             du_x(t.x), du_y(t.y), du_x(t.cx), du_y(t.cy), owner, HWND_TOP, t.id,
                             &fcd, nullptr);
  if (!dlg) return 0;
  {
    Core& c = core();
    std::lock_guard lk(c.lock);
    Window* w = c.find(dlg);
    w->dialog = true;
  }
  if (!create_items(dlg, dlg, t.children)) {
    WinDestroyWindow(dlg);
    return 0;
  }
  // The frame is laid out before the procedure is attached, so the procedure does not see the
  // messages of the building phase.
  WinSendMsg(dlg, WM_FORMATFRAME, nullptr, nullptr);
  if (proc) WinSubclassWindow(dlg, proc);
  HWND first = WinEnumDlgItem(dlg, 0, EDI_FIRSTTABITEM);
  {
    Core& c = core();
    std::lock_guard lk(c.lock);
    // Recorded before WM_INITDLG goes out, so the handler already finds a starting focus in place.
    if (Window* w = c.find(dlg)) w->initial_focus = first;
  }
  // WM_INITDLG returning TRUE means the procedure set the focus itself.
  if (WinSendMsg(dlg, WM_INITDLG, MPFROMHWND(first), params)) {
    Core& c = core();
    std::lock_guard lk(c.lock);
    // Zero keeps both the code below and WinProcessDlg from moving the focus away from where the
    // handler put it.
    if (Window* w = c.find(dlg)) w->initial_focus = 0;
  }
  // A template without WS_VISIBLE stays hidden here; WinProcessDlg shows it when it is run.
  if (t.style & WS_VISIBLE) {
    WinShowWindow(dlg, true);
    WinSetActiveWindow(HWND_DESKTOP, dlg);
    HWND focus = 0;
    {
      Core& c = core();
      std::lock_guard lk(c.lock);
      // Read again instead of using first, because WM_INITDLG may have cleared it or destroyed the
      // window.
      if (Window* w = c.find(dlg)) focus = w->initial_focus;
    }
    if (focus) WinSetFocus(HWND_DESKTOP, focus);
  }
  return dlg;
}

// With a null id the first dialog of the text is built, otherwise the one with that id. The error
// text, if wanted, is filled on each failure.
HWND dialog_from_text(HWND parent, HWND owner, PFNWP proc, const std::string& text, ULONG* id,
                      void* params, std::string* error) {
  std::vector<TemplateItem> dialogs;
  std::string why;
  if (!parse_templates(text, dialogs, why)) {
    if (error) *error = why;
    set_error(PMERR_INVALID_TEMPLATE);
    return 0;
  }
  const TemplateItem* t = &dialogs.front();
  if (id) {
    t = nullptr;
    // The search runs to the end, so of several dialogs with the same id the last one is used.
    for (const TemplateItem& d : dialogs)
      if (d.id == *id) t = &d;
    if (!t) {
      if (error) *error = "no dialog " + std::to_string(*id);
      set_error(PMERR_RESOURCE_NOT_FOUND);
      return 0;
    }
  }
  HWND dlg = build_dialog(parent, owner, proc, *t, params);
  if (!dlg && error) *error = "the dialog's windows cannot be created";
  return dlg;
}

// The dialog items in dialog order: depth first through nested children.
void items_of(HWND parent, std::vector<HWND>& out) {
  for (HWND h = WinQueryWindow(parent, QW_TOP); h; h = WinQueryWindow(h, QW_NEXT)) {
    USHORT id = WinQueryWindowUShort(h, QWS_ID);
    bool frame_control = id >= FID_SYSMENU && id <= FID_HORZSCROLL;
    // The frame's own parts, such as the title bar and scroll bars, are not dialog items, and
    // neither are their children.
    if (frame_control) continue;
    out.push_back(h);
    items_of(h, out);
  }
}

// An item can take the focus when it is shown and enabled (the dialog
// itself may still be hidden while it is being built).
bool usable(HWND h) {
  ULONG style = WinQueryWindowULong(h, QWL_STYLE);
  return (style & WS_VISIBLE) && !(style & WS_DISABLED);
}

// Asks the control what it is, so the dialog code needs no knowledge of window classes. The
// answers come from the WM_QUERYDLGCODE cases of the control procedures.
ULONG dlg_code(HWND h) { return LONGFROMMR(WinSendMsg(h, WM_QUERYDLGCODE, nullptr, nullptr)); }

// Moving to a radio button also selects it, while other controls just get the focus. The click
// goes the button's normal way, so the owner is told.
void focus_and_select(HWND target) {
  WinSetFocus(HWND_DESKTOP, target);
  if (dlg_code(target) & DLGC_RADIOBUTTON) WinSendMsg(target, BM_CLICK, nullptr, nullptr);
}

HWND find_default(HWND dlg) {
  std::vector<HWND> items;
  items_of(dlg, items);
  for (HWND h : items) {
    ULONG code = dlg_code(h);
    // A default button that is hidden or disabled is passed over, so Enter cannot trigger it.
    if ((code & DLGC_BUTTON) && (code & DLGC_DEFAULT) && usable(h)) return h;
  }
  return 0;
}

bool mnemonic(HWND dlg, char32_t ch) {
  std::vector<HWND> items;
  items_of(dlg, items);
  for (std::size_t i = 0; i < items.size(); ++i) {
    HWND h = items[i];
    // The first usable match in dialog order wins; a later item with the same letter is not
    // reached.
    if (!usable(h) || !WinSendMsg(h, WM_MATCHMNEMONIC, MPFROMLONG(ULONG(ch)), nullptr)) continue;
    ULONG code = dlg_code(h);
    if (code & DLGC_STATIC) {
      // A label's mnemonic moves to the item after it.
      HWND next = WinEnumDlgItem(dlg, h, EDI_NEXTTABITEM);
      if (next) WinSetFocus(HWND_DESKTOP, next);
      return true;
    }
    WinSetFocus(HWND_DESKTOP, h);
    // A button is pressed as well as focused, so the mnemonic has the effect of a click.
    if (code & DLGC_BUTTON) WinSendMsg(h, BM_CLICK, nullptr, nullptr);
    return true;
  }
  return false;
}

}  // namespace

// Tab codes search the whole dialog, including nested children; group codes stay among the item's
// siblings. Both wrap around at the ends.
HWND WinEnumDlgItem(HWND dlg, HWND item, ULONG code) {
  std::vector<HWND> items;
  items_of(dlg, items);
  if (items.empty()) return 0;
  auto tab = [](HWND h) { return (WinQueryWindowULong(h, QWL_STYLE) & WS_TABSTOP) && usable(h); };
  auto pos = std::find(items.begin(), items.end(), item);
  std::size_t n = items.size();
  // An item that is not in the dialog, such as 0 for no focus, counts as position 0.
  std::size_t at = pos == items.end() ? 0 : std::size_t(pos - items.begin());
  switch (code) {
    case EDI_FIRSTTABITEM:
      for (HWND h : items) if (tab(h)) return h;
      return 0;
    case EDI_LASTTABITEM:
      for (auto it = items.rbegin(); it != items.rend(); ++it) if (tab(*it)) return *it;
      return 0;
    case EDI_NEXTTABITEM:
    case EDI_PREVTABITEM:
      for (std::size_t k = 1; k <= n; ++k) {
        // k runs up to n, so the start item itself is tried last. With 5 items and the start at 1,
        // k = 3 gives 4 going forward and (1 + 5 - 3) % 5 = 3 going back.
        std::size_t i = code == EDI_NEXTTABITEM ? (at + k) % n : (at + n - k % n) % n;
        if (tab(items[i])) return items[i];
      }
      // With no tab stop anywhere the item itself comes back, which can be 0.
      return item;
    default: break;
  }
  // Group items: siblings from a WS_GROUP item up to the next one.
  if (pos == items.end()) return 0;
  HWND parent = WinQueryWindow(item, QW_PARENT);
  std::vector<HWND> sib;
  for (HWND h = WinQueryWindow(parent, QW_TOP); h; h = WinQueryWindow(h, QW_NEXT)) sib.push_back(h);
  auto self = std::find(sib.begin(), sib.end(), item);
  auto first = self;
  while (first != sib.begin() && !(WinQueryWindowULong(*first, QWL_STYLE) & WS_GROUP)) --first;
  std::vector<HWND> group;
  for (auto it = first; it != sib.end(); ++it) {
    if (it != first && (WinQueryWindowULong(*it, QWL_STYLE) & WS_GROUP)) break;
    // Group borders are tested before usability, so a disabled item with WS_GROUP still ends the
    // group before it.
    if (usable(*it)) group.push_back(*it);
  }
  if (group.empty()) return item;
  auto g = std::find(group.begin(), group.end(), item);
  std::size_t gi = g == group.end() ? 0 : std::size_t(g - group.begin()), gn = group.size();
  switch (code) {
    case EDI_FIRSTGROUPITEM: return group.front();
    case EDI_LASTGROUPITEM: return group.back();
    // Wraps around: in a group of 3, the item after index 2 is index 0, and the one before index 0
    // is index 2.
    case EDI_NEXTGROUPITEM: return group[(gi + 1) % gn];
    case EDI_PREVGROUPITEM: return group[(gi + gn - 1) % gn];
    default: set_error(PMERR_PARAMETER_OUT_OF_RANGE); return 0;
  }
}

// The module handle is not used; the template is found by id alone.
HWND WinLoadDlg(HWND parent, HWND owner, PFNWP proc, HMODULE, ULONG id, void* params) {
  TemplateItem t;
  if (!find_dialog_template(id, t)) {
    set_error(PMERR_RESOURCE_NOT_FOUND);
    return 0;
  }
  return build_dialog(parent, owner, proc, t, params);
}

HWND WinCreateDlgFromText(HWND parent, HWND owner, PFNWP proc, const std::string& text,
                          void* params, std::string* error) {
  return dialog_from_text(parent, owner, proc, text, nullptr, params, error);
}

// Runs the dialog until it is dismissed or destroyed, or a quit message arrives. It leaves the
// window in existence, so the caller can still read its controls and then has to destroy it.
ULONG WinProcessDlg(HWND dlg) {
  Core& c = core();
  HWND owner = WinQueryWindow(dlg, QW_OWNER);
  HWND focus = 0;
  {
    std::lock_guard lk(c.lock);
    Window* w = find_window(c, dlg);
    if (!w) return DID_ERROR;
    // Cleared at the start so that a dialog dismissed once can be run again.
    w->dismissed = false;
    w->modal = true;
    focus = w->initial_focus;
  }
  // The owner waits while its modal dialog runs.
  bool owner_was_enabled = owner && owner != HWND_DESKTOP && WinIsWindowEnabled(owner);
  // Only an owner that was enabled is disabled, and only that one is enabled again at the end. An
  // owner already disabled for another reason stays so.
  if (owner_was_enabled) WinEnableWindow(owner, false);
  if (!WinIsWindowVisible(dlg)) WinShowWindow(dlg, true);
  WinSetActiveWindow(HWND_DESKTOP, dlg);
  // Leaves the focus alone if it is already inside the dialog.
  if (focus && !WinIsChild(WinQueryFocus(HWND_DESKTOP), dlg)) WinSetFocus(HWND_DESKTOP, focus);
  ULONG result = DID_ERROR;
  QMSG qmsg;
  for (;;) {
    {
      std::lock_guard lk(c.lock);
      // Looked up anew on each round, since the last message may have destroyed the window.
      // Testing before WinGetMsg also means that a dismissal just made ends the loop without
      // waiting for another message.
      Window* w = c.find(dlg);
      if (!w) break;  // destroyed while modal
      if (w->dismissed) {
        result = w->result;
        break;
      }
    }
    if (!WinGetMsg(0, &qmsg, 0, 0, 0)) {
      // A quit message ends the loop with 0 and stays for the loops outside.
      WinPostQueueMsg(WinQueryQueue(0), WM_QUIT, qmsg.mp1, qmsg.mp2);
      result = 0;
      WinShowWindow(dlg, false);
      break;
    }
    WinDispatchMsg(0, &qmsg);
  }
  {
    std::lock_guard lk(c.lock);
    if (Window* w = c.find(dlg)) w->modal = false;
  }
  // The owner may have been destroyed while the loop ran, so its handle is tested first.
  if (owner_was_enabled && WinIsWindow(0, owner)) {
    WinEnableWindow(owner, true);
    WinSetActiveWindow(HWND_DESKTOP, owner);
  }
  return result;
}

ULONG WinDlgBox(HWND parent, HWND owner, PFNWP proc, HMODULE module, ULONG id, void* params) {
  HWND dlg = WinLoadDlg(parent, owner, proc, module, id, params);
  if (!dlg) return DID_ERROR;
  ULONG r = WinProcessDlg(dlg);
  WinDestroyWindow(dlg);
  return r;
}

// Only hides the dialog and records the result; destroying it is left to whoever created it. For a
// dialog without a modal loop the hiding is all the user sees.
BOOL WinDismissDlg(HWND dlg, ULONG result) {
  Core& c = core();
  {
    std::lock_guard lk(c.lock);
    Window* w = find_window(c, dlg);
    if (!w) return false;
    w->dismissed = true;
    w->result = result;
    if (w->queue) w->queue->cv.notify_all();
  }
  WinShowWindow(dlg, false);
  // Wakes the modal loop so that it sees the dismissal.
  WinPostMsg(dlg, WM_NULL, nullptr, nullptr);
  return true;
}

MRESULT WinDefDlgProc(HWND dlg, ULONG msg, MPARAM mp1, MPARAM mp2) {
  switch (msg) {
    case WM_INITDLG:
      return nullptr;
    case WM_COMMAND:
      // Menu and accelerator commands of a frame with a client are the
      // client's to act on; they never end the dialog.
      if ((SHORT1FROMMP(mp2) == CMDSRC_MENU || SHORT1FROMMP(mp2) == CMDSRC_ACCELERATOR) &&
          forward_to_client(dlg, msg, mp1, mp2))
        return nullptr;
      // The command id becomes the dialog's result, so a button with id 7 makes the modal loop
      // return 7. A dialog procedure that wants to stay open must handle WM_COMMAND itself.
      WinDismissDlg(dlg, SHORT1FROMMP(mp1));
      return nullptr;
    case WM_CLOSE:
      // Closing is turned into a Cancel command and posted, so the dialog's own procedure sees it
      // first and can refuse it.
      WinPostMsg(dlg, WM_COMMAND, MPFROMSHORT(DID_CANCEL), MPFROM2SHORT(CMDSRC_OTHER, 0));
      return nullptr;
    case WM_CHAR: {
      USHORT flags = SHORT1FROMMP(mp1), vk = SHORT2FROMMP(mp2);
      char32_t ch = CHARFROMMP(mp2);
      // Acting on releases too would carry out each key twice.
      if (flags & KC_KEYUP) return nullptr;
      HWND focus = WinQueryFocus(HWND_DESKTOP);
      // A focus outside this dialog counts as none.
      if (!WinIsChild(focus, dlg)) focus = 0;
      if (flags & KC_VIRTUALKEY) {
        switch (vk) {
          case VK_TAB:
          case VK_BACKTAB: {
            bool back = vk == VK_BACKTAB || (flags & KC_SHIFT);
            HWND next = WinEnumDlgItem(dlg, focus, back ? EDI_PREVTABITEM : EDI_NEXTTABITEM);
            if (next) WinSetFocus(HWND_DESKTOP, next);
            return MRFROMLONG(1);
          }
          case VK_LEFT:
          case VK_UP:
          case VK_RIGHT:
          case VK_DOWN: {
            if (!focus) return MRFROMLONG(1);
            bool prev = vk == VK_LEFT || vk == VK_UP;
            HWND next = WinEnumDlgItem(dlg, focus, prev ? EDI_PREVGROUPITEM : EDI_NEXTGROUPITEM);
            // In a group of one the next item is the same one, and it must not be clicked again.
            if (next && next != focus) focus_and_select(next);
            return MRFROMLONG(1);
          }
          case VK_ENTER:
          case VK_NEWLINE: {
            // The push button with the focus, else the default push button.
            HWND target = focus && (dlg_code(focus) & DLGC_PUSHBUTTON) ? focus : find_default(dlg);
            // The click is sent, and the button then posts its command, so the dialog is not
            // dismissed in the middle of this key message.
            if (target) WinSendMsg(target, BM_CLICK, nullptr, nullptr);
            return MRFROMLONG(1);
          }
          case VK_ESC:
            WinPostMsg(dlg, WM_COMMAND, MPFROMSHORT(DID_CANCEL), MPFROM2SHORT(CMDSRC_OTHER, 0));
            return MRFROMLONG(1);
          default: break;
        }
      }
      if ((flags & KC_CHAR) && ch && !(flags & KC_CTRL)) {
        // Alt+letter always looks for a mnemonic; a plain letter only when the
        // focus is not in an entry field.
        bool in_entry = focus && (dlg_code(focus) & (DLGC_ENTRYFIELD | DLGC_MLE));
        // The reply says whether an item matched. In an entry field a plain letter is text, so it
        // is not searched for there.
        if ((flags & KC_ALT) || !in_entry) return MRFROMLONG(mnemonic(dlg, ch));
      }
      return nullptr;
    }
    default: {
      PFNWP cls = nullptr;
      {
        Core& c = core();
        std::lock_guard lk(c.lock);
        // Messages not handled here go to the procedure of the window's class, which gives the
        // dialog its frame behaviour. The lock is dropped before that call because it may run
        // arbitrary code.
        if (Window* w = c.find(dlg)) cls = w->cls->proc;
      }
      return cls ? cls(dlg, msg, mp1, mp2) : WinDefWindowProc(dlg, msg, mp1, mp2);
    }
  }
}

ULONG WinQueryDlgItemText(HWND dlg, ULONG id, LONG size, char* buffer) {
  return ULONG(WinQueryWindowText(WinWindowFromID(dlg, id), size, buffer));
}

BOOL WinSetDlgItemText(HWND dlg, ULONG id, const char* text) {
  return WinSetWindowText(WinWindowFromID(dlg, id), text);
}

MRESULT WinSendDlgItemMsg(HWND dlg, ULONG id, ULONG msg, MPARAM mp1, MPARAM mp2) {
  return WinSendMsg(WinWindowFromID(dlg, id), msg, mp1, mp2);
}

// Converts the points in place. Integer division loses fractions, so a round trip may not return
// the start value: with characters 6 wide, x = 3 becomes 4 and then 2.
BOOL WinMapDlgPoints(HWND, POINTL* points, ULONG count, BOOL to_window) {
  DialogUnits u = dialog_units();
  for (ULONG i = 0; i < count; ++i) {
    if (to_window) {
      points[i].x = points[i].x * u.char_width / 4;
      points[i].y = points[i].y * u.char_height / 8;
    } else {
      points[i].x = points[i].x * 4 / u.char_width;
      points[i].y = points[i].y * 8 / u.char_height;
    }
  }
  return true;
}

HWND WinCreateStdWindow(HWND parent, ULONG frame_style, ULONG* create_flags,
                        const char* client_class, const char* title, ULONG client_style,
                        HMODULE, ULONG id, HWND* client) {
  FRAMECDATA fcd;
  fcd.flCreateFlags = create_flags ? *create_flags : 0;
  // Half the screen in both directions, placed a quarter in, which centres the window: on a screen
  // 1024 wide it is 512 wide and starts at 256.
  LONG cx = WinQuerySysValue(HWND_DESKTOP, SV_CXSCREEN) / 2,
       cy = WinQuerySysValue(HWND_DESKTOP, SV_CYSCREEN) / 2;
  HWND frame = WinCreateWindow(parent ? parent : HWND_DESKTOP, WC_FRAME, title,
                               frame_style & ~WS_VISIBLE, cx / 2, cy / 2, cx, cy, 0, HWND_TOP, id,
                               &fcd, nullptr);
  if (!frame) return 0;
  HWND cl = 0;
  if (client_class && *client_class) {
    // Created with no size; the WM_FORMATFRAME below lets the frame give the client its place.
    cl = WinCreateWindow(frame, client_class, "", client_style | WS_VISIBLE, 0, 0, 0, 0, frame,
                         HWND_BOTTOM, FID_CLIENT, nullptr, nullptr);
    if (!cl) {
      // No half-made window is left behind, and the caller's client variable is not touched.
      WinDestroyWindow(frame);
      return 0;
    }
    WinSendMsg(frame, WM_FORMATFRAME, nullptr, nullptr);
  }
  if (client) *client = cl;
  if (frame_style & WS_VISIBLE) {
    WinShowWindow(frame, true);
    WinSetActiveWindow(HWND_DESKTOP, frame);
  }
  return frame;
}

// --- The message box ------------------------------------------------------------------

namespace {

// A button's label, which must point to lasting text such as a literal, and the answer it gives.
struct BoxButton {
  const char* text;
  ULONG id;
};

std::vector<BoxButton> box_buttons(ULONG style) {
  // The low four bits are a number that selects the set of buttons. The order here is the order on
  // screen and the one that the default-button flags count in; unknown values give a single OK.
  switch (style & 0xF) {
    case MB_OKCANCEL: return {{"~OK", MBID_OK}, {"~Cancel", MBID_CANCEL}};
    case MB_RETRYCANCEL: return {{"~Retry", MBID_RETRY}, {"~Cancel", MBID_CANCEL}};
    case MB_ABORTRETRYIGNORE: return {{"~Abort", MBID_ABORT}, {"~Retry", MBID_RETRY}, {"~Ignore", MBID_IGNORE}};
    case MB_YESNO: return {{"~Yes", MBID_YES}, {"~No", MBID_NO}};
    case MB_YESNOCANCEL: return {{"~Yes", MBID_YES}, {"~No", MBID_NO}, {"~Cancel", MBID_CANCEL}};
    case MB_CANCEL: return {{"~Cancel", MBID_CANCEL}};
    case MB_ENTER: return {{"~Enter", MBID_ENTER}};
    case MB_ENTERCANCEL: return {{"~Enter", MBID_ENTER}, {"~Cancel", MBID_CANCEL}};
    default: return {{"~OK", MBID_OK}};
  }
}

// Escape and closing answer Cancel when the box has it, else the single
// button of a one-button box; otherwise they are ignored.
MRESULT msgbox_proc(HWND dlg, ULONG msg, MPARAM mp1, MPARAM mp2) {
  // CMDSRC_OTHER marks the cancel commands that WinDefDlgProc makes from Escape and closing. A
  // click on a real Cancel button comes with CMDSRC_PUSHBUTTON and goes straight to the default
  // procedure.
  if (msg == WM_COMMAND && SHORT1FROMMP(mp1) == DID_CANCEL && SHORT1FROMMP(mp2) == CMDSRC_OTHER) {
    std::vector<HWND> buttons;
    for (HWND h = WinQueryWindow(dlg, QW_TOP); h; h = WinQueryWindow(h, QW_NEXT))
      if (dlg_code(h) & DLGC_PUSHBUTTON) buttons.push_back(h);
    for (HWND b : buttons)
      if (WinQueryWindowUShort(b, QWS_ID) == MBID_CANCEL) return WinDefDlgProc(dlg, msg, mp1, mp2);
    // In a box with just OK, Escape therefore answers MBID_OK. A Yes/No box stays open until one
    // of its buttons is chosen.
    if (buttons.size() == 1) {
      WinDismissDlg(dlg, WinQueryWindowUShort(buttons[0], QWS_ID));
    }
    return nullptr;
  }
  return WinDefDlgProc(dlg, msg, mp1, mp2);
}

}  // namespace

ULONG WinMessageBox(HWND parent, HWND owner, const char* text, const char* title, USHORT,
                    ULONG style) {
  std::vector<BoxButton> buttons = box_buttons(style);
  DialogUnits u = dialog_units();
  std::string body = text ? text : "";
  // Size from the text: every line shown, wrapped at a width that keeps the
  // box within three quarters of the screen.
  LONG dx = WinQuerySysValue(HWND_DESKTOP, SV_CXSCREEN), dy = WinQuerySysValue(HWND_DESKTOP, SV_CYSCREEN);
  // On a screen 1024 wide with characters 8 wide this is 768 - 64 = 704 pixels. The minimum of 16
  // characters keeps the width usable on a very small screen.
  LONG room = std::max<LONG>(dx * 3 / 4 - 8 * u.char_width, 16 * u.char_width);
  std::vector<std::string> wrapped = pm_wrap_text(DEFAULT_FONT_POINTS, FONT_NORMAL, body, room);
  LONG widest = 0, lines = LONG(wrapped.size());
  for (const std::string& line : wrapped)
    widest = std::max(widest, pm_text_width(DEFAULT_FONT_POINTS, FONT_NORMAL, line));
  LONG button_cx = 10 * u.char_width, button_cy = u.char_height + 8, gap = u.char_width;
  // One gap before each button and one after the last: three buttons with characters 8 wide take 3
  // * 88 + 8 = 272 pixels.
  LONG row_cx = LONG(buttons.size()) * (button_cx + gap) + gap;
  LONG text_cx = widest + 4 * u.char_width;
  LONG th = WinQuerySysValue(HWND_DESKTOP, SV_CYTITLEBAR), border = 3;
  LONG cx = std::max(std::max(text_cx, row_cx), 16 * u.char_width) + 2 * border;
  LONG text_cy = lines * line_height(ControlFont{}) + u.char_height;
  LONG cy = text_cy + button_cy + 2 * gap + th + 2 * border;
  FRAMECDATA fcd;
  fcd.flCreateFlags = FCF_TITLEBAR | FCF_SYSMENU | FCF_DLGBORDER;
  HWND dlg = WinCreateWindow(HWND_DESKTOP, WC_FRAME, title ? title : "", FS_DLGBORDER,
                             (dx - cx) / 2, (dy - cy) / 2, cx, cy, owner ? owner : parent,
                             HWND_TOP, 0, &fcd, nullptr);
  if (!dlg) return MBID_ERROR;
  {
    Core& c = core();
    std::lock_guard lk(c.lock);
    c.find(dlg)->dialog = true;
  }
  // Coordinates start at the bottom, so the buttons come first and the text sits above them, one
  // gap higher.
  LONG y_text = border + button_cy + 2 * gap;
  WinCreateWindow(dlg, WC_STATIC, body.c_str(), WS_VISIBLE | SS_TEXT | DT_CENTER | DT_VCENTER | DT_WORDBREAK,
                  border + u.char_width, y_text, cx - 2 * border - 2 * u.char_width, text_cy, dlg,
                  HWND_BOTTOM, 0xFFF0, nullptr, nullptr);
  ULONG def = (style & MB_DEFBUTTON3) ? 2 : (style & MB_DEFBUTTON2) ? 1 : 0;
  // A default beyond the last button falls back to the first: MB_DEFBUTTON3 with OK and Cancel
  // gives index 2 of 2, so OK is the default.
  if (def >= buttons.size()) def = 0;
  LONG x = (cx - row_cx) / 2 + gap;
  HWND default_button = 0;
  for (std::size_t i = 0; i < buttons.size(); ++i) {
    // WS_GROUP on the first button starts a new group after the text, so the arrow keys move among
    // the buttons alone.
    ULONG bstyle = WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON | (i == def ? BS_DEFAULT : 0) |
                   (i == 0 ? WS_GROUP : 0);
    HWND b = WinCreateWindow(dlg, WC_BUTTON, buttons[i].text, bstyle, x, border + gap, button_cx,
                             button_cy, dlg, HWND_BOTTOM, buttons[i].id, nullptr, nullptr);
    if (i == def) default_button = b;
    x += button_cx + gap;
  }
  WinSubclassWindow(dlg, msgbox_proc);
  {
    Core& c = core();
    std::lock_guard lk(c.lock);
    // WinProcessDlg takes the starting focus from here, since no WM_INITDLG is sent for this box.
    c.find(dlg)->initial_focus = default_button;
  }
  // Called when the box is complete but before its loop starts. Messages posted from it are
  // handled by that loop, while a direct dismissal would be reset when the loop begins.
  if (message_box_watcher) message_box_watcher(dlg, body.c_str(), title ? title : "", style);
  ULONG answer = WinProcessDlg(dlg);
  WinDestroyWindow(dlg);
  // The loop returns 0 when a quit message ended it, which is not a button id, so it is reported
  // as an error.
  return answer == 0 ? MBID_ERROR : answer;
}

}  // namespace zvx
