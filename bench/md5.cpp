// MD5 of 1 GiB in memory with one bulk update, against OpenSSL's MD5.
#include <openssl/evp.h>

#include <cstring>

#include "aid/md5.h"
#include "timing.h"

int main() {
  std::vector<unsigned char> data(std::size_t{1} << 30);
  zvx::bench::fill(data, 0x9E3779B97F4A7C15u);
  std::vector<double> ours, theirs;
  unsigned char our_digest[16], their_digest[16];
  for (int run = 0; run < 5; ++run) {
    ours.push_back(zvx::bench::time_of([&] {
      // A new object for each run, since the digest is finalised at the end. EVP_Digest likewise
      // does setup, update and finish in its one call.
      zvx::MD5 md5;
      md5.update(data.data(), data.size());
      md5.finalise();
      // Copied out here because md5 is destroyed when the lambda returns.
      std::memcpy(our_digest, md5.digest().data(), 16);
    }));
    theirs.push_back(zvx::bench::time_of([&] {
      unsigned length = 0;
      EVP_Digest(data.data(), data.size(), their_digest, &length, EVP_md5(), nullptr);
    }));
  }
  // The buffers hold the digests of the last run.
  if (std::memcmp(our_digest, their_digest, 16) != 0) {
    std::fprintf(stderr, "md5: digests differ\n");
    return 1;
  }
  zvx::bench::report("md5", zvx::bench::median(ours), "OpenSSL MD5", zvx::bench::median(theirs));
}
