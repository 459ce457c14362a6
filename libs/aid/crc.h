// CRC16 and CRC32 accumulators over a reflected (least significant bit first)
// polynomial, initial value 0.
//
//   zvx::CRC32 crc;                    // IEEE 802.3 / ZIP polynomial
//   crc.update(data, size);            // or crc += byte;
//   std::uint32_t check = crc.value();
//
// Each object refers to a lookup table for its polynomial. The tables of the
// standard polynomials are built into the library; another polynomial's table
// is built once and shared (read-only) by every object of that polynomial
// while any of them lives. Construction never throws: when that table cannot
// be allocated the object has no table, has_table() is false and feeding
// bytes leaves the value unchanged.
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>

namespace zvx {

class CRC16 {
 public:
  // 0xA001 is the CRC-16 of the ARC family (check value 0xBB3D for
  // "123456789"); 0x8408 is the reflected CCITT polynomial.
  explicit CRC16(std::uint16_t polynomial = 0xA001) noexcept;

  CRC16& operator+=(unsigned char byte) {
    if (table_) value_ = static_cast<std::uint16_t>(table_[(value_ ^ byte) & 0xFF] ^ (value_ >> 8));
    return *this;
  }
  // The same as feeding the bytes one by one, eight bytes per step.
  CRC16& update(const void* data, std::size_t size);

  std::uint16_t value() const { return value_; }
  bool has_table() const { return table_ != nullptr; }

 private:
  // Eight tables of 256 entries; the first is the byte-at-a-time table, the
  // others advance a byte's contribution by 1 to 7 further bytes.
  std::shared_ptr<const std::uint16_t[]> table_;
  std::uint16_t value_ = 0;
};

class CRC32 {
 public:
  // 0xEDB88320 is the CRC-32 of IEEE 802.3 and ZIP (check value 0xCBF43926).
  explicit CRC32(std::uint32_t polynomial = 0xEDB88320) noexcept;

  // The value is kept in final form (complemented), so value() is the CRC of
  // the bytes fed so far at any time; the CRC of no bytes is 0.
  CRC32& operator+=(unsigned char byte) {
    if (table_) {
      const std::uint32_t x = ~value_;
      value_ = ~((x >> 8) ^ table_[(x ^ byte) & 0xFF]);
    }
    return *this;
  }
  // The same as feeding the bytes one by one, much faster: sixteen bytes per
  // step, or carry-less multiplication where the processor has it.
  CRC32& update(const void* data, std::size_t size);

  std::uint32_t value() const { return value_; }
  bool has_table() const { return table_ != nullptr; }

 private:
  // Sixteen tables of 256 entries; the first is the byte-at-a-time table, the
  // others advance a byte's contribution by 1 to 15 further bytes.
  std::shared_ptr<const std::uint32_t[]> table_;
  std::uint32_t value_ = 0;
};

}  // namespace zvx
