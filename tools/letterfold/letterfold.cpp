// LETTERFOLD: renames files and directories so that their names are upper
// case, lower case or mixed case (each word capitalised). Renames never
// replace another entry; the directory part of a name is never changed.
#include <cstdint>
#include <cstring>
#include <iostream>
#include <string>

#include "con/colours.h"
#include "con/messages.h"
#include "con/summary.h"
#include "frame/frame.h"
#include "frame/walk.h"
#include "platform/nls.h"
#include "platform/utf8.h"
#include "rtl/locale.h"
#include "rtl/strings.h"

namespace zvx {
namespace {

const char notice[] = "LETTERFOLD (zvx) 1.0 - changes the case of file names. Copyright (C) 2026 the zvx developers.";
const char usage[] =
    "LETTERFOLD [/?] [/A[[+|-]drash]] [/S[[+|-]drash]] [/method] [/COLOUR[+|-]] [/E/Q/U[+|-]] Filespecs ...";

enum : std::uint32_t { no_method = 0, to_upper = 1, to_lower = 2, to_mixed = 3 };

WalkSettings walk{.files = 0x31, .descent = 0x21};
std::uint32_t method = no_method;
std::uint32_t quiet = 0;
std::uint32_t no_action = 0;
std::uint32_t summary = 1;
std::uint32_t renamed = 0;
WalkCounters counters;
bool utf8 = false;

const Switch switches[] = {
    flag_switch("colour", use_colours),
    choice_switch("upper", method, to_upper),
    choice_switch("lower", method, to_lower),
    choice_switch("mixed", method, to_mixed),
    attribute_switch("A", walk.files),
    flag_switch("E", walk.quiet),
    flag_switch("N", no_action),
    flag_switch("Q", quiet),
    flag_switch("U", summary),
    attribute_switch("S", walk.descent),
};

// The new name. In a single-byte locale the run-time library's own case
// changes do it with the locale's tables; in a UTF-8 locale it goes
// character by character (an invalid byte is kept and counts as a
// non-letter). Mixed case: the first letter of each run of letters upper
// case, the rest lower case.
std::string new_name(const std::string& name) {
  if (!utf8) {
    std::string result = name;
    char* text = result.data();
    method == to_upper ? strupr(text) : method == to_lower ? strlwr(text) : struplw(text);
    return result;
  }
  std::string result;
  result.reserve(name.size());
  bool after_letter = false;
  for (std::size_t i = 0; i < name.size();) {
    const os::Utf8Char c = os::decode_utf8(name, i);
    if (c.length == 0) {
      result.push_back(name[i++]);
      after_letter = false;
      continue;
    }
    i += c.length;
    const bool letter = os::user_is_letter(c.code);
    const bool up = method == to_upper || (method == to_mixed && !after_letter);
    os::append_utf8(result, !letter ? c.code : up ? os::user_to_upper(c.code) : os::user_to_lower(c.code));
    after_letter = letter;
  }
  return result;
}

bool fold_entry(const WalkEntry& entry) {
  if (quiet && no_action) return true;  // only the counts are wanted
  const std::string target = new_name(entry.name);
  if (!quiet) {
    const std::string folder = entry.path.substr(0, entry.path.size() - std::strlen(entry.name));
    if (!write_entry_line(entry, entry.path + " -> " + folder + target)) return false;
  }
  if (no_action) return true;
  // A name already in the requested case needs no rename.
  const os::APIRET rc = target == entry.name ? os::NO_ERROR : os::rename_entry(entry.directory, entry.name, target.c_str());
  if (rc == os::NO_ERROR) {
    ++renamed;
  } else if (!walk.quiet) {
    print_file_error(static_cast<int>(rc), entry.path.c_str());
  }
  return true;
}

int run(int argc, char** argv) {
  const ProgramInfo program{.help_number = 205,
                            .notice = notice,
                            .usage = usage,
                            .switches = switches,
                            .uses_ctype = true,
                            .uses_numeric = true,
                            .before_pass = [] {
                              InitialiseColourTable();
                              utf8 = os::user_codeset_is_utf8();
                            }};
  const WalkActions actions{.file = fold_entry};
  const int status = walk_command_line(argc, argv, program, walk, counters, actions, [](const char* operand) {
    if (method == no_method) {
      print_error_message(24, operand, usage);
      return false;
    }
    // Only coloured name lines look at more than the selection needs.
    walk.entry_details = use_colours && !quiet;
    walk.read_only = no_action;  // a trial run renames nothing
    return true;
  });
  if (status != frame_continue) return status;
  if (summary) print_summary(64, renamed, counters.matched, counters.examined);
  return 0;
}

}  // namespace
}  // namespace zvx

int main(int argc, char** argv) { return zvx::guarded_main(argc, argv, zvx::run); }
