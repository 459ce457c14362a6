// GROUPFILL: divides the selected files into groups that each fit into a
// given amount of space (as one would plan which files go onto which disc):
// largest first, each group taking every remaining file that still fits.
// Fitting uses the space a file takes on the file system it is on (its
// allocated size), so the plan is for a disc of the same kind.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <iostream>
#include <string>
#include <vector>

#include "aid/numbers.h"
#include "con/colours.h"
#include "con/messages.h"
#include "con/summary.h"
#include "fill.h"
#include "frame/frame.h"
#include "frame/walk.h"
#include "rtl/locale.h"

namespace zvx {
namespace {

const char notice[] = "GROUPFILL (zvx) 1.0 - fits files into groups of a given size. Copyright (C) 2026 the zvx developers.";
const char usage[] =
    "GROUPFILL [/?] [/A[[+|-]drash]] [/S[[+|-]drash]] [/T[acw]] [/MAX=size[KkMmGg]] [/COLOUR[+|-]] [/E/U/B/F[+|-]] Filespecs ...";

WalkSettings walk{.files = 0x21, .descent = 0x21, .ea_sizes = true, .read_only = true};
std::uint64_t group_size = 1474560;
char selector[4] = "w";
std::uint32_t local_format = 0;
std::uint32_t brief = 0;
std::uint32_t full_paths = 1;
std::uint32_t summary = 1;
WalkCounters counters;

// /MAX[:|=]digits[K|M|G[i]]: 64-bit, so /MAX=5G is five gigabytes. No digit
// is message 35, zero or a value past 64 bits message 30.
bool read_group_size(ArgumentCursor& cursor) {
  const char* p = cursor.rest();
  if (*p == ':' || *p == '=') ++p;
  if (*p < '0' || *p > '9') {
    print_error_message(35, "MAX", usage);
    return false;
  }
  std::uint64_t value = 0;
  bool too_big = false;
  for (; *p >= '0' && *p <= '9'; ++p) {
    const unsigned digit = static_cast<unsigned>(*p - '0');
    if (value > (UINT64_MAX - digit) / 10) too_big = true;
    else value = value * 10 + digit;
  }
  const char unit = static_cast<char>(_Clower[static_cast<unsigned char>(*p)]);
  std::uint64_t factor = 1;
  if (unit == 'k' || unit == 'm' || unit == 'g') {
    ++p;
    const char next = static_cast<char>(_Clower[static_cast<unsigned char>(*p)]);
    const bool binary = next == 'i' || (unit == 'm' && next == 'e');
    if (binary) ++p;
    const int power = unit == 'k' ? 1 : unit == 'm' ? 2 : 3;
    for (int i = 0; i < power; ++i) factor *= binary ? 1024 : 1000;
  }
  if (too_big || value == 0 || value > UINT64_MAX / factor) {
    print_error_message(30, "MAX", usage);
    return false;
  }
  group_size = value * factor;
  cursor.set(p);
  return true;
}

const Switch switches[] = {
    flag_switch("localformat", local_format),
    flag_switch("colour", use_colours),
    action_switch("max", read_group_size),
    attribute_switch("A", walk.files),
    flag_switch("B", brief),
    flag_switch("E", walk.quiet),
    flag_switch("F", full_paths),
    flag_switch("U", summary),
    attribute_switch("S", walk.descent),
    selector_switch("T", selector, sizeof selector),
};

struct File {
  std::string path;
  std::size_t name_offset;
  os::FileStatus status;
  const char* name() const { return path.c_str() + name_offset; }
};
std::vector<File> files;
std::uint64_t total_bytes = 0, total_allocated = 0;

bool collect(const WalkEntry& entry) {
  files.push_back({entry.path, entry.path.size() - std::strlen(entry.name), entry.status});
  total_bytes += entry.status.size;
  total_allocated += entry.status.allocated;
  return true;
}

bool list(const File& f) {
  std::string line = brief ? std::string() : file_columns(f.status, selector, local_format);
  line += full_paths ? f.path : std::string(f.name());
  return write_entry_line(WalkEntry{f.path, 0, f.name(), -1, f.status}, line);
}

// Lists one group and its summary line, then an empty line.
bool list_group(const std::vector<std::size_t>& members) {
  std::uint64_t bytes = 0, allocated = 0;
  for (const std::size_t i : members) {
    if (!list(files[i])) return false;
    bytes += files[i].status.size;
    allocated += files[i].status.allocated;
  }
  const auto count = static_cast<std::uint32_t>(members.size());
  if (summary) {
    if (brief) print_summary(67, count);
    else print_summary(62, bytes, count, allocated);
  }
  std::cout << '\n';
  return static_cast<bool>(std::cout.flush());
}

int run(int argc, char** argv) {
  const ProgramInfo program{.help_number = 217,
                            .notice = notice,
                            .usage = usage,
                            .switches = switches,
                            .uses_numeric = true,
                            .uses_time = true,
                            .before_pass = InitialiseColourTable};
  const WalkActions actions{.file = collect};
  const int status = walk_command_line(argc, argv, program, walk, counters, actions, [](const char*) {
    walk.ea_sizes = !brief;  // only the full lines show them
    return true;
  });
  if (status != frame_continue) return status;

  // Largest first; equal sizes by name in natural order, then as collected.
  std::stable_sort(files.begin(), files.end(), [](const File& a, const File& b) {
    if (a.status.size != b.status.size) return a.status.size > b.status.size;
    return numicmp(a.name(), b.name()) < 0;
  });
  std::vector<std::uint64_t> sizes;
  sizes.reserve(files.size());
  for (const File& f : files) sizes.push_back(f.status.allocated);
  const GroupPlan plan = plan_groups(sizes, group_size);
  for (const std::size_t i : plan.oversized)
    if (!list_group({i})) return 1;
  for (const std::vector<std::size_t>& group : plan.groups)
    if (!list_group(group)) return 1;

  if (summary) {
    if (brief) {
      print_summary(60, counters.matched, counters.examined);
    } else {
      print_summary(61, total_bytes, counters.matched, counters.examined);
      print_summary(74, total_allocated);
    }
  }
  return 0;
}

}  // namespace
}  // namespace zvx

int main(int argc, char** argv) { return zvx::guarded_main(argc, argv, zvx::run); }
