/*
 * Checks the CRC16 and CRC32 accumulators against published check values, a slow bit-by-bit
 * calculation and Python's zlib. Feeding byte by byte and feeding in bulk must agree, because
 * update() takes different paths depending on length and polynomial. The remaining tests cover
 * copying, moving, table sharing and the state without a table. For the sharing test the global
 * allocation operators are replaced, so a per-thread counter shows whether constructing an
 * accumulator allocated anything.
 */
#include "aid/crc.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <new>
#include <random>
#include <type_traits>
#include <sstream>
#include <string>
#include <vector>

#include "support/scratch.h"

// Allocations of the calling thread, counted for the test of table sharing.
// (The replacement pair is malloc and free; the compiler cannot see that
// every new-expression now comes from malloc.)
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
thread_local std::size_t allocations = 0;
// malloc(0) may return null, which would look like a failure here, so a request for 0 bytes asks
// for 1.
void* operator new(std::size_t size) {
  ++allocations;
  if (void* p = std::malloc(size ? size : 1)) return p;
  throw std::bad_alloc();
}
// Forwards to the scalar form, so an array allocation is counted once.
void* operator new[](std::size_t size) { return operator new(size); }
// Failure is reported as null instead of an exception, but the request is counted all the same.
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  ++allocations;
  return std::malloc(size ? size : 1);
}
void* operator new[](std::size_t size, const std::nothrow_t& tag) noexcept { return operator new(size, tag); }
// The delete forms are replaced along with new, because memory that came from malloc has to go
// back through free. The sized forms ignore the size.
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }

