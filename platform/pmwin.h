// The window calls of the window system: anchor blocks, message queues,
// windows and their classes, procedures and messages, painting, dialogs from
// templates, the standard controls and the message box.
//
// Handles are 32-bit. Window handles 1 to 4 are special: the desktop, the
// object window (a parent that is never shown), and, as insert-behind
// values, the top and the bottom of the z-order. Coordinates: origin at the
// bottom-left of the parent, y upward (platform/pmdef.h).
//
// Threads: a window belongs to the thread whose message queue was current
// when it was created; its procedure always runs on that thread. Sending to a
// window of another thread waits for that thread to process the message and
// serves sends addressed to the waiting thread meanwhile.
#pragma once
#include "platform/pmdef.h"
#include "platform/pmctl.h"
#include "platform/pmgpi.h"

#include <string>

namespace zvx {

using PFNWP = MRESULT (*)(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);
using ERRORID = ULONG;

// --- Packing message parameters ----------------------------------------------

constexpr MPARAM MPVOID = nullptr;
inline MPARAM MPFROMLONG(ULONG v) { return reinterpret_cast<MPARAM>(std::uintptr_t(v)); }
inline MPARAM MPFROMHWND(HWND h) { return MPFROMLONG(h); }
inline MPARAM MPFROMP(const void* p) { return const_cast<void*>(p); }
inline MPARAM MPFROMSHORT(USHORT v) { return MPFROMLONG(v); }
inline MPARAM MPFROM2SHORT(USHORT lo, USHORT hi) { return MPFROMLONG(ULONG(lo) | ULONG(hi) << 16); }
inline MPARAM MPFROMCHAR(std::uint8_t c) { return MPFROMLONG(c); }
inline ULONG LONGFROMMP(MPARAM m) { return ULONG(reinterpret_cast<std::uintptr_t>(m)); }
inline HWND HWNDFROMMP(MPARAM m) { return LONGFROMMP(m); }
inline USHORT SHORT1FROMMP(MPARAM m) { return USHORT(LONGFROMMP(m)); }
inline USHORT SHORT2FROMMP(MPARAM m) { return USHORT(LONGFROMMP(m) >> 16); }
inline std::uint8_t CHAR3FROMMP(MPARAM m) { return std::uint8_t(LONGFROMMP(m) >> 16); }
inline std::uint8_t CHAR4FROMMP(MPARAM m) { return std::uint8_t(LONGFROMMP(m) >> 24); }
inline void* PVOIDFROMMP(MPARAM m) { return m; }
// WM_CHAR's second parameter: the character in the low word and the virtual
// key in the high word, as everywhere. A character above U+FFFF does not fit
// the low word, which then holds U+FFFD; the whole code point of every
// character is also kept above the low 32 bits (parameters are 64-bit here),
// and CHARFROMMP returns it.
inline MPARAM MPFROMCHARKEY(char32_t character, USHORT vkey) {
  USHORT low = character > 0xFFFF ? USHORT(0xFFFD) : USHORT(character);
  return reinterpret_cast<MPARAM>(std::uintptr_t(ULONG(low) | ULONG(vkey) << 16) |
                                  std::uintptr_t(character) << 32);
}
inline char32_t CHARFROMMP(MPARAM m) {
  auto v = reinterpret_cast<std::uintptr_t>(m);
  char32_t whole = char32_t(v >> 32);
  return whole ? whole : char32_t(v & 0xFFFF);
}
inline MRESULT MRFROMLONG(ULONG v) { return MPFROMLONG(v); }
inline MRESULT MRFROMSHORT(USHORT v) { return MPFROMLONG(v); }
inline MRESULT MRFROM2SHORT(USHORT lo, USHORT hi) { return MPFROM2SHORT(lo, hi); }
inline MRESULT MRFROMP(const void* p) { return MPFROMP(p); }
inline ULONG LONGFROMMR(MRESULT m) { return LONGFROMMP(m); }
inline USHORT SHORT1FROMMR(MRESULT m) { return SHORT1FROMMP(m); }

// --- Special windows ----------------------------------------------------------

constexpr HWND HWND_DESKTOP = 1;
constexpr HWND HWND_OBJECT = 2;
constexpr HWND HWND_TOP = 3;
constexpr HWND HWND_BOTTOM = 4;

// --- Messages -------------------------------------------------------------------

inline constexpr ULONG WM_NULL = 0x0000;
inline constexpr ULONG WM_CREATE = 0x0001;
inline constexpr ULONG WM_DESTROY = 0x0002;
inline constexpr ULONG WM_ENABLE = 0x0004;
inline constexpr ULONG WM_SHOW = 0x0005;
inline constexpr ULONG WM_MOVE = 0x0006;
inline constexpr ULONG WM_SIZE = 0x0007;
inline constexpr ULONG WM_ADJUSTWINDOWPOS = 0x0008;
inline constexpr ULONG WM_SETWINDOWPARAMS = 0x000A;
inline constexpr ULONG WM_QUERYWINDOWPARAMS = 0x000B;
inline constexpr ULONG WM_HITTEST = 0x000C;
inline constexpr ULONG WM_ACTIVATE = 0x000D;
inline constexpr ULONG WM_SETFOCUS = 0x000F;
inline constexpr ULONG WM_SETSELECTION = 0x0010;
inline constexpr ULONG WM_COMMAND = 0x0020;
inline constexpr ULONG WM_SYSCOMMAND = 0x0021;
inline constexpr ULONG WM_HELP = 0x0022;
inline constexpr ULONG WM_PAINT = 0x0023;
inline constexpr ULONG WM_TIMER = 0x0024;
inline constexpr ULONG WM_CLOSE = 0x0029;
inline constexpr ULONG WM_QUIT = 0x002A;
inline constexpr ULONG WM_PRESPARAMCHANGED = 0x002F;
inline constexpr ULONG WM_CONTROL = 0x0030;
inline constexpr ULONG WM_VSCROLL = 0x0031;
inline constexpr ULONG WM_HSCROLL = 0x0032;
inline constexpr ULONG WM_DRAWITEM = 0x0036;
inline constexpr ULONG WM_MEASUREITEM = 0x0037;
inline constexpr ULONG WM_QUERYDLGCODE = 0x003A;
inline constexpr ULONG WM_INITDLG = 0x003B;
inline constexpr ULONG WM_MATCHMNEMONIC = 0x003D;
inline constexpr ULONG WM_FLASHWINDOW = 0x0040;
inline constexpr ULONG WM_FORMATFRAME = 0x0041;
inline constexpr ULONG WM_UPDATEFRAME = 0x0042;
inline constexpr ULONG WM_FOCUSCHANGE = 0x0043;
inline constexpr ULONG WM_SETBORDERSIZE = 0x0044;
inline constexpr ULONG WM_MINMAXFRAME = 0x0046;
inline constexpr ULONG WM_SETICON = 0x0047;
inline constexpr ULONG WM_QUERYICON = 0x0048;
inline constexpr ULONG WM_SETACCELTABLE = 0x0049;
inline constexpr ULONG WM_QUERYACCELTABLE = 0x004A;
inline constexpr ULONG WM_QUERYBORDERSIZE = 0x004D;
inline constexpr ULONG WM_ERASEBACKGROUND = 0x004F;
inline constexpr ULONG WM_WINDOWPOSCHANGED = 0x0055;
inline constexpr ULONG WM_MOUSEMOVE = 0x0070;
inline constexpr ULONG WM_BUTTON1DOWN = 0x0071;
inline constexpr ULONG WM_BUTTON1UP = 0x0072;
inline constexpr ULONG WM_BUTTON1DBLCLK = 0x0073;
inline constexpr ULONG WM_BUTTON2DOWN = 0x0074;
inline constexpr ULONG WM_BUTTON2UP = 0x0075;
inline constexpr ULONG WM_BUTTON2DBLCLK = 0x0076;
inline constexpr ULONG WM_BUTTON3DOWN = 0x0077;
inline constexpr ULONG WM_BUTTON3UP = 0x0078;
inline constexpr ULONG WM_BUTTON3DBLCLK = 0x0079;
inline constexpr ULONG WM_CHAR = 0x007A;
inline constexpr ULONG WM_BUTTON1CLICK = 0x0413;
inline constexpr ULONG WM_BUTTON2CLICK = 0x0416;
inline constexpr ULONG WM_BUTTON3CLICK = 0x0419;
inline constexpr ULONG WM_BEGINDRAG = 0x0420;
inline constexpr ULONG WM_USER = 0x1000;

// Button, entry-field and static messages.
inline constexpr ULONG BM_CLICK = 0x0120;
inline constexpr ULONG BM_QUERYCHECKINDEX = 0x0121;
inline constexpr ULONG BM_QUERYHILITE = 0x0122;
inline constexpr ULONG BM_SETHILITE = 0x0123;
inline constexpr ULONG BM_QUERYCHECK = 0x0124;
inline constexpr ULONG BM_SETCHECK = 0x0125;
inline constexpr ULONG BM_SETDEFAULT = 0x0126;
inline constexpr ULONG EM_QUERYCHANGED = 0x0140;
inline constexpr ULONG EM_QUERYSEL = 0x0141;
inline constexpr ULONG EM_SETSEL = 0x0142;
inline constexpr ULONG EM_SETTEXTLIMIT = 0x0143;
inline constexpr ULONG EM_CUT = 0x0144;
inline constexpr ULONG EM_COPY = 0x0145;
inline constexpr ULONG EM_CLEAR = 0x0146;
inline constexpr ULONG EM_PASTE = 0x0147;
inline constexpr ULONG EM_QUERYFIRSTCHAR = 0x0148;
inline constexpr ULONG EM_SETFIRSTCHAR = 0x0149;
inline constexpr ULONG EM_QUERYREADONLY = 0x014A;
inline constexpr ULONG EM_SETREADONLY = 0x014B;
inline constexpr ULONG EM_SETINSERTMODE = 0x014C;
inline constexpr ULONG SM_SETHANDLE = 0x0100;
inline constexpr ULONG SM_QUERYHANDLE = 0x0101;
inline constexpr ULONG TBM_SETHILITE = 0x01E3;
inline constexpr ULONG TBM_QUERYHILITE = 0x01E4;
// Menu messages.
inline constexpr ULONG MM_INSERTITEM = 0x0180;
inline constexpr ULONG MM_DELETEITEM = 0x0181;
inline constexpr ULONG MM_QUERYITEM = 0x0182;
inline constexpr ULONG MM_SETITEM = 0x0183;
inline constexpr ULONG MM_QUERYITEMCOUNT = 0x0184;
inline constexpr ULONG MM_STARTMENUMODE = 0x0185;
inline constexpr ULONG MM_ENDMENUMODE = 0x0186;
inline constexpr ULONG MM_REMOVEITEM = 0x0188;
inline constexpr ULONG MM_SELECTITEM = 0x0189;
inline constexpr ULONG MM_QUERYSELITEMID = 0x018A;
inline constexpr ULONG MM_QUERYITEMTEXT = 0x018B;
inline constexpr ULONG MM_QUERYITEMTEXTLENGTH = 0x018C;
inline constexpr ULONG MM_SETITEMHANDLE = 0x018D;
inline constexpr ULONG MM_SETITEMTEXT = 0x018E;
inline constexpr ULONG MM_ITEMPOSITIONFROMID = 0x018F;
inline constexpr ULONG MM_ITEMIDFROMPOSITION = 0x0190;
inline constexpr ULONG MM_QUERYITEMATTR = 0x0191;
inline constexpr ULONG MM_SETITEMATTR = 0x0192;
inline constexpr ULONG MM_ISITEMVALID = 0x0193;
inline constexpr ULONG MM_QUERYITEMRECT = 0x0194;
inline constexpr ULONG WM_INITMENU = 0x0033;
inline constexpr ULONG WM_MENUSELECT = 0x0034;
inline constexpr ULONG WM_MENUEND = 0x0035;

// Spin-button messages, notifications, query flags and styles.
inline constexpr ULONG SPBM_OVERRIDESETLIMITS = 0x0200;
inline constexpr ULONG SPBM_QUERYLIMITS = 0x0201;
inline constexpr ULONG SPBM_SETTEXTLIMIT = 0x0202;
inline constexpr ULONG SPBM_SPINUP = 0x0203;
inline constexpr ULONG SPBM_SPINDOWN = 0x0204;
inline constexpr ULONG SPBM_QUERYVALUE = 0x0205;
inline constexpr ULONG SPBM_SETARRAY = 0x0206;
inline constexpr ULONG SPBM_SETLIMITS = 0x0207;
inline constexpr ULONG SPBM_SETCURRENTVALUE = 0x0208;
inline constexpr ULONG SPBM_SETMASTER = 0x0209;
inline constexpr USHORT SPBN_UPARROW = 0x020A;
inline constexpr USHORT SPBN_DOWNARROW = 0x020B;
inline constexpr USHORT SPBN_ENDSPIN = 0x020C;
inline constexpr USHORT SPBN_CHANGE = 0x020D;
inline constexpr USHORT SPBN_SETFOCUS = 0x020E;
inline constexpr USHORT SPBN_KILLFOCUS = 0x020F;
inline constexpr USHORT SPBQ_UPDATEIFVALID = 0;
inline constexpr USHORT SPBQ_ALWAYSUPDATE = 1;
inline constexpr USHORT SPBQ_DONOTUPDATE = 3;
inline constexpr ULONG SPBS_ALLCHARACTERS = 0x0000;
inline constexpr ULONG SPBS_NUMERICONLY = 0x0001;
inline constexpr ULONG SPBS_READONLY = 0x0002;
inline constexpr ULONG SPBS_JUSTRIGHT = 0x0004;
inline constexpr ULONG SPBS_JUSTLEFT = 0x0008;
inline constexpr ULONG SPBS_JUSTCENTER = 0x000C;
inline constexpr ULONG SPBS_MASTER = 0x0010;
inline constexpr ULONG SPBS_NOBORDER = 0x0020;
inline constexpr ULONG SPBS_PADWITHZEROS = 0x0080;
inline constexpr ULONG SPBS_FASTSPIN = 0x0100;
// Creation data of a spin button.
struct SPBCDATA {
  ULONG cbSize = sizeof(SPBCDATA);
  ULONG ulTextLimit = 0;
  LONG lLowerLimit = 0;
  LONG lUpperLimit = 0;
  ULONG idMasterSpb = 0;
  void* pHWXCtlData = nullptr;
};

// Notification codes (WM_CONTROL, high word of mp1).
inline constexpr USHORT BN_CLICKED = 1;
inline constexpr USHORT BN_DBLCLICKED = 2;
inline constexpr USHORT BN_PAINT = 3;
inline constexpr USHORT EN_SETFOCUS = 0x0001;
inline constexpr USHORT EN_KILLFOCUS = 0x0002;
inline constexpr USHORT EN_CHANGE = 0x0004;
inline constexpr USHORT EN_SCROLL = 0x0008;
inline constexpr USHORT EN_OVERFLOW = 0x0020;
inline constexpr USHORT EN_INSERTMODETOGGLE = 0x0040;

// Sources of WM_COMMAND (low word of mp2).
inline constexpr USHORT CMDSRC_OTHER = 0;
inline constexpr USHORT CMDSRC_PUSHBUTTON = 1;
inline constexpr USHORT CMDSRC_MENU = 2;
inline constexpr USHORT CMDSRC_ACCELERATOR = 3;

// System commands.
inline constexpr USHORT SC_SIZE = 0x8000;
inline constexpr USHORT SC_MOVE = 0x8001;
inline constexpr USHORT SC_MINIMIZE = 0x8002;
inline constexpr USHORT SC_MAXIMIZE = 0x8003;
inline constexpr USHORT SC_CLOSE = 0x8004;
inline constexpr USHORT SC_NEXT = 0x8005;
inline constexpr USHORT SC_APPMENU = 0x8006;
inline constexpr USHORT SC_SYSMENU = 0x8007;
inline constexpr USHORT SC_RESTORE = 0x8008;
inline constexpr USHORT SC_HELPKEYS = 0x8012;
inline constexpr USHORT SC_HELPINDEX = 0x8013;
inline constexpr USHORT SC_HELPEXTENDED = 0x8014;

// Dialog codes (WM_QUERYDLGCODE).
inline constexpr ULONG DLGC_ENTRYFIELD = 0x0001;
inline constexpr ULONG DLGC_BUTTON = 0x0002;
inline constexpr ULONG DLGC_RADIOBUTTON = 0x0004;
inline constexpr ULONG DLGC_STATIC = 0x0008;
inline constexpr ULONG DLGC_DEFAULT = 0x0010;
inline constexpr ULONG DLGC_PUSHBUTTON = 0x0020;
inline constexpr ULONG DLGC_CHECKBOX = 0x0040;
inline constexpr ULONG DLGC_SCROLLBAR = 0x0080;
inline constexpr ULONG DLGC_MENU = 0x0100;
inline constexpr ULONG DLGC_TABONCLICK = 0x0200;
inline constexpr ULONG DLGC_MLE = 0x0400;

// Dialog results.
inline constexpr ULONG DID_OK = 1;
inline constexpr ULONG DID_CANCEL = 2;
inline constexpr ULONG DID_ERROR = 0xFFFF;

// --- Styles ----------------------------------------------------------------------

inline constexpr ULONG WS_VISIBLE = 0x80000000;
inline constexpr ULONG WS_DISABLED = 0x40000000;
inline constexpr ULONG WS_CLIPCHILDREN = 0x20000000;
inline constexpr ULONG WS_CLIPSIBLINGS = 0x10000000;
inline constexpr ULONG WS_PARENTCLIP = 0x08000000;
inline constexpr ULONG WS_SAVEBITS = 0x04000000;
inline constexpr ULONG WS_SYNCPAINT = 0x02000000;
inline constexpr ULONG WS_MINIMIZED = 0x01000000;
inline constexpr ULONG WS_MAXIMIZED = 0x00800000;
inline constexpr ULONG WS_ANIMATE = 0x00400000;
inline constexpr ULONG WS_GROUP = 0x00010000;
inline constexpr ULONG WS_TABSTOP = 0x00020000;
inline constexpr ULONG WS_MULTISELECT = 0x00040000;

// Class styles.
inline constexpr ULONG CS_MOVENOTIFY = 0x0001;
inline constexpr ULONG CS_SIZEREDRAW = 0x0004;
inline constexpr ULONG CS_HITTEST = 0x0008;
inline constexpr ULONG CS_PUBLIC = 0x0010;
inline constexpr ULONG CS_FRAME = 0x0020;
inline constexpr ULONG CS_CLIPCHILDREN = 0x20000000;
inline constexpr ULONG CS_CLIPSIBLINGS = 0x10000000;
inline constexpr ULONG CS_PARENTCLIP = 0x08000000;
inline constexpr ULONG CS_SAVEBITS = 0x04000000;
inline constexpr ULONG CS_SYNCPAINT = 0x02000000;

// Frame styles and frame-creation flags.
inline constexpr ULONG FS_ICON = 0x0001;
inline constexpr ULONG FS_ACCELTABLE = 0x0002;
inline constexpr ULONG FS_SHELLPOSITION = 0x0004;
inline constexpr ULONG FS_TASKLIST = 0x0008;
inline constexpr ULONG FS_NOBYTEALIGN = 0x0010;
inline constexpr ULONG FS_NOMOVEWITHOWNER = 0x0020;
inline constexpr ULONG FS_SYSMODAL = 0x0040;
inline constexpr ULONG FS_DLGBORDER = 0x0080;
inline constexpr ULONG FS_BORDER = 0x0100;
inline constexpr ULONG FS_SCREENALIGN = 0x0200;
inline constexpr ULONG FS_MOUSEALIGN = 0x0400;
inline constexpr ULONG FS_SIZEBORDER = 0x0800;
inline constexpr ULONG FS_AUTOICON = 0x1000;
inline constexpr ULONG FCF_TITLEBAR = 0x00000001;
inline constexpr ULONG FCF_SYSMENU = 0x00000002;
inline constexpr ULONG FCF_MENU = 0x00000004;
inline constexpr ULONG FCF_SIZEBORDER = 0x00000008;
inline constexpr ULONG FCF_MINBUTTON = 0x00000010;
inline constexpr ULONG FCF_MAXBUTTON = 0x00000020;
inline constexpr ULONG FCF_MINMAX = 0x00000030;
inline constexpr ULONG FCF_VERTSCROLL = 0x00000040;
inline constexpr ULONG FCF_HORZSCROLL = 0x00000080;
inline constexpr ULONG FCF_DLGBORDER = 0x00000100;
inline constexpr ULONG FCF_BORDER = 0x00000200;
inline constexpr ULONG FCF_SHELLPOSITION = 0x00000400;
inline constexpr ULONG FCF_TASKLIST = 0x00000800;
inline constexpr ULONG FCF_NOBYTEALIGN = 0x00001000;
inline constexpr ULONG FCF_NOMOVEWITHOWNER = 0x00002000;
inline constexpr ULONG FCF_ICON = 0x00004000;
inline constexpr ULONG FCF_ACCELTABLE = 0x00008000;
inline constexpr ULONG FCF_SYSMODAL = 0x00010000;
inline constexpr ULONG FCF_HIDEBUTTON = 0x01000000;
inline constexpr ULONG FCF_AUTOICON = 0x40000000;
// Frame control identifiers.
inline constexpr USHORT FID_SYSMENU = 0x8002;
inline constexpr USHORT FID_TITLEBAR = 0x8003;
inline constexpr USHORT FID_MINMAX = 0x8004;
inline constexpr USHORT FID_MENU = 0x8005;
inline constexpr USHORT FID_VERTSCROLL = 0x8006;
inline constexpr USHORT FID_HORZSCROLL = 0x8007;
inline constexpr USHORT FID_CLIENT = 0x8008;

// Button styles.
inline constexpr ULONG BS_PUSHBUTTON = 0;
inline constexpr ULONG BS_CHECKBOX = 1;
inline constexpr ULONG BS_AUTOCHECKBOX = 2;
inline constexpr ULONG BS_RADIOBUTTON = 3;
inline constexpr ULONG BS_AUTORADIOBUTTON = 4;
inline constexpr ULONG BS_3STATE = 5;
inline constexpr ULONG BS_AUTO3STATE = 6;
inline constexpr ULONG BS_USERBUTTON = 7;
inline constexpr ULONG BS_PRIMARYSTYLES = 0x000F;
inline constexpr ULONG BS_BITMAP = 0x0040;
inline constexpr ULONG BS_HELP = 0x0100;
inline constexpr ULONG BS_SYSCOMMAND = 0x0200;
inline constexpr ULONG BS_DEFAULT = 0x0400;
inline constexpr ULONG BS_NOPOINTERFOCUS = 0x0800;
inline constexpr ULONG BS_NOBORDER = 0x1000;
inline constexpr ULONG BS_NOCURSORSELECT = 0x2000;
inline constexpr ULONG BS_AUTOSIZE = 0x4000;
// Static styles (with the DT_* alignment flags of pmgpi.h).
inline constexpr ULONG SS_TEXT = 0x0001;
inline constexpr ULONG SS_GROUPBOX = 0x0002;
inline constexpr ULONG SS_ICON = 0x0003;
inline constexpr ULONG SS_BITMAP = 0x0004;
inline constexpr ULONG SS_FGNDRECT = 0x0005;
inline constexpr ULONG SS_HALFTONERECT = 0x0006;
inline constexpr ULONG SS_BKGNDRECT = 0x0007;
inline constexpr ULONG SS_FGNDFRAME = 0x0008;
inline constexpr ULONG SS_HALFTONEFRAME = 0x0009;
inline constexpr ULONG SS_BKGNDFRAME = 0x000A;
inline constexpr ULONG SS_SYSICON = 0x000B;
inline constexpr ULONG SS_AUTOSIZE = 0x0040;
// Entry-field styles.
inline constexpr ULONG ES_LEFT = 0x0000;
inline constexpr ULONG ES_CENTER = 0x0001;
inline constexpr ULONG ES_RIGHT = 0x0002;
inline constexpr ULONG ES_AUTOSCROLL = 0x0004;
inline constexpr ULONG ES_MARGIN = 0x0008;
inline constexpr ULONG ES_AUTOTAB = 0x0010;
inline constexpr ULONG ES_READONLY = 0x0020;
inline constexpr ULONG ES_COMMAND = 0x0040;
inline constexpr ULONG ES_UNREADABLE = 0x0080;
inline constexpr ULONG ES_AUTOSIZE = 0x0200;

// Public window classes, by number ("#3" is class 3).
inline constexpr const char* WC_FRAME = "#1";
inline constexpr const char* WC_COMBOBOX = "#2";
inline constexpr const char* WC_BUTTON = "#3";
inline constexpr const char* WC_MENU = "#4";
inline constexpr const char* WC_STATIC = "#5";
inline constexpr const char* WC_ENTRYFIELD = "#6";
inline constexpr const char* WC_LISTBOX = "#7";
inline constexpr const char* WC_SCROLLBAR = "#8";
inline constexpr const char* WC_TITLEBAR = "#9";
inline constexpr const char* WC_MLE = "#10";
inline constexpr const char* WC_SPINBUTTON = "#32";
inline constexpr const char* WC_CONTAINER = "#37";
inline constexpr const char* WC_NOTEBOOK = "#40";

// --- Records --------------------------------------------------------------------

struct QMSG {
  HWND hwnd = 0;
  ULONG msg = 0;
  MPARAM mp1 = nullptr;
  MPARAM mp2 = nullptr;
  ULONG time = 0;
  POINTL ptl;
  ULONG reserved = 0;
};

struct SWP {
  ULONG fl = 0;
  LONG cy = 0, cx = 0, y = 0, x = 0;
  HWND hwndInsertBehind = 0;
  HWND hwnd = 0;
  ULONG ulReserved1 = 0, ulReserved2 = 0;
};

// WinSetWindowPos flags.
inline constexpr ULONG SWP_SIZE = 0x0001;
inline constexpr ULONG SWP_MOVE = 0x0002;
inline constexpr ULONG SWP_ZORDER = 0x0004;
inline constexpr ULONG SWP_SHOW = 0x0008;
inline constexpr ULONG SWP_HIDE = 0x0010;
inline constexpr ULONG SWP_NOREDRAW = 0x0020;
inline constexpr ULONG SWP_NOADJUST = 0x0040;
inline constexpr ULONG SWP_ACTIVATE = 0x0080;
inline constexpr ULONG SWP_DEACTIVATE = 0x0100;
inline constexpr ULONG SWP_MINIMIZE = 0x0400;
inline constexpr ULONG SWP_MAXIMIZE = 0x0800;
inline constexpr ULONG SWP_RESTORE = 0x1000;

// WinQueryWindow relations.
inline constexpr LONG QW_NEXT = 0;
inline constexpr LONG QW_PREV = 1;
inline constexpr LONG QW_TOP = 2;
inline constexpr LONG QW_BOTTOM = 3;
inline constexpr LONG QW_OWNER = 4;
inline constexpr LONG QW_PARENT = 5;
inline constexpr LONG QW_NEXTTOP = 6;
inline constexpr LONG QW_PREVTOP = 7;
inline constexpr LONG QW_FRAMEOWNER = 8;
// Window word indexes below 0 (0 and up index the class's extra bytes).
inline constexpr LONG QWS_ID = -1;
inline constexpr LONG QWL_STYLE = -2;
inline constexpr LONG QWP_PFNWP = -3;
inline constexpr LONG QWL_HMQ = -4;
inline constexpr LONG QWL_HWNDFOCUSSAVE = 24;

// WinPeekMsg options.
inline constexpr ULONG PM_NOREMOVE = 0;
inline constexpr ULONG PM_REMOVE = 1;

// WinEnumDlgItem codes.
inline constexpr ULONG EDI_FIRSTTABITEM = 0;
inline constexpr ULONG EDI_LASTTABITEM = 1;
inline constexpr ULONG EDI_NEXTTABITEM = 2;
inline constexpr ULONG EDI_PREVTABITEM = 3;
inline constexpr ULONG EDI_FIRSTGROUPITEM = 4;
inline constexpr ULONG EDI_LASTGROUPITEM = 5;
inline constexpr ULONG EDI_NEXTGROUPITEM = 6;
inline constexpr ULONG EDI_PREVGROUPITEM = 7;

// WM_SETWINDOWPARAMS / WM_QUERYWINDOWPARAMS.
struct WNDPARAMS {
  ULONG fsStatus = 0;
  ULONG cchText = 0;
  const char* pszText = nullptr;
  ULONG cbPresParams = 0;
  void* pPresParams = nullptr;
  ULONG cbCtlData = 0;
  void* pCtlData = nullptr;
};
inline constexpr ULONG WPM_TEXT = 0x0001;
inline constexpr ULONG WPM_CTLDATA = 0x0002;
inline constexpr ULONG WPM_PRESPARAMS = 0x0004;
inline constexpr ULONG WPM_CCHTEXT = 0x0008;

// The second parameter of WM_CREATE.
struct CREATESTRUCT {
  void* pPresParams = nullptr;
  void* pCtlData = nullptr;
  ULONG id = 0;
  HWND hwndInsertBehind = 0;
  HWND hwndOwner = 0;
  LONG cy = 0, cx = 0, y = 0, x = 0;
  ULONG flStyle = 0;
  const char* pszText = nullptr;
  const char* pszClass = nullptr;
  HWND hwndParent = 0;
};

// Menu item styles.
inline constexpr USHORT MIS_TEXT = 0x0001;
inline constexpr USHORT MIS_BITMAP = 0x0002;
inline constexpr USHORT MIS_SEPARATOR = 0x0004;
inline constexpr USHORT MIS_OWNERDRAW = 0x0008;
inline constexpr USHORT MIS_SUBMENU = 0x0010;
inline constexpr USHORT MIS_SYSCOMMAND = 0x0040;
inline constexpr USHORT MIS_HELP = 0x0080;
inline constexpr USHORT MIS_STATIC = 0x0100;
inline constexpr USHORT MIS_BREAK = 0x0400;
inline constexpr USHORT MIT_END = 0xFFFF;  // MM_INSERTITEM position: last
inline constexpr USHORT MIT_NONE = 0xFFFF;
inline constexpr USHORT MIT_ERROR = 0xFFFF;
inline constexpr USHORT MID_NONE = 0xFFFF;
struct MENUITEM {
  SHORT iPosition = 0;
  USHORT afStyle = 0;
  USHORT afAttribute = 0;
  USHORT id = 0;
  HWND hwndSubMenu = 0;
  ULONG hItem = 0;
};
// Accelerator flags.
inline constexpr USHORT AF_CHAR = 0x0001;
inline constexpr USHORT AF_VIRTUALKEY = 0x0002;
inline constexpr USHORT AF_SCANCODE = 0x0004;
inline constexpr USHORT AF_SHIFT = 0x0008;
inline constexpr USHORT AF_CONTROL = 0x0010;
inline constexpr USHORT AF_ALT = 0x0020;
inline constexpr USHORT AF_LONEKEY = 0x0040;
inline constexpr USHORT AF_SYSCOMMAND = 0x0100;
inline constexpr USHORT AF_HELP = 0x0200;

// Menu styles.
inline constexpr ULONG MS_ACTIONBAR = 0x0001;
inline constexpr ULONG MS_TITLEBUTTON = 0x0002;
inline constexpr ULONG MS_VERTICALFLIP = 0x0004;
// WinPopupMenu options.
inline constexpr ULONG PU_POSITIONONITEM = 0x0001;
inline constexpr ULONG PU_HCONSTRAIN = 0x0002;
inline constexpr ULONG PU_VCONSTRAIN = 0x0004;
inline constexpr ULONG PU_NONE = 0x0000;
inline constexpr ULONG PU_MOUSEBUTTON1DOWN = 0x0008;
inline constexpr ULONG PU_MOUSEBUTTON2DOWN = 0x0010;
inline constexpr ULONG PU_MOUSEBUTTON3DOWN = 0x0018;
inline constexpr ULONG PU_SELECTITEM = 0x0020;
inline constexpr ULONG PU_MOUSEBUTTON1 = 0x0040;
inline constexpr ULONG PU_MOUSEBUTTON2 = 0x0080;
inline constexpr ULONG PU_MOUSEBUTTON3 = 0x0100;
inline constexpr ULONG PU_KEYBOARD = 0x0200;

// Menu item attributes (MM_SETITEMATTR / MM_QUERYITEMATTR).
inline constexpr USHORT MIA_NODISMISS = 0x0020;
inline constexpr USHORT MIA_FRAMED = 0x1000;
inline constexpr USHORT MIA_CHECKED = 0x2000;
inline constexpr USHORT MIA_DISABLED = 0x4000;
inline constexpr USHORT MIA_HILITED = 0x8000;

// Creation data of a frame (WinCreateWindow of WC_FRAME).
struct FRAMECDATA {
  USHORT cb = sizeof(FRAMECDATA);
  ULONG flCreateFlags = 0;
  USHORT hmodResources = 0;
  USHORT idResources = 0;
};
// Creation data of an entry field.
struct ENTRYFDATA {
  USHORT cb = sizeof(ENTRYFDATA);
  USHORT cchEditLimit = 32;
  USHORT ichMinSel = 0;
  USHORT ichMaxSel = 0;
};

// Presentation parameters.
inline constexpr ULONG PP_FOREGROUNDCOLOR = 1;
inline constexpr ULONG PP_FOREGROUNDCOLORINDEX = 2;
inline constexpr ULONG PP_BACKGROUNDCOLOR = 3;
inline constexpr ULONG PP_BACKGROUNDCOLORINDEX = 4;
inline constexpr ULONG PP_FONTNAMESIZE = 15;
inline constexpr ULONG QPF_NOINHERIT = 0x0001;
inline constexpr ULONG QPF_ID1COLORINDEX = 0x0002;
inline constexpr ULONG QPF_ID2COLORINDEX = 0x0004;
inline constexpr ULONG QPF_PURERGBCOLOR = 0x0008;

// System colours (WinQuerySysColor).
inline constexpr LONG SYSCLR_BUTTONLIGHT = -41;
inline constexpr LONG SYSCLR_BUTTONMIDDLE = -40;
inline constexpr LONG SYSCLR_BUTTONDARK = -39;
inline constexpr LONG SYSCLR_BUTTONDEFAULT = -38;
inline constexpr LONG SYSCLR_SHADOW = -36;
inline constexpr LONG SYSCLR_DIALOGBACKGROUND = -34;
inline constexpr LONG SYSCLR_HILITEFOREGROUND = -33;
inline constexpr LONG SYSCLR_HILITEBACKGROUND = -32;
inline constexpr LONG SYSCLR_INACTIVETITLETEXTBGND = -31;
inline constexpr LONG SYSCLR_ACTIVETITLETEXTBGND = -30;
inline constexpr LONG SYSCLR_INACTIVETITLETEXT = -29;
inline constexpr LONG SYSCLR_ACTIVETITLETEXT = -28;
inline constexpr LONG SYSCLR_OUTPUTTEXT = -27;
inline constexpr LONG SYSCLR_WINDOWSTATICTEXT = -26;
inline constexpr LONG SYSCLR_BACKGROUND = -24;
inline constexpr LONG SYSCLR_ACTIVETITLE = -23;
inline constexpr LONG SYSCLR_INACTIVETITLE = -22;
inline constexpr LONG SYSCLR_WINDOW = -20;
inline constexpr LONG SYSCLR_WINDOWFRAME = -19;
inline constexpr LONG SYSCLR_WINDOWTEXT = -17;
inline constexpr LONG SYSCLR_ACTIVEBORDER = -15;
inline constexpr LONG SYSCLR_INACTIVEBORDER = -14;

// Message box styles and answers.
inline constexpr ULONG MB_OK = 0x0000;
inline constexpr ULONG MB_OKCANCEL = 0x0001;
inline constexpr ULONG MB_RETRYCANCEL = 0x0002;
inline constexpr ULONG MB_ABORTRETRYIGNORE = 0x0003;
inline constexpr ULONG MB_YESNO = 0x0004;
inline constexpr ULONG MB_YESNOCANCEL = 0x0005;
inline constexpr ULONG MB_CANCEL = 0x0006;
inline constexpr ULONG MB_ENTER = 0x0007;
inline constexpr ULONG MB_ENTERCANCEL = 0x0008;
inline constexpr ULONG MB_NOICON = 0x0000;
inline constexpr ULONG MB_QUERY = 0x0010;
inline constexpr ULONG MB_WARNING = 0x0020;
inline constexpr ULONG MB_INFORMATION = 0x0030;
inline constexpr ULONG MB_CRITICAL = 0x0040;
inline constexpr ULONG MB_ERROR = 0x0040;
inline constexpr ULONG MB_DEFBUTTON1 = 0x0000;
inline constexpr ULONG MB_DEFBUTTON2 = 0x0100;
inline constexpr ULONG MB_DEFBUTTON3 = 0x0200;
inline constexpr ULONG MB_APPLMODAL = 0x0000;
inline constexpr ULONG MB_SYSTEMMODAL = 0x1000;
inline constexpr ULONG MB_HELP = 0x2000;
inline constexpr ULONG MB_MOVEABLE = 0x4000;
inline constexpr ULONG MBID_OK = 1;
inline constexpr ULONG MBID_CANCEL = 2;
inline constexpr ULONG MBID_ABORT = 3;
inline constexpr ULONG MBID_RETRY = 4;
inline constexpr ULONG MBID_IGNORE = 5;
inline constexpr ULONG MBID_YES = 6;
inline constexpr ULONG MBID_NO = 7;
inline constexpr ULONG MBID_HELP = 8;
inline constexpr ULONG MBID_ENTER = 9;
inline constexpr ULONG MBID_ERROR = 0xFFFF;

// Error identifiers (WinGetLastError).
inline constexpr ERRORID PMERR_OK = 0;
inline constexpr ERRORID PMERR_INVALID_HWND = 0x1001;
inline constexpr ERRORID PMERR_INVALID_HMQ = 0x1002;
inline constexpr ERRORID PMERR_PARAMETER_OUT_OF_RANGE = 0x1003;
inline constexpr ERRORID PMERR_INVALID_PARAMETER = 0x1004;
inline constexpr ERRORID PMERR_NOT_IN_A_PM_SESSION = 0x1005;
inline constexpr ERRORID PMERR_NO_DISPLAY = 0x1006;
inline constexpr ERRORID PMERR_HMQ_EXISTS = 0x1007;
inline constexpr ERRORID PMERR_NO_MSG_QUEUE = 0x1008;
inline constexpr ERRORID PMERR_INVALID_CLASS = 0x1009;
inline constexpr ERRORID PMERR_RESOURCE_NOT_FOUND = 0x100A;
inline constexpr ERRORID PMERR_INVALID_TEMPLATE = 0x100B;
inline constexpr ERRORID PMERR_WINDOW_NOT_LOCKED = 0x100C;
inline constexpr ERRORID PMERR_SEND_FAILED = 0x100D;

// --- Anchor blocks and queues --------------------------------------------------

// Starts the window system for the calling thread (opening the backend on
// first use). Returns 0 when no backend can be opened: without a display
// unless ZVX_PM_BACKEND=headless.
HAB WinInitialize(ULONG options);
BOOL WinTerminate(HAB hab);
// The last error of the calling thread's anchor block (and clears it).
ERRORID WinGetLastError(HAB hab);
// cmsg 0 means the default size. Fails when the thread already has a queue.
HMQ WinCreateMsgQueue(HAB hab, LONG cmsg);
// Destroys the queue and every window the thread still owns.
BOOL WinDestroyMsgQueue(HMQ hmq);
HMQ WinQueryQueue(HAB hab);  // the calling thread's queue, or 0
BOOL WinCancelShutdown(HMQ hmq, BOOL forever);

BOOL WinGetMsg(HAB hab, QMSG* msg, HWND filter, ULONG first, ULONG last);
BOOL WinPeekMsg(HAB hab, QMSG* msg, HWND filter, ULONG first, ULONG last, ULONG options);
MRESULT WinDispatchMsg(HAB hab, const QMSG* msg);
BOOL WinPostMsg(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);
BOOL WinPostQueueMsg(HMQ hmq, ULONG msg, MPARAM mp1, MPARAM mp2);
MRESULT WinSendMsg(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);
// True while the calling thread is processing a message sent from another thread.
BOOL WinInSendMsg(HAB hab);

// --- Classes and windows ---------------------------------------------------------

BOOL WinRegisterClass(HAB hab, const char* name, PFNWP proc, ULONG style, ULONG extra_bytes);
MRESULT WinDefWindowProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);
HWND WinCreateWindow(HWND parent, const char* cls, const char* text, ULONG style, LONG x, LONG y,
                     LONG cx, LONG cy, HWND owner, HWND behind, ULONG id, void* ctl_data,
                     void* pres_params);
