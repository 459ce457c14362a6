/*
 * Runs the melody program as a child process, mostly with /Q, which prints tones and pauses in
 * milliseconds where the speaker would be used. That makes the arithmetic for pitch and duration
 * visible as text. The last test goes through the speaker layer, directed by an environment
 * variable to a log or a WAV file.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>

#include "support/scratch.h"

namespace zvx::test {
namespace {

class Melody : public ProgramTest {
 protected:
  RunResult printed(std::vector<std::string> args) {
    args.insert(args.begin(), "/Q");
    return run("melody", args);
  }
};

// With the defaults, tempo 15 and length 8, a note lasts 60000 / (8 * 15) = 500 ms, of which the
// normal style keeps a quarter silent: 375 and 125. Divisions round down, so "A4.." is 1000 * 7 /
// 4 = 1750 with 437 silent and 1313 sounded. N45 is index 9 in octave 3, hence 740.
TEST_F(Melody, PrintsTonesAndPauses) {
  struct Case {
    std::vector<std::string> tunes;
    std::string output;
  } cases[] = {
      {{"A"}, "beep 440 375\nbeep 0 125\n"},
      {{"A4", "A4.", "A4.."}, "beep 440 750\nbeep 0 250\nbeep 440 1125\nbeep 0 375\nbeep 440 1313\nbeep 0 437\n"},
      {{"G#", "A-", "g+"}, "beep 831 375\nbeep 0 125\nbeep 831 375\nbeep 0 125\nbeep 831 375\nbeep 0 125\n"},
      {{"N0 N45"}, "beep 55 375\nbeep 0 125\nbeep 740 375\nbeep 0 125\n"},
      {{"ML A MS A MN A"}, "beep 440 500\nbeep 0 0\nbeep 440 250\nbeep 0 250\nbeep 440 375\nbeep 0 125\n"},
      {{"O0 A > A < < A"}, "beep 55 375\nbeep 0 125\nbeep 110 375\nbeep 0 125\nbeep 55 375\nbeep 0 125\n"},
      {{"O9 >A"}, "beep 28160 375\nbeep 0 125\n"},
      {{"P4 R2. p"}, "rest 1000\nrest 3000\nrest 500\n"},
      {{"T60 L4", "C"}, "beep 523 188\nbeep 0 62\n"},
      {{"T59999 L256 A"}, "beep 440 0\nbeep 0 0\n"},
      {{"MB MF B"}, "beep 494 375\nbeep 0 125\n"},
      {{"N119"}, "beep 53184 375\nbeep 0 125\n"},
  };
  for (const auto& c : cases) {
    const auto r = printed(c.tunes);
    EXPECT_EQ(r.status, 0) << c.tunes[0] << r.err;
    EXPECT_EQ(r.out, c.output) << c.tunes[0];
  }
}

// Under /I a rejected setting keeps its old value, so the A after "O10" still sounds in octave 3.
// "MX" is reported at the X, and with /I reading resumes there, where X is rejected again as a
// command. The long N number saturates at 1000001, so it cannot wrap into the range up to 119.
TEST_F(Melody, InvalidCommands) {
  struct Case {
    std::string tune, shown, with_ignore;
  } cases[] = {
      {"O10 A", "O", "beep 440 375\nbeep 0 125\n"},
      {"L0 A", "L", "beep 440 375\nbeep 0 125\n"},
      {"H A", "H", "beep 440 375\nbeep 0 125\n"},
      {"A257", "A", ""},
      {"A...", "A", ""},
      {"MX A", "X", "beep 440 375\nbeep 0 125\n"},
      {"N120", "N", ""},
      {"T", "T", ""},
      {"N99999999999999999999999", "N", ""},
      {"9", "9", ""},
  };
  for (const auto& c : cases) {
    const auto stopped = printed({c.tune});
    EXPECT_EQ(stopped.status, 1) << c.tune;
    EXPECT_NE(stopped.err.find("\"" + c.shown + "\" in \"" + c.tune + "\""), std::string::npos)
        << c.tune << ": " << stopped.err;
    const auto skipped = printed({"/I", c.tune});
    EXPECT_EQ(skipped.status, 0) << c.tune;
    EXPECT_EQ(skipped.out, c.with_ignore) << c.tune;
  }
  const auto none = run("melody", {"/Q"});
  EXPECT_EQ(none.status, 1);
  EXPECT_NE(none.err.find("A tune is required"), std::string::npos) << none.err;
}

TEST_F(Melody, PlaysThroughTheSpeaker) {
  const std::string log = scratch / "s.log";
  const auto r = run("melody", {"A4 P8"}, {.env = {"ZVX_SPEAKER=log:" + log}});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(read_file(log), "beep 440 750\nsleep 250\nsleep 500\n");
  // The WAV file holds every millisecond, to the sample.
  const std::string wav = scratch / "t.wav";
  ASSERT_EQ(run("melody", {"T60 C D4. R16"}, {.env = {"ZVX_SPEAKER=wav:" + wav}}).status, 0);
  std::uint32_t data_size = 0;
  const std::string data = read_file(wav);
  // The size is read from offset 40, so a shorter file has to stop the test here.
  ASSERT_GE(data.size(), 44u);
  std::memcpy(&data_size, data.data() + 40, 4);
  // At tempo 60 the three commands last 125, 250 * 3 / 2 = 375 and 62 ms; each millisecond takes
  // 48 samples of two bytes.
  EXPECT_EQ(data_size, (125u + 375u + 62u) * 48 * 2);
  // The longest argument Linux passes, and binary bytes, end cleanly.
  EXPECT_EQ(run("melody", {"/Q", "/I", std::string(120000, 'x')}).status, 0);
  EXPECT_EQ(run("melody", {"/Q", std::string("\x01\xff", 2)}).status, 1);
}

}  // namespace
}  // namespace zvx::test
