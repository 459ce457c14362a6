#include "captioner/listing.h"

#include <algorithm>

#include "frame/walk.h"
#include "platform/messages.h"

namespace zvx::captioner {

FileRow make_row(const std::string& path, const os::FileStatus& status) {
  FileRow row;
  row.write_date = unpack_date(status.write_date);
  row.write_time = unpack_time(status.write_time);
  row.access_date = unpack_date(status.access_date);
  row.access_time = unpack_time(status.access_time);
  row.creation_date = unpack_date(status.creation_date);
  row.creation_time = unpack_time(status.creation_time);
  row.size = static_cast<std::uint32_t>(std::min<std::uint64_t>(status.size, 0xFFFFFFFFu));
  row.path = path;
  return row;
}

void list_files(const std::string& directory, const std::string& pattern, const ListSettings& settings,
                std::vector<Problem>& problems, const std::function<void(FileRow&&)>& add) {
  WalkSettings walk;
  walk.files = settings.files;
  walk.descent = settings.descent;
  walk.skip_dot_entries = false;
  WalkActions actions;
  actions.file = [&](const WalkEntry& entry) {
    FileRow row = make_row(entry.path, entry.status);
    if (const os::APIRET rc = read_subject(entry.path, row.description)) {
      row.description.clear();
      problems.push_back({rc, entry.path});
    }
    row.stored = row.description;
    add(std::move(row));
    return true;
  };
  actions.search_failed = [&](os::APIRET rc, const std::string& dir, const std::string& pat) {
    if (rc != os::ERROR_NO_MORE_FILES) problems.push_back({rc, dir + pat});
  };
  WalkCounters counters;
  walk_filespec(directory, pattern, walk, counters, actions);
}

os::APIRET finish_edit(FileRow& row) {
  if (!row.changed || row.description == row.stored) return os::NO_ERROR;
  const os::APIRET rc = write_subject(row.path, row.description);
  if (rc == os::NO_ERROR) row.stored = row.description;
  return rc;
}

namespace {

std::string system_text(os::APIRET code) {
  char buffer[512];
  std::size_t length = 0;
  if (os::get_message(nullptr, 0, buffer, sizeof buffer, code, "OSO001.msg", length) != os::NO_ERROR)
    return "system error " + std::to_string(code);
  std::string text(buffer, length);
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
  return text;
}

}  // namespace

std::string problem_summary(const std::vector<Problem>& problems, std::size_t shown) {
  std::string text;
  const std::size_t listed = std::min(shown, problems.size());
  for (std::size_t i = 0; i < listed; ++i) {
    if (i) text += '\n';
    text += problems[i].name + ": " + system_text(problems[i].code);
  }
  return text;
}

}  // namespace zvx::captioner
