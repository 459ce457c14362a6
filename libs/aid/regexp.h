// A backtracking regular expression matcher over bytes (and, for searches
// that want no groups, an automaton).
//
//   zvx::regexp re;
//   if (const char* error = re.compile("x(y+)z", 6, 0)) ...;    // 0 on success
//   std::vector<zvx::subexp> groups;
//   if (re.compare(text, length, 0, groups) == 1) ...;          // groups[0]: the match
//
// Syntax: ^ $ . [set] [^set] (group) x|y x* x+ x? \< \> and a backslash
// before any other character for that character. ^ matches only at the start
// of the subject (never with not_at_start), $ only at its end, . any byte. A
// line end in a pattern separates alternatives like "|". Inside a set, "]" or
// "-" first is literal, "a-z" is a range, "[:name:]" adds the bytes of a
// character class of the current locale (alpha, digit, space, ...).
// Modifiers cannot follow a modifier. The leftmost match wins; alternatives
// are tried in order and repetitions take as much as they can. A repeated
// group whose pass consumes nothing ends the repetition. \< matches where a
// letter follows a non-letter (or the subject's start), \> where a non-letter
// (or the end) follows a letter; digits and "_" are not letters.
//
// A regexp owns its compiled program; it can be moved, not copied. The group
// array belongs to the caller (a std::vector) and compare() resizes it.
// Matching keeps its backtracking state on the heap, so long subjects cannot
// exhaust the call stack. compare() leaves the regexp unchanged: several
// threads may search with one compiled regexp at once.
#pragma once
#include <cstdint>
#include <iosfwd>
#include <memory>
#include <vector>

namespace zvx {

// One group of a match: an offset into the subject and a length. A group that
// took no part in the match has start == unset.
struct subexp {
  static constexpr std::uint32_t unset = 0xFFFFFFFF;
  std::uint32_t start = unset;
  std::uint32_t length = 0;
  bool matched() const { return start != unset; }
};

struct regexp_program;  // the compiled form, private to the library

class regexp {
 public:
  enum : unsigned { ignore_case = 1 };   // compile flag
  enum : unsigned { not_at_start = 1 };  // compare flag: offset 0 is not a line start

  regexp();
  ~regexp();
  regexp(const regexp&) = delete;
  regexp& operator=(const regexp&) = delete;
  regexp(regexp&&) noexcept;
  regexp& operator=(regexp&&) noexcept;

  // Compiles at most `length` characters of `pattern`, stopping early at the
  // character `terminator` (0 to 255, or -1 for none; a backslash before it
  // makes it literal). `end`
  // is set to the first character not consumed. Returns null on success, or an
  // error text (static storage) after which the object holds no program.
  const char* compile(const char*& end, const char* pattern, unsigned length, unsigned flags, int terminator);
  const char* compile(const char* pattern, unsigned length, unsigned flags);
  // Up to the terminator or the end of the NUL-terminated pattern.
  const char* compile(const char*& end, const char* pattern, unsigned flags, int terminator);

  // Searches the first `length` bytes of `text` for the leftmost match.
  // Returns 1 when found, with groups resized to group_count() + 1 entries:
  // groups[0] the whole match, groups[n] the n-th parenthesised group. Returns
  // 0 when there is no match or no program, -1 when memory for the
  // backtracking state ran out (message: out_of_memory), and -2 when the
  // search gave up after a step limit that grows with the pattern and the
  // subject (message: too_complex).
  // A repetition of one byte, a set or "." (x*, [^q]*, .*) costs time linear
  // in the subject however many starts it is tried from, so searches built of
  // those always answer 0 or 1. Repeated groups are kept polynomial by
  // remembering the states tried while that memory (node count times subject
  // length, up to 2^28 states) lasts. Only two kinds of search can reach the
  // limit: repeated groups nested several deep that can all match the empty
  // string, like ((()*)*)*y, and repeated groups with alternatives, like
  // (a|aa)*c, on a subject too long for the memory of tried states.
  int compare(const char* text, unsigned length, unsigned flags, std::vector<subexp>& groups) const;
  // The same answer without the groups. Where the pattern repeats no group,
  // an automaton built as the subjects need it (kept per thread) answers in
  // one step per byte; the states it keeps cost up to 1 MiB per pattern.
  int compare(const char* text, unsigned length, unsigned flags) const;

  // Number of parenthesised groups of the compiled pattern.
  unsigned group_count() const;
  // Writes the compiled program for inspection ("No program!" without one).
  void dump(std::ostream& out) const;

  static const char* const out_of_memory;  // "Out of memory"
  static const char* const too_complex;    // "Search too complex for the subject"

 private:
  std::unique_ptr<regexp_program> program_;
};

}  // namespace zvx
