/*
 * Feeds pieces of text straight to a Stamper with a chosen clock and reads back the scratch file
 * behind its LineOutput. One test checks which clock reading a line gets, the other how much text
 * is let out while a line is unfinished.
 */
#include "stamp.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "support/scratch.h"

namespace zvx {
namespace {

// The stamper's output, captured through a pipe-free file.
class StamperTest : public ::testing::Test {
 protected:
  test::ScratchDir scratch;
};

TEST_F(StamperTest, LabelsCarryTheTimeOfTheFirstCharacter) {
  // Each piece arrives at the next clock reading.
  const struct {
    std::vector<std::string> pieces;
    std::string out;
  } cases[] = {
      {{"a\nb\nc\n"}, "@00000001 a\n@00000001 b\n@00000001 c\n"},
      {{"a\n", "b\n", "c\n"}, "@00000001 a\n@00000002 b\n@00000003 c\n"},
      {{"ab", "c\nd", "\n"}, "@00000001 abc\n@00000002 d\n"},  // "d" came with the second piece
      {{"x", "", "y"}, "@00000001 xy"},                          // no line end added
      {{"\n", "\n"}, "@00000001 \n@00000002 \n"},
      {{"a\r\n"}, "@00000001 a\r\n"},
      {{std::string("\0\xff\n", 3)}, std::string("@00000001 \0\xff\n", 13)},
      {{}, ""},
  };
  for (const auto& c : cases) {
    const std::string path = scratch / "out";
    FILE* file = std::fopen(path.c_str(), "w+");
    ASSERT_NE(file, nullptr);
    {
      LineOutput out(fileno(file), 8);  // a small buffer: long lines pass through it
      time_value now = 0;
      // Counts readings, not pieces: for "ab", "c\nd", "\n" it gives 1 at "ab" and 2 at "d", and
      // the last piece reads nothing.
      Stamper stamper(out, [&] { return ++now; });
      for (const std::string& piece : c.pieces) stamper.stamp(piece.data(), piece.size());
      // An unfinished last line such as "xy" may still be in the buffer, so it is flushed before
      // the file is compared.
      out.flush();
      EXPECT_EQ(out.error(), os::NO_ERROR);
    }
    std::fclose(file);
    EXPECT_EQ(scratch.read("out"), c.out) << c.pieces.size();
  }
}

TEST_F(StamperTest, OnlyFinishedLinesAreReleased) {
  const std::string path = scratch / "out";
  FILE* file = std::fopen(path.c_str(), "w+");
  ASSERT_NE(file, nullptr);
  LineOutput out(fileno(file));
  Stamper stamper(out, [] { return time_value{0x3b9aca00}; });
  // The label and "tw" are held back until the line feed in the next piece completes the line.
  stamper.stamp("one\ntw", 6);
  out.release_lines();
  EXPECT_EQ(scratch.read("out"), "@3b9aca00 one\n");
  stamper.stamp("o\n", 2);
  out.release_lines();
  EXPECT_EQ(scratch.read("out"), "@3b9aca00 one\n@3b9aca00 two\n");
  std::fclose(file);
}

}  // namespace
}  // namespace zvx
