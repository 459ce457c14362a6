/*
 * Runs the file stream buffer against real files in a scratch directory: how mode bits decide
 * opening, which files are refused, how sharing works, and how text and binary reads differ. Small
 * buffer sizes are chosen to force the cases at buffer ends. The fixture is built anew for each
 * test, so files do not carry over.
 */
#include "rtl/streams.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <string>

#include "platform/errors.h"
#include "rtl/errors.h"
#include "support/scratch.h"

namespace zvx {
namespace {

// sbumpc returns bytes as values 0-255, so a 0xFF byte in the data is not mistaken for EOF.
std::string read_all(filebuf& buffer) {
  std::string text;
  for (int c; (c = buffer.sbumpc()) != EOF;) text.push_back(static_cast<char>(c));
  return text;
}

class FileStreamTest : public ::testing::Test {
 protected:
  test::ScratchDir scratch;
};

TEST_F(FileStreamTest, OpenModeDecidesCreationAndReplacement) {
  const std::string missing = scratch / "missing";
  filebuf buffer;
  EXPECT_EQ(buffer.open(missing.c_str(), open_input | open_no_create), nullptr);
  EXPECT_EQ(error_number(), static_cast<int>(os::ERROR_FILE_NOT_FOUND));

  EXPECT_EQ(buffer.open(missing.c_str(), 0), nullptr);  // neither input nor output
  EXPECT_EQ(error_number(), error_domain);

  const std::string existing = scratch.write("existing", "old");
  EXPECT_EQ(buffer.open(existing.c_str(), open_output | open_no_replace), nullptr);
  EXPECT_EQ(error_number(), static_cast<int>(os::ERROR_FILE_EXISTS));

  ASSERT_NE(buffer.open(existing.c_str(), open_output | open_at_end), nullptr);
  // The refused second open leaves the first one working, as the write after it shows.
  EXPECT_EQ(buffer.open(existing.c_str(), open_output), nullptr);  // already open
  buffer.sputn("+new", 4);
  // The bytes may still sit in the output buffer, so the file is read back only after closing.
  buffer.close();
  EXPECT_EQ(scratch.read("existing"), "old+new");

  ASSERT_NE(buffer.open(existing.c_str(), open_output | open_truncate), nullptr);
  buffer.sputn("t", 1);
  buffer.close();
  EXPECT_EQ(scratch.read("existing"), "t");
}

TEST_F(FileStreamTest, RefusesDirectoriesAndLinks) {
  filebuf buffer;
  EXPECT_EQ(buffer.open(scratch.path().c_str(), open_input | open_no_create), nullptr);
  EXPECT_EQ(error_number(), static_cast<int>(os::ERROR_NOT_REGULAR_FILE));
  const std::string target = scratch.write("target", "x");
  // The link leads to a regular file, so the refusal is due to the link itself.
  ASSERT_EQ(symlink(target.c_str(), (scratch / "link").c_str()), 0);
  EXPECT_EQ(buffer.open((scratch / "link").c_str(), open_input | open_no_create), nullptr);
  EXPECT_EQ(error_number(), static_cast<int>(os::ERROR_TOO_MANY_LINKS));
}

TEST_F(FileStreamTest, DenyModesExcludeOtherOpeners) {
  const std::string name = scratch.write("shared", "x");
  filebuf first, second;
  ASSERT_NE(first.open(name.c_str(), open_input | open_deny_read_write), nullptr);
  EXPECT_EQ(second.open(name.c_str(), open_input | open_deny_write), nullptr);
  EXPECT_EQ(error_number(), static_cast<int>(os::ERROR_SHARING_VIOLATION));
  // An opener that denies nothing gets in even while the first denies everything: the exclusion
  // works between openers that both ask for a deny mode.
  EXPECT_NE(second.open(name.c_str(), open_input | open_deny_none), nullptr);
}

TEST_F(FileStreamTest, TextModeTurnsCrLfIntoLfAcrossBufferEnds) {
  // With a 16-byte buffer the CR of the pair at offset 15 ends a read.
  const std::string text = "0123456789abcde\r\nline\r\rx\r";
  const std::string name = scratch.write("text", text);
  filebuf buffer;
  ASSERT_NE(buffer.open(name.c_str(), open_input | open_no_create, 16), nullptr);
  // The first read delivers 15 characters and holds the CR. The next puts it before the remaining
  // 9 bytes, so the pair becomes one LF. The final CR is held again and comes out at the end of
  // the file; the two CRs after "line" stay, as no LF follows.
  EXPECT_EQ(read_all(buffer), "0123456789abcde\nline\r\rx\r");

  filebuf binary;
  ASSERT_NE(binary.open(name.c_str(), open_input | open_no_create | open_binary, 16), nullptr);
  EXPECT_EQ(read_all(binary), text);
}

TEST_F(FileStreamTest, SetbinaryReturnsThePreviousMode) {
  const std::string name = scratch.write("f", "");
  filebuf buffer;
  ASSERT_NE(buffer.open(name.c_str(), open_input), nullptr);
  // Each call reports the mode before its change, so the binary bit shows up one call later.
  EXPECT_EQ(buffer.setbinary(open_binary), static_cast<unsigned>(open_input));
  EXPECT_EQ(buffer.setbinary(0), static_cast<unsigned>(open_input | open_binary));
  EXPECT_EQ(setbinary(&buffer, open_binary), static_cast<unsigned>(open_input));
  std::stringbuf other;
  EXPECT_EQ(setbinary(&other, open_binary), 0u);
}

TEST_F(FileStreamTest, LargeBinaryReadsBypassTheBuffer) {
  std::string data(100000, '\0');
  // 7 and 256 share no factor, so the pattern runs through all byte values and a shift by a few
  // bytes would show.
  for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<char>(i * 7);
  const std::string name = scratch.write("big", data);
  filebuf buffer;
  ASSERT_NE(buffer.open(name.c_str(), open_input | open_binary | open_no_create, 4096), nullptr);
  std::string head(10, '\0');
  // Fills the 4096-byte buffer and takes 10 bytes, leaving 4086 for the next call to serve first.
  ASSERT_EQ(buffer.sgetn(head.data(), 10), 10);
  std::string rest(data.size(), '\0');
  // Asks for 10 bytes more than are left. After the 4086 buffered ones, 95914 are still wanted,
  // far above the buffer size, so they are read directly and the count stops at 99990.
  EXPECT_EQ(buffer.sgetn(rest.data(), static_cast<std::streamsize>(rest.size())),
            static_cast<std::streamsize>(data.size() - 10));
  EXPECT_EQ(head + rest.substr(0, data.size() - 10), data);
}

}  // namespace
}  // namespace zvx
