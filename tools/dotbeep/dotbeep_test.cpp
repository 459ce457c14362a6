/*
 * Runs dotbeep with ZVX_SPEAKER naming where the sound goes: "log:" records the beep and sleep
 * calls as text, "wav:" writes a sound file. Comparing the log checks pitch, length and order of
 * the calls exactly, and the last test measures the samples themselves. Tests that compare the
 * echo or the errors look at the program's output streams instead.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>

#include "support/scratch.h"

namespace zvx::test {
namespace {

class Dotbeep : public ProgramTest {
 protected:
  // No file is named in args by the callers, so the program plays input as its standard input.
  RunResult play(const std::vector<std::string>& args, const std::string& input, const std::string& speaker) {
    return run("dotbeep", args, {.input = input, .env = {"ZVX_SPEAKER=" + speaker}});
  }
  std::string log_of(const std::vector<std::string>& args, const std::string& input) {
    const std::string log = scratch / "speaker.log";
    // The path is the same for each case of a test, so the old log goes first; otherwise a case
    // without any sound, such as "\n*\n", could read the calls of the case before.
    std::remove(log.c_str());
    const auto r = play(args, input, "log:" + log);
    EXPECT_EQ(r.status, 0) << r.err;
    return read_file(log);
  }
};

// A dot or dash brings its own gap of one unit, "|" adds two to make three, and a blank adds four
// more to make seven. Numbers may be hexadecimal or octal: 0x3E8 is 1000 and 010 is 8.
TEST_F(Dotbeep, SoundsEachSymbolWithTheClassicRatios) {
  struct Case {
    std::vector<std::string> args;
    std::string input, calls;
  } cases[] = {
      {{}, ".-|", "beep 440 100\nsleep 100\nbeep 440 300\nsleep 100\nsleep 200\n"},
      {{"/SPEED:50"}, "-", "beep 440 150\nsleep 50\n"},
      {{"/FREQ:0x3E8"}, ".", "beep 1000 100\nsleep 100\n"},
      {{"/freq=010", "/speed:7"}, ".", "beep 8 7\nsleep 7\n"},
      {{}, "\n*\n", ""},
      {{}, " ", "sleep 400\n"},
      // 3 and 4 units of a large unit do not wrap at 32 bits.
      {{"/SPEED:4000000000"}, "- ", "beep 440 12000000000\nsleep 4000000000\nsleep 16000000000\n"},
  };
  for (const auto& c : cases) EXPECT_EQ(log_of(c.args, c.input), c.calls) << c.input;
}

TEST_F(Dotbeep, EchoesBeforePlayingAndQuietKeepsTheTiming) {
  const auto r = play({}, ".\r\n-|", "null:");
  EXPECT_EQ(r.status, 1);  // an unknown speaker is refused at the start
  const std::string log = scratch / "a.log";
  const auto loud = play({}, ".\r\n-|", "log:" + log);
  // White space is echoed with a blank after it, hence "\r " before the line end.
  EXPECT_EQ(loud.out, ".\r \n-|");
  const std::string quiet_log = scratch / "b.log";
  const auto quiet = play({"/Q"}, ".\r\n-|", "log:" + quiet_log);
  EXPECT_EQ(quiet.out, "");
  // Equal logs show that /Q drops the echo and leaves each beep and sleep in place.
  EXPECT_EQ(read_file(log), read_file(quiet_log));
}

TEST_F(Dotbeep, StopsAtTextThatIsNotMorse) {
  scratch.write("a.txt", ".\n.x.\n");
  scratch.write("b.txt", "-");
  const std::string log = scratch / "s.log";
  const auto r = run("dotbeep", {"/Q", "a.txt", "b.txt"}, {.env = {"ZVX_SPEAKER=log:" + log}});
  // Invalid text ends that input only and does not count as a failure of the program.
  EXPECT_EQ(r.status, 0);
  EXPECT_NE(r.err.find("a.txt(2):\"x\""), std::string::npos) << r.err;
  // a.txt stopped after its second dot; b.txt was still played.
  EXPECT_EQ(read_file(log), "beep 440 100\nsleep 100\nbeep 440 100\nsleep 100\nbeep 440 300\nsleep 100\n");
  // Standard input has no name, so the message lacks the "name(line):" prefix; the escape byte is
  // shown as \x1B.
  const auto from_input = play({"/Q"}, "\x1b", "log:" + scratch / "t.log");
  EXPECT_EQ(from_input.err.find("("), std::string::npos) << from_input.err;
  EXPECT_NE(from_input.err.find("\\x1B"), std::string::npos) << from_input.err;
  EXPECT_EQ(log_of({"/I"}, ".x."), "beep 440 100\nsleep 100\nbeep 440 100\nsleep 100\n");
  // Binary input with /I: only the Morse bytes are played.
  std::string binary;
  // 251 is prime and does not divide 7919, so each run of 251 bytes holds every value from 0 to
  // 250 once, and a dot turns up at least 261 times.
  for (int i = 0; i < 1 << 16; ++i) binary += static_cast<char>(i * 7919 % 251);
  std::size_t dots = 0;
  for (char c : binary) dots += c == '.';
  const std::string calls = log_of({"/I", "/Q", "/SPEED:1"}, binary);
  // A dot logs two lines, a beep and a sleep; dashes, bars and blanks add more, so this is a lower
  // bound.
  EXPECT_EQ(static_cast<std::size_t>(std::count(calls.begin(), calls.end(), '\n')) >= 2 * dots, true);
}

TEST_F(Dotbeep, CommandLineErrors) {
  struct Case {
    std::vector<std::string> args;
    std::string message;
  } cases[] = {
      {{"/FREQ"}, "needs a number"},
      {{"/SPEED:"}, "needs a number"},
      {{"/SPEED", "50"}, "needs a number"},  // the number must be in the same argument
      {{"/SPEED:4294967296"}, "not acceptable"},
      {{"/FREQ:-1"}, "not acceptable"},
      {{"/Z"}, "Unknown switch"},
  };
  for (const auto& c : cases) {
    const auto r = play(c.args, ".", "log:" + scratch / "x.log");
    EXPECT_EQ(r.status, 1) << c.args[0];
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
  }
  // The file cannot be created in a missing folder, and the program has to say so by name.
  const auto unwritable = play({}, ".", "wav:" + scratch / "no/such/folder.wav");
  EXPECT_EQ(unwritable.status, 1);
  EXPECT_NE(unwritable.err.find("folder.wav"), std::string::npos) << unwritable.err;
}

// SOS at a unit of 100 ms: 15 units of tone in 30 units, at 440 Hz.
TEST_F(Dotbeep, WavOfSosHasTheExactLengthAndPitch) {
  // Each S takes 3 * 2 + 2 = 8 units and the O 3 * 4 + 2 = 14, so 30 in all; the tones are 3 + 9 +
  // 3 = 15.
  const std::string wav = scratch / "sos.wav";
  const auto r = play({"/Q"}, "...|---|...|", "wav:" + wav);
  ASSERT_EQ(r.status, 0) << r.err;
  const std::string data = read_file(wav);
  ASSERT_GE(data.size(), 44u);
  std::uint32_t data_size = 0, riff_size = 0;
  std::memcpy(&riff_size, data.data() + 4, 4);
  std::memcpy(&data_size, data.data() + 40, 4);
  // 48 samples a millisecond at two bytes each: 3000 ms make 288000 bytes.
  EXPECT_EQ(data_size, 3000u * 48 * 2);
  // The RIFF size leaves out its own first 8 bytes, so the 44-byte header counts as 36.
  EXPECT_EQ(riff_size, data_size + 36);
  EXPECT_EQ(data.size(), 44 + data_size);
  std::size_t sounding = 0, rising_edges = 0;
  std::int16_t previous = 0;
  for (std::size_t at = 44; at + 1 < data.size(); at += 2) {
    std::int16_t sample;
    std::memcpy(&sample, data.data() + at, 2);
    // Gaps are exact zeros, and the count below holds only if no sample within a tone is zero.
    if (sample != 0) ++sounding;
    if (sample > 0 && previous <= 0) ++rising_edges;
    previous = sample;
  }
  EXPECT_EQ(sounding, 1500u * 48);
  // 1.5 s of tone at 440 Hz: 660 periods, give or take the starts of tones.
  EXPECT_NEAR(static_cast<double>(rising_edges), 660.0, 9.0);
}

}  // namespace
}  // namespace zvx::test
