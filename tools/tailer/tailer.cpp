// TAILER: follows a log folder: copies to standard output whatever is added
// to its newest log file, and moves on to the next file when a new one is
// started. Runs until it is stopped or an error occurs.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "con/messages.h"
#include "frame/frame.h"
#include "frame/walk.h"
#include "platform/files.h"
#include "platform/process.h"
#include "rtl/fnmatch.h"
#include "rtl/strings.h"

namespace zvx {
namespace {

const char notice[] = "TAILER (zvx) 1.0 - follows a folder of log files. Copyright (C) 2026 the zvx developers.";
const char usage[] = "TAILER [/?] [/ALL] [/LAST] Directory/[Namespec]";

enum : std::uint32_t { start_new = 0, start_all = 1, start_last = 2 };
std::uint32_t start_mode = start_new;

const Switch switches[] = {
    choice_switch("ALL", start_mode, start_all),
    choice_switch("LAST", start_mode, start_last),
};

// Pauses after a pass: the first after an active one, then longer and
// longer while nothing comes.
constexpr unsigned pauses_ms[] = {100, 500, 1000, 2000, 3000, 5000, 10000};

// Where a file stands in the order of following: its last write, then its
// path without regard to case.
struct Key {
  std::int64_t seconds = 0;
  std::uint32_t nanoseconds = 0;
  std::string path;
};

int compare(const Key& a, const Key& b) {
  if (a.seconds != b.seconds) return a.seconds < b.seconds ? -1 : 1;
  if (a.nanoseconds != b.nanoseconds) return a.nanoseconds < b.nanoseconds ? -1 : 1;
  return stricmp(a.path.c_str(), b.path.c_str());
}

struct Listed {
  Key key;
  std::string name;
  std::uint64_t size;
};

class Follower {
 public:
  Follower(std::string folder, std::string pattern) : folder_(std::move(folder)), pattern_(std::move(pattern)) {}

  // One pass; returns 1 for a failure (reported), else 0, and tells whether
  // anything was copied.
  int pass(bool& active) {
    active = false;
    os::DirHandle dir = os::no_handle;
    std::vector<Listed> files;
    os::APIRET rc = os::open_directory(folder_.c_str(), dir);
    if (rc == os::NO_ERROR) rc = list(dir, files);
    if (rc != os::NO_ERROR) {
      if (dir != os::no_handle) os::close_directory(dir);
      print_file_error(static_cast<int>(rc), (folder_ + pattern_).c_str());
      return 1;
    }
    int status = 0;
    for (const Listed& file : files) {
      // Everything from the position on, compared as the list is sorted, so
      // a newer file with a smaller name is never passed over.
      if (compare(file.key, position_) < 0) continue;
      if (first_pass_ && start_mode == start_new) {
        offset_ = file.size;
      } else if (first_pass_ && start_mode == start_last) {
        offset_ = 0;
        active = true;
      } else {
        bool copied = false;
        bool vanished = false;
        status = copy(dir, file, copied, vanished);
        if (status != 0) break;
        if (vanished) continue;  // deleted since the listing
        active = active || copied;
      }
      position_ = file.key;
    }
    os::close_directory(dir);
    first_pass_ = false;
    return status;
  }

 private:
  os::APIRET list(os::DirHandle dir, std::vector<Listed>& files) {
    std::vector<os::DirectoryEntry> entries;
    if (const os::APIRET rc = os::read_directory(dir, false, os::EntryDetail::full, entries)) return rc;
    for (os::DirectoryEntry& entry : entries) {
      // Plain files: read-only and archived ones, no hidden or system files
      // and no folders.
      if (!passes_mask(entry.status.attributes, 0x21) || fnmatch(pattern_.c_str(), entry.name.c_str(), 0) != 0)
        continue;
      files.push_back({{entry.status.write.seconds, entry.status.write.nanoseconds, folder_ + entry.name},
                       std::move(entry.name),
                       entry.status.size});
    }
    if (files.empty()) return os::ERROR_NO_MORE_FILES;
    std::sort(files.begin(), files.end(), [](const Listed& a, const Listed& b) { return compare(a.key, b.key) < 0; });
    return os::NO_ERROR;
  }

  int copy(os::DirHandle dir, const Listed& file, bool& copied, bool& vanished) {
    os::FileHandle handle = os::no_handle;
    os::APIRET rc = os::open_file_at(dir, file.name.c_str(), os::OpenRequest{}, handle);
    if (rc == os::ERROR_FILE_NOT_FOUND) {
      vanished = true;
      return 0;
    }
    if (stricmp(file.key.path.c_str(), position_.path.c_str()) != 0) offset_ = 0;
    std::uint64_t position = 0;
    if (rc == os::NO_ERROR) rc = os::seek_file(handle, static_cast<std::int64_t>(offset_), os::SeekFrom::begin, position);
    while (rc == os::NO_ERROR) {
      std::size_t count = 0;
      rc = os::read_file(handle, buffer_.get(), piece, count);
      if (rc != os::NO_ERROR || count == 0) break;
      rc = os::write_output(os::standard_handle(1), buffer_.get(), count);
      offset_ += count;
      copied = true;
    }
    if (handle != os::no_handle) os::close_file(handle);
    if (rc != os::NO_ERROR) {
      print_file_error(static_cast<int>(rc), file.key.path.c_str());
      return 1;
    }
    return 0;
  }

  static constexpr std::size_t piece = 65536;
  std::string folder_, pattern_;
  Key position_;
  std::uint64_t offset_ = 0;
  bool first_pass_ = true;
  std::unique_ptr<char[]> buffer_ = std::make_unique<char[]>(piece);
};

int run(int argc, char** argv) {
  os::report_write_failures_as_errors();
  const char* argument = nullptr;
  const ProgramInfo program{.help_number = 249, .notice = notice, .usage = usage, .switches = switches, .uses_ctype = true};
  const int status = parse_command_line(argc, argv, program, [&](const char* operand) {
    if (argument) {
      print_error_message(3, operand, usage);
      return false;
    }
    argument = operand;
    return true;
  });
  if (status != frame_continue) return status;
  if (!argument) {
    print_error_message(38, usage);
    return 1;
  }
  std::string folder, pattern;
  split_filespec(argument, folder, pattern);
  if (pattern == "*" && folder.size() == std::strlen(argument)) pattern = "*.LOG";
  Follower follower(folder, pattern);
  std::size_t pause = 0;
  for (;;) {
    bool active = false;
    if (follower.pass(active) != 0) return 1;
    pause = active ? 0 : std::min(pause + 1, std::size(pauses_ms) - 1);
    os::sleep_milliseconds(pauses_ms[pause]);
  }
}

}  // namespace
}  // namespace zvx

int main(int argc, char** argv) { return zvx::guarded_main(argc, argv, zvx::run); }
