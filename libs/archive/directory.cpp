// The dispatch to the readers, the delivery of members and the kinds.
#include <cctype>
#include <cstring>

#include "archive/reader.h"
#include "con/messages.h"
#include "platform/files.h"
#include "rtl/fnmatch.h"

namespace zvx {
namespace archive {

// Routes an archive to the reader for its kind and hands each member that reader delivers to a
// consumer. choose_archive_kind settles the kind from a forced value or the extension, and
// read_archive_directory wraps stream, path and one Delivery in a context for the matching reader.
// Readers take fields from a Header, convert times, modes and names with the helpers here, then
// call deliver, which matches the patterns.
std::string_view Header::text(std::size_t at, std::size_t n) const {
  if (at >= bytes_.size()) return {};
  // The check above keeps this subtraction from wrapping.
  n = std::min(n, bytes_.size() - at);
  const auto* start = reinterpret_cast<const char*>(bytes_.data() + at);
  const void* nul = std::memchr(start, 0, n);
  // The view points into bytes_, so it must not be used after bytes_ is resized.
  return {start, nul ? static_cast<std::size_t>(static_cast<const char*>(nul) - start) : n};
}

void Delivery::deliver(std::string_view name, std::size_t base, std::uint64_t unpacked, std::uint64_t packed,
                       std::uint16_t date, std::uint16_t time, std::uint16_t attributes) {
  // Names are NUL-terminated: text after a NUL byte is not part of them.
  name = name.substr(0, name.find('\0'));
  name_.assign(name);
  // The offset was worked out on the uncut name or read from a header, so it may lie past the end;
  // the base name is then empty.
  base = std::min(base, name_.size());
  const char* base_name = name_.c_str() + base;
  bool selected = patterns_.empty();
  for (const std::string& pattern : patterns_) {
    if (fnmatch(pattern.c_str(), base_name, 0) == 0) {
      selected = true;
      break;
    }
  }
  // Unselected members are reported too, with false. Both name pointers refer to name_, which the
  // next call overwrites.
  consumer_.on_entry(ArchiveEntry{name_.c_str(), base_name, unpacked, packed, date, time, attributes}, selected);
}

std::size_t base_name_offset(std::string_view name, bool backslash_too) {
  if (name.empty()) return 0;
  // A trailing separator belongs to the folder's own name.
  const std::string_view body = name.substr(0, name.size() - 1);
  // For "docs/sub/" the search sees "docs/sub" and returns 5. A backslash counts only when no
  // slash is found.
  std::size_t at = body.rfind('/');
  if (at == std::string_view::npos && backslash_too) at = body.rfind('\\');
  return at == std::string_view::npos ? 0 : at + 1;
}

void unix_time_words(std::int64_t seconds, std::uint16_t& date, std::uint16_t& time) { os::pack_time(seconds, date, time); }

std::int64_t windows_to_unix_time(std::uint64_t filetime) {
  // Counts of 100 ns since 1601 become seconds since 1970; earlier times come out negative.
  return static_cast<std::int64_t>(filetime / 10000000) - 11644473600LL;
}

// Mode 040555, a folder its owner cannot write, gives 0x11.
std::uint16_t unix_mode_attributes(std::uint32_t mode) {
  std::uint16_t attributes = 0;
  if ((mode & 0170000) == 0040000) attributes |= 0x10;
  if (!(mode & 0200)) attributes |= 0x01;
  return attributes;
}

void report_not_read(const char* path, bool quiet) {
  if (!quiet) print_error_message(31, path);
}

}  // namespace archive

void read_archive_directory(ArchiveKind kind, ByteStream& stream, const char* path, const FilespecList& patterns,
                            EntryConsumer& consumer, bool quiet) {
  archive::Delivery delivery(patterns, consumer);
  archive::ReaderContext context{stream, path, quiet, delivery};
  switch (kind) {
    case ArchiveKind::arc: archive::read_arc(context); break;
    case ArchiveKind::arj: archive::read_arj(context); break;
    case ArchiveKind::lzh: archive::read_lzh(context); break;
    case ArchiveKind::rar: archive::read_rar(context); break;
    case ArchiveKind::zip: archive::read_zip(context); break;
    case ArchiveKind::zoo: archive::read_zoo(context); break;
    case ArchiveKind::tar: archive::read_tar(context); break;
    // An unsettled kind reads nothing, so the consumer gets no entry.
    case ArchiveKind::by_extension: break;
  }
}

namespace {

struct KindName {
  const char* name;
  ArchiveKind kind;
};
// The extensions, in the order they are tried.
const KindName extensions[] = {
    {"arc", ArchiveKind::arc}, {"pak", ArchiveKind::arc}, {"arj", ArchiveKind::arj}, {"lzh", ArchiveKind::lzh},
    {"lha", ArchiveKind::lzh}, {"rar", ArchiveKind::rar}, {"zip", ArchiveKind::zip}, {"zoo", ArchiveKind::zoo},
    {"tar", ArchiveKind::tar},
};
// The names of /T.
const KindName kind_names[] = {
    {"arc", ArchiveKind::arc}, {"arj", ArchiveKind::arj}, {"lzh", ArchiveKind::lzh}, {"rar", ArchiveKind::rar},
    {"zip", ArchiveKind::zip}, {"zoo", ArchiveKind::zoo}, {"tar", ArchiveKind::tar},
};

bool same_text(const char* a, const char* b) {
  for (; *a && *b; ++a, ++b) {
    // tolower needs unsigned values; a negative char would be undefined.
    if (std::tolower(static_cast<unsigned char>(*a)) != std::tolower(static_cast<unsigned char>(*b))) return false;
  }
  // Equal only if both ended together: "zi" fails against "zip".
  return *a == *b;
}

}  // namespace

ArchiveKind choose_archive_kind(const char* file_name, ArchiveKind forced) {
  if (forced != ArchiveKind::by_extension) return forced;
  // The last dot decides, so "a.tar.zip" is a ZIP.
  const char* dot = std::strrchr(file_name, '.');
  if (!dot) return ArchiveKind::by_extension;
  for (const KindName& e : extensions) {
    if (same_text(dot + 1, e.name)) return e.kind;
  }
  return ArchiveKind::by_extension;
}

// Empty text means choosing by extension and succeeds; an unknown name returns false and leaves
// kind unchanged.
bool parse_archive_kind(const std::string& text, ArchiveKind& kind) {
  if (text.empty()) {
    kind = ArchiveKind::by_extension;
    return true;
  }
  for (const KindName& k : kind_names) {
    if (same_text(text.c_str(), k.name)) {
      kind = k.kind;
      return true;
    }
  }
  return false;
}

}  // namespace zvx
