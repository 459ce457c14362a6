// SECTORZERO: writes new boot code into sector 0 of the discs named,
// keeping each disc's partition table, disc signature and partition name
// records. The code starts the active primary partition. Discs are handled
// in the order given; the first one that fails ends the program (status 1).
#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <iostream>
#include <string>
#include <string_view>
#include <vector>

#include "con/messages.h"
#include "disc/partitions.h"
#include "frame/frame.h"
#include "platform/disc.h"
#include "rtl/errors.h"

namespace zvx {
namespace {

const char notice[] =
    "SECTORZERO (zvx) 1.0 - writes a new master boot record. Copyright (C) 2026 the zvx developers.";
const char usage[] = "SECTORZERO [/?] Disc numbers ...";

constexpr std::uint8_t boot_image[] = {
#include "bootrecord.inc"
};

// The layout the program relies on, checked when it is compiled.
constexpr bool image_holds(std::size_t offset, std::string_view text) {
  for (std::size_t i = 0; i < text.size(); ++i)
    if (boot_image[offset + i] != static_cast<std::uint8_t>(text[i])) return false;
  return true;
}
static_assert(sizeof boot_image == sector_bytes, "the boot record is one sector");
static_assert(image_holds(0, "\xEB\x3C\x90"), "the jump to the code at offset 62");
static_assert(image_holds(43, "MASTERBOOT MBR     "), "volume label and file system type");
static_assert(image_holds(329, std::string_view("SYS1462\0SYS1463\0SYS1464\0", 24)), "failure texts");
static_assert(image_holds(353, std::string_view(", press a key!\r\n\0Booting...\r\n\0", 30)), "prompt texts");
static_assert(image_holds(446, "\x7F\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF"),
              "partition table placeholder");
static_assert(image_holds(510, "\x55\xAA"), "boot record signature");

// What sector 0 of the disc gives the new one.
struct KeptRange {
  std::size_t offset, size;
};
constexpr KeptRange kept_ranges[] = {
    {394, 36},                                                                           // partition name records
    {MasterBootRecord::disc_signature_offset, MasterBootRecord::disc_signature_size},    // disc signature
    {MasterBootRecord::table_offset, MasterBootRecord::primary_entries * PartitionEntry::size},  // partition table
};

// Why a sector 0 is not a classic partition table, or empty when it is.
std::string not_a_partition_table(const MasterBootRecord& mbr) {
  for (int i = 0; i < MasterBootRecord::primary_entries; ++i) {
    const PartitionEntry e = mbr.entry(i);
    char hex[3];
    if (e.type == partition_type_protective) return "it protects a GUID partition table";
    if (e.boot_indicator != 0x00 && e.boot_indicator != 0x80) {
      std::snprintf(hex, sizeof hex, "%02X", e.boot_indicator);
      return "entry " + std::to_string(i + 1) + " has the boot indicator " + hex;
    }
  }
  return {};
}

bool rewrite_disc(std::uint32_t number) {
  const std::string designation = os::disc_designation(number);
  os::Disc disc;
  os::APIRET rc = disc.open(number);
  if (rc != os::NO_ERROR) {
    std::cerr << strerror(static_cast<int>(rc)) << " \"" << designation << '"' << std::endl;
    return false;
  }
  if (disc.geometry().sectors_per_track == 0 || disc.geometry().heads == 0) {
    print_error_message(39, disc.geometry().sectors_per_track == 0 ? "sectors per track" : "heads",
                        designation.c_str(), "SECTORZERO");
    return false;
  }
  MasterBootRecord old;
  rc = disc.read_sector(0, old.bytes.data());
  if (rc != os::NO_ERROR) {
    print_syserror_message(rc, designation.c_str());
    print_error_message(110, designation.c_str());
    return false;
  }
  if (!old.has_signature()) {
    print_error_message(111, designation.c_str());
    return false;
  }
  if (const std::string reason = not_a_partition_table(old); !reason.empty()) {
    print_error_message(114, designation.c_str(), reason.c_str());
    return false;
  }
  Sector fresh;
  std::copy(std::begin(boot_image), std::end(boot_image), fresh.begin());
  for (const KeptRange& range : kept_ranges)
    std::copy_n(old.bytes.begin() + range.offset, range.size, fresh.begin() + range.offset);
  rc = disc.write_sector(0, fresh.data());
  if (rc != os::NO_ERROR) {
    print_syserror_message(rc, designation.c_str());
    print_error_message(110, designation.c_str());
    return false;
  }
  print_message(112, designation.c_str());
  return true;
}

int run(int argc, char** argv) {
  // The whole command line is read before any disc is touched, so a typing
  // error later on it changes nothing.
  std::vector<std::uint32_t> discs;
  const ProgramInfo program{.help_number = 222, .notice = notice, .usage = usage, .switches = {}};
  const int status = parse_command_line(argc, argv, program, [&](const char* operand) {
    std::uint32_t number = 0;
    const char* end = operand + std::strlen(operand);
    const auto [ptr, ec] = std::from_chars(operand, end, number);
    if (operand == end || ec != std::errc() || ptr != end || number > 0xFFFF) {
      print_error_message(3, operand, usage);
      return false;
    }
    discs.push_back(number);
    return true;
  });
  if (status != frame_continue) return status;
  if (discs.empty()) {
    print_error_message(38, usage);
    std::cerr << std::endl;
    return 1;
  }
  for (const std::uint32_t number : discs)
    if (!rewrite_disc(number)) return 1;
  return 0;
}

}  // namespace
}  // namespace zvx

int main(int argc, char** argv) { return zvx::guarded_main(argc, argv, zvx::run); }
