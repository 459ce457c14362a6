// Accelerator tables: keys bound to commands. The message loop turns a
// key-down into the command of the first table that binds it: the table of
// the frame the key is for, the table of the thread's queue, then the
// system's own keys.
#include "platform/pm/controls/controls.h"
#include "platform/pm/dialogs/template.h"
#include "platform/pm/menus/menus.h"

#include <algorithm>
#include <cstring>

namespace zvx::pm {

namespace {

struct Tables {
  std::map<HACCEL, std::vector<ACCEL>> tables;
  std::map<HMQ, HACCEL> queue_tables;
  HACCEL next = 1;
};
Tables& tables() {  // guarded by the core lock
  static Tables* t = new Tables;
  return *t;
}

HACCEL add_table(std::vector<ACCEL> entries) {
  Core& c = core();
  std::lock_guard lk(c.lock);
  Tables& t = tables();
  HACCEL h = t.next++;
  t.tables[h] = std::move(entries);
  return h;
}

bool lookup(HACCEL h, std::vector<ACCEL>& out) {
  Core& c = core();
  std::lock_guard lk(c.lock);
  auto it = tables().tables.find(h);
  if (it == tables().tables.end()) return false;
  out = it->second;
  return true;
}

const std::vector<ACCEL>& system_keys() {
  static const std::vector<ACCEL> keys = {
      {AF_VIRTUALKEY | AF_SYSCOMMAND, VK_F10, SC_APPMENU},
      {AF_VIRTUALKEY | AF_SYSCOMMAND | AF_SHIFT, VK_ESC, SC_SYSMENU},
      {AF_CHAR | AF_SYSCOMMAND | AF_ALT, ' ', SC_SYSMENU},
      {AF_VIRTUALKEY | AF_SYSCOMMAND | AF_ALT, VK_F4, SC_CLOSE},
      {AF_VIRTUALKEY | AF_SYSCOMMAND | AF_ALT, VK_F5, SC_RESTORE},
      {AF_VIRTUALKEY | AF_SYSCOMMAND | AF_ALT, VK_F7, SC_MOVE},
      {AF_VIRTUALKEY | AF_SYSCOMMAND | AF_ALT, VK_F8, SC_SIZE},
      {AF_VIRTUALKEY | AF_SYSCOMMAND | AF_ALT, VK_F9, SC_MINIMIZE},
      {AF_VIRTUALKEY | AF_SYSCOMMAND | AF_ALT, VK_F10, SC_MAXIMIZE},
      {AF_VIRTUALKEY | AF_HELP, VK_F1, 0},
  };
  return keys;
}

char32_t fold(char32_t ch) { return ch < 0x80 ? char32_t(std::tolower(int(ch))) : ch; }

// Does the entry bind the key of this WM_CHAR? Ctrl and Alt must be as the
// entry says; Shift too for virtual keys, and for characters when the
// entry names it (a shifted character is already another character).
bool binds(const ACCEL& a, MPARAM mp1, MPARAM mp2) {
  USHORT flags = SHORT1FROMMP(mp1);
  USHORT want = USHORT(((a.fs & AF_SHIFT) ? KC_SHIFT : 0) | ((a.fs & AF_CONTROL) ? KC_CTRL : 0) |
                       ((a.fs & AF_ALT) ? KC_ALT : 0));
  USHORT mask = KC_CTRL | KC_ALT;
  if ((a.fs & AF_VIRTUALKEY) || (a.fs & AF_SHIFT)) mask |= KC_SHIFT;
  if ((flags & mask) != (want & mask)) return false;
  if (a.fs & AF_VIRTUALKEY) return (flags & KC_VIRTUALKEY) && SHORT2FROMMP(mp2) == a.key;
  if (a.fs & AF_CHAR) {
    char32_t ch = CHARFROMMP(mp2);
    // With Ctrl some displays report the control code instead of the letter.
    if ((flags & KC_CTRL) && ch >= 1 && ch <= 26) ch = U'a' + ch - 1;
    return ch && fold(ch) == fold(a.key);
  }
  return false;
}

bool apply(const std::vector<ACCEL>& table, HWND frame, QMSG& m) {
  for (const ACCEL& a : table) {
    if (!binds(a, m.mp1, m.mp2)) continue;
    m.hwnd = frame;
    m.msg = (a.fs & AF_SYSCOMMAND) ? WM_SYSCOMMAND : (a.fs & AF_HELP) ? WM_HELP : WM_COMMAND;
    m.mp1 = MPFROMSHORT(a.cmd);
    m.mp2 = MPFROM2SHORT(CMDSRC_ACCELERATOR, 0);
    return true;
  }
  return false;
}

// The frame (or other top-level window) that a window's keys belong to.
HWND frame_of(HWND hwnd) {
  for (int hops = 0; hwnd && hops < 64; ++hops) {
    HWND parent = WinQueryWindow(hwnd, QW_PARENT);
    if (parent == HWND_DESKTOP) return hwnd;
    if (!parent || parent == HWND_OBJECT) return 0;
    hwnd = parent;
  }
  return 0;
}

bool is_class(HWND hwnd, const char* cls) {
  char name[16] = {};
  WinQueryClassName(hwnd, sizeof name, name);
  return std::strcmp(name, cls) == 0;
}

}  // namespace

void translate_keys(QMSG& m) {
  if (m.msg != WM_CHAR || (SHORT1FROMMP(m.mp1) & KC_KEYUP) || !m.hwnd) return;
  // A menu in menu mode takes its keys itself.
  if (is_class(m.hwnd, WC_MENU)) return;
  HWND frame = frame_of(m.hwnd);
  if (!frame) return;
  if (WinTranslateAccel(0, frame, 0, &m)) return;
  // Alt and a mnemonic of the menu bar open that menu.
  USHORT flags = SHORT1FROMMP(m.mp1);
  if ((flags & KC_ALT) && (flags & KC_CHAR) && !(flags & KC_CTRL))
    if (HWND bar = WinWindowFromID(frame, FID_MENU); bar && menu_has_mnemonic(bar, CHARFROMMP(m.mp2)))
      m.hwnd = bar;
}

}  // namespace zvx::pm

