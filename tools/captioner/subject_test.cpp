/*
 * Checks the attribute's byte layout, the packed date and time words, and reading and writing on a
 * real file. The first two tests work in memory; the last one also reads the attribute with
 * getxattr and plants a value with setxattr, so that both directions are held against the raw
 * bytes and not just against each other.
 */
#include "captioner/subject.h"

#include <gtest/gtest.h>
#include <sys/xattr.h>

#include <string>

#include "support/scratch.h"

namespace zvx::captioner {
namespace {

// Builds values byte by byte, as a plain string literal would end at its first zero when turned
// into a std::string.
std::string bytes(std::initializer_list<int> values) {
  std::string s;
  for (int v : values) s.push_back(static_cast<char>(v));
  return s;
}

TEST(Subject, ValuesAndTexts) {
  struct Case {
    std::string value, text;
  } cases[] = {
      {bytes({0xFD, 0xFF, 3, 0}) + "abc", "abc"},
      {bytes({0xFD, 0xFF, 0, 0}), ""},
      {bytes({0xFD, 0xFF, 2, 0}) + "abc", "ab"},
      {bytes({0xFD, 0xFF, 0xFF, 0xFF}) + "abc", "abc"},  // a length beyond the value is cut to it
      {bytes({0xFE, 0xFF, 3, 0}) + "abc", ""},           // another type
      {bytes({0xFD, 0xFF, 3}), ""},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(decode_subject(c.value), c.text);
  EXPECT_EQ(encode_subject(""), bytes({0xFD, 0xFF, 0, 0}));
  // 300 is 0x012C, so both bytes of the length word are in use and the low one, 0x2C, comes first.
  EXPECT_EQ(encode_subject(std::string(300, 'x')).substr(0, 4), bytes({0xFD, 0xFF, 0x2C, 0x01}));
}

TEST(Subject, PackedDatesAndTimes) {
  // 2024-03-05 19:08:10
  const std::uint16_t date = static_cast<std::uint16_t>((2024 - 1980) << 9 | 3 << 5 | 5);
  // The last 5 stands for 10 seconds, as the word counts in steps of two.
  const std::uint16_t time = static_cast<std::uint16_t>(19 << 11 | 8 << 5 | 5);
  const ContainerDate d = unpack_date(date);
  const ContainerTime t = unpack_time(time);
  EXPECT_EQ(d.day, 5);
  EXPECT_EQ(d.month, 3);
  EXPECT_EQ(d.year, 2024);
  EXPECT_EQ(t.hours, 19);
  EXPECT_EQ(t.minutes, 8);
  EXPECT_EQ(t.seconds, 10);
}

TEST(Subject, ReadsAndWritesTheAttribute) {
  test::ScratchDir scratch;
  const std::string path = scratch.write("a.txt", "x");
  // Probes with another name, so that .SUBJECT is still absent for the first read.
  if (::setxattr(path.c_str(), "user.probe", "1", 1, 0) != 0) GTEST_SKIP() << "no user extended attributes here";
  // Starts non-empty to show that a missing attribute clears the text.
  std::string text = "old";
  EXPECT_EQ(read_subject(path, text), os::NO_ERROR);
  EXPECT_EQ(text, "");
  ASSERT_EQ(write_subject(path, "Holiday pictures"), os::NO_ERROR);
  char stored[64];
  const ssize_t n = ::getxattr(path.c_str(), "user..SUBJECT", stored, sizeof stored);
  EXPECT_EQ(std::string(stored, static_cast<std::size_t>(n)), bytes({0xFD, 0xFF, 16, 0}) + "Holiday pictures");
  EXPECT_EQ(read_subject(path, text), os::NO_ERROR);
  EXPECT_EQ(text, "Holiday pictures");
  // Emptying leaves a 4-byte value; a text too long for the length word is
  // refused and the old value stays.
  ASSERT_EQ(write_subject(path, ""), os::NO_ERROR);
  EXPECT_EQ(::getxattr(path.c_str(), "user..SUBJECT", stored, sizeof stored), 4);
  EXPECT_EQ(write_subject(path, std::string(longest_subject + 1, 'x')), os::ERROR_BUFFER_OVERFLOW);
  EXPECT_EQ(::getxattr(path.c_str(), "user..SUBJECT", stored, sizeof stored), 4);
  // A crafted length never reads past the value.
  const std::string crafted = bytes({0xFD, 0xFF, 0xFF, 0x7F}) + "hi";
  // The length word says 32767 where two bytes follow, so decode_subject must cut it to 2.
  ASSERT_EQ(::setxattr(path.c_str(), "user..SUBJECT", crafted.data(), crafted.size(), 0), 0);
  EXPECT_EQ(read_subject(path, text), os::NO_ERROR);
  EXPECT_EQ(text, "hi");
  // A missing file is an error, unlike a missing attribute on a file that exists.
  EXPECT_NE(read_subject(scratch / "missing", text), os::NO_ERROR);
}

}  // namespace
}  // namespace zvx::captioner
