// PATCHPART: applies or removes one of two fixes to the first sector of the
// Boot Manager partitions of the discs, so that other systems stop taking
// that partition for a FAT volume (or take it for one again). Only the
// primary partition table is examined. Status 0 when every disc was handled,
// 1 after a command-line error or after a disc could not be opened, read or
// written.
#include <cerrno>
#include <charconv>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <string>
#include <vector>

#include "con/messages.h"
#include "disc/partitions.h"
#include "frame/frame.h"
#include "platform/disc.h"
#include "rtl/errors.h"

namespace zvx {
namespace {

const char notice[] =
    "PATCHPART (zvx) 1.0 - applies or removes the Boot Manager fixes. Copyright (C) 2026 the zvx developers.";
const char usage[] = "PATCHPART /[fix number[+|-]] [drive numbers...]";

std::uint32_t fix_number = 0;
bool remove_fix = false;
bool any_failure = false;  // a disc could not be opened, read or written

// One value of the fix table: what fix 1 or 2 writes when applied or removed.
struct FixField {
  unsigned fix;
  std::size_t offset;
  unsigned width;  // 1, 2 or 8 (text)
  std::uint32_t applied, removed;
  const char* applied_text = nullptr;
  const char* removed_text = nullptr;
};

namespace bm = boot_manager;
const FixField fix_table[] = {
    {1, bm::reserved_sectors_offset, 2, 45, 1},
    {2, bm::file_system_type_offset, 8, 0, 0, "BOOTMGR ", "FAT     "},
    {2, bm::extended_signature_offset, 1, bm::extended_signature_patched, bm::extended_signature},
    {2, bm::root_entries_offset, 2, 0, 512},
    {2, bm::sectors_per_cluster_offset, 1, 0, 4},
    {2, bm::sectors_per_fat_offset, 2, 0, 12},
};

// Reads the fix numbers of one switch argument: each like strtoul with base
// 0, each optionally followed by "+" (apply) or "-" (remove).
bool read_fix_number(ArgumentCursor& cursor) {
  cursor.set(cursor.rest() - 1);  // the digit the frame matched
  char* end = nullptr;
  errno = 0;
  const unsigned long long value = std::strtoull(cursor.rest(), &end, 0);
  if (errno == ERANGE || value > 0xFFFFFFFFull) {
    print_error_message(30, cursor.option_name("fix number").c_str(), usage);
    return false;
  }
  fix_number = static_cast<std::uint32_t>(value);
  cursor.set(end);
  if (*end == '+' || *end == '-') {
    remove_fix = *end == '-';
    cursor.advance(1);
  }
  return true;
}

const Switch switches[] = {
    action_switch("0", read_fix_number), action_switch("1", read_fix_number), action_switch("2", read_fix_number),
    action_switch("3", read_fix_number), action_switch("4", read_fix_number), action_switch("5", read_fix_number),
    action_switch("6", read_fix_number), action_switch("7", read_fix_number), action_switch("8", read_fix_number),
    action_switch("9", read_fix_number),
};

void report_error(os::APIRET rc, const std::string& text) {
  std::cout.flush();
  std::cerr << text << std::endl;
  if (rc != os::NO_ERROR) any_failure = true;
}

std::string error_text(os::APIRET rc) { return strerror(static_cast<int>(rc)); }

// Applies or removes the chosen fix in a Boot Manager's first sector; false
// (reported) when this partition cannot take it.
bool change_sector(Sector& sector, const PartitionEntry& entry, const std::string& where) {
  if (fix_number == 1) {
    const std::uint32_t needed = remove_fix ? 1 : 45;
    if (entry.sector_count < needed) {
      report_error(os::NO_ERROR, "Partition" + where + " is too small to apply this fix.");
      return false;
    }
  } else if (fix_number != 2) {
    report_error(os::NO_ERROR, std::string("Cannot ") + (remove_fix ? "remove" : "apply") + " unknown fix number " +
                                   std::to_string(fix_number));
    return false;
  }
  for (const FixField& field : fix_table) {
    if (field.fix != fix_number) continue;
    const std::uint32_t value = remove_fix ? field.removed : field.applied;
    switch (field.width) {
      case 1: sector[field.offset] = static_cast<std::uint8_t>(value); break;
      case 2: put16(sector, field.offset, static_cast<std::uint16_t>(value)); break;
      default: std::memcpy(&sector[field.offset], remove_fix ? field.removed_text : field.applied_text, 8);
    }
  }
  return true;
}

void patch_partition(os::Disc& disc, const std::string& designation, std::uint32_t number, int index,
                     const PartitionEntry& entry) {
  const std::string block = std::to_string(entry.first_sector);
  const std::string where = " " + std::to_string(index) + " on disc " + std::to_string(number);
  Sector sector;
  os::APIRET rc = disc.read_sector(entry.first_sector, sector.data());
  if (rc != os::NO_ERROR) {
    report_error(rc, "Physical disc " + designation + " " + error_text(rc) + " reading block number " + block);
    return;
  }
  if (!has_boot_signature(sector)) {
    report_error(os::NO_ERROR, "Signature of boot record in block number " + block + " is invalid");
    return;
  }
  const BootManagerKind kind = boot_manager_kind(sector);
  if (kind == BootManagerKind::unrecognised) {
    std::cout << "The unrecognised Boot Manager found in primary partition" << where << " is being ignored."
              << std::endl;
    return;
  }
  std::cout << boot_manager_kind_name(kind) << " Boot Manager found in primary partition" << where << std::endl;
  const std::uint8_t signature = sector[bm::extended_signature_offset];
  if (signature != bm::extended_signature && signature != bm::extended_signature_patched) {
    report_error(os::NO_ERROR, "The EBPB in primary partition" + where + " has an incorrect signature.");
    return;
  }
  if (!change_sector(sector, entry, where)) return;
  rc = disc.write_sector(entry.first_sector, sector.data());
  if (rc != os::NO_ERROR) {
    report_error(rc, "Physical disc " + designation + " " + error_text(rc) + " writing block number " + block);
    return;
  }
  std::cout << "Successfully " << (remove_fix ? "removed" : "applied") << " fix " << fix_number
            << " to primary partition" << where << std::endl;
}

void patch_disc(std::uint32_t number) {
  const std::string designation = os::disc_designation(number);
  os::Disc disc;
  os::APIRET rc = disc.open(number);
  if (rc != os::NO_ERROR) {
    report_error(rc, error_text(rc) + " \"" + designation + "\"");
    return;
  }
  if (disc.geometry().sectors_per_track == 0 || disc.geometry().heads == 0) {
    const bool sectors = disc.geometry().sectors_per_track == 0;
    if (!sectors) std::cout << std::endl;
    print_error_message(39, sectors ? "sectors per track" : "heads", designation.c_str(), "PATCHPART");
    std::cerr << std::endl;
    any_failure = true;
    return;
  }
  MasterBootRecord mbr;
  rc = disc.read_sector(0, mbr.bytes.data());
  if (rc != os::NO_ERROR) {
    report_error(rc, "Physical disc " + designation + " " + error_text(rc) + " reading primary MBR");
    return;
  }
  if (!mbr.has_signature()) {
    report_error(os::NO_ERROR, "Signature of boot record in primary MBR is invalid");
    return;
  }
  bool found = false;
  for (int i = 0; i < MasterBootRecord::primary_entries; ++i) {
    const PartitionEntry entry = mbr.entry(i);
    if (entry.type != partition_type_boot_manager) continue;
    found = true;
    patch_partition(disc, designation, number, i, entry);
  }
  if (!found) report_error(os::NO_ERROR, "A Boot Manager partition was not found on disc " + std::to_string(number));
}

// A disc number: decimal digits only, at most 65535.
bool read_disc_number(const char* text, std::uint32_t& number) {
  const char* end = text + std::strlen(text);
  const auto [ptr, ec] = std::from_chars(text, end, number);
  return text != end && ec == std::errc() && ptr == end && number <= 0xFFFF;
}

int run(int argc, char** argv) {
  // Each disc number takes the fix given before it. The whole command line
  // is read before any disc is touched, so a typing error later on it
  // changes nothing.
  struct Job {
    std::uint32_t disc, fix;
    bool remove;
  };
  std::vector<Job> jobs;
  const ProgramInfo program{.help_number = 248, .notice = notice, .usage = usage, .switches = switches};
  const int status = parse_command_line(argc, argv, program, [&](const char* operand) {
    std::uint32_t number = 0;
    if (!read_disc_number(operand, number)) {
      print_error_message(3, operand, usage);
      return false;
    }
    jobs.push_back({number, fix_number, remove_fix});
    return true;
  });
  if (status != frame_continue) return status;
  if (jobs.empty()) {
    std::uint32_t count = 0;
    const os::APIRET rc = os::count_discs(count);
    if (rc != os::NO_ERROR) {
      std::cerr << "The discs could not be counted: " << error_text(rc) << std::endl;
      return 1;
    }
    for (std::uint32_t d = 1; d <= count; ++d) jobs.push_back({d, fix_number, remove_fix});
  }
  for (const Job& job : jobs) {
    fix_number = job.fix;
    remove_fix = job.remove;
    patch_disc(job.disc);
  }
  return any_failure ? 1 : 0;
}

}  // namespace
}  // namespace zvx

int main(int argc, char** argv) { return zvx::guarded_main(argc, argv, zvx::run); }
