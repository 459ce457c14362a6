// Packlist's listing: the member line, the sort keys and the collection of
// members that a sorted listing prints at the end.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "archive/archive.h"

namespace zvx::packlist {

struct LineOptions {
  bool bare = false;          // no date, sizes or attributes
  bool full_names = true;     // the member's name with its directory part
  bool show_path = true;      // "(archive) " before the name
  bool local_format = false;  // the locale's date form
  bool terminal = false;      // control characters of names (archives and members) shown as "?"
};

// Builds and writes listing lines, in colour where colours are on.
class LineWriter {
 public:
  explicit LineWriter(const LineOptions& options) : options_(options) {}
  // The text of one line, without colour and line end.
  const std::string& format(const ArchiveEntry& entry, const std::string& archive_path);
  void write(const ArchiveEntry& entry, const std::string& archive_path);

 private:
  const LineOptions& options_;
  std::string line_;
  std::uint32_t cached_stamp_ = 0;
  std::string cached_time_;
  bool cache_valid_ = false;
};

// A size right-aligned and digit-grouped in 13 characters, wider only as far
// as the number itself needs.
std::string size_field(std::uint64_t value);
// Names as a terminal may show them: control characters (C0, DEL and C1,
// also UTF-8 encoded) become "?".
void append_safe_name(std::string& out, const char* name);

// Up to five keys: a letter (N, E, D, S, G, A; 0 for an empty slot) and a
// direction (+1 ascending, -1 descending).
struct SortKeys {
  struct Slot {
    char key = 0;
    int direction = 1;
  };
  Slot slots[5];
  // Reads the letters of /O from text up to terminator or NUL into a
  // cleared set of slots. False with `bad` at the first character that is
  // not a key letter; a letter already in a slot keeps that slot.
  bool parse(const char* text, int terminator, const char*& end, char& bad);
};

// One collected member.
struct Collected {
  std::uint16_t date, time, attributes;
  std::uint64_t packed, unpacked;
  std::uint32_t archive;  // index into the collection's archive paths
  std::string name;
  std::uint32_t base;       // where the base name starts in name
  std::uint32_t extension;  // the last "." of name, or its end
  std::uint64_t sequence;   // order found over the whole run
};

// The members of a sorted listing. Capacity starts at 1 and grows by
// doubling below 256, by four times below 65,536, then by 65,536.
class Collection {
 public:
  // memory_limit caps the bytes the collection may hold (tests use it to
  // stand for a machine out of memory).
  explicit Collection(std::size_t memory_limit = SIZE_MAX) : limit_(memory_limit) {}
  // Sets the archive the next members come from.
  bool begin_archive(const std::string& path);
  // Copies an entry in; false when memory ran out (nothing was added).
  bool add(const ArchiveEntry& entry, std::uint64_t sequence);
  // Sorts by the keys (the sequence number last) and writes every member,
  // releasing it; the collection is empty afterwards.
  void sort(const SortKeys& keys);
  void write_all(LineWriter& writer);
  std::size_t size() const { return entries_.size(); }
  std::size_t capacity() const { return capacity_; }

 private:
  bool reserve_more();
  std::size_t limit_;
  std::size_t used_ = 0;
  std::size_t capacity_ = 0;
  std::vector<std::unique_ptr<Collected>> entries_;
  std::vector<std::string> archives_;
};

}  // namespace zvx::packlist