HWND WinCreateStdWindow(HWND parent, ULONG frame_style, ULONG* create_flags,
                        const char* client_class, const char* title, ULONG client_style,
                        HMODULE module, ULONG id, HWND* client);
BOOL WinDestroyWindow(HWND hwnd);
BOOL WinIsWindow(HAB hab, HWND hwnd);
// Replaces the window procedure; returns the previous one (null on failure).
PFNWP WinSubclassWindow(HWND hwnd, PFNWP proc);
BOOL WinQueryClassName(HWND hwnd, LONG size, char* buffer);

ULONG WinQueryWindowULong(HWND hwnd, LONG index);
BOOL WinSetWindowULong(HWND hwnd, LONG index, ULONG value);
USHORT WinQueryWindowUShort(HWND hwnd, LONG index);
BOOL WinSetWindowUShort(HWND hwnd, LONG index, USHORT value);
void* WinQueryWindowPtr(HWND hwnd, LONG index);
BOOL WinSetWindowPtr(HWND hwnd, LONG index, void* value);
BOOL WinSetWindowBits(HWND hwnd, LONG index, ULONG data, ULONG mask);

// --- Tree, geometry, state -----------------------------------------------------

HWND WinQueryWindow(HWND hwnd, LONG relation);
HWND WinWindowFromID(HWND parent, ULONG id);
BOOL WinSetParent(HWND hwnd, HWND parent, BOOL redraw);
BOOL WinSetOwner(HWND hwnd, HWND owner);
BOOL WinIsChild(HWND hwnd, HWND parent);
BOOL WinSetWindowPos(HWND hwnd, HWND behind, LONG x, LONG y, LONG cx, LONG cy, ULONG fl);
BOOL WinQueryWindowPos(HWND hwnd, SWP* swp);
BOOL WinQueryWindowRect(HWND hwnd, RECTL* rect);
BOOL WinMapWindowPoints(HWND from, HWND to, POINTL* points, LONG count);
HWND WinWindowFromPoint(HWND parent, const POINTL* point, BOOL children);
BOOL WinShowWindow(HWND hwnd, BOOL show);
BOOL WinIsWindowVisible(HWND hwnd);
BOOL WinIsWindowShowing(HWND hwnd);
BOOL WinEnableWindow(HWND hwnd, BOOL enable);
BOOL WinIsWindowEnabled(HWND hwnd);
BOOL WinEnableWindowUpdate(HWND hwnd, BOOL enable);
BOOL WinFlashWindow(HWND hwnd, BOOL flash);
BOOL WinSetWindowText(HWND hwnd, const char* text);
LONG WinQueryWindowText(HWND hwnd, LONG size, char* buffer);
LONG WinQueryWindowTextLength(HWND hwnd);
std::string WinQueryWindowString(HWND hwnd);  // convenience: the whole text

