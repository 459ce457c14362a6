// Menus: the menu bar of a frame, drop-down and cascading submenus, popup
// menus and the system menu, all one window class. A menu keeps its items;
// a submenu is a menu window of its own that lives under the object window
// while it is closed and is shown inside the top-level window of the menu it
// drops from while it is open. Keyboard and mouse move a selection; choosing
// an item posts its command to the owner of the menu tree (the frame for a
// menu bar and the system menu).
#include "platform/pm/controls/controls.h"
#include "platform/pm/dialogs/template.h"
#include "platform/pm/menus/menus.h"

#include <algorithm>
#include <cstring>

namespace zvx::pm {

// Runs every window of the menu class, from the window procedure down to layout, painting and
// tracking, and builds menus from templates or pops them up. Keys, clicks and the MM_ messages all
// work on a MenuState, and input that picks an item ends in choose(), which either opens a submenu
// or posts the command. Menu mode, the popup flag and the saved focus are kept in the root's
// state, reached through the parent_menu links that open_submenu() sets. Menu mode has to begin
// before the focus moves into the tree, because that is when the window to return the focus to is
// recorded.
MRESULT minmax_proc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);  // controls/frame.cpp

namespace {

// One entry of a menu. `text` keeps its raw form with the ~ marker and the tab; `rect` is only as
// fresh as the last layout() call, so code that needs it calls layout() first.
struct Item {
  MENUITEM item;
  std::string text;
  RECTL rect{};
};

// While `open` is set, that submenu's parent_menu names this window. Closing clears `open` but
// leaves parent_menu in place, so a closed submenu can still find its root. `selected` is an index
// into `items`, -1 for none.
struct MenuState : ControlData {
  std::vector<Item> items;
  int selected = -1;
  HWND open = 0;          // the submenu shown from this menu
  HWND parent_menu = 0;   // a submenu: the menu it was opened from
  bool mode = false;      // the root of a tree: menu mode is on
  bool popup = false;     // the root was shown by WinPopupMenu
  HWND saved_focus = 0;   // the root: where the focus goes back to
};

constexpr LONG kPad = 6;        // space left and right of an item's text
constexpr LONG kMargin = 16;    // room for the check mark in a drop-down
constexpr LONG kSeparator = 6;  // height of a separator

// The core lock covers only the lookup, not the use of the pointer. Callers take null to mean that
// there is no such menu, which is how a failed find_item() is noticed.
MenuState* state(HWND hwnd) {
  Core& c = core();
  std::lock_guard lk(c.lock);
  return data_of<MenuState>(hwnd);
}

// The system menu of a frame counts as a bar too, because WM_CREATE gives it MS_TITLEBUTTON. Its
// submenu therefore drops below it instead of opening to the right.
bool is_bar(HWND hwnd) { return style_of(hwnd) & (MS_ACTIONBAR | MS_TITLEBUTTON); }
bool is_system(HWND hwnd) { return WinQueryWindowUShort(hwnd, QWS_ID) == FID_SYSMENU; }

// Drops the mnemonic marks for measuring: "Mi~nimize" gives "Minimize". A doubled mark stands for
// one real tilde, so "a~~b" gives "a~b"; the ++i in the condition steps onto the second tilde,
// which is then copied.
std::string plain(const std::string& text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i)
    if (text[i] != '~' || (i + 1 < text.size() && text[i + 1] == '~' && ++i)) out += text[i];
  return out;
}
// Splits a label from its shortcut text at the first tab: "~Move\tAlt+F7" gives "~Move" and
// "Alt+F7". Without a tab the second part is empty.
std::pair<std::string, std::string> split_tab(const std::string& text) {
  auto tab = text.find('\t');
  if (tab == std::string::npos) return {text, ""};
  return {text.substr(0, tab), text.substr(tab + 1)};
}

LONG item_height(HWND hwnd) { return line_height(control_font(hwnd)) + 4; }

// Item rectangles in the menu's own coordinates and the size the menu needs.
SIZEL layout(HWND hwnd, MenuState& m) {
  ControlFont f = control_font(hwnd);
  LONG h = item_height(hwnd);
  bool bar = is_bar(hwnd);
  RECTL self;
  WinQueryWindowRect(hwnd, &self);
  // A bar lines its items up from x = 0, hanging from the top edge, since y grows upwards. A text
  // 40 wide takes 52 with kPad on both sides. The window's width plays no part, so a bar that is
  // too narrow does not wrap.
  if (bar) {
    LONG x = 0;
    for (Item& it : m.items) {
      LONG w = is_system(hwnd) ? self.yTop : pm_text_width(f.points, f.style, plain(it.text)) + 2 * kPad;
      if (it.item.afStyle & MIS_SEPARATOR) w = kPad;
      it.rect = {x, self.yTop - h, x + w, self.yTop};
      // The system menu's item covers the whole window, so a click anywhere in it hits the item.
      if (is_system(hwnd)) it.rect = self;
      x += w;
    }
    return {x, h};
  }
  // Drop-downs take two passes: the widest label and the widest shortcut must be known before any
  // rectangle can be set, so that all rows share the same columns.
  LONG left = 0, right = 0, total = 0;
  for (Item& it : m.items) {
    auto [l, r] = split_tab(plain(it.text));
    left = std::max(left, pm_text_width(f.points, f.style, l));
    if (!r.empty()) right = std::max(right, pm_text_width(f.points, f.style, r));
    total += (it.item.afStyle & MIS_SEPARATOR) ? kSeparator : h;
  }
  // With labels up to 60 wide and shortcuts up to 40 this is 16 + 60 + 52 + 12 + 2 = 142; with no
  // shortcut in the menu the 52 falls away and it is 90. The last 2 are the border, one pixel on
  // each side.
  LONG width = kMargin + left + (right ? 2 * kPad + right : 0) + 2 * kPad + 2;
  // Rows are stacked downwards from one pixel below the top. The window may still be smaller than
  // its contents, as before show_at() sizes it, so the needed height is used then: rows totalling
  // 46 start at y = 47 and end at 1.
  LONG y = std::max<LONG>(self.yTop, total + 2) - 1;
  for (Item& it : m.items) {
    LONG ih = (it.item.afStyle & MIS_SEPARATOR) ? kSeparator : h;
    it.rect = {1, y - ih, std::max<LONG>(self.xRight, width) - 1, y};
    y -= ih;
  }
  return {width, total + 2};
}

