// Frame resources that programs do not have yet (menus, accelerators,
// pointers), the shell's start request and the window list.
#include "platform/pm/core/core.h"

#include <cstring>

namespace zvx {
using namespace pm;

HWND WinLoadMenu(HWND, HMODULE, ULONG) {
  set_error(PMERR_RESOURCE_NOT_FOUND);
  return 0;
}

HACCEL WinLoadAccelTable(HAB, HMODULE, ULONG) {
  set_error(PMERR_RESOURCE_NOT_FOUND);
  return 0;
}

BOOL WinSetAccelTable(HAB, HACCEL haccel, HWND frame) {
  return LONGFROMMR(WinSendMsg(frame, WM_SETACCELTABLE, MPFROMLONG(haccel), nullptr)) != 0;
}

HPOINTER WinLoadPointer(HWND, HMODULE, ULONG) {
  set_error(PMERR_RESOURCE_NOT_FOUND);
  return 0;
}

BOOL WinQueryTaskSizePos(HAB, ULONG, SWP* swp) {
  if (swp) *swp = SWP{};
  return false;
}

namespace {
std::map<HSWITCH, SWCNTRL> g_switch_list;  // guarded by the core lock
HSWITCH g_next_switch = 1;
}  // namespace

HSWITCH WinAddSwitchEntry(const SWCNTRL* entry) {
  if (!entry) return 0;
  Core& c = core();
  std::lock_guard lk(c.lock);
  SWCNTRL copy = *entry;
  copy.szSwtitle[sizeof copy.szSwtitle - 1] = 0;
  HSWITCH h = g_next_switch++;
  g_switch_list[h] = copy;
  return h;
}

BOOL WinRemoveSwitchEntry(HSWITCH hswitch) {
  Core& c = core();
  std::lock_guard lk(c.lock);
  return g_switch_list.erase(hswitch) == 1;
}

BOOL WinQuerySwitchEntry(HSWITCH hswitch, SWCNTRL* entry) {
  Core& c = core();
  std::lock_guard lk(c.lock);
  auto it = g_switch_list.find(hswitch);
  if (it == g_switch_list.end() || !entry) return false;
  *entry = it->second;
  return true;
}

BOOL DrgAccessDraginfo(DRAGINFO* info) { return info != nullptr; }
BOOL DrgFreeDraginfo(DRAGINFO* info) { return info != nullptr; }

}  // namespace zvx
