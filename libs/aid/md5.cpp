/*
 * Computes an MD5 digest from input that arrives in pieces of any length. Bytes that do not fill a
 * block wait in block_, and compress() mixes each 64-byte block into the four state words;
 * update() hands whole blocks over directly from the caller's memory. Between calls block_length_
 * stays below 64, which both append() and update() rely on. finalise() sends the padding through
 * append(), and digest() and hex() then read the result out of the state.
 */
#include "aid/md5.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace zvx {

namespace {

// n must be 1 to 31, since a shift by 32 is undefined; the rounds below use 4 to 23.
std::uint32_t rotl(std::uint32_t x, int n) { return (x << n) | (x >> (32 - n)); }

std::uint32_t load_le32(const unsigned char* p) {
  std::uint32_t x;
  // Copying instead of casting lets p have any alignment, which matters because update() passes
  // the caller's pointer straight through.
  std::memcpy(&x, p, 4);
  if constexpr (std::endian::native == std::endian::big) x = __builtin_bswap32(x);
  return x;
}

// The four rounds of the compression function over `blocks` 64-byte blocks.
// G is written with an addition of disjoint terms, which shortens the
// dependency chain against the usual OR form.
void compress(std::uint32_t state[4], const unsigned char* data, std::size_t blocks) {
  // The state lives in locals across all blocks and is written back once at the end; with 0 blocks
  // it comes out unchanged.
  std::uint32_t a = state[0], b = state[1], c = state[2], d = state[3];
  for (; blocks--; data += 64) {
    std::uint32_t x[16];
    for (int i = 0; i < 16; ++i) x[i] = load_le32(data + 4 * i);
    const std::uint32_t aa = a, bb = b, cc = c, dd = d;
// Picks the bit of c where b is 1 and the bit of d where b is 0, without needing ~b.
#define ZVX_F(a, b, c, d, k, s, t) a = b + rotl(a + ((((c) ^ (d)) & (b)) ^ (d)) + x[k] + t, s)
// One term has bits only where d is 1, the other only where d is 0, so the addition never carries
// and equals an OR.
#define ZVX_G(a, b, c, d, k, s, t) a = b + rotl(a + (((b) & (d)) + ((c) & ~(d))) + x[k] + t, s)
#define ZVX_H(a, b, c, d, k, s, t) a = b + rotl(a + ((b) ^ (c) ^ (d)) + x[k] + t, s)
#define ZVX_I(a, b, c, d, k, s, t) a = b + rotl(a + ((c) ^ ((b) | ~(d))) + x[k] + t, s)
    // The variables change roles from step to step instead of their values being moved; after four
    // steps the names are back in their first order. This round takes the words in order.
    ZVX_F(a, b, c, d, 0, 7, 0xd76aa478); ZVX_F(d, a, b, c, 1, 12, 0xe8c7b756);
    ZVX_F(c, d, a, b, 2, 17, 0x242070db); ZVX_F(b, c, d, a, 3, 22, 0xc1bdceee);
    ZVX_F(a, b, c, d, 4, 7, 0xf57c0faf); ZVX_F(d, a, b, c, 5, 12, 0x4787c62a);
    ZVX_F(c, d, a, b, 6, 17, 0xa8304613); ZVX_F(b, c, d, a, 7, 22, 0xfd469501);
    ZVX_F(a, b, c, d, 8, 7, 0x698098d8); ZVX_F(d, a, b, c, 9, 12, 0x8b44f7af);
    ZVX_F(c, d, a, b, 10, 17, 0xffff5bb1); ZVX_F(b, c, d, a, 11, 22, 0x895cd7be);
    ZVX_F(a, b, c, d, 12, 7, 0x6b901122); ZVX_F(d, a, b, c, 13, 12, 0xfd987193);
    ZVX_F(c, d, a, b, 14, 17, 0xa679438e); ZVX_F(b, c, d, a, 15, 22, 0x49b40821);
    // Word indices advance by 5 modulo 16 from 1: 1, 6, 11, 0.
    ZVX_G(a, b, c, d, 1, 5, 0xf61e2562); ZVX_G(d, a, b, c, 6, 9, 0xc040b340);
    ZVX_G(c, d, a, b, 11, 14, 0x265e5a51); ZVX_G(b, c, d, a, 0, 20, 0xe9b6c7aa);
    ZVX_G(a, b, c, d, 5, 5, 0xd62f105d); ZVX_G(d, a, b, c, 10, 9, 0x02441453);
    ZVX_G(c, d, a, b, 15, 14, 0xd8a1e681); ZVX_G(b, c, d, a, 4, 20, 0xe7d3fbc8);
    ZVX_G(a, b, c, d, 9, 5, 0x21e1cde6); ZVX_G(d, a, b, c, 14, 9, 0xc33707d6);
    ZVX_G(c, d, a, b, 3, 14, 0xf4d50d87); ZVX_G(b, c, d, a, 8, 20, 0x455a14ed);
    ZVX_G(a, b, c, d, 13, 5, 0xa9e3e905); ZVX_G(d, a, b, c, 2, 9, 0xfcefa3f8);
    ZVX_G(c, d, a, b, 7, 14, 0x676f02d9); ZVX_G(b, c, d, a, 12, 20, 0x8d2a4c8a);
    // Word indices advance by 3 modulo 16 from 5.
    ZVX_H(a, b, c, d, 5, 4, 0xfffa3942); ZVX_H(d, a, b, c, 8, 11, 0x8771f681);
    ZVX_H(c, d, a, b, 11, 16, 0x6d9d6122); ZVX_H(b, c, d, a, 14, 23, 0xfde5380c);
    ZVX_H(a, b, c, d, 1, 4, 0xa4beea44); ZVX_H(d, a, b, c, 4, 11, 0x4bdecfa9);
    ZVX_H(c, d, a, b, 7, 16, 0xf6bb4b60); ZVX_H(b, c, d, a, 10, 23, 0xbebfbc70);
    ZVX_H(a, b, c, d, 13, 4, 0x289b7ec6); ZVX_H(d, a, b, c, 0, 11, 0xeaa127fa);
    ZVX_H(c, d, a, b, 3, 16, 0xd4ef3085); ZVX_H(b, c, d, a, 6, 23, 0x04881d05);
    ZVX_H(a, b, c, d, 9, 4, 0xd9d4d039); ZVX_H(d, a, b, c, 12, 11, 0xe6db99e5);
    ZVX_H(c, d, a, b, 15, 16, 0x1fa27cf8); ZVX_H(b, c, d, a, 2, 23, 0xc4ac5665);
    // Word indices advance by 7 modulo 16 from 0.
    ZVX_I(a, b, c, d, 0, 6, 0xf4292244); ZVX_I(d, a, b, c, 7, 10, 0x432aff97);
    ZVX_I(c, d, a, b, 14, 15, 0xab9423a7); ZVX_I(b, c, d, a, 5, 21, 0xfc93a039);
    ZVX_I(a, b, c, d, 12, 6, 0x655b59c3); ZVX_I(d, a, b, c, 3, 10, 0x8f0ccc92);
    ZVX_I(c, d, a, b, 10, 15, 0xffeff47d); ZVX_I(b, c, d, a, 1, 21, 0x85845dd1);
    ZVX_I(a, b, c, d, 8, 6, 0x6fa87e4f); ZVX_I(d, a, b, c, 15, 10, 0xfe2ce6e0);
    ZVX_I(c, d, a, b, 6, 15, 0xa3014314); ZVX_I(b, c, d, a, 13, 21, 0x4e0811a1);
    ZVX_I(a, b, c, d, 4, 6, 0xf7537e82); ZVX_I(d, a, b, c, 11, 10, 0xbd3af235);
    ZVX_I(c, d, a, b, 2, 15, 0x2ad7d2bb); ZVX_I(b, c, d, a, 9, 21, 0xeb86d391);
#undef ZVX_F
#undef ZVX_G
#undef ZVX_H
#undef ZVX_I
    // Adding the values from before the block chains it to the blocks already processed.
    a += aa;
    b += bb;
    c += cc;
    d += dd;
  }
  state[0] = a;
  state[1] = b;
  state[2] = c;
  state[3] = d;
}

// Stores that the compiler may not drop although the object dies next.
void wipe(void* data, std::size_t size) {
  auto* p = static_cast<volatile unsigned char*>(data);
  while (size--) *p++ = 0;
}

}  // namespace