// A disabled item is selectable but not usable: the arrow keys and the mouse can highlight it, yet
// choose() and the mnemonics pass it by. Separators and static items are neither.
bool selectable(const Item& it) { return !(it.item.afStyle & (MIS_SEPARATOR | MIS_STATIC)); }
bool usable(const Item& it) { return selectable(it) && !(it.item.afAttribute & MIA_DISABLED); }

// With duplicate ids the first item wins; -1 if there is none.
int index_of(const MenuState& m, USHORT id) {
  for (std::size_t i = 0; i < m.items.size(); ++i)
    if (m.items[i].item.id == id) return int(i);
  return -1;
}

// The menu and index of an item, searching submenus when asked.
std::pair<HWND, int> find_item(HWND hwnd, USHORT id, bool deep, int depth = 0) {
  // The menu's own items are tried before any submenu, and submenus are searched depth first in
  // item order. The depth limit stops a chain of handles that leads back to itself. A miss is {0,
  // -1}, so callers must check the menu before they use the index.
  MenuState* m = state(hwnd);
  if (!m || depth > 16) return {0, -1};
  if (int i = index_of(*m, id); i >= 0) return {hwnd, i};
  if (deep)
    for (const Item& it : m->items)
      if (it.item.hwndSubMenu)
        if (auto found = find_item(it.item.hwndSubMenu, id, true, depth + 1); found.first)
          return found;
  return {0, -1};
}

// Follows parent_menu, which is set when a submenu opens; a submenu that was never opened is
// therefore its own root. The hop limit ends the walk if the links form a loop.
HWND root_of(HWND hwnd) {
  for (int hops = 0; hops < 16; ++hops) {
    MenuState* m = state(hwnd);
    if (!m || !m->parent_menu) return hwnd;
    hwnd = m->parent_menu;
  }
  return hwnd;
}
// Messages go to the owner of the root. The direct owner of a submenu is the menu that holds its
// item, as insert_item() arranges.
HWND owner_of_tree(HWND hwnd) { return WinQueryWindow(root_of(hwnd), QW_OWNER); }

// The class is compared first, so that only menu windows have their data looked up as a MenuState.
bool in_tree(HWND root, HWND hwnd) {
  if (!hwnd) return false;
  char cls[8] = {};
  WinQueryClassName(hwnd, sizeof cls, cls);
  return std::strcmp(cls, WC_MENU) == 0 && root_of(hwnd) == root;
}

// Gives 0 when the chain of parents ends without reaching the desktop, as for a window kept under
// the object window, or when it is longer than 64 steps.
HWND top_level(HWND hwnd) {
  for (int hops = 0; hwnd && hops < 64; ++hops) {
    HWND parent = WinQueryWindow(hwnd, QW_PARENT);
    if (parent == HWND_DESKTOP) return hwnd;
    hwnd = parent;
  }
  return 0;
}

// Closes whatever is open below `hwnd`, not `hwnd` itself, with the deepest submenu first. The
// selection of `hwnd` stays, so its item remains highlighted after Esc in the submenu.
void close_submenu(HWND hwnd) {
  MenuState* m = state(hwnd);
  if (!m || !m->open) return;
  HWND sub = m->open;
  // Cleared before the windows are touched, so a call that arrives here again while they are being
  // hidden finds nothing open and returns.
  m->open = 0;
  close_submenu(sub);
  if (MenuState* s = state(sub)) s->selected = -1;
  WinShowWindow(sub, false);
  WinSetParent(sub, HWND_OBJECT, false);
}

// Shows `menu` inside the top-level window of `near`, with its top-left
// corner at `at` (coordinates of `near`), moved so that it fits.
void show_at(HWND menu, HWND near, POINTL at) {
  HWND top = top_level(near);
  if (!top) return;
  WinMapWindowPoints(near, top, &at, 1);
  MenuState* m = state(menu);
  if (!m) return;
  SIZEL need = layout(menu, *m);
  RECTL area;
  WinQueryWindowRect(top, &area);
  // Window positions name the bottom-left corner, so the height is taken off `at.y`: a menu 120
  // high with its top at 300 goes to y = 180, and one with its top at 80 is raised from -40 to 0.
  // The inner max keeps the upper limit from falling below 0 when the menu is larger than the
  // window, which std::clamp does not allow.
  LONG x = std::clamp<LONG>(at.x, 0, std::max<LONG>(0, area.xRight - need.cx));
  LONG y = std::clamp<LONG>(at.y - need.cy, 0, std::max<LONG>(0, area.yTop - need.cy));
  WinSetParent(menu, top, false);
  WinSetWindowPos(menu, HWND_TOP, x, y, need.cx, need.cy, SWP_MOVE | SWP_SIZE | SWP_ZORDER | SWP_SHOW);
  // The rectangles depend on the window's size, which has only now been set.
  layout(menu, *m);
  WinInvalidateRect(menu, nullptr, false);
}

// Selecting the same item again does nothing, so moving the mouse within an item sends no further
// messages. The 0 in WM_MENUSELECT marks a mere selection; choose() sends 1. Clearing with -1
// tells the owner nothing.
void select(HWND hwnd, int index) {
  MenuState* m = state(hwnd);
  if (!m || m->selected == index) return;
  m->selected = index;
  WinInvalidateRect(hwnd, nullptr, false);
  if (index >= 0 && index < int(m->items.size()))
    if (HWND owner = owner_of_tree(hwnd))
      WinSendMsg(owner, WM_MENUSELECT, MPFROM2SHORT(m->items[std::size_t(index)].item.id, 0),
                 MPFROMHWND(hwnd));
}

// The next item that is not a separator or static text, wrapping at both ends. With four items, a
// step of -1 from 0 gives (-1 + 4) % 4 = 3, and a step of 1 from -1 gives 0, which is how callers
// ask for the first item. The last round lands on `from` itself, so a lone selectable item is
// found again; -1 means there is none.
int step(const MenuState& m, int from, int direction) {
  int n = int(m.items.size());
  for (int k = 1; k <= n; ++k) {
    int i = ((from + direction * k) % n + n) % n;
    if (selectable(m.items[std::size_t(i)])) return i;
  }
  return -1;
}

