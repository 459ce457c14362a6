// Differential test: random patterns within the syntax both engines share,
// matched by this engine and by Python's re (ASCII, DOTALL), comparing whether
// a match exists, its span and every group.
#include <gtest/gtest.h>

#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "aid/regexp.h"
#include "support/scratch.h"

namespace zvx {
namespace {

// One pattern in two spellings. Whatever is added to one must be added to the other in its own
// syntax, or the comparison means nothing.
struct Pattern {
  std::string ours, python;
  bool nullable = false;
};

// Builds patterns by recursive descent: alternatives() joins sequences, sequence() joins pieces,
// and piece() can open a group that calls alternatives() again. All choices come from one
// generator, so the seed fixes the whole run, and adding or reordering a pick changes the cases
// after it.
class PatternMaker {
 public:
  explicit PatternMaker(unsigned seed) : random_(seed) {}

  Pattern alternatives(int depth) {
    Pattern result = sequence(depth);
    // One time in four, one or two more alternatives follow the first. No parentheses are added
    // here; piece() supplies them where the result becomes a group.
    for (int n = pick(4) == 0 ? 1 + pick(2) : 0; n > 0; --n) {
      const Pattern next = sequence(depth);
      result.ours += "|" + next.ours;
      result.python += "|" + next.python;
      result.nullable = result.nullable || next.nullable;
    }
    return result;
  }

  std::string subject() {
    static const char letters[] = "aaabbbccA .1\n";
    std::string text;
    for (int n = pick(16); n > 0; --n) text += letters[pick(sizeof letters - 1)];
    return text;
  }

  int pick(int n) { return static_cast<int>(random_() % n); }

 private:
  Pattern sequence(int depth) {
    Pattern result{"", "", true};
    // One sequence in ten is empty, which yields patterns such as "()" and "a|"; the others have
    // one to four pieces.
    for (int n = pick(10) == 0 ? 0 : 1 + pick(4); n > 0; --n) {
      const Pattern next = piece(depth);
      result.ours += next.ours;
      result.python += next.python;
      result.nullable = result.nullable && next.nullable;
    }
    return result;
  }

  Pattern piece(int depth) {
    Pattern atom;
    bool repeatable = true;
    // Values 20 to 23 open a group and are drawn only below depth 3. Groups therefore nest at most
    // three deep, and the recursion ends.
    switch (pick(depth < 3 ? 24 : 20)) {
      // Python's "$" would also match before a final newline, so the end is spelled \Z. The four
      // assertions stay without a modifier because Python refuses to repeat \A and \Z; inside a
      // group, as in "(^)*", they can still be repeated.
      case 0: atom = {"^", "\\A", true}, repeatable = false; break;
      case 1: atom = {"$", "\\Z", true}, repeatable = false; break;
      // Spelled with lookarounds because \b in Python counts digits and "_" as word characters: it
      // would match before "1", where \< must not.
      case 2: atom = {"\\<", "(?<![A-Za-z])(?=[A-Za-z])", true}, repeatable = false; break;
      case 3: atom = {"\\>", "(?<=[A-Za-z])(?![A-Za-z])", true}, repeatable = false; break;
      case 4:
      case 5: atom = {".", ".", false}; break;
      case 6:
      case 7:
      case 8: atom = set(); break;
      case 9: atom = {"\\.", "\\.", false}; break;
      case 20:
      case 21:
      case 22:
      case 23: {
        const Pattern inner = alternatives(depth + 1);
        atom = {"(" + inner.ours + ")", "(" + inner.python + ")", inner.nullable};
        break;
      }
      default: {
        static const char letters[] = "abcA 1";
        const std::string c(1, letters[pick(sizeof letters - 1)]);
        atom = {c, c, false};
      }
    }
    if (!repeatable) return atom;
    // Three atoms in eight get a modifier, and never two: "a*?" is an error here but a lazy
    // repetition in Python.
    switch (pick(8)) {
      case 0: return {atom.ours + "*", atom.python + "*", true};
      case 1: return {atom.ours + "+", atom.python + "+", atom.nullable};
      case 2: return {atom.ours + "?", atom.python + "?", true};
      default: return atom;
    }
  }

  // Python has no [:name:] classes, so they are written out as ranges. No member is "]" or a lone
  // "-", whose meaning would depend on its place.
  Pattern set() {
    Pattern result{"[", "[", false};
    if (pick(3) == 0) result.ours += "^", result.python += "^";
    for (int n = 1 + pick(3); n > 0; --n) {
      switch (pick(6)) {
        case 0: result.ours += "a-b", result.python += "a-b"; break;
        case 1: result.ours += "[:alpha:]", result.python += "A-Za-z"; break;
        case 2: result.ours += "[:digit:]", result.python += "0-9"; break;
        case 3: result.ours += "[:space:]", result.python += " \\t\\n\\r\\f\\v"; break;
        default: {
          static const char letters[] = "abcA ";
          result.ours += letters[pick(sizeof letters - 1)];
          result.python = result.python + result.ours.back();
        }
      }
    }
    result.ours += "]";
    result.python += "]";
    return result;
  }

