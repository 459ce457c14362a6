// Where Rotor's records go: log folders of rotated, size-limited files, and
// status files that hold only the last record.
#pragma once
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/files.h"

namespace zvx {

// The longest record: a line, or this many bytes of a longer one.
inline constexpr std::size_t record_limit = 512;

// Complete records that arrived together, one after another in `data`.
struct Batch {
  const char* data = nullptr;
  std::vector<std::size_t> ends;  // the offset after each record
  bool empty() const { return ends.empty(); }
  std::size_t size() const { return ends.empty() ? 0 : ends.back(); }
};

struct SinkSettings {
  std::uint64_t file_size = 1048576;
  std::uint64_t total_size = 16777216;
  bool short_names = false;
};

// Each sink reports its own failures (on standard error, after a seconds
// label) and answers false when Rotor must end with status 1.
class Sink {
 public:
  virtual ~Sink();
  virtual bool write(const Batch& batch) = 0;
  // At the end of input: commits what is not committed yet.
  virtual bool finish() = 0;
  // With it set (the default) every batch of records is committed to the
  // disc before the next is read; without it each log file is committed
  // when it is finished, and everything at the end.
  void commit_each_record(bool set) { commit_each_record_ = set; }

 protected:
  // Writes size bytes with retries: a full disc, a quota, an I/O error or
  // an interruption is reported (the first time, then once every 10
  // minutes) and tried again every 10 seconds, continuing after what the
  // system took, so nothing is lost or written twice. A bad handle, a file
  // too large or an invalid argument is fatal: false.
  bool write_fully(os::FileHandle handle, const char* data, std::size_t size, const std::string& name);
  bool commit(os::FileHandle handle, const std::string& name);
  bool commit_each_record_ = true;

 private:
  std::chrono::steady_clock::time_point last_report_{};
  bool reported_ = false;
};

// Starts a log folder: locks it, opens a new current log file, cleans up.
// Null after a failure, which has been reported.
std::unique_ptr<Sink> start_log_folder(const std::string& folder, const SinkSettings& settings);
// Opens a status file (created if missing, locked, never through a link).
std::unique_ptr<Sink> start_status_file(const std::string& path, const SinkSettings& settings);

// Reports a failure on a named object: a seconds label, the error text and
// the quoted name.
void report_failure(os::APIRET code, const std::string& name);

}  // namespace zvx