// May be called with any menu of the tree, and does nothing when menu mode is off. WM_MENUEND is
// sent last, when the menus are closed and the focus has been given back.
void end_menu_mode(HWND hwnd) {
  HWND root = root_of(hwnd);
  MenuState* r = state(root);
  if (!r || !r->mode) return;
  // Must come before the focus is moved: the WM_SETFOCUS handler ends menu mode when the focus
  // leaves the tree, and with the flag already off it does not start this a second time.
  r->mode = false;
  close_submenu(root);
  r->selected = -1;
  WinInvalidateRect(root, nullptr, false);
  HWND saved = r->saved_focus;
  r->saved_focus = 0;
  if (r->popup) {
    r->popup = false;
    WinShowWindow(root, false);
    WinSetParent(root, HWND_OBJECT, false);
  }
  // The focus is given back only if a menu still has it; a window that took it in the meantime
  // keeps it. The test also recognises a submenu closed a moment ago, because its parent_menu is
  // still set. A saved window that has since been destroyed is replaced by 0.
  if (in_tree(root, WinQueryFocus(HWND_DESKTOP)))
    WinSetFocus(HWND_DESKTOP, saved && WinIsWindow(0, saved) ? saved : 0);
  if (HWND owner = WinQueryWindow(root, QW_OWNER))
    WinSendMsg(owner, WM_MENUEND, MPFROMSHORT(WinQueryWindowUShort(root, QWS_ID)), MPFROMHWND(root));
}

// Does nothing when the mode is already on, so a second call does not overwrite the saved focus
// with a menu. If the focus is already inside the tree there is nothing to go back to, and 0 is
// stored.
void begin_menu_mode(HWND hwnd) {
  HWND root = root_of(hwnd);
  MenuState* r = state(root);
  if (!r || r->mode) return;
  r->mode = true;
  HWND focus = WinQueryFocus(HWND_DESKTOP);
  r->saved_focus = in_tree(root, focus) ? 0 : focus;
}

// Opens the submenu of item `index` of `hwnd`; with `keyboard` its first
// item is selected. The focus goes to the submenu.
void open_submenu(HWND hwnd, int index, bool keyboard) {
  MenuState* m = state(hwnd);
  if (!m || index < 0 || index >= int(m->items.size())) return;
  // A copy, because the owner may change the items while it handles WM_INITMENU below.
  Item it = m->items[std::size_t(index)];
  HWND sub = it.item.hwndSubMenu;
  if (!sub || (it.item.afAttribute & MIA_DISABLED)) return;
  // Asking again for the submenu that is already open changes nothing; any other open one is
  // closed first, so a menu shows at most one.
  if (m->open == sub) return;
  close_submenu(hwnd);
  if (HWND owner = owner_of_tree(hwnd))
    WinSendMsg(owner, WM_INITMENU, MPFROMSHORT(it.item.id), MPFROMHWND(sub));
  // The states are looked up again, since the owner's handler may have altered or destroyed either
  // menu.
  m = state(hwnd);
  MenuState* s = state(sub);
  if (!m || !s) return;
  // Both links are set before the submenu is shown and focused. Otherwise the old window's focus
  // message would find the submenu outside the tree and end menu mode.
  m->open = sub;
  s->parent_menu = hwnd;
  s->selected = keyboard ? step(*s, -1, 1) : -1;
  RECTL r = m->items[std::size_t(index)].rect;
  // From a bar the submenu hangs at the item's bottom-left corner. From a drop-down it overlaps
  // the right edge by 2 pixels and starts 1 pixel higher, which makes up for its border, so that
  // its first row lines up with the item.
  POINTL at = is_bar(hwnd) ? POINTL{r.xLeft, r.yBottom} : POINTL{r.xRight - 2, r.yTop + 1};
  show_at(sub, hwnd, at);
  WinSetFocus(HWND_DESKTOP, sub);
}

// The user chose item `index`: a submenu opens, any other enabled item ends
// menu mode (unless it does not dismiss) and posts its command.
void choose(HWND hwnd, int index, bool keyboard) {
  MenuState* m = state(hwnd);
  if (!m || index < 0 || index >= int(m->items.size())) return;
  // Copied, since the messages sent below may let the owner change the items before the id and
  // style are read for the last time.
  Item it = m->items[std::size_t(index)];
  if (!usable(it)) return;
  select(hwnd, index);
  if (it.item.afStyle & MIS_SUBMENU) {
    open_submenu(hwnd, index, keyboard);
    return;
  }
  HWND owner = owner_of_tree(hwnd);
  if (owner) WinSendMsg(owner, WM_MENUSELECT, MPFROM2SHORT(it.item.id, 1), MPFROMHWND(hwnd));
  // Menu mode ends before the command is posted, so the owner handles the command with the menus
  // gone and the focus restored. An item with MIA_NODISMISS leaves the menus open.
  if (!(it.item.afAttribute & MIA_NODISMISS)) end_menu_mode(hwnd);
  if (!owner) return;
  MPARAM source = MPFROM2SHORT(CMDSRC_MENU, 0);
  // If an item has both styles, MIS_SYSCOMMAND wins over MIS_HELP.
  ULONG msg = (it.item.afStyle & MIS_SYSCOMMAND) ? WM_SYSCOMMAND
              : (it.item.afStyle & MIS_HELP)     ? WM_HELP
                                                 : WM_COMMAND;
  WinPostMsg(owner, msg, MPFROMSHORT(it.item.id), source);
}

int item_at(HWND hwnd, LONG x, LONG y) {
  MenuState* m = state(hwnd);
  if (!m) return -1;
  layout(hwnd, *m);
  for (std::size_t i = 0; i < m->items.size(); ++i) {
    const RECTL& r = m->items[i].rect;
    if (x >= r.xLeft && x < r.xRight && y >= r.yBottom && y < r.yTop) return int(i);
  }
  return -1;
}

// ASCII letters are lowered before the comparison, so Shift makes no difference. Disabled items
// are skipped; of two usable items with the same mnemonic the first is taken.
int mnemonic_item(const MenuState& m, char32_t ch) {
  if (ch < 0x80) ch = char32_t(std::tolower(int(ch)));
  for (std::size_t i = 0; i < m.items.size(); ++i)
    if (usable(m.items[i]) && mnemonic_of(m.items[i].text) == ch) return int(i);
  return -1;
}