  std::mt19937 random_;
};

std::string hex(const std::string& text) {
  static const char digits[] = "0123456789abcdef";
  std::string out;
  for (const unsigned char c : text) out += {digits[c >> 4], digits[c & 15]};
  return out;
}

std::string our_result(const std::string& pattern, unsigned flags, const std::string& text) {
  regexp re;
  // The error text stands as the result. The script never prints it, so a pattern refused only
  // here counts as a mismatch.
  if (const char* error = re.compile(pattern.data(), static_cast<unsigned>(pattern.size()), flags)) return error;
  std::vector<subexp> groups;
  if (re.compare(text.data(), static_cast<unsigned>(text.size()), 0, groups) != 1) return "none";
  std::string out;
  for (const subexp& g : groups)
    out += (out.empty() ? "" : " ") + (g.matched() ? std::to_string(g.start) + "," + std::to_string(g.length) : "-");
  return out;
}

// Python's own backtracking can take for ever on some patterns; a case that
// runs past its alarm is reported as "slow" and left out.
const char* const python_matcher = R"(
import re, signal, sys
class Slow(Exception):
    pass
def on_alarm(*_):
    raise Slow()
signal.signal(signal.SIGALRM, on_alarm)
for line in open(sys.argv[1]):
    flags, pattern, text = line.split()
    options = re.ASCII | re.DOTALL | (re.IGNORECASE if flags == '1' else 0)
    signal.alarm(2)
    try:
        m = re.compile(bytes.fromhex(pattern[1:]).decode(), options).search(bytes.fromhex(text[1:]).decode())
    except Slow:
        print('slow')
        continue
    finally:
        signal.alarm(0)
    if not m:
        print('none')
        continue
    spans = [m.span(i) for i in range(len(m.groups()) + 1)]
    print(' '.join('-' if s < 0 else '%d,%d' % (s, e - s) for s, e in spans))
)";

TEST(RegexpPythonTest, AgreesWithPythonRe) {
  struct Case {
    Pattern pattern;
    unsigned flags;
    std::string text;
  };
  PatternMaker maker(20240601);
  std::vector<Case> cases;
  std::ostringstream input;
  for (int i = 0; i < 10000; ++i) {
    // Braces evaluate their members from left to right, so the draws are made in a fixed order; as
    // function arguments their order would be open.
    Case c{maker.alternatives(0), maker.pick(4) == 0 ? regexp::ignore_case : 0u, maker.subject()};
    // The "x" keeps an empty pattern or subject present as a field, since split() would drop it;
    // the script cuts it off again.
    input << c.flags << " x" << hex(c.pattern.python) << " x" << hex(c.text) << '\n';
    cases.push_back(c);
  }
  const std::string lines = input.str();
  test::ScratchDir scratch;
  const std::string file = scratch.write("cases", lines);
  const auto python = test::run_command({"python3", "-c", python_matcher, file});
  ASSERT_EQ(python.status, 0) << python.err;
  std::istringstream expected(python.out);
  int mismatches = 0;
  for (const Case& c : cases) {
    std::string theirs;
    // A line is read for every case, slow ones included, so that answers and cases stay paired.
    ASSERT_TRUE(std::getline(expected, theirs));
    if (theirs == "slow") continue;
    const std::string ours = our_result(c.pattern.ours, c.flags, c.text);
    if (ours != theirs && mismatches++ < 20)
      ADD_FAILURE() << "pattern \"" << c.pattern.ours << "\" (python \"" << c.pattern.python << "\") flags "
                    << c.flags << " on \"" << c.text << "\": ours " << ours << ", python " << theirs;
  }
  EXPECT_EQ(mismatches, 0);
}

// A search that asks for no groups answers only whether there is a match, by
// other means than the full search: both must agree on every case, with the
// compiled pattern reused over several subjects, from a line start and not.
TEST(RegexpPythonTest, MatchWithoutGroupsAgreesWithTheFullSearch) {
  PatternMaker maker(777);
  std::vector<subexp> groups;
  int mismatches = 0;
  auto check = [&](const regexp& re, const std::string& pattern, const std::string& text, unsigned flags) {
    const int full = re.compare(text.data(), static_cast<unsigned>(text.size()), flags, groups);
    const int plain = re.compare(text.data(), static_cast<unsigned>(text.size()), flags);
    if (full != plain && mismatches++ < 20)
      ADD_FAILURE() << "pattern \"" << pattern << "\" flags " << flags << " on \"" << text << "\": " << plain
                    << " without groups, " << full << " with them";
  };
  for (int i = 0; i < 4000; ++i) {
    const std::string pattern = maker.alternatives(0).ours;
    regexp re;
    if (re.compile(pattern.data(), static_cast<unsigned>(pattern.size()), maker.pick(4) ? 0 : regexp::ignore_case))
      continue;
    for (int k = 0; k < 6; ++k) {
      std::string text = maker.subject();
      if (k >= 4)  // long enough for the search's wider steps
        for (int n = 0; n < 8; ++n) text += maker.subject();
      check(re, pattern, text, k % 2 ? regexp::not_at_start : 0);
    }
  }
  // More states than are kept: the search still answers.
  const std::string many = "[ab]*a[ab][ab][ab][ab][ab][ab][ab][ab][ab][ab][ab][ab]c";
  regexp re;
  ASSERT_EQ(re.compile(many.data(), static_cast<unsigned>(many.size()), 0), nullptr);
  std::string text;
  for (int n = 0; n < 20000; ++n) text += "ab"[maker.pick(2)];
  // Without a "c" there is no match; the last subject below must match, as its "a", twelve "b" and
  // "c" fit the end of the pattern.
  check(re, many, text, 0);
  check(re, many, text + "c", 0);
  check(re, many, text.substr(0, 9000) + "a" + std::string(12, 'b') + "c", 0);
  EXPECT_EQ(mismatches, 0);
}

}  // namespace
}  // namespace zvx
