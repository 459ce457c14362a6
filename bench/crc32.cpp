// CRC-32 of 1 GiB in memory with one bulk update, against zlib's crc32.
#include <zlib.h>

#include "aid/crc.h"
#include "timing.h"

int main() {
  std::vector<unsigned char> data(std::size_t{1} << 30);
  zvx::bench::fill(data, 0x2545F4914F6CDD1Du);
  std::vector<double> ours, theirs;
  std::uint32_t our_value = 0;
  unsigned long their_value = 0;
  for (int run = 0; run < 5; ++run) {
    ours.push_back(zvx::bench::time_of([&] {
      zvx::CRC32 crc;
      crc.update(data.data(), data.size());
      our_value = crc.value();
    }));
    theirs.push_back(zvx::bench::time_of([&] {
      // zlib takes at most 4 GiB - 1 per call; 1 GiB fits.
      their_value = crc32(0L, data.data(), static_cast<uInt>(data.size()));
    }));
  }
  if (our_value != their_value) {
    std::fprintf(stderr, "crc32: values differ\n");
    return 1;
  }
  zvx::bench::report("crc32", zvx::bench::median(ours), "zlib crc32", zvx::bench::median(theirs));
}