// A null result means the key was not used and goes on to WinDefWindowProc. Key releases are
// always swallowed, in menu mode or not.
MRESULT on_key(HWND hwnd, MPARAM mp1, MPARAM mp2) {
  USHORT flags = SHORT1FROMMP(mp1), vk = SHORT2FROMMP(mp2);
  if (flags & KC_KEYUP) return MRFROMLONG(1);
  MenuState* m = state(hwnd);
  if (!m) return nullptr;
  HWND root = root_of(hwnd);
  MenuState* r = state(root);
  bool bar = is_bar(hwnd);
  // Alt and a mnemonic of the menu bar open its submenu, menu mode or not.
  if (!r || !r->mode) {
    if (!(flags & KC_CHAR)) return nullptr;
    int i = mnemonic_item(*m, CHARFROMMP(mp2));
    if (i < 0) return nullptr;
    begin_menu_mode(hwnd);
    choose(hwnd, i, true);
    return MRFROMLONG(1);
  }
  HWND parent = m->parent_menu;
  if (flags & KC_VIRTUALKEY) {
    switch (vk) {
      case VK_F10:
        end_menu_mode(hwnd);
        return MRFROMLONG(1);
      case VK_ESC:
        // Esc goes back one level: the submenu closes and its parent gets the focus. Only at the
        // root does it end menu mode.
        if (parent) {
          close_submenu(parent);
          WinSetFocus(HWND_DESKTOP, parent);
        } else {
          end_menu_mode(hwnd);
        }
        return MRFROMLONG(1);
      case VK_LEFT:
      case VK_RIGHT: {
        int dir = vk == VK_LEFT ? -1 : 1;
        if (bar) {
          // Noted before closing, so that moving along the bar with a menu dropped drops the next
          // one as well.
          bool was_open = m->open;
          close_submenu(hwnd);
          select(hwnd, step(*m, m->selected, dir));
          if (was_open) open_submenu(hwnd, m->selected, true);
          return MRFROMLONG(1);
        }
        if (dir > 0 && m->selected >= 0 && m->items[std::size_t(m->selected)].item.hwndSubMenu) {
          open_submenu(hwnd, m->selected, true);
          return MRFROMLONG(1);
        }
        // Left in a cascading submenu goes back to the drop-down it came from. When the parent is
        // the bar, the code below moves along the bar instead.
        if (dir < 0 && parent && !is_bar(parent)) {
          close_submenu(parent);
          WinSetFocus(HWND_DESKTOP, parent);
          return MRFROMLONG(1);
        }
        // Next or previous item of the bar this submenu drops from.
        HWND below = hwnd;
        // Climbs to the drop-down that hangs directly from the bar. For a bar with drop-down A and
        // its submenu B, Right on a plain item in B goes from B to A and stops there, and A's
        // parent is the bar. In a popup tree the climb ends at a root without a parent, so top_bar
        // is 0 and the key has no effect.
        while (MenuState* s = state(below)) {
          if (!s->parent_menu || is_bar(s->parent_menu)) break;
          below = s->parent_menu;
        }
        HWND top_bar = state(below) ? state(below)->parent_menu : 0;
        if (top_bar) {
          MenuState* b = state(top_bar);
          close_submenu(top_bar);
          WinSetFocus(HWND_DESKTOP, top_bar);
          select(top_bar, step(*b, b->selected, dir));
          // If the new item has no submenu this does nothing, and the focus stays on the bar with
          // that item selected.
          open_submenu(top_bar, b->selected, true);
        }
        return MRFROMLONG(1);
      }
      case VK_UP:
      case VK_DOWN:
        if (bar) {
          // On a bar Down acts like Enter, so an item without a submenu is carried out at once. Up
          // is swallowed without effect.
          if (vk == VK_DOWN) choose(hwnd, m->selected, true);
        } else {
          select(hwnd, step(*m, m->selected, vk == VK_UP ? -1 : 1));
        }
        return MRFROMLONG(1);
      case VK_ENTER:
      case VK_NEWLINE:
        choose(hwnd, m->selected, true);
        return MRFROMLONG(1);
      default:
        break;
    }
  }
  if ((flags & KC_CHAR) && !(flags & KC_CTRL)) {
    int i = mnemonic_item(*m, CHARFROMMP(mp2));
    if (i >= 0) choose(hwnd, i, true);
  }
  return MRFROMLONG(1);  // menu mode takes every key
}

// Draws the same two strokes twice, the second time one pixel lower, to make the mark two pixels
// thick. In a row from 0 to 20 with its left edge at 0, the first pass runs (4,11), (7,8),
// (13,14). It reaches 13 pixels in, which fits within kMargin.
void draw_check(HPS hps, const RECTL& r, LONG colour) {
  LONG cy = (r.yBottom + r.yTop) / 2, x = r.xLeft + 4;
  GpiSetColor(hps, colour);
  for (LONG d = 0; d < 2; ++d) {
    POINTL a{x, cy + 1 - d}, b{x + 3, cy - 2 - d}, e{x + 9, cy + 4 - d};
    GpiMove(hps, &a);
    GpiLine(hps, &b);
    GpiLine(hps, &e);
  }
}

