// The description of a file: its ".SUBJECT" extended attribute, a value of
// type 0xFFFD (length-preceded text): the type and the text's length as
// little-endian 16-bit words, then the text.
#pragma once
#include <cstdint>
#include <string>

#include "platform/errors.h"

namespace zvx::captioner {

inline constexpr std::uint16_t ascii_type = 0xFFFD;
// The longest description the 16-bit length word can carry.
inline constexpr std::size_t longest_subject = 0xFFFF;

// The text of a stored value: "" for another type or a value of 3 bytes or
// less. A stored length beyond the value is cut to what the value holds.
std::string decode_subject(const std::string& value);
// The value for a text of at most longest_subject bytes.
std::string encode_subject(const std::string& text);

// Reads the description of `path` ("" when it has none). Returns 0 or the
// system's code.
os::APIRET read_subject(const std::string& path, std::string& text);
// Writes it: an empty text still leaves a 4-byte value. A text longer than
// longest_subject is refused with ERROR_BUFFER_OVERFLOW before anything is
// written.
os::APIRET write_subject(const std::string& path, const std::string& text);

// The container's date and time records of a directory entry's packed words.
struct ContainerDate {
  std::uint8_t day = 0, month = 0;
  std::uint16_t year = 0;
};
struct ContainerTime {
  std::uint8_t hours = 0, minutes = 0, seconds = 0, reserved = 0;
};
ContainerDate unpack_date(std::uint16_t packed);
ContainerTime unpack_time(std::uint16_t packed);

}  // namespace zvx::captioner