namespace zvx {
using namespace pm;

HACCEL WinLoadAccelTable(HAB, HMODULE, ULONG id) {
  const AccelTableTemplate* t = find_accel_template(id);
  if (!t) {
    set_error(PMERR_RESOURCE_NOT_FOUND);
    return 0;
  }
  std::vector<ACCEL> entries;
  for (const AccelTemplate& e : t->entries) entries.push_back({e.flags, e.key, e.command});
  return add_table(std::move(entries));
}

HACCEL WinCreateAccelTable(HAB, const ACCELTABLE* table) {
  if (!table) {
    set_error(PMERR_INVALID_PARAMETER);
    return 0;
  }
  return add_table(std::vector<ACCEL>(table->aaccel, table->aaccel + table->cAccel));
}

BOOL WinDestroyAccelTable(HACCEL haccel) {
  Core& c = core();
  std::lock_guard lk(c.lock);
  Tables& t = tables();
  if (!t.tables.erase(haccel)) {
    set_error(PMERR_INVALID_PARAMETER);
    return false;
  }
  for (auto it = t.queue_tables.begin(); it != t.queue_tables.end();)
    it = it->second == haccel ? t.queue_tables.erase(it) : std::next(it);
  return true;
}

ULONG WinCopyAccelTable(HACCEL haccel, ACCELTABLE* table, ULONG size) {
  std::vector<ACCEL> entries;
  if (!lookup(haccel, entries)) {
    set_error(PMERR_INVALID_PARAMETER);
    return 0;
  }
  ULONG need = ULONG(offsetof(ACCELTABLE, aaccel) + sizeof(ACCEL) * std::max<std::size_t>(1, entries.size()));
  if (!table) return need;
  if (size < need) {
    set_error(PMERR_PARAMETER_OUT_OF_RANGE);
    return 0;
  }
  table->cAccel = USHORT(entries.size());
  table->codepage = 0;
  std::copy(entries.begin(), entries.end(), table->aaccel);
  return need;
}

BOOL WinSetAccelTable(HAB, HACCEL haccel, HWND frame) {
  if (haccel) {
    std::vector<ACCEL> entries;
    if (!lookup(haccel, entries)) {
      set_error(PMERR_INVALID_PARAMETER);
      return false;
    }
  }
  if (frame) return LONGFROMMR(WinSendMsg(frame, WM_SETACCELTABLE, MPFROMLONG(haccel), nullptr)) != 0;
  HMQ hmq = WinQueryQueue(0);
  if (!hmq) {
    set_error(PMERR_NO_MSG_QUEUE);
    return false;
  }
  Core& c = core();
  std::lock_guard lk(c.lock);
  tables().queue_tables[hmq] = haccel;
  return true;
}

HACCEL WinQueryAccelTable(HAB, HWND frame) {
  if (frame) return LONGFROMMR(WinSendMsg(frame, WM_QUERYACCELTABLE, nullptr, nullptr));
  Core& c = core();
  std::lock_guard lk(c.lock);
  auto it = tables().queue_tables.find(WinQueryQueue(0));
  return it == tables().queue_tables.end() ? 0 : it->second;
}

BOOL WinTranslateAccel(HAB, HWND frame, HACCEL haccel, QMSG* msg) {
  if (!msg || msg->msg != WM_CHAR || (SHORT1FROMMP(msg->mp1) & KC_KEYUP)) return false;
  std::vector<ACCEL> entries;
  if (haccel) return lookup(haccel, entries) && apply(entries, frame, *msg);
  if (HACCEL own = WinQueryAccelTable(0, frame); own && lookup(own, entries) && apply(entries, frame, *msg))
    return true;
  if (HACCEL q = WinQueryAccelTable(0, 0); q && lookup(q, entries) && apply(entries, frame, *msg))
    return true;
  return apply(system_keys(), frame, *msg);
}

}  // namespace zvx
