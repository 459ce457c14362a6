/*
 * Writes batches of records to two kinds of Sink: a folder of rotated log files, and a status file
 * that holds the last record. The start functions build a sink and open its files, so a caller
 * gets either a sink ready for write() or null. Both kinds send their data through
 * Sink::write_fully(), which keeps trying until all bytes are out or the error is fatal. In a log
 * folder, write() tracks the file's size to decide when open_current() moves to the next file, and
 * clean_up() then deletes old ones. finish() makes the last commit where records were not
 * committed as they came.
 */
#include "sinks.h"

#include <algorithm>
#include <iostream>

#include "con/messages.h"
#include "label/label.h"
#include "platform/process.h"
#include "rtl/strings.h"
#include "rtl/time.h"

namespace zvx {

void report_failure(os::APIRET code, const std::string& name) {
  write_seconds_label(std::cerr, true);
  print_file_error(static_cast<int>(code), name.c_str());
}

Sink::~Sink() = default;

namespace {

constexpr unsigned retry_pause_ms = 10000;
// With a pause of ten seconds between tries, a lasting failure is reported at about every sixtieth
// try.
constexpr auto report_interval = std::chrono::minutes(10);

// Errors that waiting is not expected to cure. Others, such as a full disc, are retried for as
// long as they last.
bool is_fatal_write_error(os::APIRET code) {
  return code == os::ERROR_INVALID_HANDLE || code == os::ERROR_FILE_TOO_LARGE || code == os::ERROR_INVALID_PARAMETER;
}

}  // namespace

bool Sink::write_fully(os::FileHandle handle, const char* data, std::size_t size, const std::string& name) {
  std::size_t written = 0;
  while (written < size) {
    std::size_t count = 0;
    const os::APIRET rc = os::write_part(handle, data + written, size - written, count);
    // Added before the result is looked at: bytes that went out along with an error must not be
    // sent again by the next try.
    written += count;
    if (rc == os::NO_ERROR) {
      if (count == 0) continue;
      // Only real progress ends a run of failures; the next failure is then reported at once, even
      // within the interval.
      reported_ = false;
      continue;
    }
    const auto now = std::chrono::steady_clock::now();
    if (is_fatal_write_error(rc) || !reported_ || now - last_report_ >= report_interval) {
      report_failure(rc, name);
      reported_ = true;
      last_report_ = now;
    }
    if (is_fatal_write_error(rc)) return false;
    os::sleep_milliseconds(retry_pause_ms);
  }
  return true;
}

bool Sink::commit(os::FileHandle handle, const std::string& name) {
  if (const os::APIRET rc = os::commit_file(handle)) {
    report_failure(rc, name);
    return false;
  }
  return true;
}

namespace {

constexpr char lock_name[] = "rotor.lck";
constexpr std::size_t long_name_digits = 15;  // 20240301T120000
constexpr std::size_t short_name_digits = 8;  // base 36

// Whether a name is one of the two forms Rotor gives its log files (the
// extension in any case): only those are ever deleted.
bool is_log_name(const std::string& name) {
  const auto digit = [](char c) { return c >= '0' && c <= '9'; };
  const auto base36 = [&](char c) { return digit(c) || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); };
  // The length is compared first, so that name + stem lies inside the string and the loops below
  // have all the characters they index.
  const auto has_extension = [&](std::size_t stem) {
    return name.size() == stem + 4 && stricmp(name.c_str() + stem, ".log") == 0;
  };
  if (has_extension(short_name_digits)) return std::all_of(name.begin(), name.begin() + 8, base36);
  if (!has_extension(long_name_digits)) return false;
  for (std::size_t i = 0; i < long_name_digits; ++i)
    if (i == 8 ? name[i] != 'T' : !digit(name[i])) return false;
  return true;
}

// Must give a name that is_log_name() accepts, or the file would never be pruned. A short name is
// the time as 32 bits in base 36, which needs at most seven digits: 1000000000 becomes
// 00GJDGXS.log. A long name of another length, as from a five-digit year, gives an empty string,
// which open_current() reports.
std::string log_name(time_value now, bool short_names) {
  if (short_names) {
    static const char digits[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
    auto value = static_cast<std::uint32_t>(now);
    std::string name(short_name_digits, '0');
    for (std::size_t i = short_name_digits; i > 0 && value != 0; --i, value /= 36) name[i - 1] = digits[value % 36];
    return name + ".log";
  }
  tm record;
  char text[32];
  if (!gmtime_r(&now, &record)) return {};
  const std::size_t n = strftime(text, sizeof text, "%Y%m%dT%H%M%S", &record);
  return n == long_name_digits ? std::string(text, n) + ".log" : std::string();
}

class LogFolder final : public Sink {
 public:
  LogFolder(std::string folder, const SinkSettings& settings) : folder_(std::move(folder)), settings_(settings) {
    // A total below the size of one file is raised to it: 10 with a file size of 100 becomes 100.
    settings_.total_size = std::max(settings_.total_size, settings_.file_size);
  }
  ~LogFolder() override {
    if (current_ != os::no_handle) os::close_file(current_);
    if (lock_ != os::no_handle) os::close_file(lock_);
    if (dir_ != os::no_handle) os::close_directory(dir_);
  }

  // The lock is taken before any log file is touched, so a second Rotor is refused without a
  // trace. clean_up() comes last because it needs the identity of the current file to spare it.
  bool start() {
    if (const os::APIRET rc = os::open_directory(folder_.c_str(), dir_)) {
      report_failure(rc, folder_);
      return false;
    }
    // Held for Rotor's life; the kernel drops it when Rotor ends, however.
    os::OpenRequest lock{.access = os::Access::write, .create_if_missing = true, .share = os::Share::deny_read_write};
    if (const os::APIRET rc = os::open_file_at(dir_, lock_name, lock, lock_)) {
      report_failure(rc, folder_ + lock_name);
      return false;
    }
    return open_current(time(nullptr)) && clean_up();
  }

  bool write(const Batch& batch) override {
    // The ends are offsets from the start of the batch. With a file size of 1000, an empty file
    // and ends 300, 600, 900: 300 + 512 fits, 600 + 512 does not, so 600 bytes are written, a new
    // file is opened and the last 300 go there.
    std::size_t start = 0, record = 0;
    time_value now = 0;
    bool now_read = false;
    while (record < batch.ends.size()) {
      // The records up to the one after which a new file is due.
      std::uint64_t size = size_;
      std::size_t end = record;
      bool due = false;
      while (end < batch.ends.size() && !due) {
        size += batch.ends[end] - (end == 0 ? 0 : batch.ends[end - 1]);
        ++end;
        // Room for a full record is asked for, whatever the length of the next one, so a file may
        // end a little short of its limit.
        due = size + record_limit > settings_.file_size;
      }
      // Within the second the current file was started, a new one would
      // get its name: the current file goes on until a later second. All
      // records of a batch arrived at once, so the clock is read once.
      if (due && !now_read) {
        now = time(nullptr);
        now_read = true;
      }
      // This also holds after a rotation in this loop, as opened_at_ is then `now`: one batch
      // starts at most one new file.
      if (due && now == opened_at_) {
        end = batch.ends.size();
        size = size_ + (batch.size() - start);
        due = false;
      }
      const std::size_t stop = batch.ends[end - 1];
      if (!write_fully(current_, batch.data + start, stop - start, current_path_)) return false;
      size_ = size;
      start = stop;
      record = end;
      if (commit_each_record_ && !commit(current_, current_path_)) return false;
      if (due && !(open_current(now) && clean_up())) return false;
    }
    return true;
  }

  bool finish() override { return commit_each_record_ || commit(current_, current_path_); }

 private:
  // Opens the log file named after `now` (appending when it exists) and
  // makes it current; the finished one is committed and closed.
  bool open_current(time_value now) {
    const std::string name = log_name(now, settings_.short_names);
    const std::string path = folder_ + name;
    if (name.empty()) {
      report_failure(os::ERROR_INVALID_NAME, folder_);
      return false;
    }
    os::OpenRequest request{.access = os::Access::write, .create_if_missing = true, .append = true};
    os::FileHandle handle = os::no_handle;
    os::FileStatus status;
    os::APIRET rc = os::open_file_at(dir_, name.c_str(), request, handle);
    if (rc == os::NO_ERROR) rc = os::query_file_status(handle, status);
    if (rc != os::NO_ERROR) {
      if (handle != os::no_handle) os::close_file(handle);
      report_failure(rc, path);
      return false;
    }
    // The old file is let go only after the new one is open and its status known, so a failure
    // above leaves the current file and its fields as they were.
    if (current_ != os::no_handle) {
      if (!commit_each_record_) commit(current_, current_path_);
      os::close_file(current_);
    }
    current_ = handle;
    current_path_ = path;
    current_device_ = status.device;
    current_inode_ = status.inode;
    size_ = status.size;
    opened_at_ = now;
    return true;
  }

  // Deletes the oldest of Rotor's own log files until the folder is within
  // its total size or one file is left; never the file being written.
  bool clean_up() {
    std::vector<os::DirectoryEntry> entries;
    if (const os::APIRET rc = os::read_directory(dir_, false, os::EntryDetail::full, entries)) {
      report_failure(rc, folder_ + "*.log");
      return false;
    }
    std::uint64_t total = 0;
    std::vector<const os::DirectoryEntry*> logs;
    for (const os::DirectoryEntry& entry : entries) {
      constexpr std::uint8_t not_plain = os::file_hidden | os::file_system | os::file_directory;
      if ((entry.status.attributes & not_plain) || !is_log_name(entry.name)) continue;
      total += entry.status.size;
      logs.push_back(&entry);
    }
    if (total <= settings_.total_size) return true;
    // Write time comes before the name because the long and short name forms do not sort together
    // by age.
    std::sort(logs.begin(), logs.end(), [](const os::DirectoryEntry* a, const os::DirectoryEntry* b) {
      const os::FileTime &x = a->status.write, &y = b->status.write;
      if (x.seconds != y.seconds) return x.seconds < y.seconds;
      if (x.nanoseconds != y.nanoseconds) return x.nanoseconds < y.nanoseconds;
      return a->name < b->name;
    });
    std::size_t left = logs.size();
    for (const os::DirectoryEntry* entry : logs) {
      if (total <= settings_.total_size || left <= 1) break;
      // The current file is known by device and inode, not by name. It stays counted in total and
      // left, since it takes up space too.
      if (entry->status.inode == current_inode_ && entry->status.device == current_device_) continue;
      const std::string path = folder_ + entry->name;
      write_seconds_label(std::cerr, true);
      std::cerr << "Deleting \"" << path << "\" to free up " << entry->status.size << " bytes." << std::endl;
      // A failed deletion ends this round of pruning but not the logging: the result is still
      // true.
      if (const os::APIRET rc = os::delete_entry(dir_, entry->name.c_str())) {
        report_failure(rc, path);
        break;
      }
      total -= entry->status.size;
      --left;
    }
    return true;
  }

  std::string folder_;
  SinkSettings settings_;
  os::DirHandle dir_ = os::no_handle;
  os::FileHandle lock_ = os::no_handle;
  os::FileHandle current_ = os::no_handle;
  std::string current_path_;
  std::uint64_t current_device_ = 0, current_inode_ = 0;
  std::uint64_t size_ = 0;
  time_value opened_at_ = 0;
};

class StatusFile final : public Sink {
 public:
  StatusFile(std::string path, const SinkSettings& settings) : path_(std::move(path)), settings_(settings) {}
  ~StatusFile() override {
    if (handle_ != os::no_handle) os::close_file(handle_);
  }

  bool start() {
    os::OpenRequest request{.access = os::Access::write, .create_if_missing = true, .share = os::Share::deny_read_write};
    if (const os::APIRET rc = os::open_file(path_.c_str(), request, handle_)) {
      report_failure(rc, path_);
      return false;
    }
    return true;
  }

  // Only the last record of a batch is kept: it replaces what the file held.
  bool write(const Batch& batch) override {
    const std::size_t count = batch.ends.size();
    // The last record starts where the one before it ends: for ends 6, 13, 19 it is the 6 bytes
    // from 13. The batch must hold at least one record.
    const std::size_t start = count > 1 ? batch.ends[count - 2] : 0;
    const std::size_t length = batch.ends.back() - start;
    std::uint64_t position = 0;
    os::APIRET rc = os::seek_file(handle_, 0, os::SeekFrom::begin, position);
    // Written first and cut to length afterwards: cutting first would leave the file empty while a
    // write waits for space. write_fully() has reported its own failure, hence the direct return.
    if (rc == os::NO_ERROR && !write_fully(handle_, batch.data + start, length, path_)) return false;
    if (rc == os::NO_ERROR) rc = os::set_file_size(handle_, length);
    if (rc != os::NO_ERROR) {
      report_failure(rc, path_);
      return false;
    }
    return !commit_each_record_ || commit(handle_, path_);
  }

  bool finish() override { return commit_each_record_ || commit(handle_, path_); }

 private:
  std::string path_;
  SinkSettings settings_;
  os::FileHandle handle_ = os::no_handle;
};

}  // namespace

std::unique_ptr<Sink> start_log_folder(const std::string& folder, const SinkSettings& settings) {
  auto sink = std::make_unique<LogFolder>(folder, settings);
  // On failure the destructor closes whatever start() had opened, the lock included.
  if (!sink->start()) return nullptr;
  return sink;
}

std::unique_ptr<Sink> start_status_file(const std::string& path, const SinkSettings& settings) {
  auto sink = std::make_unique<StatusFile>(path, settings);
  if (!sink->start()) return nullptr;
  return sink;
}

}  // namespace zvx
