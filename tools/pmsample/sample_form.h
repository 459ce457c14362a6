// The sample form of PMSAMPLE, apart from the program so that its tests can
// lay the same form out in-process and find where its controls lie.
#pragma once
#include "platform/pmwin.h"

namespace zvx::pmsample {

inline constexpr ULONG kFormId = 100;
inline constexpr USHORT kNotebookId = 105, kContainerId = 106;
// The notebook's major tabs all have this size (pixels), so that a tab's
// place follows from the notebook's.
inline constexpr SHORT kTabWidth = 80, kTabHeight = 22;

// Registers the form's client class; false when that fails.
bool register_form_classes(HAB hab);
// The form loaded from the resources with its menu bar, accelerators,
// notebook pages and container rows; 0 when it cannot be loaded. What its
// controls report goes to standard output, one line each:
//   field ID TEXT     an entry field's text changed
//   spin ID VALUE     a spin button's value changed
//   page TAB          the notebook turned to the page with this tab
//   cell TEXT         a container cell was edited (its text afterwards)
//   command ID        a menu item was chosen
HWND load_form(HAB hab);

}  // namespace zvx::pmsample
