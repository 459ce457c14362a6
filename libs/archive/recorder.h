// Test helpers: members as plain values, read from files or memory.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "archive/archive.h"
#include "support/run.h"
#include "support/scratch.h"

namespace zvx::test {

struct Member {
  std::string name, base_name;
  std::uint64_t unpacked = 0, packed = 0;
  std::uint16_t date = 0, time = 0, attributes = 0;
  bool selected = false;
  bool operator==(const Member&) const = default;
};

// Lets a failed assertion print the member's values in readable form.
inline std::ostream& operator<<(std::ostream& out, const Member& m) {
  return out << "{" << m.name << " base=" << m.base_name << " " << m.unpacked << "/" << m.packed << " date=" << m.date
             << " time=" << m.time << " attr=" << m.attributes << "}";
}

class Recorder : public EntryConsumer {
 public:
  void on_entry(const ArchiveEntry& e, bool selected) override {
    // The values are matched to Member's fields by position, so the order here must follow the
    // declaration there.
    members.push_back({e.name, e.base_name, e.unpacked_size, e.packed_size, e.date, e.time, e.attributes, selected});
  }
  std::vector<Member> members;
};

inline std::vector<Member> read_memory(ArchiveKind kind, const std::string& bytes, const FilespecList& patterns = {}) {
  // The stream borrows the bytes, which must outlive the read; a temporary argument does, as it
  // lives until the call returns. The final true below keeps the reader quiet about input it
  // cannot list.
  ByteStream stream(bytes.data(), bytes.size());
  Recorder recorder;
  read_archive_directory(kind, stream, "memory", patterns, recorder, true);
  return recorder.members;
}

inline std::vector<Member> read_path(ArchiveKind kind, const std::string& path) {
  os::FileHandle handle = os::no_handle;
  // A file that cannot be opened gives an empty list, just like an archive without members, so
  // callers should check the count they expect.
  if (os::open_file(path.c_str(), {}, handle) != os::NO_ERROR) return {};
  ByteStream stream(handle);
  Recorder recorder;
  read_archive_directory(kind, stream, path.c_str(), {}, recorder, true);
  // The stream is still in scope but does no more reading, so the handle can be closed.
  os::close_file(handle);
  return recorder.members;
}

inline std::string testdata(const std::string& name) { return source_dir() + "/libs/archive/testdata/" + name; }

}  // namespace zvx::test