BOOL WinSetFocus(HWND desktop, HWND hwnd);
BOOL WinFocusChange(HWND desktop, HWND hwnd, ULONG flags);
HWND WinQueryFocus(HWND desktop);
BOOL WinSetActiveWindow(HWND desktop, HWND hwnd);
HWND WinQueryActiveWindow(HWND desktop);
BOOL WinSetCapture(HWND desktop, HWND hwnd);
HWND WinQueryCapture(HWND desktop);
BOOL WinQueryWindowProcess(HWND hwnd, ULONG* pid, ULONG* tid);

HENUM WinBeginEnumWindows(HWND parent);
HWND WinGetNextWindow(HENUM henum);
BOOL WinEndEnumWindows(HENUM henum);

// --- Presentation parameters and colours ---------------------------------------

BOOL WinSetPresParam(HWND hwnd, ULONG id, ULONG size, const void* value);
BOOL WinRemovePresParam(HWND hwnd, ULONG id);
ULONG WinQueryPresParam(HWND hwnd, ULONG id1, ULONG id2, ULONG* found, ULONG size, void* value,
                        ULONG options);
LONG WinQuerySysColor(HWND desktop, LONG colour, LONG reserved);
LONG WinQuerySysValue(HWND desktop, LONG index);
inline constexpr LONG SV_CXSCREEN = 20;
inline constexpr LONG SV_CYSCREEN = 21;
inline constexpr LONG SV_CXDLGFRAME = 8;
inline constexpr LONG SV_CYDLGFRAME = 9;
inline constexpr LONG SV_CXSIZEBORDER = 4;
inline constexpr LONG SV_CYSIZEBORDER = 5;
inline constexpr LONG SV_CYTITLEBAR = 30;
// Double clicks: the longest time between the two presses (milliseconds)
// and the size of the area, centred on the first press, that the second
// must fall into (pixels).
inline constexpr LONG SV_DBLCLKTIME = 1;
inline constexpr LONG SV_CXDBLCLK = 2;
inline constexpr LONG SV_CYDBLCLK = 3;

