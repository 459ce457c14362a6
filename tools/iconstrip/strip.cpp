// ICONSTRIP and TITLESTRIP: delete one extended attribute (".ICON" or
// ".LONGNAME") from every selected file, listing each file with the size of
// its extended attributes. Built twice from this source.
#include <cstdint>
#include <cstdio>
#include <iostream>
#include <string>

#include "aid/numbers.h"
#include "con/colours.h"
#include "con/messages.h"
#include "con/summary.h"
#include "frame/frame.h"
#include "frame/walk.h"

namespace zvx {
namespace {

#if ZVX_STRIP_ICON
// The two builds differ only in these four constants; all the code below is shared.
const char attribute[] = ".ICON";
const unsigned help_number = 209;
const char notice[] = "ICONSTRIP (zvx) 1.0 - deletes the .ICON extended attribute. Copyright (C) 2026 the zvx developers.";
const char usage[] = "ICONSTRIP [/?] [/A[[+|-]drash]] [/S[[+|-]drash]] [/COLOUR[+|-]] [/E/Q/N/U[+|-]] Filespecs ...";
#else
const char attribute[] = ".LONGNAME";
const unsigned help_number = 208;
const char notice[] =
    "TITLESTRIP (zvx) 1.0 - deletes the .LONGNAME extended attribute. Copyright (C) 2026 the zvx developers.";
const char usage[] = "TITLESTRIP [/?] [/A[[+|-]drash]] [/S[[+|-]drash]] [/COLOUR[+|-]] [/E/Q/N/U[+|-]] Filespecs ...";
#endif

WalkSettings walk{.files = 0x21, .descent = 0x21, .ea_sizes = true};
// Silences the listing (/Q). Error lines have their own flag, walk.quiet (/E), so /Q alone still
// reports a refused file.
std::uint32_t quiet = 0;
std::uint32_t no_action = 0;
std::uint32_t summary = 1;
std::uint32_t deleted = 0;
WalkCounters counters;

const Switch switches[] = {
    flag_switch("colour", use_colours),
    attribute_switch("A", walk.files),
    flag_switch("E", walk.quiet),
    flag_switch("N", no_action),
    flag_switch("Q", quiet),
    flag_switch("U", summary),
    attribute_switch("S", walk.descent),
};

// The line is written before the attribute is removed, so it shows the size as it was. If writing
// fails, the function returns first and the file keeps its attribute.
bool strip_entry(const WalkEntry& entry) {
  if (!quiet) {
    // Sizes below 4 show as 0, since the unsigned subtraction would otherwise wrap to a huge
    // number. An ea_size of 1032 is listed as 1,028.
    const std::uint32_t size = entry.status.ea_size < 4 ? 0 : entry.status.ea_size - 4;
    // A 32-bit value has at most 10 digits, 13 characters with commas, so 24 leaves room.
    char text[24];
    std::snprintf(text, sizeof text, "%10u", size);
    InsertCommas(text, 10);
    if (!write_entry_line(entry, std::string(text) + ' ' + entry.path)) return false;
  }
  // A trial run stops here: the file has been listed and still counts as matched, but deleted
  // stays 0.
  if (no_action) return true;
  // Writing an empty value removes the attribute; a file without it counts
  // as done too, since the attribute is gone afterwards.
  const os::APIRET rc = os::set_extended_attribute(entry.directory, entry.name, attribute, std::string());
  if (rc == os::NO_ERROR) {
    ++deleted;
  } else if (!walk.quiet) {
    print_file_error(static_cast<int>(rc), entry.path.c_str());
  }
  // A failed removal also returns true; it shows only in the error line and in a deleted count
  // lower than the matched one, not in the exit status.
  return true;
}

int run(int argc, char** argv) {
  const ProgramInfo program{.help_number = help_number,
                            .notice = notice,
                            .usage = usage,
                            .switches = switches,
                            .uses_ctype = true,
                            .uses_numeric = true,
                            .uses_time = true,
                            .before_pass = InitialiseColourTable};
  const WalkActions actions{.file = strip_entry};
  const int status = walk_command_line(argc, argv, program, walk, counters, actions);
  // Any other status ends the program here with that status and no summary, as when no file
  // specification is given.
  if (status != frame_continue) return status;
  if (summary) print_summary(63, deleted, counters.matched, counters.examined);
  return 0;
}

}  // namespace
}  // namespace zvx

int main(int argc, char** argv) { return zvx::guarded_main(argc, argv, zvx::run); }
