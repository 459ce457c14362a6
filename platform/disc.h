// Physical discs. A disc is an image file named by the environment variable
// ZVX_DISC_1, ZVX_DISC_2, ...; the discs are the consecutive variables from
// the first. A block device is accepted only with ZVX_ALLOW_REAL_DISCS=1;
// anything else that is not a regular file (a FIFO, a folder) is refused.
//
// Sectors are 512 bytes and addressed by their number from the start of the
// disc (LBA). Heads and sectors per track, which some callers need, come from
// ZVX_DISC_n_GEOMETRY=heads,sectors (default 255,63); the cylinders follow
// from the size. A disc whose image has no write permission for its owner is
// write-protected, also for root.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/errors.h"

namespace zvx::os {

inline constexpr std::size_t disc_sector_size = 512;

struct DiscGeometry {
  std::uint32_t cylinders = 0;
  std::uint32_t heads = 0;
  std::uint32_t sectors_per_track = 0;
  std::uint64_t sectors = 0;  // whole sectors of the disc
};

// The number of discs (never fails on Linux, but callers check).
APIRET count_discs(std::uint32_t& count);

class Disc {
 public:
  Disc() = default;
  ~Disc();
  Disc(const Disc&) = delete;
  Disc& operator=(const Disc&) = delete;

  // Opens disc `number` (1 = ZVX_DISC_1). ERROR_INVALID_DRIVE when there is
  // no such disc, ERROR_NOT_REGULAR_FILE for what is not an image (or a
  // block device that is not allowed), ERROR_INVALID_PARAMETER for a
  // malformed geometry setting.
  APIRET open(std::uint32_t number);
  // Opens a volume or an image named by the user, for reading and writing,
  // and locks it (an exclusive lock) for as long as it is open, so that no
  // second editor writes it meanwhile: a regular file, or, where real discs
  // are allowed, a block device, which is also opened exclusively (not while
  // it is mounted). A lock held elsewhere is ERROR_SHARING_VIOLATION; an
  // image without write permission is ERROR_WRITE_PROTECT.
  APIRET open_path(const char* path);
  void close();

  const DiscGeometry& geometry() const { return geometry_; }
  bool write_protected() const { return write_protected_; }

  // One sector by its number. A sector beyond the end (a partial last
  // sector included) is ERROR_SECTOR_NOT_FOUND; a write to a
  // write-protected disc is ERROR_WRITE_PROTECT. Writes reach the medium
  // before the call returns.
  APIRET read_sector(std::uint64_t sector, void* buffer) const;
  APIRET write_sector(std::uint64_t sector, const void* buffer);

 private:
  APIRET open_named(const char* path, std::uint32_t heads, std::uint32_t sectors, bool volume);
  int fd_ = -1;
  bool write_protected_ = false;
  DiscGeometry geometry_;
};

// The decimal disc number followed by ":", as reports name a disc.
std::string disc_designation(std::uint32_t number);

}  // namespace zvx::os
