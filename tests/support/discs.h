// Disc images for the disc tools' tests, partitioned by sfdisk.
#pragma once
#include <cstdint>
#include <string>

namespace zvx::test {

// A zero-filled image of `sectors` sectors, partitioned by sfdisk with
// `script` (sfdisk's input format) unless the script is empty.
std::string make_disc_image(const std::string& path, std::uint64_t sectors, const std::string& script);
// sfdisk --dump of an image.
std::string sfdisk_dump(const std::string& path);
// Reads or writes one 512-byte sector of an image in place.
std::string read_image_sector(const std::string& path, std::uint64_t sector);
void write_image_sector(const std::string& path, std::uint64_t sector, const std::string& bytes);
// What file(1) says of some bytes (without the name).
std::string file_type(const std::string& bytes);

}  // namespace zvx::test
