// Fuzz target: every archive reader over a memory stream. The first byte
// picks the reader; the rest is the archive.
#include <cstdint>
#include <cstring>

#include "archive/archive.h"

namespace {

struct Check : zvx::EntryConsumer {
  void on_entry(const zvx::ArchiveEntry& e, bool) override {
    // The base name lies inside the name.
    const std::size_t length = std::strlen(e.name);
    if (e.base_name < e.name || e.base_name > e.name + length) __builtin_trap();
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const auto kind = static_cast<zvx::ArchiveKind>(1 + data[0] % 7);
  zvx::ByteStream stream(data + 1, size - 1);
  Check check;
  zvx::read_archive_directory(kind, stream, "fuzz", {}, check, true);
  return 0;
}
