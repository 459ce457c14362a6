// Switches whose value is text: the rest of the argument after the name
// and an optional ":" or "=" ("/TZ=CET-1CEST", "/I:office", "/Nclock").
#pragma once
#include <string>

#include "frame/frame.h"

namespace zvx {

// Stores the value in `value` (and sets `given`, where given). An empty
// value is a command-line error: message `empty_message`, with the inserts
// the option's name and the usage line, or the usage line alone when
// `name_insert` is false.
Switch text_switch(const char* name, std::string& value, unsigned empty_message, bool name_insert,
                   bool* given = nullptr);

}  // namespace zvx
