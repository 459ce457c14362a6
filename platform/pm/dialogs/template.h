// Dialog templates as text (.zrc files).
//
//   # a comment (also "//")
//   DIALOG 3000 "Title" 8 9 200 120 FS_DLGBORDER FCF_TITLEBAR FCF_SYSMENU {
//     CONTROL 0x8008 "" 0 0 200 120 CLASS FormClient WS_VISIBLE {
//       LTEXT 101 "~Name:" 5 90 40 8
//       ENTRYFIELD 102 "" 50 90 100 8 ES_MARGIN
//       DEFPUSHBUTTON DID_OK "OK" 10 10 40 14
//     }
//   }
//
// Each item: kind, identifier, text, x, y, cx, cy (dialog units, origin at
// the bottom-left of the parent), then style names or numbers, CLASS name,
// FONT "size.name", and an optional block of children.
//
// Besides dialogs a file holds menus, accelerator tables, help tables and
// images:
//
//   MENU 3000 {
//     SUBMENU "~File" 100 {
//       MENUITEM "~Open..." 101
//       MENUITEM "~Bold" 102 MIA_CHECKED
//       SEPARATOR
//       MENUITEM "E~xit" SC_CLOSE MIS_SYSCOMMAND
//     }
//   }
//   ACCELTABLE 3000 {
//     VK_F3 SC_CLOSE VIRTUALKEY SYSCOMMAND
//     "s" 201 CONTROL
//   }
//   HELPTABLE 1 { HELPITEM 3000 1001 3002 }      window, subtable, panel
//   HELPSUBTABLE 1001 { HELPSUBITEM 3001 3003 }  control, panel
//   POINTER 3000 "clock.png"                     beside the .zrc file
//   BITMAP 3001 "face.png"
//
// Parsing never crashes on bad input: it fails with "line N: why". A NUL
// byte anywhere is an error, at build time and when a program loads it.
#pragma once
#include "platform/pmdef.h"

#include <string>
#include <string_view>
#include <vector>

namespace zvx::pm {

struct TemplateItem {
  std::string cls;  // window class ("#3", "FormClient", ...)
  ULONG id = 0;
  std::string text;
  LONG x = 0, y = 0, cx = 0, cy = 0;
  ULONG style = 0;
  ULONG frame_flags = 0;  // dialogs: FCF_* flags
  std::string font;
  int line = 0;
  std::vector<TemplateItem> children;
};

struct MenuItemTemplate {
  std::string text;  // empty for a separator
  ULONG id = 0;
  USHORT style = 0;  // MIS_*
  USHORT attributes = 0;  // MIA_*
  std::vector<MenuItemTemplate> submenu;
};
struct MenuTemplate {
  ULONG id = 0;
  std::vector<MenuItemTemplate> items;
};
struct AccelTemplate {
  USHORT flags = 0;  // AF_*
  USHORT key = 0;    // a virtual key or a character
  USHORT command = 0;
};
struct AccelTableTemplate {
  ULONG id = 0;
  std::vector<AccelTemplate> entries;
};
// HELPITEM: a window's subtable and extended-help panel; HELPSUBITEM: a
// control's panel (second = 0 there).
struct HelpEntry {
  USHORT id = 0;
  USHORT first = 0;
  USHORT second = 0;
};
struct HelpTableTemplate {
  ULONG id = 0;
  bool subtable = false;
  std::vector<HelpEntry> entries;
};
struct ImageTemplate {
  ULONG id = 0;
  bool pointer = false;
  std::string file;   // as written in the .zrc
  std::string bytes;  // the PNG, once embedded
};

struct Resources {
  std::vector<TemplateItem> dialogs;
  std::vector<MenuTemplate> menus;
  std::vector<AccelTableTemplate> accel_tables;
  std::vector<HelpTableTemplate> help_tables;
  std::vector<ImageTemplate> images;
};

// Parses every resource of `text`; false and `error` ("line N: ...") on the
// first fault.
bool parse_resources(std::string_view text, Resources& out, std::string& error);
// Only the dialogs (the other resources are checked and dropped).
bool parse_templates(std::string_view text, std::vector<TemplateItem>& dialogs,
                     std::string& error);

// Resource text embedded in the program (registered at start-up by the code
// that zrc generates, whole, NUL bytes included) or added by tests, and the
// PNG bytes of its images.
void register_resources(const char* text, std::size_t size);
void register_image(ULONG id, bool pointer, const unsigned char* bytes, std::size_t size);
// The registered resources, parsed; a text that does not parse holds none.
bool find_dialog_template(ULONG id, TemplateItem& out);
const MenuTemplate* find_menu_template(ULONG id);
const AccelTableTemplate* find_accel_template(ULONG id);
const HelpTableTemplate* find_help_template(ULONG id, bool subtable);
const ImageTemplate* find_image(ULONG id, bool pointer);

}  // namespace zvx::pm
