/*
 * Builds switches whose handler consumes the rest of the argument, so no other switch can follow
 * in it.
 */
#include "frame/text_switch.h"

#include <cstring>

namespace zvx {

Switch text_switch(const char* name, std::string& value, unsigned empty_message, bool name_insert, bool* given) {
  // The handler keeps these pointers and the reference, so their targets must outlive it.
  return action_switch(name, [name, &value, empty_message, name_insert, given](ArgumentCursor& cursor) {
    const char* text = cursor.rest();
    // Skips one separator at most: "/X:=a" stores "=a".
    if (*text == ':' || *text == '=') ++text;
    if (*text == '\0') {
      const std::string option = cursor.option_name(name);
      const char* const with_name[] = {option.c_str(), cursor.usage()};
      const char* const usage_only[] = {cursor.usage()};
      if (name_insert)
        report_command_line_error(empty_message, with_name);
      else
        report_command_line_error(empty_message, usage_only);
      return false;
    }
    value = text;
    if (given) *given = true;
    cursor.set(text + std::strlen(text));
    return true;
  });
}

}  // namespace zvx
