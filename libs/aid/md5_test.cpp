/*
 * Tests MD5 against the RFC 1321 examples and the md5sum program. Messages go in whole, byte by
 * byte and in uneven pieces, because update() and += fill the block buffer in different ways but
 * must reach the same digest. The last test checks that a finished digest no longer changes.
 */
#include "aid/md5.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

#include "support/scratch.h"

namespace zvx {
namespace {

std::string md5_of(const std::string& message) {
  MD5 md5;
  md5.update(message.data(), message.size());
  md5.finalise();
  return md5.hex();
}

std::string md5_bytewise(const std::string& message) {
  MD5 md5;
  for (const char c : message) md5 += static_cast<unsigned char>(c);
  md5.finalise();
  return md5.hex();
}

TEST(Md5Test, Rfc1321Suite) {
  const struct {
    std::string message, digest;
  } cases[] = {
      {"", "d41d8cd98f00b204e9800998ecf8427e"},
      {"a", "0cc175b9c0f1b6a831c399e269772661"},
      {"abc", "900150983cd24fb0d6963f7d28e17f72"},
      {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
      {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
      {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789", "d174ab98d277d9f5a5611c2c9f419d9f"},
      {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
       "57edf4a22be3c955ac49da2e2107b67a"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(md5_of(c.message), c.digest) << c.message;
    EXPECT_EQ(md5_bytewise(c.message), c.digest) << c.message;
  }
}

TEST(Md5Test, DigestBytesAreLeastSignificantFirst) {
  MD5 md5;
  md5.finalise();
  const auto digest = md5.digest();
  // The digest of the empty message starts with d4 and ends with 7e in hexadecimal, so this fixes
  // the byte order at both ends.
  EXPECT_EQ(digest[0], 0xd4);
  EXPECT_EQ(digest[15], 0x7e);
}

// Padding spills into a second block from 56 bytes on; agreement with
// md5sum at and around each boundary, fed in one piece and in uneven pieces.
TEST(Md5Test, PaddingBoundariesAgreeWithMd5sum) {
  test::ScratchDir scratch;
  std::mt19937 random(5);
  // 55 is the longest message whose padding fits in its own block; 119 and 120 repeat that
  // boundary one block later.
  for (const std::size_t size : {0, 1, 55, 56, 57, 63, 64, 65, 119, 120, 127, 128, 1000, 100000}) {
    std::string message(size, '\0');
    for (char& c : message) c = static_cast<char>(random());
    const auto result = test::run_command({"md5sum", scratch.write("m" + std::to_string(size), message)});
    ASSERT_EQ(result.status, 0) << result.err;
    // md5sum prints the 32 digits first, followed by the file name.
    const std::string expected = result.out.substr(0, 32);
    EXPECT_EQ(md5_of(message), expected) << size;
    EXPECT_EQ(md5_bytewise(message), expected) << size;
    MD5 pieces;
    // Steps run 1, 4, 13, 40, 24, 73 and so on, never above 97, so pieces end inside blocks and
    // some span more than one. The last piece is cut to what remains.
    for (std::size_t at = 0, step = 1; at < size; at += step, step = step * 3 % 97 + 1)
      pieces.update(message.data() + at, std::min(step, size - at));
    pieces.finalise();
    EXPECT_EQ(pieces.hex(), expected) << size;
  }
}

TEST(Md5Test, InputAndSecondFinaliseAfterFinaliseAreIgnored) {
  MD5 md5;
  md5.update("abc", 3);
  md5.finalise();
  md5 += 'x';
  md5.update("more", 4);
  md5.finalise();
  EXPECT_TRUE(md5.finalised());
  // Still the digest of "abc" alone.
  EXPECT_EQ(md5.hex(), "900150983cd24fb0d6963f7d28e17f72");
}

}  // namespace
}  // namespace zvx