namespace zvx {
namespace {

// Nine bytes: CRC16::update takes one eight-byte step and one single byte, while CRC32::update
// stays below its sixteen-byte step and goes byte by byte.
const std::string check_input = "123456789";

// The same seed gives the same bytes on each run, so a failure can be repeated. The low eight bits
// of each generated number are kept.
std::string random_bytes(std::size_t size, unsigned seed) {
  std::mt19937 random(seed);
  std::string bytes(size, '\0');
  for (char& c : bytes) c = static_cast<char>(random());
  return bytes;
}

// Bit-by-bit reflected CRC with initial value 0 (before the final XOR).
template <typename Word>
Word reference_crc(Word polynomial, Word value, const std::string& bytes) {
  // The bytes are read as unsigned char; a sign-extended byte of 0x80 or more would also flip the
  // upper bits of value.
  for (const unsigned char c : bytes) {
    value ^= c;
    for (int bit = 0; bit < 8; ++bit) value = static_cast<Word>((value & 1) ? (value >> 1) ^ polynomial : value >> 1);
  }
  return value;
}

TEST(CrcTest, NewAccumulatorsReadZero) {
  EXPECT_EQ(CRC16().value(), 0);
  EXPECT_EQ(CRC32().value(), 0u);
  CRC32 crc;
  // The running value is complemented on entry and again on exit, so an update of no bytes must
  // give 0 again.
  crc.update("", 0);
  EXPECT_EQ(crc.value(), 0u);
}

TEST(CrcTest, CheckValues) {
  CRC16 crc16;
  for (const char c : check_input) crc16 += static_cast<unsigned char>(c);
  EXPECT_EQ(crc16.value(), 0xBB3D);
  CRC32 crc32;
  for (const char c : check_input) crc32 += static_cast<unsigned char>(c);
  EXPECT_EQ(crc32.value(), 0xCBF43926u);
  EXPECT_EQ(CRC16().update(check_input.data(), check_input.size()).value(), 0xBB3D);
  EXPECT_EQ(CRC32().update(check_input.data(), check_input.size()).value(), 0xCBF43926u);
  // The reflected CCITT polynomial with initial value 0 (the "KERMIT" CRC).
  EXPECT_EQ(CRC16(0x8408).update(check_input.data(), check_input.size()).value(), 0x2189);
}

TEST(CrcTest, OwnTablesAgreeWithBitByBitReference) {
  const std::string bytes = random_bytes(1000, 7);
  // 0xA001 selects the built-in table; the other polynomials go through own_table.
  for (const std::uint16_t polynomial : {0x8408, 0xA001, 0x1021, 0x0001}) {
    // The sizes lie on both sides of the eight-byte step: 7 is all tail, 8 is one step, 9 leaves
    // one byte over and 17 is two steps and one byte.
    for (const std::size_t size : {0, 1, 7, 8, 9, 17, 1000}) {
      const std::string part = bytes.substr(0, size);
      CRC16 bulk(polynomial), single(polynomial);
      bulk.update(part.data(), part.size());
      for (const char c : part) single += static_cast<unsigned char>(c);
      const auto expected = reference_crc<std::uint16_t>(polynomial, 0, part);
      EXPECT_EQ(bulk.value(), expected) << std::hex << polynomial << " size " << size;
      EXPECT_EQ(single.value(), expected) << std::hex << polynomial << " size " << size;
    }
  }
  for (const std::uint32_t polynomial : {0x82F63B78u, 0xEDB88320u, 0xD5828281u}) {
    // 15 to 33 surround the sixteen-byte step and 255 to 257 the threshold of the carry-less path,
    // which needs the 0xEDB88320 table. There, 300 bytes split into 288 folded and 12 left for the
    // byte loop.
    for (const std::size_t size : {0, 1, 15, 16, 17, 31, 33, 255, 256, 257, 300, 511, 1000}) {
      const std::string part = bytes.substr(0, size);
      // CRC32 keeps its value complemented, so the reference starts from all ones and its result
      // is inverted.
      const std::uint32_t expected = ~reference_crc<std::uint32_t>(polynomial, ~0u, part);
      CRC32 bulk(polynomial), single(polynomial);
      bulk.update(part.data(), part.size());
      for (const char c : part) single += static_cast<unsigned char>(c);
      EXPECT_EQ(bulk.value(), expected) << std::hex << polynomial << " size " << size;
      EXPECT_EQ(single.value(), expected) << std::hex << polynomial << " size " << size;
    }
  }
}

TEST(CrcTest, BulkUpdatesMayBeSplitAnywhere) {
  const std::string bytes = random_bytes(300, 3);
  CRC32 whole;
  whole.update(bytes.data(), bytes.size());
  CRC16 whole16;
  whole16.update(bytes.data(), bytes.size());
  // The cuts run 0, 7, ... 294. Up to 42 the second piece still has at least 256 bytes, so folding
  // can also start from the value the first piece left, not just from a fresh accumulator.
  for (std::size_t cut = 0; cut <= bytes.size(); cut += 7) {
    CRC32 split;
    split.update(bytes.data(), cut).update(bytes.data() + cut, bytes.size() - cut);
    EXPECT_EQ(split.value(), whole.value()) << cut;
    CRC16 split16;
    split16.update(bytes.data(), cut).update(bytes.data() + cut, bytes.size() - cut);
    EXPECT_EQ(split16.value(), whole16.value()) << cut;
  }
}

TEST(CrcTest, AgreesWithZlibPrefixByPrefix) {
  test::ScratchDir scratch;
  const std::string bytes = random_bytes(700, 11);
  const std::string file = scratch.write("data", bytes);
  // Prints 701 hexadecimal values, one for each prefix from 0 to 700 bytes.
  const auto result = test::run_command(
      {"python3", "-c",
       "import sys, zlib\n"
       "d = open(sys.argv[1], 'rb').read()\n"
       "print(' '.join('%x' % zlib.crc32(d[:i]) for i in range(len(d) + 1)))\n",
       file});
  ASSERT_EQ(result.status, 0) << result.err;
  std::istringstream expected(result.out);
  CRC32 crc;
  for (std::size_t i = 0; i <= bytes.size(); ++i) {
    std::uint32_t value = 0;
    ASSERT_TRUE(expected >> std::hex >> value);
    // Byte i is added after the comparison, so at this point crc covers exactly the first i bytes.
    ASSERT_EQ(crc.value(), value) << "prefix " << i;
    ASSERT_EQ(CRC32().update(bytes.data(), i).value(), value) << "bulk prefix " << i;
    // The last pass compares the full input and has no further byte to add.
    if (i < bytes.size()) crc += static_cast<unsigned char>(bytes[i]);
  }
}

TEST(CrcTest, CopiesShareTheTableAndKeepTheirOwnValue) {
  CRC32 first(0x82F63B78u);
  first += 'a';
  CRC32 copy = first;
  copy += 'b';
  // The copy got its 'b' first. If the two shared their value, first would now have taken 'b'
  // twice.
  first += 'b';
  EXPECT_EQ(copy.value(), first.value());
  // The move takes over the table and copies the value, so moved continues from "ab".
  CRC32 moved = std::move(first);
  moved += 'c';
  EXPECT_TRUE(moved.has_table());
  EXPECT_EQ(moved.value(), CRC32(0x82F63B78u).update("abc", 3).value());
}

TEST(CrcTest, TablesAreBuiltOnceAndConstructionNeverThrows) {
  static_assert(std::is_nothrow_constructible_v<CRC16, std::uint16_t>);
  static_assert(std::is_nothrow_constructible_v<CRC32, std::uint32_t>);
  // These two must outlive the block below: own_table remembers tables through weak pointers, so
  // without a living owner the table would be built, and counted, again.
  const CRC16 first16(0x8408);
  const CRC32 first32(0x82F63B78u);
  ASSERT_TRUE(first16.has_table() && first32.has_table());
  const std::size_t before = allocations;
  {
    // arc and ieee use the built-in tables; ccitt and castagnoli must find the ones held by
    // first16 and first32.
    CRC16 arc, ccitt(0x8408);
    CRC32 ieee, castagnoli(0x82F63B78u);
    ccitt += 'x';
    castagnoli += 'x';
    EXPECT_TRUE(ccitt.has_table() && castagnoli.has_table());
  }
  EXPECT_EQ(allocations, before);
}

TEST(CrcTest, WithoutTableTheValueStaysUnchanged) {
  // A moved-from accumulator has no table: the state an allocation failure leaves.
  CRC16 crc16(0x8408);
  // Moving empties the shared pointer but leaves the value as it was, here still 0 because nothing
  // has been fed.
  CRC16 taken = std::move(crc16);
  CRC32 crc32(0x82F63B78u);
  CRC32 taken32 = std::move(crc32);
  ASSERT_FALSE(crc16.has_table());
  ASSERT_FALSE(crc32.has_table());
  crc16 += 'x';
  crc16.update("abc", 3);
  crc32 += 'x';
  crc32.update("abc", 3);
  EXPECT_EQ(crc16.value(), 0);
  EXPECT_EQ(crc32.value(), 0u);
}

}  // namespace
}  // namespace zvx
