// SHREDDER: overwrites the contents of the selected files in place, seven
// times with fixed patterns, each pass committed to the disc before the
// next. The files keep their names, sizes and attributes. Only regular files
// with a single name are overwritten: the file opened must be the one the
// walk listed, reached without following a link.
#include <cstdint>
#include <cstring>
#include <iostream>
#include <string>
#include <vector>

#include "con/colours.h"
#include "con/messages.h"
#include "con/summary.h"
#include "frame/frame.h"
#include "frame/walk.h"
#include "rtl/strings.h"

namespace zvx {
namespace {

const char notice[] = "SHREDDER (zvx) 1.0 - overwrites the contents of files. Copyright (C) 2026 the zvx developers.";
const char usage[] = "SHREDDER [/?] [/A[[+|-]drash]] [/S[[+|-]drash]] [/COLOUR[+|-]] [/E/P/Z/Q/N/U[+|-]] Filespecs ...";

const std::uint8_t passes[] = {0x00, 0xFF, 0x00, 0xFF, 0x00, 0xFF, 0xF6};

WalkSettings walk{.files = 0x21, .descent = 0x21, .ea_sizes = true};
std::uint32_t local_format = 0;
std::uint32_t prompt = 0;
std::uint32_t read_only_too = 0;
std::uint32_t quiet = 0;
std::uint32_t no_action = 0;
std::uint32_t summary = 1;
std::uint32_t wiped = 0;
WalkCounters counters;
bool input_ended = false;

const Switch switches[] = {
    flag_switch("localformat", local_format),
    flag_switch("colour", use_colours),
    attribute_switch("A", walk.files),
    flag_switch("E", walk.quiet),
    flag_switch("N", no_action),
    flag_switch("P", prompt),
    flag_switch("Q", quiet),
    flag_switch("U", summary),
    flag_switch("Z", read_only_too),
    attribute_switch("S", walk.descent),
};

// Asks whether to overwrite the file; only "y", "yes", "n" and "no" answer
// (in any case). The end of input, or a read error, answers no.
bool confirmed(const std::string& path) {
  if (input_ended) return false;
  for (;;) {
    print_message(97, path.c_str());
    std::string line;
    if (!std::getline(std::cin, line)) {
      input_ended = true;
      std::cout << "No" << std::endl;
      return false;
    }
    if (line.size() > 511) continue;  // too long to be an answer
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (stricmp(line.c_str(), "n") == 0 || stricmp(line.c_str(), "no") == 0) return false;
    if (stricmp(line.c_str(), "y") == 0 || stricmp(line.c_str(), "yes") == 0) return true;
  }
}

// Writes the passes over the open file. False (reported) when a write or a
// commit failed: the file is then not counted as wiped.
bool overwrite(os::FileHandle handle, std::uint64_t size, const std::string& path) {
  constexpr std::size_t block = std::size_t{4} << 20;
  static std::vector<char> buffer(block);
  for (const std::uint8_t byte : passes) {
    std::memset(buffer.data(), byte, block);
    std::uint64_t position = 0;
    os::APIRET rc = os::seek_file(handle, 0, os::SeekFrom::begin, position);
    for (std::uint64_t left = size; rc == os::NO_ERROR && left > 0;) {
      const std::size_t n = left < block ? static_cast<std::size_t>(left) : block;
      rc = os::write_file(handle, buffer.data(), n);
      left -= n;
    }
    if (rc == os::NO_ERROR) rc = os::commit_file(handle);
    if (rc != os::NO_ERROR) {
      print_file_error(static_cast<int>(rc), path.c_str());
      return false;
    }
  }
  return true;
}

// Opens the file the walk listed and overwrites it. A file that is not the
// one listed (swapped since), or that has other names, is left alone:
// overwriting it would destroy data under names the user did not give.
void wipe(const WalkEntry& entry) {
  os::FileHandle handle = os::no_handle;
  const os::OpenRequest request{.access = os::Access::write, .share = os::Share::deny_write};
  if (os::APIRET rc = os::open_entry(entry.directory, entry.name, request, handle)) {
    print_file_error(static_cast<int>(rc), entry.path.c_str());
    return;
  }
  os::FileStatus identity;
  os::APIRET rc = os::query_file_status(handle, identity);
  if (rc == os::NO_ERROR && (identity.device != entry.status.device || identity.inode != entry.status.inode))
    rc = os::ERROR_FILE_REPLACED;
  if (rc == os::NO_ERROR && identity.links > 1) rc = os::ERROR_FILE_HAS_OTHER_NAMES;
  if (rc != os::NO_ERROR) {
    print_file_error(static_cast<int>(rc), entry.path.c_str());
  } else if (overwrite(handle, identity.size, entry.path)) {
    ++wiped;
  }
  if (os::APIRET closed = os::close_file(handle)) print_file_error(static_cast<int>(closed), entry.path.c_str());
}

bool shred_entry(const WalkEntry& entry) {
  if (!quiet && !write_entry_line(entry, file_columns(entry.status, "w", local_format) + entry.path)) return false;
  // Only regular files are opened; folders, links, FIFOs and devices the
  // /A rule lets through are listed and left alone.
  if (!is_regular_file(entry)) {
    if (!walk.quiet) print_file_error(static_cast<int>(os::ERROR_NOT_REGULAR_FILE), entry.path.c_str());
    return true;
  }
  if (prompt && !confirmed(entry.path)) return true;
  const bool read_only = entry.status.attributes & os::file_read_only;
  if (read_only && !read_only_too) {
    if (!walk.quiet) print_file_error(static_cast<int>(os::ERROR_ACCESS_DENIED), entry.path.c_str());
    return true;
  }
  if (no_action) return true;
  if (read_only) {
    if (os::APIRET rc = os::set_attributes(entry.directory, entry.name, entry.status.attributes & ~os::file_read_only)) {
      print_file_error(static_cast<int>(rc), entry.path.c_str());
      return true;
    }
  }
  wipe(entry);
  if (read_only) {
    if (os::APIRET rc = os::set_attributes(entry.directory, entry.name, entry.status.attributes))
      print_file_error(static_cast<int>(rc), entry.path.c_str());
  }
  return true;
}

int run(int argc, char** argv) {
  const ProgramInfo program{.help_number = 218,
                            .notice = notice,
                            .usage = usage,
                            .switches = switches,
                            .uses_numeric = true,
                            .uses_time = true,
                            .before_pass = InitialiseColourTable};
  const WalkActions actions{.file = shred_entry};
  const int status = walk_command_line(argc, argv, program, walk, counters, actions);
  if (status != frame_continue) return status;
  if (summary) print_summary(70, wiped, counters.matched, counters.examined);
  return 0;
}

}  // namespace
}  // namespace zvx

int main(int argc, char** argv) { return zvx::guarded_main(argc, argv, zvx::run); }