// --- Painting --------------------------------------------------------------------

BOOL WinInvalidateRect(HWND hwnd, const RECTL* rect, BOOL children);
BOOL WinValidateRect(HWND hwnd, const RECTL* rect, BOOL children);
BOOL WinQueryUpdateRect(HWND hwnd, RECTL* rect);
BOOL WinUpdateWindow(HWND hwnd);
// A space clipped to the update region (hps must be 0). `update` receives
// the update rectangle. The region is validated.
HPS WinBeginPaint(HWND hwnd, HPS hps, RECTL* update);
BOOL WinEndPaint(HPS hps);
HPS WinGetPS(HWND hwnd);
HPS WinGetClipPS(HWND hwnd, HWND clip, ULONG flags);
BOOL WinReleasePS(HPS hps);
// Writes a PNG of a top-level window (its backing pixels).
os::APIRET WinSaveWindowPNG(HWND hwnd, const std::string& path);

// --- Dialogs ---------------------------------------------------------------------

// Templates are registered by the program's embedded resources (see
// zvx_resources in cmake/zvx.cmake) or given as text.
HWND WinLoadDlg(HWND parent, HWND owner, PFNWP dlg_proc, HMODULE module, ULONG id,
                void* create_params);
// Builds a dialog from template text; on a malformed template returns 0 and,
// when `error` is given, a message naming the line.
HWND WinCreateDlgFromText(HWND parent, HWND owner, PFNWP dlg_proc, const std::string& text,
                          void* create_params, std::string* error = nullptr);
