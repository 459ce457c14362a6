// The help manager of the window system. A help instance is an object
// window that serves the frames associated with it: F1 shows the panel the
// program's help table gives for the focus window, and HM_* messages show
// given panels, the contents, the index and the keys. Panels come from a
// help library, a UTF-8 text file:
//
//   ZVXHELP 1
//   # a comment
//   @panel 3002 Extended help for the calculator
//   @name calc_ext                 (optional: the panel's name)
//   Lines of a paragraph are joined; an empty line ends the paragraph.
//   @@ at the start of a line stands for a single @.
//
// The library is looked for under its name (and its name in lower case) in
// each folder of the HELP variable (separated by ":" or ";"), then beside
// the executable and in ../share/zvx from there; a name with a "/" is used
// as it is. A library that is missing or malformed makes creating the
// instance fail (the reason, with the line, goes to the standard error
// stream and into ulReturnCode). Panels show in a viewer window that
// scrolls with the arrow keys, Page Up/Down, Home and End and closes with
// Escape.
#pragma once
#include "platform/pmwin.h"

namespace zvx {

struct HELPINIT {
  ULONG cb = sizeof(HELPINIT);
  ULONG ulReturnCode = 0;
  const char* pszTutorialName = nullptr;
  ULONG phtHelpTable = 0;  // 0xFFFF0000 | the identifier of a HELPTABLE resource
  HMODULE hmodHelpTableModule = 0;
  HMODULE hmodAccelActionBarModule = 0;
  ULONG idAccelTable = 0;
  ULONG idActionBar = 0;
  const char* pszHelpWindowTitle = nullptr;
  ULONG fShowPanelId = 0;
  const char* pszHelpLibraryName = nullptr;
};

inline constexpr ULONG HM_RESOURCEID = 0;
inline constexpr ULONG HM_PANELNAME = 1;
inline constexpr ULONG HM_DISPLAY_HELP = 0x0222;
inline constexpr ULONG HM_EXT_HELP = 0x0223;
inline constexpr ULONG HM_SET_ACTIVE_WINDOW = 0x0224;
inline constexpr ULONG HM_LOAD_HELP_TABLE = 0x0225;
inline constexpr ULONG HM_CREATE_HELP_TABLE = 0x0226;
inline constexpr ULONG HM_SET_HELP_WINDOW_TITLE = 0x0227;
inline constexpr ULONG HM_SET_SHOW_PANEL_ID = 0x0228;
inline constexpr ULONG HM_REPLACE_HELP_FOR_HELP = 0x0229;
inline constexpr ULONG HM_HELP_INDEX = 0x022A;
inline constexpr ULONG HM_HELP_CONTENTS = 0x022B;
inline constexpr ULONG HM_KEYS_HELP = 0x022C;
inline constexpr ULONG HM_SET_HELP_LIBRARY_NAME = 0x022D;
inline constexpr ULONG HM_ERROR = 0x022E;

inline constexpr ULONG HMERR_NO_HELP_TABLE = 0x00001005;
inline constexpr ULONG HMERR_OPEN_LIB_FILE = 0x00001012;
inline constexpr ULONG HMERR_READ_LIB_FILE = 0x00001013;
inline constexpr ULONG HMERR_PANEL_NOT_FOUND = 0x00001020;

HWND WinCreateHelpInstance(HAB hab, HELPINIT* init);
BOOL WinDestroyHelpInstance(HWND instance);
// Associates a frame with an instance (instance 0 ends the association).
BOOL WinAssociateHelpInstance(HWND instance, HWND frame);
// The instance serving a window or the frames that own it, or 0.
HWND WinQueryHelpInstance(HWND window);
// The frame of the instance's viewer window while it is shown, or 0.
HWND WinQueryHelpViewer(HWND instance);

}  // namespace zvx
