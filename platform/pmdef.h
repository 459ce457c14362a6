// Basic types of the window system, shared by the window calls (pmwin.h) and
// the drawing calls (pmgpi.h). Coordinates follow the window system: origin
// at the bottom-left, y grows upward; a RECTL includes its left and bottom
// edges and excludes its right and top edges.
#pragma once
#include <cstdint>

namespace zvx {

using ULONG = std::uint32_t;
using LONG = std::int32_t;
using USHORT = std::uint16_t;
using SHORT = std::int16_t;
using BOOL = std::uint32_t;  // 0 = false, anything else = true

using LHANDLE = std::uint32_t;
using HAB = LHANDLE;   // anchor block
using HMQ = LHANDLE;   // message queue
using HWND = LHANDLE;  // window
using HPS = LHANDLE;   // presentation space
using HENUM = LHANDLE; // window enumeration
using HMODULE = LHANDLE;

using MPARAM = void*;
using MRESULT = void*;

struct POINTL {
  LONG x = 0;
  LONG y = 0;
};

struct RECTL {
  LONG xLeft = 0;
  LONG yBottom = 0;
  LONG xRight = 0;
  LONG yTop = 0;
};

struct SIZEL {
  LONG cx = 0;
  LONG cy = 0;
};

}  // namespace zvx

namespace zvx {

// Virtual keys (high word of mp2 of WM_CHAR).
enum : USHORT {
  VK_BUTTON1 = 0x01, VK_BUTTON2 = 0x02, VK_BUTTON3 = 0x03, VK_BREAK = 0x04,
  VK_BACKSPACE = 0x05, VK_TAB = 0x06, VK_BACKTAB = 0x07, VK_NEWLINE = 0x08,
  VK_SHIFT = 0x09, VK_CTRL = 0x0A, VK_ALT = 0x0B, VK_ALTGRAF = 0x0C,
  VK_PAUSE = 0x0D, VK_CAPSLOCK = 0x0E, VK_ESC = 0x0F, VK_SPACE = 0x10,
  VK_PAGEUP = 0x11, VK_PAGEDOWN = 0x12, VK_END = 0x13, VK_HOME = 0x14,
  VK_LEFT = 0x15, VK_UP = 0x16, VK_RIGHT = 0x17, VK_DOWN = 0x18,
  VK_PRINTSCRN = 0x19, VK_INSERT = 0x1A, VK_DELETE = 0x1B, VK_SCRLLOCK = 0x1C,
  VK_NUMLOCK = 0x1D, VK_ENTER = 0x1E, VK_SYSRQ = 0x1F,
  VK_F1 = 0x20, VK_F2, VK_F3, VK_F4, VK_F5, VK_F6, VK_F7, VK_F8, VK_F9,
  VK_F10, VK_F11, VK_F12,
};

// Key flags (low word of mp1 of WM_CHAR); KC_SHIFT, KC_CTRL and KC_ALT also
// serve as the modifier state of mouse events at the backend seam.
enum : USHORT {
  KC_CHAR = 0x0001, KC_VIRTUALKEY = 0x0002, KC_SCANCODE = 0x0004,
  KC_SHIFT = 0x0008, KC_CTRL = 0x0010, KC_ALT = 0x0020, KC_KEYUP = 0x0040,
  KC_PREVDOWN = 0x0080, KC_LONEKEY = 0x0100, KC_DEADKEY = 0x0200,
  KC_COMPOSITE = 0x0400, KC_INVALIDCOMP = 0x0800,
};

}  // namespace zvx