ULONG WinProcessDlg(HWND dlg);
ULONG WinDlgBox(HWND parent, HWND owner, PFNWP dlg_proc, HMODULE module, ULONG id,
                void* create_params);
BOOL WinDismissDlg(HWND dlg, ULONG result);
MRESULT WinDefDlgProc(HWND dlg, ULONG msg, MPARAM mp1, MPARAM mp2);
HWND WinEnumDlgItem(HWND dlg, HWND item, ULONG code);
ULONG WinQueryDlgItemText(HWND dlg, ULONG id, LONG size, char* buffer);
BOOL WinSetDlgItemText(HWND dlg, ULONG id, const char* text);
MRESULT WinSendDlgItemMsg(HWND dlg, ULONG id, ULONG msg, MPARAM mp1, MPARAM mp2);
// Dialog units of the default font to pixels.
BOOL WinMapDlgPoints(HWND dlg, POINTL* points, ULONG count, BOOL to_window);

ULONG WinMessageBox(HWND parent, HWND owner, const char* text, const char* title, USHORT id,
                    ULONG style);

// --- Frame resources and the shell -------------------------------------------------

using HACCEL = LHANDLE;
using HPOINTER = LHANDLE;
using HSWITCH = LHANDLE;

// Menus, accelerator tables, pointers and bitmaps come from the program's
// resources (.zrc). A missing one is not an error for the frame: loading it
// finds nothing (0, PMERR_RESOURCE_NOT_FOUND) and the frame has none.
//
// WinLoadMenu with a frame makes the frame's menu bar (FID_MENU, replacing
// an earlier one); with HWND_OBJECT it makes a menu for WinPopupMenu.
HWND WinLoadMenu(HWND frame, HMODULE module, ULONG id);
// Shows `menu` inside the top-level window of `parent` with its bottom-left
// corner at (x, y) of `parent` (PU_POSITIONONITEM: item `item` lies under
// the point), moved so that it fits; its commands go to `owner`.
BOOL WinPopupMenu(HWND parent, HWND owner, HWND menu, LONG x, LONG y, LONG item, ULONG options);

