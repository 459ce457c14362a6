/*
 * Finds the two sectors of a Boot Manager partition and moves the settings record between disc and
 * memory. An open function fills in the device's base and sector count, which its read and write
 * then rely on. read_settings vouches for sector 0 before it fetches sector 1; write_settings does
 * not look at sector 0 again, so it has to follow a successful read_settings on the same device.
 */
#include "startpanel/boot_device.h"

namespace zvx::startpanel {

namespace {

Report system_report(os::APIRET code, const std::string& insert) { return {true, code, {insert}}; }

}  // namespace

os::APIRET SectorDevice::read(std::uint64_t sector, Sector& buffer) const {
  // Sectors count from 0: with a count of 2, sectors 0 and 1 pass and 2 is refused. A device not
  // yet opened has a count of 0 and refuses every sector.
  if (sector >= sectors) return os::ERROR_SECTOR_NOT_FOUND;
  return disc.read_sector(base + sector, buffer.data());
}

os::APIRET SectorDevice::write(std::uint64_t sector, const Sector& buffer) {
  if (sector >= sectors) return os::ERROR_SECTOR_NOT_FOUND;
  return disc.write_sector(base + sector, buffer.data());
}

Outcome open_operand(const std::string& operand, SectorDevice& device) {
  if (const os::APIRET rc = device.disc.open_path(operand.c_str())) return system_report(rc, operand);
  device.base = 0;
  device.sectors = device.disc.geometry().sectors;
  return std::nullopt;
}

Outcome open_first_disc(SectorDevice& device) {
  if (const os::APIRET rc = device.disc.open(1)) return system_report(rc, first_disc);
  const os::DiscGeometry& geometry = device.disc.geometry();
  const char* missing = geometry.sectors_per_track == 0 ? "sectors per track" : geometry.heads == 0 ? "heads" : nullptr;
  if (missing) {
    device.disc.close();
    return Report{false, 39, {missing, first_disc, "STARTPANEL"}};
  }
  MasterBootRecord mbr;
  os::APIRET rc = device.disc.read_sector(0, mbr.bytes.data());
  // The signature is judged only after a good read, so a read error keeps its own code.
  if (rc == os::NO_ERROR && !mbr.has_signature()) rc = os::ERROR_NOT_DOS_DISK;
  if (rc != os::NO_ERROR) {
    device.disc.close();
    return system_report(rc, first_disc);
  }
  // The lowest index wins when several entries have the type.
  for (int i = 0; i < MasterBootRecord::primary_entries; ++i) {
    const PartitionEntry entry = mbr.entry(i);
    if (entry.type != partition_type_boot_manager) continue;
    device.base = entry.first_sector;
    device.sectors = entry.sector_count;
    return std::nullopt;
  }
  // Said as it is: no stale error code stands in for the reason.
  device.disc.close();
  return Report{false, 83, {first_disc}};
}

Outcome read_settings(const SectorDevice& device, const std::string& name, BootMgrConfigInfo& record) {
  Sector first;
  if (const os::APIRET rc = device.read(0, first)) return system_report(rc, name);
  if (!has_boot_signature(first) || boot_manager_kind(first) == BootManagerKind::unrecognised)
    return Report{false, 82, {name}};
  if (const os::APIRET rc = device.read(1, record)) return system_report(rc, name);
  return std::nullopt;
}

Outcome write_settings(SectorDevice& device, bool modified, const BootMgrConfigInfo& before,
                       const BootMgrConfigInfo& after, bool& written) {
  written = false;
  // An edit that was undone leaves the modified flag set, so the bytes have to differ as well.
  if (!modified || before == after) return std::nullopt;
  if (const os::APIRET rc = device.write(1, after)) return system_report(rc, "");
  written = true;
  return std::nullopt;
}

}  // namespace zvx::startpanel