void paint(HWND hwnd) {
  RECTL self;
  HPS hps = begin_rgb_paint(hwnd, self);
  MenuState* m = state(hwnd);
  ControlFont f = select_control_font(hps, hwnd);
  LONG back = back_colour(hwnd, sys_rgb(SYSCLR_BUTTONMIDDLE));
  WinFillRect(hps, &self, back);
  bool bar = is_bar(hwnd);
  if (m) {
    layout(hwnd, *m);
    // The selection is painted only while the tree is in menu mode, so a leftover index does not
    // show afterwards.
    bool active = state(root_of(hwnd)) && state(root_of(hwnd))->mode;
    if (is_system(hwnd)) {
      draw_bevel(hps, self, !(active && m->selected >= 0));
      RECTL line{self.xLeft + 3, (self.yBottom + self.yTop) / 2 - 1, self.xRight - 3,
                 (self.yBottom + self.yTop) / 2 + 1};
      WinFillRect(hps, &line, sys_rgb(SYSCLR_WINDOWTEXT));
    } else {
      if (!bar) draw_bevel(hps, self, true);
      for (std::size_t i = 0; i < m->items.size(); ++i) {
        const Item& it = m->items[i];
        RECTL r = it.rect;
        if (it.item.afStyle & MIS_SEPARATOR) {
          if (bar) continue;
          LONG y = (r.yBottom + r.yTop) / 2;
          RECTL dark{r.xLeft + 2, y, r.xRight - 2, y + 1}, light{r.xLeft + 2, y - 1, r.xRight - 2, y};
          WinFillRect(hps, &dark, sys_rgb(SYSCLR_BUTTONDARK));
          WinFillRect(hps, &light, sys_rgb(SYSCLR_BUTTONLIGHT));
          continue;
        }
        bool hilite = (active && int(i) == m->selected) || (it.item.afAttribute & MIA_HILITED);
        LONG fore = hilite ? sys_rgb(SYSCLR_HILITEFOREGROUND) : text_colour(hwnd);
        // Comes after the highlight colour and overrides it: a disabled item under the selection
        // gets the highlight background but keeps the dark text.
        if (it.item.afAttribute & MIA_DISABLED) fore = sys_rgb(SYSCLR_BUTTONDARK);
        if (hilite) WinFillRect(hps, &r, sys_rgb(SYSCLR_HILITEBACKGROUND));
        if (it.item.afAttribute & MIA_FRAMED) draw_frame_rect(hps, r, fore);
        if (it.item.afAttribute & MIA_CHECKED) draw_check(hps, r, fore);
        // The text is split with its ~ marks still in it, because DT_MNEMONIC needs them for the
        // label. The shortcut part is drawn without that flag.
        auto [left, right] = split_tab(it.text);
        RECTL tr{r.xLeft + (bar ? kPad : kMargin + kPad), r.yBottom, r.xRight - kPad, r.yTop};
        WinDrawText(hps, LONG(left.size()), left.c_str(), &tr, fore, 0,
                    ULONG(DT_LEFT | DT_VCENTER | DT_MNEMONIC) | (bar ? ULONG(DT_CENTER) : 0u));
        if (!right.empty())
          WinDrawText(hps, LONG(right.size()), right.c_str(), &tr, fore, 0, DT_RIGHT | DT_VCENTER);
        if (it.item.afStyle & MIS_SUBMENU && !bar) {
          LONG cy = (r.yBottom + r.yTop) / 2, x = r.xRight - kPad;
          // A triangle pointing right, made of four columns one pixel wide with heights 7, 5, 3
          // and 1.
          for (LONG d = 0; d < 4; ++d) {
            RECTL arrow{x - 4 + d, cy - 3 + d, x - 3 + d, cy + 4 - d};
            WinFillRect(hps, &arrow, fore);
          }
        }
      }
    }
  }
  (void)f;
  WinEndPaint(hps);
}

// Adds an item at `position` (MIT_END: last); the position it got or MIT_ERROR.
LONG insert_item(HWND hwnd, const MENUITEM* mi, const char* text) {
  // The structure and the text are both copied, so the caller may free them after the call.
  MenuState* m = state(hwnd);
  if (!m || !mi) return MIT_ERROR;
  Item it;
  it.item = *mi;
  it.text = text ? text : "";
  if (it.item.afStyle & MIS_SEPARATOR) it.text.clear();
  std::size_t pos = (mi->iPosition < 0 || std::size_t(mi->iPosition) >= m->items.size())
                        ? m->items.size()
                        : std::size_t(mi->iPosition);
  // A submenu handle is enough to make the item a submenu item, whatever style was passed. The
  // owner set here is the link MM_ISITEMVALID climbs, and unlike parent_menu it exists before the
  // submenu is ever opened.
  if (it.item.hwndSubMenu) {
    it.item.afStyle |= MIS_SUBMENU;
    WinSetOwner(it.item.hwndSubMenu, hwnd);
  }
  m->items.insert(m->items.begin() + std::ptrdiff_t(pos), it);
  for (std::size_t i = 0; i < m->items.size(); ++i) m->items[i].item.iPosition = SHORT(i);
  WinInvalidateRect(hwnd, nullptr, false);
  return LONG(pos);
}

// Returns the number of items left in `hwnd`, even when the item was found in a submenu; an
// unknown id leaves everything as it was. Without `destroy` the submenu window lives on and is the
// caller's to deal with.
LONG remove_item(HWND hwnd, USHORT id, bool deep, bool destroy) {
  auto [menu, index] = find_item(hwnd, id, deep);
  MenuState* m = state(menu);
  if (!m) return LONG(state(hwnd) ? state(hwnd)->items.size() : 0);
  HWND sub = m->items[std::size_t(index)].item.hwndSubMenu;
  // Closed while the item still exists, so that `open` does not go on naming a submenu that no
  // longer belongs to this menu.
  if (m->open == sub && sub) close_submenu(menu);
  if (m->selected == index) m->selected = -1;
  m->items.erase(m->items.begin() + index);
  for (std::size_t i = 0; i < m->items.size(); ++i) m->items[i].item.iPosition = SHORT(i);
  if (destroy && sub) WinDestroyWindow(sub);
  WinInvalidateRect(menu, nullptr, false);
  return LONG(state(hwnd)->items.size());
}

// The system menu of a frame: one item whose submenu holds the window
// commands the frame offers.
void build_system_menu(HWND hwnd) {
  // The frame is asked for its flags once, when the menu is created, and they decide which
  // commands are listed. The shortcuts in the labels are only text: system_keys() in accel.cpp
  // binds the keys, so a change to one needs the same change in the other.
  HWND frame = WinQueryWindow(hwnd, QW_PARENT);
  ULONG flags = LONGFROMMR(WinSendMsg(frame, WM_QUERYFRAMEINFO_FLAGS, nullptr, nullptr));
  HWND sub = WinCreateWindow(HWND_OBJECT, WC_MENU, "", 0, 0, 0, 0, 0, hwnd, HWND_TOP, SC_SYSMENU,
                             nullptr, nullptr);
  struct Entry {
    const char* text;
    USHORT id;
    bool wanted;
  } entries[] = {
      {"~Restore\tAlt+F5", SC_RESTORE, (flags & (FCF_MINMAX | FCF_HIDEBUTTON)) != 0},
      {"~Move\tAlt+F7", SC_MOVE, true},
      {"~Size\tAlt+F8", SC_SIZE, (flags & FCF_SIZEBORDER) != 0},
      {"Mi~nimize\tAlt+F9", SC_MINIMIZE, (flags & (FCF_MINBUTTON | FCF_HIDEBUTTON)) != 0},
      {"Ma~ximize\tAlt+F10", SC_MAXIMIZE, (flags & FCF_MAXBUTTON) != 0},
      {"", 0, true},
      {"~Close\tAlt+F4", SC_CLOSE, true},
  };
  for (const Entry& e : entries) {
    if (!e.wanted) continue;
    MENUITEM mi;
    mi.iPosition = SHORT(MIT_END);
    // Id 0 marks the separator in the table. The others carry MIS_SYSCOMMAND, which makes choose()
    // post WM_SYSCOMMAND instead of WM_COMMAND.
    mi.afStyle = e.id ? USHORT(MIS_TEXT | MIS_SYSCOMMAND) : MIS_SEPARATOR;
    mi.id = e.id;
    insert_item(sub, &mi, e.text);
  }
  MENUITEM top;
  top.iPosition = 0;
  top.afStyle = MIS_SUBMENU | MIS_SYSCOMMAND;
  top.id = SC_SYSMENU;
  top.hwndSubMenu = sub;
  insert_item(hwnd, &top, "");
}

