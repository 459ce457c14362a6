// Frame resources that programs do not have yet (menus, accelerators,
// pointers), the shell's start request and the window list.
#include "platform/pm/core/core.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace zvx {
using namespace pm;


// ZVX_TASKSIZEPOS says how the shell wants the program started: "min",
// "max", or "X,Y,CX,CY" (a position and size), optionally followed by
// ",min" or ",max". Unset or not of that form: the call fails.
BOOL WinQueryTaskSizePos(HAB, ULONG, SWP* swp) {
  if (!swp) return false;
  *swp = SWP{};
  const char* value = std::getenv("ZVX_TASKSIZEPOS");
  if (!value || !*value) return false;
  std::vector<std::string> parts;
  std::string part;
  for (const char* p = value;; ++p) {
    if (*p == ',' || !*p) {
      parts.push_back(part);
      part.clear();
      if (!*p) break;
    } else {
      part += *p;
    }
  }
  SWP out;
  std::size_t i = 0;
  if (parts.size() >= 4) {
    LONG v[4];
    for (; i < 4; ++i) {
      char* end = nullptr;
      long n = std::strtol(parts[i].c_str(), &end, 10);
      if (parts[i].empty() || *end || n < -32768 || n > 32767 || (i >= 2 && n < 0)) return false;
      v[i] = LONG(n);
    }
    out.x = v[0], out.y = v[1], out.cx = v[2], out.cy = v[3];
    out.fl = SWP_MOVE | SWP_SIZE;
  }
  if (i < parts.size()) {
    if (i + 1 != parts.size()) return false;
    if (parts[i] == "min") out.fl |= SWP_MINIMIZE;
    else if (parts[i] == "max") out.fl |= SWP_MAXIMIZE;
    else return false;
  }
  *swp = out;
  return true;
}

namespace {
std::string g_clipboard;  // guarded by the core lock
}  // namespace

// The text is kept here and offered to the display, whose clipboard wins
// when reading: another program may have put something there since.
void pm::clipboard_set(const std::string& text) {
  Core& c = core();
  std::lock_guard lk(c.lock);
  g_clipboard = text;
  if (c.backend) c.backend->set_clipboard(text);
}

std::string pm::clipboard_get() {
  Core& c = core();
  Backend* backend;
  {
    std::lock_guard lk(c.lock);
    backend = c.backend.get();
  }
  std::string text;
  if (backend && backend->get_clipboard(text)) return text;
  std::lock_guard lk(c.lock);
  return g_clipboard;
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
  // The display lists the program's window under the suite's class with
  // the entry's title.
  if (Window* w = c.find(copy.hwnd); w && w->native)
    c.backend->set_list_entry(copy.hwnd, "zvx", copy.szSwtitle);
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
