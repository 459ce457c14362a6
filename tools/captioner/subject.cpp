/*
 * Converts between a description and the bytes of its extended attribute, and unpacks 16-bit date
 * and time words. read_subject fetches the value and passes it to decode_subject; write_subject
 * checks the length first, then stores what encode_subject builds.
 */
#include "captioner/subject.h"

#include <algorithm>

#include "platform/files.h"

namespace zvx::captioner {
namespace {

const char attribute[] = ".SUBJECT";

std::uint16_t word_at(const std::string& value, std::size_t at) {
  return static_cast<std::uint16_t>(static_cast<unsigned char>(value[at]) |
                                    static_cast<unsigned char>(value[at + 1]) << 8);
}

void put_word(std::string& out, std::uint16_t word) {
  out.push_back(static_cast<char>(word & 0xFF));
  out.push_back(static_cast<char>(word >> 8));
}

}  // namespace

std::string decode_subject(const std::string& value) {
  // The size test comes first: it keeps word_at within the value and size() - 4 from wrapping.
  if (value.size() <= 3 || word_at(value, 0) != ascii_type) return "";
  const std::size_t length = std::min<std::size_t>(word_at(value, 2), value.size() - 4);
  return value.substr(4, length);
}

std::string encode_subject(const std::string& text) {
  std::string value;
  value.reserve(text.size() + 4);
  put_word(value, ascii_type);
  // The cast would drop the high bits of a longer text's length, so write_subject checks the limit
  // beforehand.
  put_word(value, static_cast<std::uint16_t>(text.size()));
  value += text;
  return value;
}

os::APIRET read_subject(const std::string& path, std::string& text) {
  std::string value;
  const os::APIRET rc = os::get_extended_attribute(os::current_directory, path.c_str(), attribute, value);
  // Both codes count as having no description, which is a success; other failures leave text as it
  // was.
  if (rc == os::ERROR_INVALID_EA_NAME || rc == os::ERROR_EAS_NOT_SUPPORTED) {
    text.clear();
    return os::NO_ERROR;
  }
  if (rc != os::NO_ERROR) return rc;
  text = decode_subject(value);
  return os::NO_ERROR;
}

os::APIRET write_subject(const std::string& path, const std::string& text) {
  if (text.size() > longest_subject) return os::ERROR_BUFFER_OVERFLOW;
  return os::set_extended_attribute(os::current_directory, path.c_str(), attribute, encode_subject(text));
}

// The day is in the low 5 bits, the month in the next 4, the years since 1980 in the top 7: 0x5865
// holds 5, 3 and 44, which is 2024-03-05.
ContainerDate unpack_date(std::uint16_t packed) {
  return {static_cast<std::uint8_t>(packed & 0x1F), static_cast<std::uint8_t>(packed >> 5 & 0x0F),
          static_cast<std::uint16_t>(1980 + (packed >> 9))};
}

// Seconds are stored halved, so odd ones cannot occur: 0x9905 holds 19, 8 and 5, which is
// 19:08:10.
ContainerTime unpack_time(std::uint16_t packed) {
  return {static_cast<std::uint8_t>(packed >> 11), static_cast<std::uint8_t>(packed >> 5 & 0x3F),
          static_cast<std::uint8_t>(2 * (packed & 0x1F)), 0};
}

}  // namespace zvx::captioner
