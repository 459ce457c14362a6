/*
 * Checks dotdash by its output: fixed texts with their expected codes, files named by pattern,
 * switch errors, and a comparison with the BSD morse program where that is installed. The
 * comparison brings both outputs to one list of codes, with "/" for a word gap, before it compares
 * them.
 */
#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <vector>

#include "support/scratch.h"

namespace zvx::test {
namespace {

class Dotdash : public ProgramTest {};

// "|" and "*" in the input become "*", so they cannot pass for marks of the output. The string
// with a null byte needs its length of 5, or it would end at that byte.
TEST_F(Dotdash, ConvertsStandardInput) {
  struct Case {
    std::string input, output;
  } cases[] = {
      {"SOS", "...|---|...|"},
      {"sos", "...|---|...|"},
      {"ab cd", ".-|-...| -.-.|-..|"},
      {"a\r\nb\n", ".-| \n-...|\n"},
      {"a&b", ".-|*-...|"},
      {"", ""},
      {"!,", "--..--|--..--|"},
      {"\t\v\f", "   "},
      {std::string("|*\0\x80\xff", 5), "*****"},
      {".,?'-/\"=_", ".-.-.-|--..--|..--..|.----.|-....-|-..-.|.-..-.|-...-|..--.-|"},
      {"0123456789", "-----|.----|..---|...--|....-|.....|-....|--...|---..|----.|"},
  };
  for (const auto& c : cases) {
    const auto r = run("dotdash", {}, {.input = c.input});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, c.output) << c.input;
  }
}

// The output of one file runs straight into the next, with no line end added. A missing file is
// reported, yet the status stays 0.
TEST_F(Dotdash, FilesFollowOneAnotherAndMissingOnesAreReported) {
  scratch.write("a.txt", "e");
  scratch.write("b.txt", "t\n");
  const auto r = run("dotdash", {"*.txt", "missing.txt"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, ".|-|\n");
  EXPECT_NE(r.err.find("missing.txt"), std::string::npos) << r.err;
  const auto quiet = run("dotdash", {"/E", "missing.txt"});
  EXPECT_EQ(quiet.err, "");
}

TEST_F(Dotdash, CommandLineErrors) {
  EXPECT_EQ(run("dotdash", {"/X"}).status, 1);
  EXPECT_EQ(run("dotdash", {"/A!"}).status, 1);
  const auto help = run("dotdash", {"/?"});
  EXPECT_EQ(help.status, 0);
  EXPECT_NE(help.out.find("DOTDASH [/?]"), std::string::npos);
}

// The codes agree with the Morse program of the BSD games for every
// character both know.
TEST_F(Dotdash, AgreesWithBsdMorse) {
  const std::string morse = "/usr/games/morse";
  if (run_command({"test", "-x", morse}).status != 0) GTEST_SKIP() << "bsdgames is not installed";
  const std::string text = "ABCDEFGHIJKLMNOPQRSTUVWXYZ 0123456789 .,?'-/\"=";
  const auto ours = run("dotdash", {}, {.input = text});
  const auto theirs = run_command({morse, "-s"}, {.input = text});
  ASSERT_EQ(theirs.status, 0);
  // Ours: codes ended by "|", words by a blank. Theirs: one code per line,
  // a blank line between words, and an end-of-work sign at the end.
  std::vector<std::string> our_codes, their_codes;
  std::string code;
  for (char c : ours.out) {
    if (c == '|' || c == ' ') {
      // After "|" the code is already empty, so a blank that follows adds just the "/".
      if (!code.empty()) our_codes.push_back(code);
      if (c == ' ') our_codes.push_back("/");
      code.clear();
    } else {
      code += c;
    }
  }
  std::string line;
  // The added line end closes a last line that lacks one.
  for (char c : theirs.out + "\n") {
    if (c != '\n') {
      if (!std::isspace(static_cast<unsigned char>(c))) line += c;
      continue;
    }
    their_codes.push_back(line.empty() ? "/" : line);
    line.clear();
  }
  while (!their_codes.empty() && (their_codes.back() == "/" || their_codes.back() == "...-.-")) their_codes.pop_back();
  EXPECT_EQ(our_codes, their_codes);
}

}  // namespace
}  // namespace zvx::test
