/*
 * Builds disc images as plain files and inspects them, leaving partitioning and recognition to the
 * sfdisk and file programs. Sectors are 512 bytes throughout, and every failure is thrown as a
 * runtime_error by check, so callers get no error values.
 */
#include "support/discs.h"

#include <fcntl.h>
#include <unistd.h>

#include <filesystem>
#include <stdexcept>

#include "support/run.h"
#include "support/scratch.h"

namespace zvx::test {

namespace {

// The full path is tried first because /usr/sbin is often not on an ordinary user's PATH.
std::string sfdisk_program() { return std::filesystem::exists("/usr/sbin/sfdisk") ? "/usr/sbin/sfdisk" : "sfdisk"; }

void check(bool ok, const std::string& what) {
  if (!ok) throw std::runtime_error(what);
}

}  // namespace

std::string make_disc_image(const std::string& path, std::uint64_t sectors, const std::string& script) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  check(fd >= 0, "create " + path);
  // Growing the emptied file makes it read as zeros: 2048 sectors give 1048576 bytes.
  check(::ftruncate(fd, static_cast<off_t>(sectors * 512)) == 0, "size " + path);
  ::close(fd);
  if (!script.empty()) {
    const RunResult r = run_command({sfdisk_program(), "--no-reread", "--no-tell-kernel", "-q", path}, {.input = script});
    check(r.status == 0, "sfdisk: " + r.err);
  }
  return path;
}

std::string sfdisk_dump(const std::string& path) {
  const RunResult r = run_command({sfdisk_program(), "--dump", path});
  check(r.status == 0, "sfdisk --dump: " + r.err);
  return r.out;
}

std::string read_image_sector(const std::string& path, std::uint64_t sector) {
  const std::string all = read_file(path);
  // The whole sector must be present: sector 1 needs 1024 bytes and is bytes 512 to 1023.
  check(all.size() >= (sector + 1) * 512, "short image " + path);
  return all.substr(sector * 512, 512);
}

void write_image_sector(const std::string& path, std::uint64_t sector, const std::string& bytes) {
  check(bytes.size() == 512, "sector size");
  // Opened without O_CREAT or O_TRUNC: the image must exist, and its other sectors stay as they
  // are.
  const int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
  check(fd >= 0, "open " + path);
  // The result is kept so that the file is closed before check can throw.
  const bool ok = ::pwrite(fd, bytes.data(), 512, static_cast<off_t>(sector * 512)) == 512;
  ::close(fd);
  check(ok, "write " + path);
}

std::string file_type(const std::string& bytes) {
  const RunResult r = run_command({"file", "-b", "-"}, {.input = bytes});
  check(r.status == 0, "file: " + r.err);
  return r.out;
}

}  // namespace zvx::test