// A closed submenu lives under the object window and not under its menu, so it is destroyed here
// explicitly; its own WM_DESTROY then does the same one level down. The handles are gathered
// first, so the loop does not walk `items` while windows are being destroyed.
void destroy_submenus(HWND hwnd) {
  MenuState* m = state(hwnd);
  if (!m) return;
  std::vector<HWND> subs;
  for (const Item& it : m->items)
    if (it.item.hwndSubMenu) subs.push_back(it.item.hwndSubMenu);
  for (HWND s : subs) WinDestroyWindow(s);
}

MRESULT menu_control_proc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  switch (msg) {
    case WM_CREATE:
      attach_data<MenuState>(hwnd);
      // A system menu placed in a frame fills itself; one created under the object window starts
      // empty.
      if (is_system(hwnd) && WinQueryWindow(hwnd, QW_PARENT) != HWND_OBJECT) {
        WinSetWindowBits(hwnd, QWL_STYLE, MS_TITLEBUTTON, MS_TITLEBUTTON);
        build_system_menu(hwnd);
      }
      return nullptr;
    case WM_DESTROY:
      destroy_submenus(hwnd);
      return nullptr;
    case WM_PAINT:
      paint(hwnd);
      return nullptr;
    case MM_INSERTITEM:
      return MRFROMLONG(ULONG(insert_item(hwnd, static_cast<const MENUITEM*>(mp1),
                                          static_cast<const char*>(mp2))));
    case MM_DELETEITEM:
    case MM_REMOVEITEM:
      return MRFROMLONG(ULONG(remove_item(hwnd, SHORT1FROMMP(mp1), SHORT2FROMMP(mp1),
                                          msg == MM_DELETEITEM)));
    case MM_QUERYITEMCOUNT: {
      MenuState* m = state(hwnd);
      return MRFROMLONG(m ? ULONG(m->items.size()) : 0);
    }
    case MM_QUERYITEM:
    case MM_SETITEM: {
      auto* mi = static_cast<MENUITEM*>(mp2);
      if (!mi) return nullptr;
      // MM_QUERYITEM takes the id from the low half of mp1, MM_SETITEM from the structure. In
      // both, the high half says whether submenus are searched.
      auto [menu, i] = find_item(hwnd, msg == MM_QUERYITEM ? SHORT1FROMMP(mp1) : mi->id, SHORT2FROMMP(mp1));
      MenuState* m = state(menu);
      if (!m) return nullptr;
      if (msg == MM_QUERYITEM) {
        *mi = m->items[std::size_t(i)].item;
      } else {
        // The position always matches the index in `items`, so the caller's value is ignored. The
        // text is not part of the structure and stays as it is.
        SHORT pos = m->items[std::size_t(i)].item.iPosition;
        m->items[std::size_t(i)].item = *mi;
        m->items[std::size_t(i)].item.iPosition = pos;
        WinInvalidateRect(menu, nullptr, false);
      }
      return MRFROMLONG(1);
    }
    case MM_QUERYITEMATTR: {
      auto [menu, i] = find_item(hwnd, SHORT1FROMMP(mp1), SHORT2FROMMP(mp1));
      MenuState* m = state(menu);
      // An item that does not exist gives 0, the same as one with none of the asked bits set.
      return MRFROMLONG(m ? m->items[std::size_t(i)].item.afAttribute & SHORT1FROMMP(mp2) : 0);
    }
    case MM_SETITEMATTR: {
      auto [menu, i] = find_item(hwnd, SHORT1FROMMP(mp1), SHORT2FROMMP(mp1));
      MenuState* m = state(menu);
      if (!m) return nullptr;
      USHORT mask = SHORT1FROMMP(mp2), value = SHORT2FROMMP(mp2);
      USHORT& a = m->items[std::size_t(i)].item.afAttribute;
      // Only bits in the mask change: attributes 6 with mask 4 and value 0 become 2. Value bits
      // outside the mask are ignored.
      a = USHORT((a & ~mask) | (value & mask));
      WinInvalidateRect(menu, nullptr, false);
      return MRFROMLONG(1);
    }
    case MM_ISITEMVALID: {
      // The item exists and it and every menu above it can be chosen.
      auto [menu, i] = find_item(hwnd, SHORT1FROMMP(mp1), SHORT2FROMMP(mp1));
      MenuState* m = state(menu);
      if (!m || !usable(m->items[std::size_t(i)])) return nullptr;
      // Climbs by owner and not by parent_menu, since submenus that have never been opened must be
      // checked too. One disabled item on the way up makes the whole path invalid.
      for (HWND below = menu; below != hwnd;) {
        MenuState* b = state(below);
        HWND up = WinQueryWindow(below, QW_OWNER);
        MenuState* u = state(up);
        if (!b || !u) break;
        for (const Item& it : u->items)
          if (it.item.hwndSubMenu == below && !usable(it)) return nullptr;
        below = up;
      }
      return MRFROMLONG(1);
    }
    case MM_QUERYITEMTEXT:
    case MM_QUERYITEMTEXTLENGTH: {
      // The high half of mp1 holds the buffer size here, so there is no room for a search flag and
      // submenus are always searched.
      auto [menu, i] = find_item(hwnd, SHORT1FROMMP(mp1), true);
      MenuState* m = state(menu);
      if (!m) return nullptr;
      const std::string& text = m->items[std::size_t(i)].text;
      if (msg == MM_QUERYITEMTEXTLENGTH) return MRFROMLONG(ULONG(text.size()));
      auto* buffer = static_cast<char*>(mp2);
      std::size_t room = SHORT2FROMMP(mp1);
      if (!buffer || room == 0) return nullptr;
      // The size includes the closing zero: "Restore" with room for 5 is cut to "Rest", and 4 is
      // returned.
      std::size_t n = std::min(room - 1, text.size());
      std::memcpy(buffer, text.data(), n);
      buffer[n] = 0;
      return MRFROMLONG(ULONG(n));
    }
    case MM_SETITEMTEXT: {
      auto [menu, i] = find_item(hwnd, SHORT1FROMMP(mp1), true);
      MenuState* m = state(menu);
      if (!m) return nullptr;
      m->items[std::size_t(i)].text = mp2 ? static_cast<const char*>(mp2) : "";
      WinInvalidateRect(menu, nullptr, false);
      return MRFROMLONG(1);
    }
    case MM_SETITEMHANDLE: {
      auto [menu, i] = find_item(hwnd, SHORT1FROMMP(mp1), true);
      MenuState* m = state(menu);
      if (!m) return nullptr;
      m->items[std::size_t(i)].item.hItem = LONGFROMMP(mp2);
      return MRFROMLONG(1);
    }
    case MM_ITEMPOSITIONFROMID: {
      auto [menu, i] = find_item(hwnd, SHORT1FROMMP(mp1), SHORT2FROMMP(mp1));
      // The position counts within the menu that holds the item, which need not be `hwnd`.
      return MRFROMSHORT(menu ? USHORT(i) : MIT_NONE);
    }
    case MM_ITEMIDFROMPOSITION: {
      MenuState* m = state(hwnd);
      // Read as signed, so 0xFFFF becomes -1 and is refused.
      SHORT pos = SHORT(SHORT1FROMMP(mp1));
      if (!m || pos < 0 || std::size_t(pos) >= m->items.size()) return MRFROMSHORT(MIT_ERROR);
      return MRFROMSHORT(m->items[std::size_t(pos)].item.id);
    }
    case MM_QUERYSELITEMID: {
      HWND menu = hwnd;
      for (int hops = 0; hops < 16; ++hops) {
        MenuState* m = state(menu);
        if (!m) break;
        // With a nonzero high half the open submenus are followed down to the innermost, and its
        // selection is the answer.
        if (SHORT2FROMMP(mp1) && m->open) {
          menu = m->open;
          continue;
        }
        return MRFROMSHORT(m->selected >= 0 ? m->items[std::size_t(m->selected)].item.id : MIT_NONE);
      }
      return MRFROMSHORT(MIT_NONE);
    }
    case MM_SELECTITEM: {
      USHORT id = SHORT1FROMMP(mp1);
      if (id == MIT_NONE) {
        select(hwnd, -1);
        return MRFROMLONG(1);
      }
      auto [menu, i] = find_item(hwnd, id, SHORT2FROMMP(mp1));
      if (!menu) return nullptr;
      select(menu, i);
      return MRFROMLONG(1);
    }
    case MM_QUERYITEMRECT: {
      auto* out = static_cast<RECTL*>(mp2);
      auto [menu, i] = find_item(hwnd, SHORT1FROMMP(mp1), SHORT2FROMMP(mp1));
      MenuState* m = state(menu);
      if (!m || !out) return nullptr;
      // The rectangle is in the coordinates of the menu that holds the item, so a caller that
      // searched submenus must not take it as relative to `hwnd`.
      layout(menu, *m);
      *out = m->items[std::size_t(i)].rect;
      return MRFROMLONG(1);
    }
    case MM_STARTMENUMODE: {
      MenuState* m = state(hwnd);
      if (!m || m->items.empty()) return nullptr;
      // Has to come before WinSetFocus below, or the focus would already be in the menu and there
      // would be no window to give it back to.
      begin_menu_mode(hwnd);
      if (m->selected < 0) select(hwnd, step(*m, -1, 1));
      WinSetFocus(HWND_DESKTOP, hwnd);
      if (SHORT1FROMMP(mp1)) open_submenu(hwnd, m->selected, true);
      return MRFROMLONG(1);
    }
    case MM_ENDMENUMODE:
      end_menu_mode(hwnd);
      return MRFROMLONG(1);
    case WM_QUERYDLGCODE:
      return MRFROMLONG(DLGC_MENU);
    case WM_CHAR:
      if (MRESULT r = on_key(hwnd, mp1, mp2)) return r;
      return WinDefWindowProc(hwnd, msg, mp1, mp2);
    case WM_SETFOCUS:
      // The focus left the menu tree for another window: menu mode ends.
      if (!LONGFROMMP(mp2)) {
        HWND root = root_of(hwnd);
        if (!in_tree(root, HWNDFROMMP(mp1))) {
          if (MenuState* r = state(root); r && r->mode) {
            // Forgotten on purpose: the user has moved to another window, and ending menu mode
            // must not send the focus back to the earlier one.
            r->saved_focus = 0;
            end_menu_mode(root);
          }
        }
      }
      return nullptr;
    case WM_BUTTON1DOWN: {
      WinDefWindowProc(hwnd, msg, mp1, mp2);
      int i = item_at(hwnd, SHORT(SHORT1FROMMP(mp1)), SHORT(SHORT2FROMMP(mp1)));
      MenuState* m = state(hwnd);
      if (!m || i < 0) return MRFROMLONG(1);
      begin_menu_mode(hwnd);
      // Submenu items act on the press, all others only on the release, so a press on a plain item
      // merely selects it.
      if (m->items[std::size_t(i)].item.afStyle & MIS_SUBMENU) {
        if (m->open && m->selected == i) {
          // A second click on an open item closes it again.
          if (!m->parent_menu) end_menu_mode(hwnd);
          else close_submenu(hwnd);
        } else {
          choose(hwnd, i, false);
        }
      } else {
        select(hwnd, i);
      }
      return MRFROMLONG(1);
    }
    case WM_BUTTON1UP: {
      int i = item_at(hwnd, SHORT(SHORT1FROMMP(mp1)), SHORT(SHORT2FROMMP(mp1)));
      MenuState* m = state(hwnd);
      // Submenu items are left out because the press has already opened or closed them.
      if (m && i >= 0 && !(m->items[std::size_t(i)].item.afStyle & MIS_SUBMENU)) choose(hwnd, i, false);
      return MRFROMLONG(1);
    }
    case WM_MOUSEMOVE: {
      MenuState* r = state(root_of(hwnd));
      MenuState* m = state(hwnd);
      // The selection follows the mouse only in drop-downs and only in menu mode. It opens no
      // submenu; that takes a click or a key.
      if (r && r->mode && m && !is_bar(hwnd)) {
        int i = item_at(hwnd, SHORT(SHORT1FROMMP(mp1)), SHORT(SHORT2FROMMP(mp1)));
        if (i >= 0 && selectable(m->items[std::size_t(i)])) select(hwnd, i);
      }
      return MRFROMLONG(1);
    }
    case WM_BUTTON1DBLCLK:
      if (is_system(hwnd)) {
        // The first click of the pair may have opened the menu, so menu mode ends before the close
        // command is posted.
        end_menu_mode(hwnd);
        WinPostMsg(WinQueryWindow(hwnd, QW_OWNER), WM_SYSCOMMAND, MPFROMSHORT(SC_CLOSE),
                   MPFROM2SHORT(CMDSRC_MENU, 1));
      }
      return MRFROMLONG(1);
    case WM_BUTTON1CLICK:
      return MRFROMLONG(1);
    default:
      return WinDefWindowProc(hwnd, msg, mp1, mp2);
  }
}

