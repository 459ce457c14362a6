// Where Startpanel's settings record lives, apart from the window: the
// second sector of a Boot Manager partition, found on the first disc or
// named by the user as a volume or an image of that partition. Every read
// and write goes through the disc layer, and nothing is ever written to a
// place whose first sector is not a Boot Manager's.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "disc/partitions.h"
#include "platform/disc.h"
#include "startpanel/boot_settings.h"

namespace zvx::startpanel {

// Sectors counted from the start of the partition: sector n is sector
// base + n of the disc, volume or image, and only the partition's own
// sectors can be reached.
class SectorDevice {
 public:
  os::Disc disc;
  std::uint64_t base = 0;
  std::uint64_t sectors = 0;

  os::APIRET read(std::uint64_t sector, Sector& buffer) const;
  os::APIRET write(std::uint64_t sector, const Sector& buffer);
};

// A report for the user: a message of the suite's file (system = false) or
// the system's text of a return code (system = true), with its inserts.
struct Report {
  bool system = false;
  std::uint32_t number = 0;
  std::vector<std::string> inserts;
  bool operator==(const Report&) const = default;
};
using Outcome = std::optional<Report>;  // nothing: it worked

// The designation of the first disc, as reports name it.
inline const char* const first_disc = "1:";

// Opens a volume or an image named on the command line.
Outcome open_operand(const std::string& operand, SectorDevice& device);
// Opens the first disc's first primary partition of the Boot Manager's
// type (0x0A).
Outcome open_first_disc(SectorDevice& device);
// Reads sector 0 and then sector 1 into `record`; a first sector that is not
// a Boot Manager's (no boot signature, no known identifier) is refused with
// message 82 and `name`, so that nothing is ever written there.
Outcome read_settings(const SectorDevice& device, const std::string& name, BootMgrConfigInfo& record);
// Writes the record back as sector 1 when the window changed a setting and
// the bytes differ from those read; `written` tells whether it did.
Outcome write_settings(SectorDevice& device, bool modified, const BootMgrConfigInfo& before,
                       const BootMgrConfigInfo& after, bool& written);

}  // namespace zvx::startpanel
