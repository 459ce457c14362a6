// Captioner's rows apart from the window: which files are listed (the
// suite's walk with the /A and /S masks), what each row holds, when an edited
// description is written, and how problems met while listing are reported.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "aid/attributes.h"
#include "captioner/subject.h"
#include "platform/errors.h"
#include "platform/files.h"
#include "platform/nls.h"

namespace zvx::captioner {

// One row: a file with its three dates and times, its size and its
// description.
struct FileRow {
  ContainerDate write_date, access_date, creation_date;
  ContainerTime write_time, access_time, creation_time;
  std::uint32_t size = 0;  // bytes; a larger file shows 4294967295
  std::string path;        // directory part and name, as the walk built them
  std::string description;
  // The description as the file holds it (as read, or as last written), so
  // that an edit is written only when it changed the text.
  std::string stored;
  bool changed = false;  // set by an edit, never cleared
  // The dates and times as the columns show them (format_rows fills them).
  std::string shown[6];  // write date, write time, access date, access time, creation date, creation time
};

// Fills a row's shown dates and times.
void format_row(FileRow& row, const os::TimeConventions& country);

// A date and a time as the user's country settings write them: the order
// of day, month and year and the separators of the locale, a 12-hour clock
// where it has one; the C locale gives 2024-03-05 and 19:08:10.
std::string format_date(const ContainerDate& date, const os::TimeConventions& country);
std::string format_time(const ContainerTime& time, const os::TimeConventions& country);

// A row for a directory entry, without its description.
FileRow make_row(const std::string& path, const os::FileStatus& status);

// What could not be read while listing: the system's code and the name.
struct Problem {
  os::APIRET code = 0;
  std::string name;
};

struct ListSettings {
  // The /A mask: plain, read-only and archived files and directories ("."
  // and ".." among them); no hidden or system entries.
  AttributeMask files = 0x31;
  // The /S mask: no descent.
  AttributeMask descent = 0x21;
};

// Lists one operand (a directory part and a pattern): every selected entry
// becomes a row, its description read, and is handed to `add`. "." and ".."
// are listed whenever directories are. A directory that cannot be searched
// and a description that cannot be read are added to `problems` (the row is
// kept with an empty description); a pattern that matches nothing is
// silent. Subdirectories the /S mask admits come first, deepest first.
void list_files(const std::string& directory, const std::string& pattern, const ListSettings& settings,
                std::vector<Problem>& problems, const std::function<void(FileRow&&)>& add);

// The orders of the Sort menu, by its item identifiers. Names compare
// without regard to case; dates, times and sizes ascend; ties keep the
// order of the full path names.
enum class SortKey {
  base_name = 2001,
  extension,
  full_path,
  last_write,
  last_access,
  creation,
  size,
};
bool sorts_before(SortKey key, const FileRow& a, const FileRow& b);

// The end of an edit of a row's description: writes it when the text differs
// from the stored one. Returns 0 or the system's code (the row then keeps
// the edited text, and the next end of an edit tries again).
os::APIRET finish_edit(FileRow& row);

// The lines that report several problems in one box: the first `shown`
// names, each with the system's reason.
std::string problem_summary(const std::vector<Problem>& problems, std::size_t shown = 5);

}  // namespace zvx::captioner
