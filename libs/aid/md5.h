// MD5 message digest (RFC 1321).
//
//   zvx::MD5 md5;
//   md5.update(data, size);            // or md5 += byte;
//   md5.finalise();  std::string hex = md5.hex();
//
// finalise() pads the message and leaves the digest in place of the state;
// after it, further bytes and a second finalise() are ignored. The destructor
// wipes the state and the buffered bytes.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

namespace zvx {

class MD5 {
 public:
  MD5();
  ~MD5();
  MD5(const MD5&) = default;
  MD5& operator=(const MD5&) = default;

  MD5& operator+=(unsigned char byte) {
    if (!finalised_) {
      ++byte_count_;
      append(byte);
    }
    return *this;
  }
  // The same as feeding the bytes one by one; whole blocks are processed in
  // place without copying.
  MD5& update(const void* data, std::size_t size);

  void finalise();
  bool finalised() const { return finalised_; }

  // The digest, least significant byte of A first; meaningful after finalise().
  std::array<std::uint8_t, 16> digest() const;
  // The digest as 32 lower-case hexadecimal digits.
  std::string hex() const;

 private:
  void append(unsigned char byte) {
    block_[block_length_++] = byte;
    if (block_length_ == 64) overflow();
  }
  // Processes the full block and empties it.
  void overflow();

  std::uint32_t state_[4];
  unsigned char block_[64];
  std::uint32_t block_length_ = 0;
  std::uint64_t byte_count_ = 0;
  bool finalised_ = false;
};

}  // namespace zvx
