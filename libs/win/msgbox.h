// Numbered messages of the suite's message files shown in a message box:
// the window programs' counterpart of the console's message output. Each
// shows the message with its inserts (substituted in one pass) under
// `title`, with an OK button, owned by the desktop, and returns the box's
// answer. A message that cannot be read shows "Error ZVX<n>!",
// "Help ZVXH<n>!" or "Message SYS<n>!" instead.
#pragma once
#include "platform/pmdef.h"

namespace zvx {

ULONG msgbox_zvx_message(ULONG number, const char* title);
ULONG msgbox_zvx_message(ULONG number, const char* title, const char* insert1);
ULONG msgbox_zvx_message(ULONG number, const char* title, const char* insert1, const char* insert2);
ULONG msgbox_zvx_message(ULONG number, const char* title, const char* insert1, const char* insert2,
                         const char* insert3);
// Writes an empty line to standard output after the box.
ULONG msgbox_zvxhelp_message(ULONG number, const char* title, const char* insert1, const char* insert2);
ULONG msgbox_sys_message(ULONG number, const char* title, const char* insert1);
ULONG msgbox_sys_message(ULONG number, const char* title, const char* insert1, const char* insert2);

}  // namespace zvx