struct ACCEL {
  USHORT fs = 0;   // AF_*
  USHORT key = 0;  // a virtual key or a character
  USHORT cmd = 0;
};
struct ACCELTABLE {
  USHORT cAccel = 0;
  USHORT codepage = 0;
  ACCEL aaccel[1];
};
HACCEL WinLoadAccelTable(HAB hab, HMODULE module, ULONG id);
HACCEL WinCreateAccelTable(HAB hab, const ACCELTABLE* table);
BOOL WinDestroyAccelTable(HACCEL haccel);
// Size of the table in bytes; with `table` (of `size` bytes) it is filled.
ULONG WinCopyAccelTable(HACCEL haccel, ACCELTABLE* table, ULONG size);
// The table of a frame, or with frame 0 the table of the calling thread's
// queue (used for frames that have none).
BOOL WinSetAccelTable(HAB hab, HACCEL haccel, HWND frame);
HACCEL WinQueryAccelTable(HAB hab, HWND frame);
// Turns a key message into the command its table binds (WM_COMMAND,
// WM_SYSCOMMAND or WM_HELP for `frame`); false when no entry matches.
// WinGetMsg and WinPeekMsg do this for every key-down they return: first
// the table of the frame the key is for, then the queue's, then the
// system's (F10 the menu bar, Shift+Esc and Alt+Space the system menu,
// Alt+F4 close, F1 help).
BOOL WinTranslateAccel(HAB hab, HWND frame, HACCEL haccel, QMSG* msg);
// A pointer (an icon) from a POINTER image of the resources; drawn with
// its bottom-left corner at (x, y).
HPOINTER WinLoadPointer(HWND desktop, HMODULE module, ULONG id);
BOOL WinDestroyPointer(HPOINTER hptr);
BOOL WinDrawPointer(HPS hps, LONG x, LONG y, HPOINTER hptr, ULONG flags);

