// Help libraries: reading the text format of platform/pmhelp.h.
#pragma once
#include "platform/pmdef.h"

#include <string>
#include <string_view>
#include <vector>

namespace zvx::pm {

struct HelpPanel {
  USHORT id = 0;
  std::string name;
  std::string title;
  std::vector<std::string> paragraphs;
};
struct HelpLibrary {
  std::vector<HelpPanel> panels;
};

// False and "line N: why" for a malformed library; never a partial one.
bool parse_help_library(std::string_view text, HelpLibrary& out, std::string& error);
// The path of a library by its name, searched as pmhelp.h says; "" if none.
std::string find_help_library(const std::string& name);
// Finds, reads and parses; 0 or an HMERR_* code with `error` saying why.
ULONG load_help_library(const std::string& name, HelpLibrary& out, std::string& path,
                        std::string& error);

}  // namespace zvx::pm
