/*
 * Runs parse_command_line on a made-up switch table and compares the status, the settings, the
 * operands and both output streams with what is expected. Each call of parse has its own Settings,
 * which the table points into, and captures the console streams for the length of the pass.
 * Expected settings are written as changes to the defaults, so a value altered by mistake shows up
 * as well. Help, operand splitting and time formatting have tests of their own.
 */
#include "frame/frame.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "support/scratch.h"

namespace zvx {
namespace {

// The settings of a made-up program with every kind of switch.
struct Settings {
  // u and colour start at 1, so a bare switch is seen to clear them; m starts at 99, so a refused
  // number is seen to leave it alone.
  std::uint32_t e = 0, q = 0, u = 1, colour = 1, method = 0, m = 99;
  // 0x21 is bits 0 and 5, R and A. "+H-R" sets 0x02 and clears 0x01, which gives 0x22.
  AttributeMask a = 0x21, s = 0x21;
  // Room for three letters and the terminator, which "caw" fills exactly.
  char t[4] = "w";
  std::vector<std::string> operands;
  // The selector is compared as a string, so bytes left behind its terminator do not count.
  bool operator==(const Settings& o) const {
    return e == o.e && q == o.q && u == o.u && colour == o.colour && method == o.method && m == o.m && a == o.a &&
           s == o.s && std::string(t) == o.t && operands == o.operands;
  }
};

// Lets a failed comparison print the settings in readable form. The masks are shown in hex, and
// std::dec has to follow them because the base stays set on the stream.
std::ostream& operator<<(std::ostream& out, const Settings& s) {
  out << "E" << s.e << " Q" << s.q << " U" << s.u << " COLOUR" << s.colour << " method" << s.method << " M" << s.m
      << std::hex << " A" << s.a << " S" << s.s << std::dec << " T" << s.t << " operands";
  for (const auto& o : s.operands) out << " [" << o << "]";
  return out;
}

struct Outcome {
  int status;
  Settings settings;
  std::string out, err;
};

Outcome parse(std::vector<std::string> args) {
  Outcome result;
  // The table and the operand handler write through this reference, so the settings must stay in
  // place until the pass is over.
  Settings& s = result.settings;
  const Switch switches[] = {
      flag_switch("COLOUR", s.colour), choice_switch("UPPER", s.method, 1), choice_switch("LOWER", s.method, 2),
      flag_switch("E", s.e),           flag_switch("Q", s.q),               flag_switch("U", s.u),
      number_switch("M", s.m),         attribute_switch("A", s.a),          attribute_switch("S", s.s),
      selector_switch("T", s.t, sizeof s.t),
  };
  const ProgramInfo program{.help_number = 999, .notice = "NOTICE", .usage = "USAGE", .switches = switches};
  // Has to come before the pointers are collected, since inserting moves the strings. The pass
  // starts at index 1 and never reads this name as an operand.
  args.insert(args.begin(), "prog");
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  // Ends the list as main's argv ends; the count passed on is args.size(), which leaves the null
  // out.
  argv.push_back(nullptr);
  std::ostringstream out, err;
  // Swaps the buffers, so whatever the pass writes through std::cout and std::cerr lands in the
  // local strings.
  auto* old_out = std::cout.rdbuf(out.rdbuf());
  auto* old_err = std::cerr.rdbuf(err.rdbuf());
  result.status = parse_command_line(static_cast<int>(args.size()), argv.data(), program, [&](const char* operand) {
    s.operands.push_back(operand);
    return true;
  });
  // The old buffers must be back before this function returns, because out and err are destroyed
  // then and the global streams would point to dead buffers.
  std::cout.rdbuf(old_out);
  std::cerr.rdbuf(old_err);
  result.out = out.str();
  result.err = err.str();
  return result;
}

// Gives the defaults with a change applied, so a case names just the fields that differ.
Settings with(std::function<void(Settings&)> change) {
  Settings s;
  change(s);
  return s;
}

// An empty message folder: every message shows as its fallback line, which
// names the number and the inserts.
using FrameTest = test::MessageFolderTest;

// Each row gives the arguments, the status, the settings and the error text. Rows that fail also
// list settings, because what was stored before the error stays: "/COLOURX" clears colour and then
// stops at "X", and "/Tax" keeps "a" in the buffer.
TEST_F(FrameTest, ArgumentPass) {
  const int go_on = frame_continue;
  const Settings defaults;
  const struct Case {
    std::vector<std::string> args;
    int status;
    // A letter without a sign sets its bit and the same bit eight places up: "/AH" turns 0x21 into
    // 0x21 + 0x02 + 0x0200 = 0x0223, and "/SD" gives 0x21 + 0x10 + 0x1000 = 0x1031. A bare "/A"
    // gives 0x37, every letter's bit but V's.
    Settings settings;
    std::string err;
  } cases[] = {
      {{}, go_on, defaults, ""},
      {{"x", "/?"}, 1, with([](Settings& s) { s.operands = {"x"}; }), "Message ZVX2: %1=\"?\" %2=\"/?\" %3=\"USAGE\"\n"},
      {{"-E", "/X"}, go_on, with([](Settings& s) { s.e = 1, s.operands = {"/X"}; }), ""},
      {{"//", "/X", "-E"}, go_on, with([](Settings& s) { s.operands = {"/X", "-E"}; }), ""},
      {{"--"}, go_on, defaults, ""},
      {{"/EQU"}, go_on, with([](Settings& s) { s.e = 1, s.q = 1, s.u = 0; }), ""},
      {{"/E", "/Q", "/U"}, go_on, with([](Settings& s) { s.e = 1, s.q = 1, s.u = 0; }), ""},
      {{"/E/Q//U"}, go_on, with([](Settings& s) { s.e = 1, s.q = 1, s.u = 0; }), ""},
      {{"/E+Q-"}, go_on, with([](Settings& s) { s.e = 1, s.q = 0; }), ""},
      {{"/U+U"}, go_on, with([](Settings& s) { s.u = 0; }), ""},
      {{"/COLOUR-"}, go_on, with([](Settings& s) { s.colour = 0; }), ""},
      {{"/COLOUR"}, go_on, with([](Settings& s) { s.colour = 0; }), ""},
      {{"/Colour+"}, go_on, defaults, ""},
      {{"/COLOURX"}, 1, with([](Settings& s) { s.colour = 0; }), "Message ZVX2: %1=\"X\" %2=\"/COLOURX\" %3=\"USAGE\"\n"},
      {{"/upper", "/LOWER"}, go_on, with([](Settings& s) { s.method = 2; }), ""},
      {{"/A"}, go_on, with([](Settings& s) { s.a = 0x37; }), ""},
      {{"/A:"}, go_on, with([](Settings& s) { s.a = 0x37; }), ""},
      {{"/A+H-R"}, go_on, with([](Settings& s) { s.a = 0x22; }), ""},
      {{"/AH"}, go_on, with([](Settings& s) { s.a = 0x0223; }), ""},
      {{"/A+H/E"}, go_on, with([](Settings& s) { s.a = 0x23, s.e = 1; }), ""},
      {{"/A-D/SD"}, go_on, with([](Settings& s) { s.s = 0x1031; }), ""},
      // With "-" as switch character a rule runs to the end of its argument.
      {{"-A+H-R"}, go_on, with([](Settings& s) { s.a = 0x22; }), ""},
      {{"-A+H-E"}, 1, with([](Settings& s) { s.a = 0x23; }), "Message ZVX1: %1=\"+\" %2=\"USAGE\"\n"},
      {{"/AX"}, 1, defaults, "Message ZVX1: %1=\"X\" %2=\"USAGE\"\n"},
      {{"/A+"}, 1, defaults, "Message ZVX1: %1=\"+\" %2=\"USAGE\"\n"},
      {{"/M"}, 1, defaults, "Message ZVX35: %1=\"/M\" %2=\"USAGE\"\n"},
      {{"-M"}, 1, defaults, "Message ZVX35: %1=\"-M\" %2=\"USAGE\"\n"},
      {{"/Mx"}, 1, defaults, "Message ZVX35: %1=\"/M\" %2=\"USAGE\"\n"},
      {{"/M7"}, go_on, with([](Settings& s) { s.m = 7; }), ""},
      {{"/M:7"}, go_on, with([](Settings& s) { s.m = 7; }), ""},
      {{"/M", "12", "f"}, go_on, with([](Settings& s) { s.m = 12, s.operands = {"f"}; }), ""},
      {{"/M", " +12"}, go_on, with([](Settings& s) { s.m = 12; }), ""},
      {{"/M5U"}, go_on, with([](Settings& s) { s.m = 5, s.u = 0; }), ""},
      {{"/M4294967295"}, go_on, with([](Settings& s) { s.m = 4294967295u; }), ""},
      {{"/M4294967296"}, 1, defaults, "Message ZVX30: %1=\"/M\" %2=\"USAGE\"\n"},
      {{"/M99999999999999999999999"}, 1, defaults, "Message ZVX30: %1=\"/M\" %2=\"USAGE\"\n"},
      {{"/M-1"}, 1, defaults, "Message ZVX30: %1=\"/M\" %2=\"USAGE\"\n"},
      {{"/Tcaw"}, go_on, with([](Settings& s) { std::strcpy(s.t, "caw"); }), ""},
      {{"/T:wcw"}, go_on, with([](Settings& s) { std::strcpy(s.t, "cw"); }), ""},
      {{"/T"}, 1, defaults, "Message ZVX6: %1=\"\" %2=\"USAGE\"\n"},
      {{"/Tax"}, 1, with([](Settings& s) { std::strcpy(s.t, "a"); }), "Message ZVX6: %1=\"a\" %2=\"USAGE\"\n"},
      {{"/", "", "x"}, go_on, with([](Settings& s) { s.operands = {"", "x"}; }), ""},
      {{"a", "/E", "b"}, go_on, with([](Settings& s) { s.e = 1, s.operands = {"a", "b"}; }), ""},
      // Runs of switch characters are skipped between items only: at the
      // start the character after the switch character is the unknown one.
      {{"///"}, 1, defaults, "Message ZVX2: %1=\"/\" %2=\"///\" %3=\"USAGE\"\n"},
      {{"//x"}, 1, defaults, "Message ZVX2: %1=\"/\" %2=\"//x\" %3=\"USAGE\"\n"},
      {{"---"}, 1, defaults, "Message ZVX2: %1=\"-\" %2=\"---\" %3=\"USAGE\"\n"},
      {{"-----"}, 1, defaults, "Message ZVX2: %1=\"-\" %2=\"-----\" %3=\"USAGE\"\n"},
      // A letter outside ASCII is shown whole; a stray byte as itself.
      {{"/\xC3\xA9"}, 1, defaults, "Message ZVX2: %1=\"\xC3\xA9\" %2=\"/\xC3\xA9\" %3=\"USAGE\"\n"},
      {{"/E\xE2\x82\xAC"}, 1, with([](Settings& s) { s.e = 1; }),
       "Message ZVX2: %1=\"\xE2\x82\xAC\" %2=\"/E\xE2\x82\xAC\" %3=\"USAGE\"\n"},
      {{"/\xE9x"}, 1, defaults, "Message ZVX2: %1=\"\xE9\" %2=\"/\xE9x\" %3=\"USAGE\"\n"},
  };
  for (const Case& c : cases) {
    std::string line;
    // The brackets make empty arguments and leading blanks visible in a failure message.
    for (const auto& a : c.args) line += "[" + a + "] ";
    const Outcome got = parse(c.args);
    EXPECT_EQ(got.status, c.status) << line;
    EXPECT_EQ(got.settings, c.settings) << line;
    EXPECT_EQ(got.err, c.err) << line;
    // No row starts with a help request, so nothing may reach standard output.
    EXPECT_EQ(got.out, "") << line;
  }
}

TEST_F(FrameTest, HelpOnlyForTheFirstArgument) {
  for (const char* help : {"/?", "-?"}) {
    // "X" is not in the table and would end the pass with status 1; status 0 shows that help
    // returned before the pass.
    const Outcome got = parse({help, "/X"});
    EXPECT_EQ(got.status, 0);
    EXPECT_EQ(got.out, "Message ZVXH999: %1=\"NOTICE\" %2=\"USAGE\"\n");
  }
  EXPECT_EQ(parse({"/??"}).status, 1);
}

// Directory and pattern joined give the operand back, except where an empty pattern became "*".
// Backslash and colon do not split.
TEST(SplitFilespec, SplitsAtTheLastSlash) {
  const struct {
    const char* operand;
    const char* directory;
    const char* pattern;
  } cases[] = {
      {"/data/docs/*.txt", "/data/docs/", "*.txt"},
      {"docs/", "docs/", "*"},
      {"*.txt", "", "*.txt"},
      {"C:", "", "C:"},  // no drive letters: a colon is a name character
      {"a\\b", "", "a\\b"},
      {"/", "/", "*"},
      {"", "", "*"},
  };
  for (const auto& c : cases) {
    std::string directory, pattern;
    split_filespec(c.operand, directory, pattern);
    EXPECT_EQ(directory, c.directory) << c.operand;
    EXPECT_EQ(pattern, c.pattern) << c.operand;
  }
}

TEST(FormatFileTime, WritesIsoDateAndTime) {
  std::ostringstream out;
  // 2024-03-09 13:45:58: year 44 since 1980, month 3, day 9; 29 two-second units.
  format_file_time(out, static_cast<std::uint16_t>(44 << 9 | 3 << 5 | 9), static_cast<std::uint16_t>(13 << 11 | 45 << 5 | 29),
                   false);
  // The space at the end belongs to the output, as the separator before the next column. Seconds
  // are stored in units of two, so an odd second cannot appear.
  EXPECT_EQ(out.str(), "2024-03-09 13:45:58 ");
}

}  // namespace
}  // namespace zvx
