// TWINSEEK: finds files whose contents are byte for byte the same as those of
// a file met earlier in the run, and lists each with that earlier file.
//
// The files are collected during the walk and compared afterwards: files of
// equal size are told apart by a fingerprint of their first block, then of
// their whole contents, and every pair reported is confirmed by comparing
// the bytes. The result is what comparing each new file with every earlier
// distinct file of its size gives, without its cost.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <iostream>
#include <map>
#include <set>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "con/colours.h"
#include "con/messages.h"
#include "con/summary.h"
#include "frame/frame.h"
#include "frame/walk.h"
#include "platform/process.h"

namespace zvx {
namespace {

const char notice[] = "TWINSEEK (zvx) 1.0 - finds files with equal contents. Copyright (C) 2026 the zvx developers.";
const char usage[] =
    "TWINSEEK [/?] [/A[[+|-]drash]] [/S[[+|-]drash]] [/T[acw]] [/NZ] [/COLOUR[+|-]] [/E/B/F/U/C/Q[+|-]] [Filespecs ...]";

WalkSettings walk{.files = 0x21, .descent = 0x21, .ea_sizes = true, .read_only = true};
char selector[4] = "w";
std::uint32_t local_format = 0;
std::uint32_t non_zero_only = 0;
std::uint32_t brief = 0;
std::uint32_t full_paths = 1;
std::uint32_t companion = 1;
std::uint32_t summary = 1;
std::uint32_t quiet = 0;
WalkCounters counters;

const Switch switches[] = {
    flag_switch("localformat", local_format),
    flag_switch("colour", use_colours),
    flag_switch("nz", non_zero_only),
    attribute_switch("A", walk.files),
    flag_switch("B", brief),
    flag_switch("C", companion),
    flag_switch("E", walk.quiet),
    flag_switch("F", full_paths),
    flag_switch("Q", quiet),
    flag_switch("U", summary),
    attribute_switch("S", walk.descent),
    selector_switch("T", selector, sizeof selector),
};

enum class State { candidate, distinct, duplicate, failed };

struct File {
  std::string path;
  std::size_t name_offset;
  os::FileStatus status;
  State state = State::candidate;
  std::size_t twin = 0;  // the earlier file with the same contents
};
std::vector<File> files;
std::set<std::pair<std::uint64_t, std::uint64_t>> seen;  // device and inode

bool collect(const WalkEntry& entry) {
  // Only regular files are compared: a link would be listed as a copy of
  // its own target, and FIFOs and devices are never opened.
  if (!is_regular_file(entry)) return true;
  if (non_zero_only && entry.status.size == 0) {
    --counters.matched;  // not a file of this run
    return true;
  }
  // The same file reached twice (under the same name again, or another
  // hard link) is no copy of itself.
  if (!seen.insert({entry.status.device, entry.status.inode}).second) return true;
  files.push_back({entry.path, entry.path.size() - std::strlen(entry.name), entry.status});
  return true;
}

void fail(File& file, os::APIRET rc) {
  if (file.state == State::failed) return;
  file.state = State::failed;
  print_file_error(static_cast<int>(rc), file.path.c_str());
}

// A 64-bit fingerprint of (a prefix of) a file's contents; false when the
// file cannot be read (reported, and the file left out).
bool fingerprint(File& file, std::uint64_t limit, std::uint64_t& hash) {
  os::FileHandle handle;
  os::APIRET rc = os::open_file(file.path.c_str(), {.access = os::Access::read}, handle);
  if (rc) {
    fail(file, rc);
    return false;
  }
  if (limit > 65536) os::advise_sequential(handle);
  static std::vector<unsigned char> buffer(std::size_t{1} << 20);
  std::uint64_t h = 0x9E3779B97F4A7C15ull ^ file.status.size, done = 0;
  while (done < limit) {
    std::size_t got = 0;
    const std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(buffer.size(), limit - done));
    if ((rc = os::read_fully(handle, buffer.data(), want, got)) || got == 0) break;
    std::size_t i = 0;
    for (; i + 8 <= got; i += 8) {
      std::uint64_t word;
      std::memcpy(&word, buffer.data() + i, 8);
      h = (h ^ word) * 0xFF51AFD7ED558CCDull;
      h ^= h >> 32;
    }
    for (; i < got; ++i) h = (h ^ buffer[i]) * 0x100000001B3ull;
    done += got;
    if (got < want) break;
  }
  os::close_file(handle);
  if (rc) {
    fail(file, rc);
    return false;
  }
  hash = h ^ (h >> 29);
  return true;
}

// Compares two files byte by byte. Sets the failed file's state when one
// cannot be read.
bool same_contents(File& a, File& b) {
  os::FileHandle ha, hb;
  if (os::APIRET rc = os::open_file(a.path.c_str(), {.access = os::Access::read}, ha)) {
    fail(a, rc);
    return false;
  }
  if (os::APIRET rc = os::open_file(b.path.c_str(), {.access = os::Access::read}, hb)) {
    os::close_file(ha);
    fail(b, rc);
    return false;
  }
  constexpr std::size_t block = 256 * 1024;
  static std::vector<char> x(block), y(block);
  bool equal = true;
  for (;;) {
    std::size_t gx = 0, gy = 0;
    if (os::APIRET rc = os::read_fully(ha, x.data(), block, gx)) {
      fail(a, rc);
      equal = false;
      break;
    }
    if (os::APIRET rc = os::read_fully(hb, y.data(), block, gy)) {
      fail(b, rc);
      equal = false;
      break;
    }
    if (gx != gy || std::memcmp(x.data(), y.data(), gx) != 0) {
      equal = false;
      break;
    }
    if (gx < block) break;
  }
  os::close_file(ha);
  os::close_file(hb);
  return equal;
}

// Within one class of files that may be equal (in walk order), each file is
// compared with the distinct files before it, in order.
void settle(const std::vector<std::size_t>& members) {
  std::vector<std::size_t> distinct;
  for (const std::size_t i : members) {
    File& f = files[i];
    for (std::size_t k = 0; k < distinct.size() && f.state == State::candidate;) {
      File& r = files[distinct[k]];
      if (same_contents(f, r)) {
        f.state = State::duplicate;
        f.twin = distinct[k];
      } else if (r.state == State::failed) {
        distinct.erase(distinct.begin() + static_cast<std::ptrdiff_t>(k));
        continue;
      }
      ++k;
    }
    if (f.state == State::candidate) {
      f.state = State::distinct;
      distinct.push_back(i);
    }
  }
}

// Splits a class by a fingerprint, keeping walk order inside each part.
template <typename Next>
void split(const std::vector<std::size_t>& members, std::uint64_t limit, Next next) {
  std::unordered_map<std::uint64_t, std::vector<std::size_t>> parts;
  std::vector<std::uint64_t> order;
  for (const std::size_t i : members) {
    std::uint64_t hash;
    if (!fingerprint(files[i], limit, hash)) continue;
    auto [it, fresh] = parts.try_emplace(hash);
    if (fresh) order.push_back(hash);
    it->second.push_back(i);
  }
  for (const std::uint64_t hash : order) {
    const std::vector<std::size_t>& part = parts[hash];
    if (part.size() > 1) next(part);
  }
}

void find_twins() {
  std::map<std::uint64_t, std::vector<std::size_t>> by_size;
  for (std::size_t i = 0; i < files.size(); ++i) by_size[files[i].status.size].push_back(i);
  constexpr std::uint64_t first_block = 4096;
  for (const auto& [size, members] : by_size) {
    if (members.size() < 2) continue;
    if (size == 0) {
      settle(members);  // nothing to read: all equal
      continue;
    }
    split(members, first_block, [&, size = size](const std::vector<std::size_t>& part) {
      if (size <= first_block) settle(part);
      else split(part, size, settle);
    });
  }
}

std::string shown(const File& f) { return full_paths ? f.path : f.path.substr(f.name_offset); }

int run(int argc, char** argv) {
  const ProgramInfo program{.help_number = 216,
                            .notice = notice,
                            .usage = usage,
                            .switches = switches,
                            .uses_numeric = true,
                            .uses_time = true,
                            .before_pass = InitialiseColourTable};
  const WalkActions actions{.file = collect};
  os::watch_interruptions();
  bool any_operand = false;
  const int status = parse_command_line(argc, argv, program, [&](const char* operand) {
    any_operand = true;
    walk.ea_sizes = !brief && !quiet;  // only the full lines show them
    return walk_operand(operand, walk, counters, actions);
  });
  if (status != frame_continue) return status;
  walk.ea_sizes = !brief && !quiet;
  if (!any_operand && !walk_filespec("", "*", walk, counters, actions)) return 1;
  find_twins();

  std::uint32_t duplicates = 0;
  std::uint64_t bytes = 0, allocated = 0;
  for (const File& f : files) {
    if (f.state != State::duplicate) continue;
    ++duplicates;
    bytes += f.status.size;
    allocated += f.status.allocated;
    if (quiet) continue;
    std::string line = brief ? std::string() : file_columns(f.status, selector, local_format);
    line += shown(f);
    if (companion) line += " (" + shown(files[f.twin]) + ")";
    const WalkEntry entry{f.path, 0, f.path.c_str() + f.name_offset, -1, f.status};
    if (!write_entry_line(entry, line)) return 1;
  }
  if (summary) {
    if (brief) {
      print_summary(71, duplicates, counters.matched, counters.examined);
    } else {
      print_summary(72, bytes, duplicates, counters.matched, counters.examined);
      print_summary(74, allocated);
    }
  }
  return 0;
}

}  // namespace
}  // namespace zvx

int main(int argc, char** argv) { return zvx::guarded_main(argc, argv, zvx::run); }