MD5::MD5() : state_{0x67452301, 0xEFCDAB89, 0x98BADCFE, 0x10325476}, block_{} {}

MD5::~MD5() {
  wipe(state_, sizeof state_);
  wipe(block_, sizeof block_);
}

// Expects all 64 bytes of block_ to be filled.
void MD5::overflow() {
  compress(state_, block_, 1);
  std::memset(block_, 0, sizeof block_);
  block_length_ = 0;
}

MD5& MD5::update(const void* data, std::size_t size) {
  // An empty update returns before data is used at all.
  if (finalised_ || size == 0) return *this;
  const auto* p = static_cast<const unsigned char*>(data);
  byte_count_ += size;
  if (block_length_ > 0) {
    // With 60 bytes waiting and 100 arriving, 4 complete the block, 64 of the other 96 are
    // compressed in place and 32 are kept.
    const std::size_t take = std::min<std::size_t>(size, 64 - block_length_);
    std::memcpy(block_ + block_length_, p, take);
    block_length_ += static_cast<std::uint32_t>(take);
    p += take;
    size -= take;
    // Without this return, the code below would set block_length_ to 0 and lose the bytes just
    // buffered.
    if (block_length_ < 64) return *this;
    overflow();
  }
  compress(state_, p, size / 64);
  p += size / 64 * 64;
  size %= 64;
  std::memcpy(block_, p, size);
  block_length_ = static_cast<std::uint32_t>(size);
  return *this;
}

void MD5::finalise() {
  if (finalised_) return;
  const std::uint64_t bits = byte_count_ * 8;
  // append() leaves byte_count_ alone, so padding does not count as message. After 55 bytes the
  // marker alone reaches 56; after 56 bytes the zeros fill this block, overflow() empties it, and
  // 56 more zeros go into the next.
  append(0x80);
  while (block_length_ != 56) append(0);
  // The length fills bytes 56 to 63, lowest byte first, so the eighth append completes the block
  // and triggers the last compression.
  for (int i = 0; i < 8; ++i) append(static_cast<unsigned char>(bits >> (8 * i)));
  finalised_ = true;
}

std::array<std::uint8_t, 16> MD5::digest() const {
  std::array<std::uint8_t, 16> out;
  // Byte 5, for example, is bits 8 to 15 of state_[1].
  for (int i = 0; i < 16; ++i) out[i] = static_cast<std::uint8_t>(state_[i / 4] >> (8 * (i % 4)));
  return out;
}

std::string MD5::hex() const {
  static const char digits[] = "0123456789abcdef";
  std::string out;
  for (const std::uint8_t byte : digest()) {
    out += digits[byte >> 4];
    out += digits[byte & 15];
  }
  return out;
}

}  // namespace zvx