void add_template_items(HWND menu, const std::vector<MenuItemTemplate>& items, int depth) {
  for (const MenuItemTemplate& t : items) {
    MENUITEM mi;
    mi.iPosition = SHORT(MIT_END);
    mi.afStyle = t.style;
    mi.afAttribute = t.attributes;
    mi.id = USHORT(t.id);
    // Nesting stops at depth 16, the same limit the other walks use. An item below that keeps its
    // submenu style but has no window, so open_submenu() ignores it.
    if ((t.style & MIS_SUBMENU) && depth < 16) {
      mi.hwndSubMenu = WinCreateWindow(HWND_OBJECT, WC_MENU, "", 0, 0, 0, 0, 0, menu, HWND_TOP,
                                       t.id, nullptr, nullptr);
      add_template_items(mi.hwndSubMenu, t.submenu, depth + 1);
    }
    insert_item(menu, &mi, t.text.c_str());
  }
}

}  // namespace

// The menu class: the minimise/maximise control of a frame keeps its own
// behaviour; every other menu is a menu of items.
MRESULT menu_proc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  if (WinQueryWindowUShort(hwnd, QWS_ID) == FID_MINMAX &&
      WinQueryWindow(hwnd, QW_PARENT) != HWND_OBJECT)
    return minmax_proc(hwnd, msg, mp1, mp2);
  return menu_control_proc(hwnd, msg, mp1, mp2);
}

