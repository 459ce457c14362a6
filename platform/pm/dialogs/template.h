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
// FONT "size.name", and an optional block of children. A file may hold many
// dialogs. Parsing never crashes on bad input: it fails with "line N: why".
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

// Parses every dialog of `text`; false and `error` ("line N: ...") on the
// first fault.
bool parse_templates(std::string_view text, std::vector<TemplateItem>& dialogs,
                     std::string& error);

// Templates embedded in the program (registered at start-up by the code that
// zrc generates) or added by tests.
void register_dialog_template(ULONG id, const char* text);
const char* find_dialog_template(ULONG id);

}  // namespace zvx::pm
