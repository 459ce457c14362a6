// PACKLIST: lists the members of archive files, one line per member, as
// they are found or sorted over all archives together.
#include <cstdint>
#include <iostream>
#include <string>
#include <vector>

#include "archive/archive.h"
#include "con/colours.h"
#include "con/messages.h"
#include "con/summary.h"
#include "frame/frame.h"
#include "listing.h"
#include "platform/process.h"

namespace zvx {
namespace {

const char notice[] = "PACKLIST (zvx) 1.0 - lists the members of archives. Copyright (C) 2026 the zvx developers.";
const char usage[] =
    "PACKLIST [/?] [/A[[+|-]drash]] [/S[[+|-]drash]] [/O[[+|-]ANEDSG]] [/T[fmt]] [/COLOUR[+|-]] [/E/B/U/F/C[+|-]] "
    "Archive [Filespecs ...]";

// The switch table below ties these settings to the command line, and run reads them once
// collect_operands has returned.
ArchiveWalkSettings walk;
std::uint32_t local_format = 0;
std::uint32_t bare = 0;
std::uint32_t summary = 1;
std::uint32_t full_names = 1;
std::uint32_t show_path = 1;
bool sorting = false;
packlist::SortKeys keys;

// An empty key list is accepted and still turns sorting on: all slots stay empty, so the sequence
// number alone decides and members print in the order found. On a bad letter the cursor is not
// moved to the end of the keys and sorting is left as it was.
bool read_sort_keys(ArgumentCursor& cursor) {
  if (*cursor.rest() == ':') cursor.advance(1);
  const char* end = nullptr;
  char bad = 0;
  if (!keys.parse(cursor.rest(), cursor.terminator(), end, bad)) {
    print_error_message(12, std::string(1, bad).c_str(), usage);
    return false;
  }
  cursor.set(end);
  sorting = true;
  return true;
}

bool read_kind(ArgumentCursor& cursor) { return read_archive_kind_switch(cursor, walk.forced, usage); }

const Switch switches[] = {
    flag_switch("localformat", local_format),
    flag_switch("colour", use_colours),
    attribute_switch("A", walk.files),
    attribute_switch("S", walk.descent),
    action_switch("O", read_sort_keys),
    action_switch("T", read_kind),
    flag_switch("E", walk.quiet),
    flag_switch("B", bare),
    flag_switch("U", summary),
    flag_switch("F", full_names),
    flag_switch("C", show_path),
};

// Counts every member, lists the selected ones at once or collects them.
class Lister : public EntryConsumer {
 public:
  Lister(packlist::LineWriter& writer, packlist::Collection& collection) : writer_(writer), collection_(collection) {}

  // Must run before the entries of each archive. Only the address of the path is kept, so the
  // string has to live until that archive has been read.
  void begin(const std::string& path) {
    path_ = &path;
    if (sorting && !collection_.begin_archive(path)) give_up_sorting();
  }

  void on_entry(const ArchiveEntry& entry, bool selected) override {
    ++examined;
    if (!selected) return;
    ++listed;
    // A failed add has stored nothing, so this entry falls through and is written directly. That
    // happens after the collected ones, which keeps the order found.
    if (sorting && collection_.add(entry, sequence_++)) return;
    if (sorting) give_up_sorting();
    writer_.write(entry, *path_);
  }

  std::uint32_t examined = 0, listed = 0;

 private:
  // Without memory for the collection: what was collected is listed in the
  // order found, and the rest of the run is listed as it comes.
  void give_up_sorting() {
    collection_.write_all(writer_);
    // From here on begin and on_entry pass the collection by, and run neither sorts nor writes it
    // again.
    sorting = false;
  }

  packlist::LineWriter& writer_;
  packlist::Collection& collection_;
  const std::string* path_ = nullptr;
  // Runs on across archives, so ties between members of different archives also keep the order
  // found.
  std::uint64_t sequence_ = 0;
};

int run(int argc, char** argv) {
  std::vector<std::string> operands;
  const ProgramInfo program{.help_number = 200,
                            .notice = notice,
                            .usage = usage,
                            .switches = switches,
                            .uses_numeric = true,
                            .uses_time = true,
                            .before_pass = [] { InitialiseColourTable(); }};
  const int status = collect_operands(argc, argv, program, operands);
  // Errors and the help text end here. A command line without operands does too, which operands[0]
  // and begin() + 1 below rely on.
  if (status != frame_continue) return status;
  const FilespecList patterns(operands.begin() + 1, operands.end());
  // The writer keeps a reference to these options, so they must outlive it.
  const packlist::LineOptions options{.bare = bare != 0,
                                      .full_names = full_names != 0,
                                      .show_path = show_path != 0,
                                      .local_format = local_format != 0,
                                      .terminal = os::query_handle_type(1) == os::HandleType::character_device};
  packlist::LineWriter writer(options);
  packlist::Collection collection;
  Lister lister(writer, collection);
  ArchiveWalkCounters archives;
  std::string directory, pattern;
  split_filespec(operands[0].c_str(), directory, pattern);
  os::watch_interruptions();
  const bool completed = walk_archives(directory, pattern, walk, archives, [&](const ArchiveFile& file) {
    lister.begin(file.path);
    read_archive_directory(file.kind, file.stream, file.path.c_str(), patterns, lister, walk.quiet);
  });
  // When the walk does not complete, members still in the collection are not printed, and there is
  // no summary.
  if (!completed) return 1;
  // sorting is tested afresh because the lister may have cleared it during the walk.
  if (sorting) {
    collection.sort(keys);
    collection.write_all(writer);
  }
  if (summary) {
    print_summary(60, lister.listed, lister.examined);
    print_summary(73, archives.selected, archives.examined);
  }
  return 0;
}

}  // namespace
}  // namespace zvx

int main(int argc, char** argv) { return zvx::guarded_main(argc, argv, zvx::run); }