// How the shell asked the program to start, from the ZVX_TASKSIZEPOS
// setting ("min", "max", "X,Y,CX,CY", "X,Y,CX,CY,min"...): SWP_MOVE and
// SWP_SIZE with the numbers, SWP_MINIMIZE or SWP_MAXIMIZE. Fails when the
// setting is unset or malformed, and the program keeps its layout.
BOOL WinQueryTaskSizePos(HAB hab, ULONG reserved, SWP* swp);

// The window list. Entries are kept for the process (WinQuerySwitchList is
// not offered).
struct SWCNTRL {
  HWND hwnd = 0;
  HWND hwndIcon = 0;
  LHANDLE hprog = 0;
  ULONG idProcess = 0;
  ULONG idSession = 0;
  ULONG uchVisibility = 0;  // SWL_VISIBLE 4, SWL_INVISIBLE 1, SWL_GRAYED 2
  ULONG fbJump = 0;         // SWL_JUMPABLE 2, SWL_NOTJUMPABLE 1
  char szSwtitle[64] = {};
  ULONG bProgType = 0;
};
inline constexpr ULONG SWL_INVISIBLE = 1, SWL_GRAYED = 2, SWL_VISIBLE = 4;
inline constexpr ULONG SWL_NOTJUMPABLE = 1, SWL_JUMPABLE = 2;
HSWITCH WinAddSwitchEntry(const SWCNTRL* entry);
BOOL WinRemoveSwitchEntry(HSWITCH hswitch);
BOOL WinQuerySwitchEntry(HSWITCH hswitch, SWCNTRL* entry);

// Drag information is not produced by this window system yet; the calls
// accept what they are given.
struct DRAGINFO;
BOOL DrgAccessDraginfo(DRAGINFO* info);
BOOL DrgFreeDraginfo(DRAGINFO* info);

// --- Input (used by the backends and by tests) -------------------------------

// Mouse and keyboard input for a top-level window, as a backend reports it.
// Point in window coordinates. These post the messages into the queue of
// the thread that owns the target window. A mouse event happens
// `elapsed_ms` after the previous injected one (on a clock of its own, not
// the real time); the default lies beyond the double-click time, so only
// presses injected closer together make double clicks.
void WinInjectMouse(HWND top, int button, bool down, LONG x, LONG y, USHORT modifiers = 0,
                    ULONG elapsed_ms = 1000);
void WinInjectKey(HWND top, bool down, USHORT vkey, char32_t character, USHORT modifiers = 0);

}  // namespace zvx
