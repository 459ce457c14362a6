// Archive directories: the members of ARC, ARJ, LZH, RAR, ZIP, ZOO and tar
// archives, read from their headers without decompressing anything.
//
// Every reader works on a ByteStream (a file or a memory buffer) and obeys
// one rule: every field it reads lies inside the header it holds, it only
// ever moves forward through the archive once it has found the directory,
// and each member costs at least one byte of input, so the number of members
// is bounded by the input's size. A damaged or truncated archive ends
// quietly after the members already delivered.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "archive/stream.h"
#include "platform/files.h"

namespace zvx {

// Which reader reads a file. by_extension: chosen by the file's extension.
enum class ArchiveKind : std::uint8_t { by_extension = 0, arc, arj, lzh, rar, zip, zoo, tar };

// One member as the readers report it; valid only during the consumer call.
struct ArchiveEntry {
  const char* name;       // as stored, with its directory part; NUL-terminated
  const char* base_name;  // the part of name after its directory (inside name)
  std::uint64_t unpacked_size;
  std::uint64_t packed_size;
  std::uint16_t date;  // (year - 1980) << 9 | month << 5 | day
  std::uint16_t time;  // hour << 11 | minute << 5 | second / 2
  std::uint16_t attributes;  // 0x01 R, 0x02 H, 0x04 S, 0x08 V, 0x10 D, 0x20 A
};

// The member patterns; a member is selected when its base name matches one
// of them (fnmatch, without regard to case). Empty means "*".
using FilespecList = std::vector<std::string>;

class EntryConsumer {
 public:
  virtual ~EntryConsumer() = default;
  // Once per member, in archive order.
  virtual void on_entry(const ArchiveEntry& entry, bool selected) = 0;
};

// Reads the directory of one archive from the stream's current position.
// Message 31 (unless quiet) when the stream holds no archive of the kind or
// a variant of it that is not read; `path` is used only in reports.
void read_archive_directory(ArchiveKind kind, ByteStream& stream, const char* path, const FilespecList& patterns,
                            EntryConsumer& consumer, bool quiet);

// The forced kind if it is set, else the kind of the file name's extension
// (text after its last "."; arc/pak, arj, lzh/lha, rar, zip, zoo, tar, any
// case), else by_extension for none.
ArchiveKind choose_archive_kind(const char* file_name, ArchiveKind forced);

// A kind's name ("arc" ... "tar", any case); an empty name is by_extension.
// False for anything else.
bool parse_archive_kind(const std::string& text, ArchiveKind& kind);

class ArgumentCursor;

// The /T switch: an optional ":" or "=", then a kind name up to the end of
// the switch, stored in `kind`. Message 23 (with `usage`) and false for a
// name that is no kind.
bool read_archive_kind_switch(ArgumentCursor& cursor, ArchiveKind& kind, const char* usage);

// The archive walk of Packlist and Packtouch.
struct ArchiveWalkSettings {
  std::uint32_t files = 0x21;    // /A mask for archive files
  std::uint32_t descent = 0x21;  // /S mask for subdirectories
  std::uint32_t quiet = 0;       // /E
  ArchiveKind forced = ArchiveKind::by_extension;
};

struct ArchiveWalkCounters {
  std::uint32_t examined = 0;  // archive files the searches returned
  std::uint32_t selected = 0;  // those that passed /A and the pattern
};

// One opened archive file, handed to the program's step.
struct ArchiveFile {
  const std::string& path;
  const char* name;  // the entry's own name
  ByteStream& stream;
  os::FileHandle handle;  // open for reading
  const os::FileStatus& status;
  ArchiveKind kind;
};

// Walks the archive files of a directory part and pattern (subdirectories
// first when /S allows), opens each selected file read-only, chooses its
// kind (message 46 when there is none) and runs `per_archive`. Files that
// cannot be opened are reported unless quiet. False when the walk was
// stopped (an interruption).
bool walk_archives(const std::string& directory, const std::string& pattern, const ArchiveWalkSettings& settings,
                   ArchiveWalkCounters& counters, const std::function<void(const ArchiveFile&)>& per_archive);

}  // namespace zvx