// A bar is one row high, however many items it has.
LONG menu_bar_height(HWND menu) { return item_height(menu); }

// translate_keys() asks this before it redirects an Alt key to the bar. on_key() then searches
// with the same mnemonic_item(), so a redirected key finds its item there.
bool menu_has_mnemonic(HWND menu, char32_t ch) {
  MenuState* m = state(menu);
  return m && mnemonic_item(*m, ch) >= 0;
}

}  // namespace zvx::pm

namespace zvx {
using namespace pm;

HWND WinLoadMenu(HWND frame, HMODULE, ULONG id) {
  const MenuTemplate* t = find_menu_template(id);
  if (!t) {
    set_error(PMERR_RESOURCE_NOT_FOUND);
    return 0;
  }
  MenuTemplate copy = *t;
  // Without a real frame the menu is created hidden under the object window, with no owner and
  // with the template's id, ready for WinPopupMenu.
  bool bar = frame && frame != HWND_OBJECT && frame != HWND_DESKTOP;
  if (bar) {
    // A frame has one menu bar: a new one replaces the old.
    if (HWND old = WinWindowFromID(frame, FID_MENU)) WinDestroyWindow(old);
  }
  HWND menu = WinCreateWindow(bar ? frame : HWND_OBJECT, WC_MENU, "",
                              bar ? (WS_VISIBLE | MS_ACTIONBAR) : 0, 0, 0, 0, 0, bar ? frame : 0,
                              HWND_TOP, bar ? FID_MENU : id, nullptr, nullptr);
  if (!menu) return 0;
  add_template_items(menu, copy.items, 0);
  // Sent once the items are in, so the frame is updated with a finished bar.
  if (bar) WinSendMsg(frame, WM_UPDATEFRAME, MPFROMLONG(FCF_MENU), nullptr);
  return menu;
}

BOOL WinPopupMenu(HWND parent, HWND owner, HWND menu, LONG x, LONG y, LONG item, ULONG options) {
  MenuState* m = state(menu);
  if (!m || !WinIsWindow(0, parent) || m->items.empty()) {
    set_error(PMERR_INVALID_HWND);
    return false;
  }
  // A menu that is still up is ended first. This comes before the owner changes, so WM_MENUEND
  // goes to the owner that had it open.
  end_menu_mode(menu);
  if (owner) WinSetOwner(menu, owner);
  // Makes the menu a root, even if it was once opened as a submenu. begin_menu_mode() needs this,
  // as it puts the mode and the saved focus in whatever root_of() finds.
  m->parent_menu = 0;
  begin_menu_mode(menu);
  m->popup = true;
  POINTL at{x, y};
  SIZEL need = layout(menu, *m);
  int index = index_of(*m, USHORT(item));
  if ((options & PU_POSITIONONITEM) && index >= 0) {
    // The item lies under the point.
    const RECTL& r = m->items[std::size_t(index)].rect;
    // show_at() takes the top-left corner, so the full height is added. With a height of 100 and
    // an item from 60 to 80, the top is at y + 30 and the bottom at y - 70, which puts the item's
    // middle at y. Near an edge of the window the menu is moved to fit, and the item may then miss
    // the point.
    at.x -= r.xLeft + 1;
    at.y += need.cy - (r.yBottom + r.yTop) / 2;
  } else {
    at.y += need.cy;  // the point is the menu's bottom-left corner
  }
  show_at(menu, parent, at);
  m = state(menu);
  // Set directly and not through select(), so the owner gets no WM_MENUSELECT for the first
  // selection. An item that is not in the menu counts as none, and PU_KEYBOARD then picks the
  // first selectable one.
  m->selected = (options & (PU_SELECTITEM | PU_POSITIONONITEM)) && index >= 0 ? index
                : (options & PU_KEYBOARD)                                  ? step(*m, -1, 1)
                                                                          : -1;
  WinSetFocus(HWND_DESKTOP, menu);
  return true;
}

}  // namespace zvx
