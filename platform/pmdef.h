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
inline constexpr USHORT VK_BUTTON1 = 0x01;
inline constexpr USHORT VK_BUTTON2 = 0x02;
inline constexpr USHORT VK_BUTTON3 = 0x03;
inline constexpr USHORT VK_BREAK = 0x04;
inline constexpr USHORT VK_BACKSPACE = 0x05;
inline constexpr USHORT VK_TAB = 0x06;
inline constexpr USHORT VK_BACKTAB = 0x07;
inline constexpr USHORT VK_NEWLINE = 0x08;
inline constexpr USHORT VK_SHIFT = 0x09;
inline constexpr USHORT VK_CTRL = 0x0A;
inline constexpr USHORT VK_ALT = 0x0B;
inline constexpr USHORT VK_ALTGRAF = 0x0C;
inline constexpr USHORT VK_PAUSE = 0x0D;
inline constexpr USHORT VK_CAPSLOCK = 0x0E;
inline constexpr USHORT VK_ESC = 0x0F;
inline constexpr USHORT VK_SPACE = 0x10;
inline constexpr USHORT VK_PAGEUP = 0x11;
inline constexpr USHORT VK_PAGEDOWN = 0x12;
inline constexpr USHORT VK_END = 0x13;
inline constexpr USHORT VK_HOME = 0x14;
inline constexpr USHORT VK_LEFT = 0x15;
inline constexpr USHORT VK_UP = 0x16;
inline constexpr USHORT VK_RIGHT = 0x17;
inline constexpr USHORT VK_DOWN = 0x18;
inline constexpr USHORT VK_PRINTSCRN = 0x19;
inline constexpr USHORT VK_INSERT = 0x1A;
inline constexpr USHORT VK_DELETE = 0x1B;
inline constexpr USHORT VK_SCRLLOCK = 0x1C;
inline constexpr USHORT VK_NUMLOCK = 0x1D;
inline constexpr USHORT VK_ENTER = 0x1E;
inline constexpr USHORT VK_SYSRQ = 0x1F;
inline constexpr USHORT VK_F1 = 0x20;
inline constexpr USHORT VK_F2 = VK_F1 + 1;
inline constexpr USHORT VK_F3 = VK_F2 + 1;
inline constexpr USHORT VK_F4 = VK_F3 + 1;
inline constexpr USHORT VK_F5 = VK_F4 + 1;
inline constexpr USHORT VK_F6 = VK_F5 + 1;
inline constexpr USHORT VK_F7 = VK_F6 + 1;
inline constexpr USHORT VK_F8 = VK_F7 + 1;
inline constexpr USHORT VK_F9 = VK_F8 + 1;
inline constexpr USHORT VK_F10 = VK_F9 + 1;
inline constexpr USHORT VK_F11 = VK_F10 + 1;
inline constexpr USHORT VK_F12 = VK_F11 + 1;

// Key flags (low word of mp1 of WM_CHAR); KC_SHIFT, KC_CTRL and KC_ALT also
// serve as the modifier state of mouse events at the backend seam.
inline constexpr USHORT KC_CHAR = 0x0001;
inline constexpr USHORT KC_VIRTUALKEY = 0x0002;
inline constexpr USHORT KC_SCANCODE = 0x0004;
inline constexpr USHORT KC_SHIFT = 0x0008;
inline constexpr USHORT KC_CTRL = 0x0010;
inline constexpr USHORT KC_ALT = 0x0020;
inline constexpr USHORT KC_KEYUP = 0x0040;
inline constexpr USHORT KC_PREVDOWN = 0x0080;
inline constexpr USHORT KC_LONEKEY = 0x0100;
inline constexpr USHORT KC_DEADKEY = 0x0200;
inline constexpr USHORT KC_COMPOSITE = 0x0400;
inline constexpr USHORT KC_INVALIDCOMP = 0x0800;

}  // namespace zvx
