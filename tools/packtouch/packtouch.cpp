// PACKTOUCH: sets the time stamps of archive files to the time of their
// newest member, so an archive's entry tells when its contents changed.
#include <cstdint>
#include <cstring>
#include <iostream>
#include <string>
#include <vector>

#include "aid/selector.h"
#include "archive/archive.h"
#include "con/colours.h"
#include "con/messages.h"
#include "con/summary.h"
#include "frame/frame.h"
#include "platform/process.h"

namespace zvx {
namespace {

const char notice[] =
    "PACKTOUCH (zvx) 1.0 - dates archives by their newest member. Copyright (C) 2026 the zvx developers.";
const char usage[] =
    "PACKTOUCH [/?] [/A[[+|-]drash]] [/S[[+|-]drash]] [/M[acw]] [/T[fmt]] [/COLOUR[+|-]] [/E/Z/Q/N/U[+|-]] "
    "Archive [Filespecs ...]";

ArchiveWalkSettings walk;
// Room for three letters and the NUL; without /M the write time is set.
char stamps[4] = "w";
std::uint32_t local_format = 0;
std::uint32_t also_read_only = 0;
std::uint32_t quiet = 0;
std::uint32_t no_action = 0;
std::uint32_t summary = 1;
// Counted by touch_archive and printed in run's summary.
std::uint32_t changed = 0;

bool read_stamps(ArgumentCursor& cursor) {
  if (*cursor.rest() == ':' || *cursor.rest() == '=') cursor.advance(1);
  const char* end = nullptr;
  if (!ParseDateTimeSelector(cursor.rest(), end, cursor.terminator(), stamps, sizeof stamps)) {
    print_error_message(6, std::string(1, *cursor.rest()).c_str(), usage);
    return false;
  }
  cursor.set(end);
  return true;
}

bool read_kind(ArgumentCursor& cursor) { return read_archive_kind_switch(cursor, walk.forced, usage); }

const Switch switches[] = {
    flag_switch("localformat", local_format),
    flag_switch("colour", use_colours),
    attribute_switch("A", walk.files),
    attribute_switch("S", walk.descent),
    action_switch("M", read_stamps),
    action_switch("T", read_kind),
    flag_switch("E", walk.quiet),
    flag_switch("Z", also_read_only),
    flag_switch("Q", quiet),
    flag_switch("N", no_action),
    flag_switch("U", summary),
};

// Keeps the newest time of the selected members.
struct Newest : EntryConsumer {
  // With the date in the high half, comparing numbers compares times. 0 remains when no member was
  // selected or all selected ones have a zero stamp.
  std::uint32_t stamp = 0;  // date << 16 | time
  void on_entry(const ArchiveEntry& entry, bool selected) override {
    const std::uint32_t t = static_cast<std::uint32_t>(entry.date) << 16 | entry.time;
    if (selected && t > stamp) stamp = t;
  }
};

// The file's current words for a selector letter.
std::uint32_t current_stamp(const os::FileStatus& status, char letter) {
  switch (letter) {
    case 'a': return static_cast<std::uint32_t>(status.access_date) << 16 | status.access_time;
    case 'c': return static_cast<std::uint32_t>(status.creation_date) << 16 | status.creation_time;
    // Stands for 'w', the write time.
    default: return static_cast<std::uint32_t>(status.write_date) << 16 | status.write_time;
  }
}

void write_time(std::uint32_t stamp) {
  // Splits the packed stamp again: 0x28220000 gives date 0x2822 and time 0, which is 2000-01-02
  // 00:00:00.
  format_file_time(std::cout, static_cast<std::uint16_t>(stamp >> 16), static_cast<std::uint16_t>(stamp & 0xFFFF),
                   local_format != 0);
}

void report(os::APIRET rc, const std::string& path) {
  // This is the /E setting of the walk; the separate quiet of /Q governs the lines on standard
  // output.
  if (!walk.quiet) print_file_error(static_cast<int>(rc), path.c_str());
}

void touch_archive(const ArchiveFile& file, std::uint32_t newest) {
  // The line comes before the checks below, so it also appears with /N, for a refused read-only
  // archive and when the times already match.
  if (!quiet) {
    ChangeColour(file.status.attributes, file.name);
    // One pair of old and new time for each letter, in the order given: "aw" shows access, then
    // write.
    for (const char* letter = stamps; *letter; ++letter) {
      write_time(current_stamp(file.status, *letter));
      std::cout << " -> ";
      write_time(newest);
      std::cout << ' ';
    }
    std::cout << file.path;
    ResetColour();
    std::cout << '\n';
  }
  // The times of a read-only file can still be set, as /Z does, so this test is what leaves such
  // archives alone. It precedes the /N test, so a trial run reports them too.
  if (!also_read_only && (file.status.attributes & os::file_read_only)) {
    report(os::ERROR_ACCESS_DENIED, file.path);
    return;
  }
  if (no_action) return;
  bool all_equal = true;
  for (const char* letter = stamps; *letter; ++letter) all_equal = all_equal && current_stamp(file.status, *letter) == newest;
  // With every requested stamp already equal there is nothing to set, and the archive does not
  // count as changed.
  if (all_equal) return;
  // The words are universal time, like every time stamp of the suite.
  const os::FileTime time{os::unpack_time(static_cast<std::uint16_t>(newest >> 16), static_cast<std::uint16_t>(newest & 0xFFFF)), 0};
  const bool access = std::strchr(stamps, 'a') != nullptr, write = std::strchr(stamps, 'w') != nullptr;
  // Linux keeps a file's creation time out of reach: asking for it is an
  // error, never a quiet success.
  if (std::strchr(stamps, 'c') && current_stamp(file.status, 'c') != newest) report(os::ERROR_NOT_SUPPORTED, file.path);
  // With "c" alone nothing is left to set. With "cw" the error is reported and the write time is
  // still set.
  if (!access && !write) return;
  // A time that was not asked for is passed as null.
  if (os::APIRET rc = os::set_file_times(file.handle, access ? &time : nullptr, write ? &time : nullptr)) {
    report(rc, file.path);
    return;
  }
  // Reached only after the call succeeded, so refused, unchanged and /N archives are not counted.
  ++changed;
}

int run(int argc, char** argv) {
  std::vector<std::string> operands;
  const ProgramInfo program{.help_number = 201,
                            .notice = notice,
                            .usage = usage,
                            .switches = switches,
                            .uses_numeric = true,
                            .uses_time = true,
                            .before_pass = [] { InitialiseColourTable(); }};
  const int status = collect_operands(argc, argv, program, operands);
  if (status != frame_continue) return status;
  // The first operand names the archives and the rest choose members. At least one operand is
  // needed here; a command line without any has already ended with an error status.
  const FilespecList patterns(operands.begin() + 1, operands.end());
  ArchiveWalkCounters archives;
  std::string directory, pattern;
  split_filespec(operands[0].c_str(), directory, pattern);
  os::watch_interruptions();
  const bool completed = walk_archives(directory, pattern, walk, archives, [&](const ArchiveFile& file) {
    // A fresh object for each archive, so that no stamp carries over from the one before.
    Newest newest;
    // The directory is read before the times are set, since reading can itself renew a file's
    // access time.
    read_archive_directory(file.kind, file.stream, file.path.c_str(), patterns, newest, walk.quiet);
    // A zero stamp means no usable member time: the archive gets no line and no change, though it
    // still counts as selected.
    if (newest.stamp != 0) touch_archive(file, newest.stamp);
  });
  // Done for both outcomes, so the lines of archives already handled are out even when the walk
  // did not complete.
  std::cout.flush();
  if (!completed) return 1;
  if (summary) print_summary(69, changed, archives.selected, archives.examined);
  return 0;
}

}  // namespace
}  // namespace zvx

int main(int argc, char** argv) { return zvx::guarded_main(argc, argv, zvx::run); }
