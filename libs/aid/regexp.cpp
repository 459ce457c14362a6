#include "aid/regexp.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <map>
#include <cstring>
#include <cwchar>
#include <cwctype>
#include <new>
#include <ostream>
#include <string>

#include "rtl/locale.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace zvx {

// The compiled program is a sequence of nodes: an opcode byte, a signed 32-bit
// offset from the node to the next one in its chain (0: end of the chain,
// which means success), then the operand. A BRANCH's alternative and a
// STAR's or PLUS's repeated node follow its header directly.
namespace {

enum Op : unsigned char {
  NOTHING = 0,
  BOL = 1,
  EOL = 2,
  DOT = 3,
  ANYOF = 4,    // 32-byte bit set
  ANYBUT = 5,   // 32-byte bit set
  BRANCH = 6,   // alternative follows; next: the next alternative
  EXACTLY = 7,  // 32-bit length, the bytes
  STAR = 8,     // repeated one-byte node follows
  PLUS = 9,
  STARW = 10,
  ENDW = 11,
  // A pass of a repeated group: ITER records where the pass started; CHECK
  // leaves the repetition through its exit when the pass consumed nothing.
  ITER = 12,   // 32-bit loop number
  CHECK = 13,  // 32-bit loop number, 32-bit offset to the exit
  OPEN = 20,   // 32-bit group number
  CLOSE = 30,  // 32-bit group number
};

constexpr std::uint32_t header = 5;
constexpr std::uint32_t none = 0xFFFFFFFF;
constexpr unsigned max_nesting = 1000;
constexpr std::uint32_t max_program = 1u << 30;
constexpr std::size_t max_frames = std::size_t{1} << 25;

const char* const null_pattern = "NULL regular expression pointer";
const char* const modifier_first = "*, +, or ? are modifiers and must follow something";
const char* const unmatched_open = "Unmatched '('";
const char* const unmatched_close = "Unmatched ')'";
const char* const unmatched_bracket = "unmatched '['";
const char* const unknown_class = "Unknown character class";
const char* const trailing_backslash = "trailing '\\'";
const char* const no_literal_end = "Could not find the end of literal sequence";
const char* const nested_too_deeply = "Groups nested too deeply";

std::uint32_t read32(const unsigned char* p) {
  std::uint32_t v;
  std::memcpy(&v, p, 4);
  return v;
}
void write32(unsigned char* p, std::uint32_t v) { std::memcpy(p, &v, 4); }

bool in_set(const unsigned char* set, unsigned char c) { return set[c >> 3] & (1 << (c & 7)); }

bool is_modifier(unsigned char c) { return c == '*' || c == '+' || c == '?'; }

std::uint32_t operand_size(const unsigned char* node) {
  switch (node[0]) {
    case ANYOF:
    case ANYBUT: return 32;
    case EXACTLY: return 4 + read32(node + header);
    case OPEN:
    case CLOSE:
    case ITER: return 4;
    case CHECK: return 8;
    default: return 0;
  }
}

}  // namespace

struct regexp_program {
  std::unique_ptr<unsigned char[]> code;
  std::uint32_t size = 0;
  std::uint32_t allocated = 0;
  std::uint32_t groups = 0;  // groups opened, group 0 included
  std::uint32_t loops = 0;   // ITER/CHECK loop numbers handed out
  // Tells the per-thread automata of different programs apart.
  std::uint64_t id = 0;
  bool ignore_case = false;
  bool anchored = false;     // every match starts with BOL
  bool word_start = false;   // every match starts with STARW
  int only_first = -1;       // the one byte a match can start with, if one
  // When every match starts with a literal of two bytes or more: the pairs
  // of bytes a match can start with (65536 bits), else empty.
  std::vector<std::uint64_t> pairs;
  unsigned char first[32] = {};
  // The same set, one byte per value, for the search's skip loop.
  unsigned char starts[256] = {};
  // The same set as up to three ranges of bytes (first, last), for skipping
  // sixteen bytes at a time; start_range_count 0 when it takes more.
  unsigned char start_ranges[3][2] = {};
  unsigned start_range_count = 0;
  bool every_start = false;  // every byte can start a match
  std::vector<std::uint32_t> node_index;  // node offset -> node number
  std::uint32_t node_count = 0;
  // A literal every match contains (empty: none known); a subject without
  // it is passed over at once.
  std::string required;
  std::uint32_t required_probe = 0;  // the byte of it searched for first
  // Per node number, for STAR and PLUS: the byte that must follow the run
  // (the first of a literal after it), or -1.
  std::vector<int> follow;

  std::uint32_t next(std::uint32_t node) const {
    const auto offset = static_cast<std::int32_t>(read32(&code[node + 1]));
    return offset == 0 ? none : node + offset;
  }
};

const char* const regexp::out_of_memory = "Out of memory";
const char* const regexp::too_complex = "Search too complex for the subject";

namespace {

class Compiler {
 public:
  Compiler(regexp_program& program, const unsigned char* pattern, std::uint32_t length, int terminator)
      : program_(program), p_(pattern), limit_(pattern + length), terminator_(terminator) {}

  const char* run() {
    group(0, true);
    if (!error_ && !ends_at(p_) && *p_ == ')') error_ = unmatched_close;
    return error_;
  }
  const unsigned char* position() const { return p_; }

 private:
  struct Piece {
    std::uint32_t first = none, last = none;
    bool simple = false;
  };

  bool ends_at(const unsigned char* q) const {
    return q >= limit_ || (terminator_ >= 0 && *q == static_cast<unsigned char>(terminator_));
  }
  bool at_end() const { return ends_at(p_); }
  // The character k places ahead, or -1 where the pattern ends before it.
  int peek(std::uint32_t k) const {
    for (std::uint32_t i = 0; i <= k; ++i)
      if (ends_at(p_ + i)) return -1;
    return p_[k];
  }

  bool reserve(std::uint32_t bytes) {
    if (error_) return false;
    if (bytes > max_program - program_.size) return fail(regexp::out_of_memory);
    std::uint32_t wanted = program_.allocated ? program_.allocated : 16;
    while (wanted < program_.size + bytes) wanted = wanted <= 65535 ? wanted * 2 : wanted + 65536;
    if (wanted == program_.allocated) return true;
    auto* grown = new (std::nothrow) unsigned char[wanted];
    if (!grown) return fail(regexp::out_of_memory);
    if (program_.size) std::memcpy(grown, program_.code.get(), program_.size);
    program_.code.reset(grown);
    program_.allocated = wanted;
    return true;
  }
  bool fail(const char* text) {
    if (!error_) error_ = text;
    return false;
  }

  // Appends a node with room for its operand; returns its offset.
  std::uint32_t node(Op op, std::uint32_t operand = 0) {
    if (!reserve(header + operand)) return 0;
    const std::uint32_t at = program_.size;
    std::memset(&program_.code[at], 0, header + operand);
    program_.code[at] = op;
    program_.size += header + operand;
    return at;
  }
  std::uint32_t node32(Op op, std::uint32_t value) {
    const std::uint32_t at = node(op, 4);
    if (!error_) write32(&program_.code[at + header], value);
    return at;
  }
  // Opens a gap of `bytes` at `at`, moving the nodes from there on.
  void insert(std::uint32_t at, std::uint32_t bytes) {
    if (!reserve(bytes)) return;
    std::memmove(&program_.code[at + bytes], &program_.code[at], program_.size - at);
    std::memset(&program_.code[at], 0, bytes);
    program_.size += bytes;
  }
  void link(std::uint32_t from, std::uint32_t to) {
    if (!error_) write32(&program_.code[from + 1], static_cast<std::uint32_t>(static_cast<std::int32_t>(to - from)));
  }

  // A group: OPEN n, its alternatives, CLOSE n. Each alternative but the last
  // gets a BRANCH in front whose next is the following alternative; all
  // alternatives end at the CLOSE.
  Piece group(unsigned depth, bool top) {
    const std::uint32_t number = program_.groups++;
    const std::uint32_t open = node32(OPEN, number);
    std::vector<std::uint32_t> branches, tails;
    std::uint32_t last_start = 0;
    for (;;) {
      const std::uint32_t start = program_.size;
      Piece chain = sequence(depth);
      if (error_) return {};
      if (!at_end() && (*p_ == '|' || *p_ == '\n')) {
        ++p_;
        insert(start, header);
        if (error_) return {};
        program_.code[start] = BRANCH;
        branches.push_back(start);
        tails.push_back(chain.last + header);
        continue;
      }
      tails.push_back(chain.last);
      last_start = start;
      break;
    }
    if (!top) {
      if (at_end() || *p_ != ')') {
        fail(unmatched_open);
        return {};
      }
      ++p_;
    }
    const std::uint32_t close = node32(CLOSE, number);
    link(open, open + header + 4);
    for (std::size_t i = 0; i < branches.size(); ++i)
      link(branches[i], i + 1 < branches.size() ? branches[i + 1] : last_start);
    for (const std::uint32_t tail : tails) link(tail, close);
    return {open, close, false};
  }

  // Pieces up to "|", a line end, ")" or the end; NOTHING when there are none.
  Piece sequence(unsigned depth) {
    Piece chain;
    while (!error_ && !at_end() && *p_ != '|' && *p_ != '\n' && *p_ != ')') {
      const Piece piece = repeat(depth);
      if (error_) return {};
      if (chain.first == none)
        chain.first = piece.first;
      else
        link(chain.last, piece.first);
      chain.last = piece.last;
    }
    if (chain.first == none) chain.first = chain.last = node(NOTHING);
    return chain;
  }

  Piece repeat(unsigned depth) {
    if (is_modifier(*p_)) {
      fail(modifier_first);
      return {};
    }
    const std::uint32_t start = program_.size;
    Piece atom = this->atom(depth);
    if (error_ || at_end() || !is_modifier(*p_)) return atom;
    const unsigned char modifier = *p_++;
    if (!at_end() && is_modifier(*p_)) {
      fail(modifier_first);
      return {};
    }
    if (modifier != '?' && atom.simple) {
      insert(start, header);
      if (!error_) program_.code[start] = modifier == '*' ? STAR : PLUS;
      return {start, start, false};
    }
    if (modifier == '?') {  // BRANCH(x) then NOTHING, both ending after it
      insert(start, header);
      const std::uint32_t exit = node(NOTHING);
      if (error_) return {};
      program_.code[start] = BRANCH;
      link(atom.last + header, exit);
      link(start, exit);
      return {start, exit, false};
    }
    const std::uint32_t loop = program_.loops++;
    if (modifier == '*') {
      // BRANCH(ITER k, x, CHECK k -> back to the BRANCH), then NOTHING.
      const std::uint32_t shift = header + header + 4;
      insert(start, shift);
      if (error_) return {};
      program_.code[start] = BRANCH;
      program_.code[start + header] = ITER;
      write32(&program_.code[start + 2 * header], loop);
      link(start + header, atom.first + shift);
      const std::uint32_t check = node(CHECK, 8);
      const std::uint32_t exit = node(NOTHING);
      if (error_) return {};
      write32(&program_.code[check + header], loop);
      write32(&program_.code[check + header + 4], exit - check);
      link(atom.last + shift, check);
      link(check, start);
      link(start, exit);
      return {start, exit, false};
    }
    // x+: ITER k, x, CHECK k, then BRANCH(back to ITER) or NOTHING.
    const std::uint32_t shift = header + 4;
    insert(start, shift);
    if (error_) return {};
    program_.code[start] = ITER;
    write32(&program_.code[start + header], loop);
    link(start, atom.first + shift);
    const std::uint32_t check = node(CHECK, 8);
    const std::uint32_t branch = node(BRANCH);
    const std::uint32_t back = node(NOTHING);
    const std::uint32_t exit = node(NOTHING);
    if (error_) return {};
    write32(&program_.code[check + header], loop);
    write32(&program_.code[check + header + 4], exit - check);
    link(atom.last + shift, check);
    link(check, branch);
    link(branch, exit);
    link(back, start);
    return {start, exit, false};
  }

  Piece atom(unsigned depth) {
    const unsigned char c = *p_;
    switch (c) {
      case '^': ++p_; return single(node(BOL), false);
      case '$': ++p_; return single(node(EOL), false);
      case '.': ++p_; return single(node(DOT), true);
      case '[': return bracket();
      case '(':
        ++p_;
        if (depth + 1 > max_nesting) {
          fail(nested_too_deeply);
          return {};
        }
        return group(depth + 1, false);
      case '\\': {
        ++p_;
        if (p_ >= limit_) {
          fail(trailing_backslash);
          return {};
        }
        const unsigned char escaped = *p_++;
        if (escaped == '<') return single(node(STARW), false);
        if (escaped == '>') return single(node(ENDW), false);
        return literal(&escaped, 1);
      }
      default: break;
    }
    const unsigned char* run = p_;
    while (!ends_at(run) && !std::strchr("^.[()|?+*\\$\n", *run)) ++run;  // strchr finds the NUL too
    std::uint32_t length = static_cast<std::uint32_t>(run - p_);
    if (length == 0) {
      fail(no_literal_end);
      return {};
    }
    if (length >= 2 && !ends_at(run) && is_modifier(*run)) --length;  // the modifier takes the last one
    const unsigned char* text = p_;
    p_ += length;
    return literal(text, length);
  }

  Piece single(std::uint32_t at, bool simple) { return {at, at, simple}; }

  Piece literal(const unsigned char* text, std::uint32_t length) {
    if (length > max_program) {
      fail(regexp::out_of_memory);
      return {};
    }
    const std::uint32_t at = node(EXACTLY, 4 + length);
    if (error_) return {};
    write32(&program_.code[at + header], length);
    std::memcpy(&program_.code[at + header + 4], text, length);
    return {at, at, length == 1};
  }

  Piece bracket() {
    ++p_;
    Op op = ANYOF;
    if (peek(0) == '^') {
      op = ANYBUT;
      ++p_;
    }
    unsigned char set[32] = {};
    auto add = [&](unsigned char b) {
      set[b >> 3] |= 1 << (b & 7);
      if (program_.ignore_case) {
        set[_Clower[b] >> 3] |= 1 << (_Clower[b] & 7);
        set[_Cupper[b] >> 3] |= 1 << (_Cupper[b] & 7);
      }
    };
    if (peek(0) == ']' || peek(0) == '-') add(*p_++);
    for (;;) {
      const int c = peek(0);
      if (c < 0) {
        fail(unmatched_bracket);
        return {};
      }
      if (c == ']') {
        ++p_;
        break;
      }
      if (c == '[' && peek(1) == ':') {
        const unsigned char* name = p_ + 2;
        const unsigned char* q = name;
        while (!ends_at(q) && *q != ':') ++q;
        if (!ends_at(q) && !ends_at(q + 1) && q[1] == ']') {
          char buffer[32];
          const std::size_t length = q - name;
          const std::wctype_t type = length < sizeof buffer ? (std::memcpy(buffer, name, length), buffer[length] = '\0',
                                                                std::wctype(buffer))
                                                             : 0;
          if (!type) {
            fail(unknown_class);
            return {};
          }
          for (unsigned b = 0; b < 256; ++b) {
            const std::wint_t wide = std::btowc(static_cast<int>(b));
            if (wide != WEOF && std::iswctype(wide, type)) add(static_cast<unsigned char>(b));
          }
          p_ = q + 2;
          continue;
        }
      }
      const int dash = peek(1), last = peek(2);
      if (dash == '-' && last >= 0 && last != ']') {
        for (int b = c; b <= last; ++b) add(static_cast<unsigned char>(b));  // a reversed range adds nothing
        p_ += 3;
        continue;
      }
      add(static_cast<unsigned char>(c));
      ++p_;
    }
    const std::uint32_t at = node(op, 32);
    if (error_) return {};
    std::memcpy(&program_.code[at + header], set, 32);
    return {at, at, true};
  }

  regexp_program& program_;
  const unsigned char* p_;
  const unsigned char* limit_;
  int terminator_;
  const char* error_ = nullptr;
};

// Which bytes a match can start with, following every path from the start
// through the nodes that consume nothing. A path that can end without
// consuming, or a STAR, allows every byte.
void compute_first(regexp_program& program) {
  unsigned char* first = program.first;
  std::memset(first, 0, 32);
  const unsigned char* code = program.code.get();
  auto add = [&](unsigned char b) {
    first[b >> 3] |= 1 << (b & 7);
    if (program.ignore_case) {
      first[_Clower[b] >> 3] |= 1 << (_Clower[b] & 7);
      first[_Cupper[b] >> 3] |= 1 << (_Cupper[b] & 7);
    }
  };
  std::vector<bool> seen(program.size);
  std::vector<std::uint32_t> work{0};
  bool every = false;
  while (!work.empty() && !every) {
    const std::uint32_t at = work.back();
    work.pop_back();
    if (seen[at]) continue;
    seen[at] = true;
    const unsigned char* node = code + at;
    const std::uint32_t next = program.next(at);
    switch (node[0]) {
      case EXACTLY: add(node[header + 4]); break;
      case ANYOF:
        for (int i = 0; i < 32; ++i) first[i] |= node[header + i];
        break;
      case ANYBUT:
        for (int i = 0; i < 32; ++i) first[i] |= static_cast<unsigned char>(~node[header + i]);
        break;
      case PLUS: work.push_back(at + header); break;
      case BRANCH:
        work.push_back(at + header);
        if (next != none) work.push_back(next);
        break;
      case CHECK:
        work.push_back(at + read32(node + header + 4));
        [[fallthrough]];
      case NOTHING:
      case OPEN:
      case CLOSE:
      case ITER:
      case BOL:  // assertions consume nothing: the byte after them counts
      case EOL:
      case STARW:
      case ENDW:
        if (next == none)
          every = true;
        else
          work.push_back(next);
        break;
      default: every = true; break;
    }
  }
  if (every) std::memset(first, 0xFF, 32);
  int count = 0;
  for (unsigned b = 0; b < 256; ++b)
    if (in_set(first, static_cast<unsigned char>(b))) {
      ++count;
      program.only_first = static_cast<int>(b);
    }
  if (count != 1) program.only_first = -1;
  program.anchored = code[program.next(0)] == BOL;
  program.word_start = code[program.next(0)] == STARW;
  program.every_start = count == 256 && !program.word_start;
  for (unsigned b = 0; b < 256; ++b)
    program.starts[b] = in_set(first, static_cast<unsigned char>(b));
  program.start_range_count = 0;
  for (unsigned b = 0, ranges = 0; b < 256; ++b) {
    if (!program.starts[b] || (b > 0 && program.starts[b - 1])) continue;
    unsigned last = b;
    while (last < 255 && program.starts[last + 1]) ++last;
    if (++ranges > 3) {
      program.start_range_count = 0;
      break;
    }
    program.start_ranges[ranges - 1][0] = static_cast<unsigned char>(b);
    program.start_ranges[ranges - 1][1] = static_cast<unsigned char>(last);
    program.start_range_count = ranges;
  }
}

void index_nodes(regexp_program& program) {
  program.node_index.assign(program.size, 0);
  program.node_count = 0;
  for (std::uint32_t at = 0; at < program.size; at += header + operand_size(&program.code[at]))
    program.node_index[at] = program.node_count++;
}

// The first two bytes of every match, where each path from the start
// reaches a literal of two bytes or more before anything else consumes.
void find_pairs(regexp_program& program) {
  program.pairs.clear();
  if (program.ignore_case) return;
  const unsigned char* code = program.code.get();
  std::vector<std::uint64_t> pairs(65536 / 64);
  std::vector<bool> seen(program.size);
  std::vector<std::uint32_t> work{0};
  while (!work.empty()) {
    const std::uint32_t at = work.back();
    work.pop_back();
    if (at == none) return;  // the pattern can end here: no pair
    if (seen[at]) continue;
    seen[at] = true;
    switch (code[at]) {
      case EXACTLY: {
        if (read32(code + at + header) < 2) return;
        const unsigned pair = unsigned{code[at + header + 4]} << 8 | code[at + header + 5];
        pairs[pair >> 6] |= std::uint64_t{1} << (pair & 63);
        break;
      }
      case BRANCH:
        work.push_back(at + header);
        work.push_back(program.next(at));
        break;
      case OPEN:
      case CLOSE:
      case NOTHING: work.push_back(program.next(at)); break;
      default: return;
    }
  }
  program.pairs = std::move(pairs);
}

// Shortcuts the matcher takes without changing a match: the literal every
// match contains, found on the path from the start that passes no choice,
// and for each repetition the byte a literal right after it needs.
void find_shortcuts(regexp_program& program) {
  const unsigned char* code = program.code.get();
  program.follow.assign(program.node_count, -1);
  for (std::uint32_t at = 0; at < program.size; at += header + operand_size(&code[at])) {
    if (code[at] != STAR && code[at] != PLUS) continue;
    const std::uint32_t next = program.next(at);
    if (next != none && code[next] == EXACTLY && !program.ignore_case)
      program.follow[program.node_index[at]] = code[next + header + 4];
  }
  find_pairs(program);
  program.required.clear();
  if (program.ignore_case) return;
  std::string run;
  auto keep = [&] {
    if (run.size() > program.required.size()) program.required = run;
    run.clear();
  };
  for (std::uint32_t at = 0; at != none && code[at] != BRANCH; at = program.next(at)) {
    switch (code[at]) {
      case EXACTLY: run.append(reinterpret_cast<const char*>(code + at + header + 4), read32(code + at + header)); break;
      case OPEN:  // consume nothing: the literal runs on
      case CLOSE:
      case NOTHING: break;
      default: keep(); break;
    }
  }
  keep();
  // Probe the rarest byte: anything before a lower-case letter, and among
  // those the letters that ordinary text uses least.
  static const char common[] = "etaoinshrdlcumwfgypbvkjxqz";
  auto rank = [](unsigned char c) {
    const char* at = c ? std::strchr(common, c) : nullptr;
    return at ? at - common : 100;
  };
  program.required_probe = 0;
  for (std::uint32_t i = 1; i < program.required.size(); ++i)
    if (rank(program.required[i]) > rank(program.required[program.required_probe])) program.required_probe = i;
}

// Whether the subject holds the program's required literal: memchr for its
// rarest byte, then a comparison around each hit (cheaper than memmem's
// set-up on the short subjects of a line-by-line search).
bool holds_required(const regexp_program& program, const unsigned char* text, std::uint32_t length) {
  const std::string& literal = program.required;
  const std::uint32_t n = static_cast<std::uint32_t>(literal.size()), k = program.required_probe;
  if (n > length) return false;
  const unsigned char* p = text + k;
  const unsigned char* const last = text + (length - n) + k;  // the last place the probe can be
  while (p <= last) {
    p = static_cast<const unsigned char*>(std::memchr(p, literal[k], last - p + 1));
    if (!p) return false;
    if (std::memcmp(p - k, literal.data(), n) == 0) return true;
    ++p;
  }
  return false;
}

class Matcher;

// Whether a subject holds a match at all, answered by an automaton built
// lazily over the program: each state is the set of places in the program
// the search can be at (in every partial match at once) plus what the
// assertions need to know of the byte before (a letter or not, the subject's
// start). Each byte of the subject then costs one table look-up, whatever the
// pattern. The states are built as the subjects need them and kept per thread
// (a few programs at a time), so searches from several threads never share
// them. Used only where no groups are wanted and the pattern repeats no
// group; a search that would need too many states is left to the matcher
// (and after a few of those, every search with that program on the thread).
class Automaton {
 public:
  static constexpr int undecided = -3;
  static int search(Matcher& matcher);

 private:
  // A place: a node, and for a literal the index of its next byte; for a
  // repetition 0 is its entry and 1 its loop (for "+": after one pass),
  // 2 the repeated node about to consume.
  using Place = std::uint64_t;
  static Place place(std::uint32_t node, std::uint32_t index) { return std::uint64_t{node} << 32 | index; }
  static std::uint32_t node_of(Place p) { return static_cast<std::uint32_t>(p >> 32); }
  static std::uint32_t index_of(Place p) { return static_cast<std::uint32_t>(p); }

  // Entries of the table besides state numbers.
  static constexpr std::int32_t unknown = -1, matched = -2, too_many = -3;
  static constexpr std::size_t max_states = 1024;  // 1 KiB of table each
  static constexpr int max_overflows = 3;

  struct State {
    std::vector<Place> places;  // sorted
    bool line_start = false, after_letter = false;
    std::int8_t at_end = -1;  // whether the subject ending here holds a match (-1: not worked out)
  };
  // What the assertions see at a position.
  struct Context {
    bool line_start, after_letter, at_end, before_letter;
  };

  const regexp_program* program_ = nullptr;
  std::uint64_t id_ = 0;
  std::vector<State> states_;
  // The state after each byte: 256 entries per state (unknown: not built yet).
  std::vector<std::int32_t> next_;
  std::map<std::vector<Place>, std::int32_t> index_;
  int overflows_ = 0;  // searches that needed too many states
  // States 0 and 1: nothing under way, after a non-letter and after a letter;
  // state 2: the start of a subject that begins a line.
  static constexpr std::int32_t idle_count = 2, subject_start = 2;

  static Automaton* for_program(const regexp_program& program);
  void reset(const regexp_program& program) {
    program_ = &program;
    id_ = program.id;
    overflows_ = 0;
    forget();
  }
  void forget() {
    states_.clear();
    next_.clear();
    index_.clear();
    state_of({}, false, false);
    state_of({}, false, true);
    state_of({}, true, false);
  }
  // The state of these places and flags, or too_many.
  std::int32_t state_of(std::vector<Place>&& places, bool line_start, bool after_letter) {
    places.push_back(~std::uint64_t{0} - (line_start ? 2 : 0) - (after_letter ? 1 : 0));
    const auto found = index_.find(places);
    if (found != index_.end()) return found->second;
    if (states_.size() >= max_states) return too_many;
    const auto number = static_cast<std::int32_t>(states_.size());
    State state;
    state.places.assign(places.begin(), places.end() - 1);
    state.line_start = line_start;
    state.after_letter = after_letter;
    states_.push_back(std::move(state));
    next_.resize(next_.size() + 256, unknown);
    index_.emplace(std::move(places), number);
    return number;
  }

  // Follows the places that consume nothing from `from` in this context:
  // adds the places that consume a byte to `out`; true when the end of the
  // program (a match) is reached.
  bool close(Place from, const Context& context, std::vector<Place>& out, std::vector<Place>& seen) const;
  bool closure(const State& state, const Context& context, std::vector<Place>& consuming) const;
  bool accepts(Place place, unsigned char c) const;
  // The state after byte c, `matched` or too_many; kept in the table.
  std::int32_t step(std::int32_t from, unsigned char c);
  bool ends_in_match(std::int32_t at);
};

// One search of a subject: depth-first over the program, with the choices
// still open and the values to restore on the way back kept on a heap stack.
class Matcher {
  friend class Automaton;

 public:
  Matcher(const regexp_program& program, const unsigned char* text, std::uint32_t length, unsigned flags,
          subexp* groups)
      : program_(program), code_(program.code.get()), text_(text), length_(length),
        line_start_(!(flags & regexp::not_at_start)), groups_(groups) {}

  ~Matcher() {
    if (stack_.capacity() > (std::size_t{1} << 20)) std::vector<Frame>().swap(stack_);
  }

  int search() {
    // (compare() without groups has asked already.)
    if (groups_ && !program_.required.empty() && !contains_required()) return 0;
    if (!groups_ && program_.loops == 0) {
      int result;
      try {
        result = Automaton::search(*this);
      } catch (const std::bad_alloc&) {
        return -1;
      }
      if (result != Automaton::undecided) return result;
    }
    try {
      loops_.assign(program_.loops, 0);
      if (spent_runs_.size() < program_.node_count) spent_runs_.resize(program_.node_count);
    } catch (const std::bad_alloc&) {
      return -1;
    }
    if (++search_number_ == 0) {  // the numbers wrapped: forget every old record
      std::fill(spent_runs_.begin(), spent_runs_.end(), SpentRun{});
      search_number_ = 1;
    }
    for (std::uint32_t s = 0;; ++s) {
      if (program_.anchored && s > 0) return 0;
      if (s < length_) {
        if (program_.only_first >= 0) {
          const void* found = std::memchr(text_ + s, program_.only_first, length_ - s);
          s = found ? static_cast<std::uint32_t>(static_cast<const unsigned char*>(found) - text_) : length_;
        } else if (!program_.every_start) {
          s = next_start(s);
        }
      }
      if (!program_.pairs.empty()) {
        if (s + 1 >= length_) return 0;
        const unsigned pair = unsigned{text_[s]} << 8 | text_[s + 1];
        if (!(program_.pairs[pair >> 6] >> (pair & 63) & 1)) continue;
      }
      if (program_.word_start && !(letter_at(s) && !(s > 0 && letter_at(s - 1)))) {
        if (s >= length_) return 0;
        continue;
      }
      const int result = attempt(s);
      if (result != 0 || s >= length_) return result;
    }
  }

  // star: a repetition still giving back bytes; star_spent: one that has
  // given back all it may, so when the walk returns to it, every length
  // from its start has failed.
  enum Kind : std::uint32_t { choice, star, star_spent, group_start, group_length, loop };
  struct Frame {
    Kind kind;
    std::uint32_t node, position, value, fresh, end = 0;
  };

 private:
  bool contains_required() const { return holds_required(program_, text_, length_); }
  // The first position from s on whose byte can start a match (and, for a
  // pattern that starts at a word start, that is one), or the subject's end.
  std::uint32_t next_start(std::uint32_t s) const {
    const unsigned char* t = text_ + s;
    const unsigned char* const end = text_ + length_;
    const unsigned char* const starts = program_.starts;
    if (!program_.word_start) {
#if defined(__SSE2__)
      // x lies in [first, last] when min(x - first, last - first) == x - first
      // (bytes without sign, wrapping).
      if (const unsigned n = program_.start_range_count) {
        __m128i low[3], span[3];
        for (unsigned k = 0; k < n; ++k) {
          low[k] = _mm_set1_epi8(static_cast<char>(program_.start_ranges[k][0]));
          span[k] = _mm_set1_epi8(static_cast<char>(program_.start_ranges[k][1] - program_.start_ranges[k][0]));
        }
        for (; end - t >= 16; t += 16) {
          const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(t));
          __m128i hit = _mm_setzero_si128();
          for (unsigned k = 0; k < n; ++k) {
            const __m128i offset = _mm_sub_epi8(x, low[k]);
            hit = _mm_or_si128(hit, _mm_cmpeq_epi8(_mm_min_epu8(offset, span[k]), offset));
          }
          if (const int mask = _mm_movemask_epi8(hit))
            return static_cast<std::uint32_t>(t - text_) + static_cast<std::uint32_t>(__builtin_ctz(mask));
        }
      }
#endif
      while (t < end && !starts[*t]) ++t;
      return static_cast<std::uint32_t>(t - text_);
    }
    // Inside a run of letters no position is a word start: step over it.
    while (t < end) {
      if (_Ctype[*t] & ctype_letter) {
        if (starts[*t] && (t == text_ || !(_Ctype[t[-1]] & ctype_letter))) break;
        ++t;
        while (t < end && (_Ctype[*t] & ctype_letter)) ++t;
        continue;
      }
      ++t;
    }
    return static_cast<std::uint32_t>(t - text_);
  }
  bool letter_at(std::uint32_t p) const { return p < length_ && (_Ctype[text_[p]] & ctype_letter); }
  bool push(const Frame& frame) {
    if (stack_.size() >= max_frames) return false;
    stack_.push_back(frame);
    return true;
  }

  // Counts how many times the one-byte node at `at` matches from p on, up
  // to the position `limit`.
  std::uint32_t count_run(std::uint32_t at, std::uint32_t p, std::uint32_t limit) const {
    const unsigned char* node = code_ + at;
    std::uint32_t q = p;
    switch (node[0]) {
      case DOT: return limit - p;
      case ANYOF:
        while (q < limit && in_set(node + header, text_[q])) ++q;
        break;
      case ANYBUT:
        while (q < limit && !in_set(node + header, text_[q])) ++q;
        break;
      case EXACTLY: {
        const unsigned char c = node[header + 4];
        if (program_.ignore_case) {
          const unsigned char lower = _Clower[c];
          while (q < limit && _Clower[text_[q]] == lower) ++q;
        } else {
          while (q < limit && text_[q] == c) ++q;
        }
        break;
      }
      default: break;
    }
    return q - p;
  }

  bool exactly(const unsigned char* node, std::uint32_t& p) const {
    const std::uint32_t n = read32(node + header);
    const unsigned char* literal = node + header + 4;
    if (n > length_ - p) return false;
    if (program_.ignore_case) {
      for (std::uint32_t i = 0; i < n; ++i)
        if (_Clower[text_[p + i]] != _Clower[literal[i]]) return false;
    } else if (text_[p] != literal[0] || std::memcmp(text_ + p, literal, n) != 0) {
      return false;
    }
    p += n;
    return true;
  }

  // Once the walk has taken many more steps than there are (node, position)
  // pairs, it remembers the states it has tried and fails at once on a state
  // it meets again: without back-references the outcome from a state cannot
  // change. A state is the node, the position and the number of repeated
  // groups whose current pass has consumed nothing yet (those are always the
  // innermost ones around the node, so the number says which). This keeps the
  // walk polynomial on patterns like (a|aa)*b or (a*)*b.
  bool seen_before(std::uint32_t node, std::uint32_t p, std::uint32_t fresh) {
    if (!memo_on_) {
      if (steps_ < memo_threshold_) return false;
      memo_threshold_ = ~std::uint64_t{0};
      const std::uint64_t plane = std::uint64_t{program_.node_count} * (std::uint64_t{length_} + 1);
      planes_ = std::min<std::uint64_t>(program_.loops + 1, 4);
      while (planes_ > 0 && planes_ * plane > (std::uint64_t{1} << 28)) --planes_;
      if (planes_ == 0) return false;
      try {
        memo_.assign((planes_ * plane + 63) / 64, 0);
      } catch (const std::bad_alloc&) {
        return false;
      }
      memo_on_ = true;
    }
    if (fresh >= planes_) return false;
    const std::uint64_t bit =
        (std::uint64_t{fresh} * program_.node_count + program_.node_index[node]) * (std::uint64_t{length_} + 1) + p;
    std::uint64_t& word = memo_[bit / 64];
    const std::uint64_t mask = std::uint64_t{1} << (bit % 64);
    if (word & mask) return true;
    word |= mask;
    return false;
  }

  // The longest length up to `length` (and at least `minimum`) of the
  // repetition at `node` from p after which the byte the next literal needs
  // stands; false when there is none. Without such a literal, `length`.
  bool followed(std::uint32_t node, std::uint32_t p, std::uint32_t minimum, std::uint32_t& length) const {
    const int need = program_.follow[program_.node_index[node]];
    if (need < 0) return true;
    if (p + minimum >= length_) return false;
    const std::uint32_t last = std::min(p + length, length_ - 1);
    const void* found = ::memrchr(text_ + p + minimum, need, last - (p + minimum) + 1);
    if (!found) return false;
    length = static_cast<std::uint32_t>(static_cast<const unsigned char*>(found) - text_) - p;
    return true;
  }

  // A repetition of a one-byte node entered at `from` runs to the same end
  // from every position up to it, and the rest of the pattern is tried at
  // every position it leaves (in the same empty-pass state once it has
  // consumed something). Once all of those failed, the repetition entered
  // again anywhere inside that run fails too: that keeps searches such as
  // x*q or .*y over long subjects linear instead of quadratic.
  struct SpentRun {
    std::uint32_t search = 0, from = 0, end = 0, fresh = 0;
  };
  void remember_spent(std::uint32_t node, std::uint32_t from, std::uint32_t end, std::uint32_t fresh) {
    SpentRun& run = spent_runs_[program_.node_index[node]];
    if (run.search == search_number_ && run.end == end && run.from <= from) return;  // already covered
    run = {search_number_, from, end, fresh};
  }
  // The repetition at `node` entered at p: false when it is known to fail.
  // Otherwise `count` is the length of its run and `longest` the longest
  // length still worth trying: a run that reaches a spent one has had the
  // lengths past that one's start tried already.
  bool run_from(std::uint32_t node, std::uint32_t p, std::uint32_t fresh, std::uint32_t& count,
                std::uint32_t& longest) const {
    const SpentRun& run = spent_runs_[program_.node_index[node]];
    if (run.search == search_number_) {
      if (p >= run.from && p <= run.end) {
        if (p == run.from ? fresh == run.fresh : fresh == 0) return false;
      } else if (p < run.from && count_run(node + header, p, run.from) == run.from - p) {
        count = run.end - p;
        longest = run.from - p;
        return true;
      }
    }
    count = longest = count_run(node + header, p, length_);
    return true;
  }

  int attempt(std::uint32_t start) {
    if (groups_)
      for (std::uint32_t i = 0; i < program_.groups; ++i) groups_[i] = subexp{};
    stack_.clear();
    std::uint32_t at = 0, p = start;
    // Repeated groups in a pass that has consumed nothing yet.
    std::uint32_t fresh = 0;
    try {
      for (;;) {
        if (at == none) return 1;
        if (++steps_ > step_limit_) return -2;
        bool ok = true;
        if (seen_before(at, p, fresh)) {
          ok = false;
        } else {
          const unsigned char* node = code_ + at;
          switch (node[0]) {
            case NOTHING: break;
            case BOL: ok = p == 0 && line_start_; break;
            case EOL: ok = p == length_; break;
            case DOT:
              ok = p < length_;
              ++p, fresh = 0;
              break;
            case ANYOF:
            case ANYBUT:
              ok = p < length_ && in_set(node + header, text_[p]) == (node[0] == ANYOF);
              ++p, fresh = 0;
              break;
            case EXACTLY:
              ok = exactly(node, p);
              fresh = 0;
              break;
            case STARW: ok = letter_at(p) && !(p > 0 && letter_at(p - 1)); break;
            case ENDW: ok = p > 0 && letter_at(p - 1) && !letter_at(p); break;
            case BRANCH: {
              // An alternative that starts with a literal the text does not
              // hold here is passed over without keeping a choice.
              const unsigned char* alternative = node + header;
              if (alternative[0] == EXACTLY && !program_.ignore_case &&
                  (p >= length_ || text_[p] != alternative[header + 4])) {
                at = program_.next(at);
                continue;
              }
              if (!push({choice, program_.next(at), p, 0, fresh})) return -1;
              at += header;
              continue;
            }
            case STAR:
            case PLUS: {
              const std::uint32_t minimum = node[0] == PLUS;
              std::uint32_t count = 0, longest = 0;
              if (!run_from(at, p, fresh, count, longest) || count < minimum) {
                ok = false;
                break;
              }
              if (program_.next(at) == none) {  // nothing follows: the whole run
                p += count;
                if (count) fresh = 0;
                break;
              }
              if (!followed(at, p, minimum, longest)) {
                remember_spent(at, p, p + count, fresh);
                ok = false;
                break;
              }
              if (longest > minimum && !push({star, at, p, longest - 1, fresh, p + count})) return -1;
              p += longest;
              if (longest) fresh = 0;
              break;
            }
            case ITER: {
              const std::uint32_t number = read32(node + header);
              if (!stack_.empty() && !push({loop, number, 0, loops_[number], 0})) return -1;
              loops_[number] = p;
              ++fresh;
              break;
            }
            case CHECK:
              if (loops_[read32(node + header)] == p) {  // the pass consumed nothing: leave
                --fresh;
                at += read32(node + header + 4);
                continue;
              }
              break;
            case OPEN:
            case CLOSE:
              if (groups_) {
                const std::uint32_t number = read32(node + header);
                subexp& group = groups_[number];
                if (node[0] == OPEN) {
                  if (!stack_.empty() && !push({group_start, number, 0, group.start, 0})) return -1;
                  group.start = p;
                } else {
                  if (!stack_.empty() && !push({group_length, number, 0, group.length, 0})) return -1;
                  group.length = p - group.start;
                }
              }
              break;
            default: ok = false; break;
          }
        }
        if (ok) {
          at = program_.next(at);
          continue;
        }
        // Back to the latest open choice, undoing what was recorded since.
        for (;;) {
          if (stack_.empty()) return 0;
          Frame& frame = stack_.back();
          if (frame.kind == choice) {
            at = frame.node, p = frame.position, fresh = frame.fresh;
            stack_.pop_back();
            break;
          }
          if (frame.kind == star) {
            const std::uint32_t minimum = code_[frame.node] == PLUS;
            std::uint32_t length = frame.value;
            if (followed(frame.node, frame.position, minimum, length)) {
              at = program_.next(frame.node);
              p = frame.position + length;
              fresh = length ? 0 : frame.fresh;
              if (length > minimum)
                frame.value = length - 1;
              else
                frame.kind = star_spent;
              break;
            }
            frame.kind = star_spent;  // no length left that the literal after it could follow
          }
          if (frame.kind == star_spent) remember_spent(frame.node, frame.position, frame.end, frame.fresh);
          if (frame.kind == loop) loops_[frame.node] = frame.value;
          if (frame.kind == group_start) groups_[frame.node].start = frame.value;
          if (frame.kind == group_length) groups_[frame.node].length = frame.value;
          stack_.pop_back();
        }
      }
    } catch (const std::bad_alloc&) {
      return -1;
    }
  }

  const regexp_program& program_;
  const unsigned char* code_;
  const unsigned char* text_;
  std::uint32_t length_;
  bool line_start_;
  subexp* groups_;
  std::vector<std::uint32_t> loops_;
  // Spent repetitions, one record per node, kept per thread like the stack;
  // a record counts only in the search that made it.
  // (Both sit in the per-thread storage, reached once per search.)
  // The stack's storage is kept per thread between searches (one allocation
  // instead of one per call), and given back after an unusually deep search.
  struct Kept {
    std::vector<Frame> stack;
    std::vector<SpentRun> spent_runs;
    std::uint32_t search_number = 0;
  };
  static thread_local Kept kept_;
  Kept& kept = kept_;
  std::vector<Frame>& stack_ = kept.stack;
  std::vector<SpentRun>& spent_runs_ = kept.spent_runs;
  std::uint32_t& search_number_ = kept.search_number;
  std::vector<std::uint64_t> memo_;
  bool memo_on_ = false;
  std::uint64_t planes_ = 0;
  std::uint64_t steps_ = 0;
  std::uint64_t memo_threshold_ =
      std::uint64_t{8} * program_.node_count * (std::uint64_t{length_} + 1) + (std::uint64_t{1} << 16);
  // With the memory on, a search takes a few steps per state (more where a
  // STAR gives back one byte after another); only passes of deeply nested
  // repetitions that consume nothing can multiply beyond that, and the search
  // gives up on them instead of running for ever.
  std::uint64_t step_limit_ =
      std::uint64_t{100} * program_.node_count * (std::uint64_t{length_} + 1) + std::uint64_t{10000000};
};

thread_local Matcher::Kept Matcher::kept_;

bool is_letter(unsigned char c) { return _Ctype[c] & ctype_letter; }

Automaton* Automaton::for_program(const regexp_program& program) {
  constexpr std::size_t slots = 4;
  struct Kept {
    std::array<Automaton, slots> automata;
    std::size_t next_slot = 0;
  };
  thread_local Kept kept;  // one per-thread look-up per search
  for (Automaton& automaton : kept.automata)
    if (automaton.id_ == program.id && automaton.program_ == &program) return &automaton;
  Automaton& automaton = kept.automata[kept.next_slot];
  kept.next_slot = (kept.next_slot + 1) % slots;
  automaton.reset(program);
  return &automaton;
}

bool Automaton::close(Place from, const Context& context, std::vector<Place>& out, std::vector<Place>& seen) const {
  std::vector<Place> work{from};
  bool match = false;
  auto go = [&](std::uint32_t node) {
    if (node == none)
      match = true;
    else
      work.push_back(place(node, 0));
  };
  while (!work.empty()) {
    const Place at = work.back();
    work.pop_back();
    if (std::find(seen.begin(), seen.end(), at) != seen.end()) continue;
    seen.push_back(at);
    const std::uint32_t node = node_of(at);
    const unsigned char* code = program_->code.get() + node;
    const std::uint32_t next = program_->next(node);
    switch (code[0]) {
      case NOTHING:
      case OPEN:
      case CLOSE: go(next); break;
      case BOL:
        if (context.line_start) go(next);
        break;
      case EOL:
        if (context.at_end) go(next);
        break;
      case STARW:
        if (context.before_letter && !context.after_letter) go(next);
        break;
      case ENDW:
        if (context.after_letter && !context.before_letter) go(next);
        break;
      case BRANCH:
        go(next);
        go(node + header);
        break;
      case STAR:
      case PLUS:
        out.push_back(place(node, 2));
        if (code[0] == STAR || index_of(at) == 1) go(next);
        break;
      default: out.push_back(at); break;  // consumes a byte
    }
  }
  return match;
}

bool Automaton::closure(const State& state, const Context& context, std::vector<Place>& consuming) const {
  std::vector<Place> seen;
  bool match = false;
  for (const Place at : state.places) match |= close(at, context, consuming, seen);
  if (!program_->anchored || state.line_start) match |= close(place(0, 0), context, consuming, seen);
  return match;
}

bool Automaton::accepts(Place at, unsigned char c) const {
  std::uint32_t node = node_of(at);
  const unsigned char* code = program_->code.get();
  if (code[node] == STAR || code[node] == PLUS) node += header;  // the repeated node
  const unsigned char* operand = code + node + header;
  switch (code[node]) {
    case DOT: return true;
    case ANYOF: return in_set(operand, c);
    case ANYBUT: return !in_set(operand, c);
    case EXACTLY: {
      const unsigned char literal = operand[4 + (code[node_of(at)] == EXACTLY ? index_of(at) : 0)];
      return program_->ignore_case ? _Clower[c] == _Clower[literal] : c == literal;
    }
    default: return false;
  }
}

std::int32_t Automaton::step(std::int32_t from, unsigned char c) {
  const State& state = states_[from];
  std::vector<Place> consuming, after;
  const Context context{state.line_start, state.after_letter, false, is_letter(c)};
  if (closure(state, context, consuming)) return next_[std::size_t{256} * from + c] = matched;
  const unsigned char* code = program_->code.get();
  for (const Place at : consuming) {
    if (!accepts(at, c)) continue;
    const std::uint32_t node = node_of(at);
    std::uint32_t next;
    if (code[node] == STAR || code[node] == PLUS) {
      after.push_back(place(node, 1));
      continue;
    }
    if (code[node] == EXACTLY && index_of(at) + 1 < read32(code + node + header)) {
      after.push_back(place(node, index_of(at) + 1));
      continue;
    }
    next = program_->next(node);
    if (next == none) return next_[std::size_t{256} * from + c] = matched;
    after.push_back(place(next, 0));
  }
  std::sort(after.begin(), after.end());
  after.erase(std::unique(after.begin(), after.end()), after.end());
  const std::int32_t to = state_of(std::move(after), false, is_letter(c));
  if (to != too_many) next_[std::size_t{256} * from + c] = to;
  return to;
}

bool Automaton::ends_in_match(std::int32_t at) {
  State& state = states_[at];
  if (state.at_end < 0) {
    std::vector<Place> consuming;
    state.at_end = closure(state, {state.line_start, state.after_letter, true, false}, consuming);
  }
  return state.at_end;
}

int Automaton::search(Matcher& matcher) {
  Automaton& automaton = *for_program(matcher.program_);
  const regexp_program& program = matcher.program_;
  const unsigned char* const text = matcher.text_;
  const std::uint32_t length = matcher.length_;
  if (automaton.overflows_ >= max_overflows) return undecided;
  std::int32_t state = matcher.line_start_ ? subject_start : 0;
  const std::int32_t* next = automaton.next_.data();
  for (std::uint32_t p = 0; p < length; ++p) {
    if (state < idle_count) {
      // Nothing under way: on to the next byte a match can start with.
      if (program.anchored) return 0;
      for (;; ++p) {
        if (program.only_first >= 0) {
          const void* found = std::memchr(text + p, program.only_first, length - p);
          p = found ? static_cast<std::uint32_t>(static_cast<const unsigned char*>(found) - text) : length;
        } else if (!program.every_start) {
          p = matcher.next_start(p);
        }
        if (program.pairs.empty() || p >= length) break;
        if (p + 1 >= length) {  // no room for the two bytes every match starts with
          p = length;
          break;
        }
        const unsigned pair = unsigned{text[p]} << 8 | text[p + 1];
        if (program.pairs[pair >> 6] >> (pair & 63) & 1) break;
      }
      state = p > 0 && is_letter(text[p - 1]);
      if (p >= length) break;
    }
    std::int32_t to = next[std::size_t{256} * state + text[p]];
    if (to == unknown) {
      to = automaton.step(state, text[p]);
      next = automaton.next_.data();
    }
    if (to == matched) return 1;
    if (to == too_many) {
      automaton.forget();  // start afresh next time
      ++automaton.overflows_;
      return undecided;
    }
    state = to;
  }
  return automaton.ends_in_match(state) ? 1 : 0;
}

void write_byte(std::ostream& out, unsigned char b) {
  static const char digits[] = "0123456789abcdef";
  out << "\\x" << digits[b >> 4] << digits[b & 15];
}

}  // namespace

regexp::regexp() = default;
regexp::~regexp() = default;
regexp::regexp(regexp&&) noexcept = default;
regexp& regexp::operator=(regexp&&) noexcept = default;

const char* regexp::compile(const char*& end, const char* pattern, unsigned length, unsigned flags, int terminator) {
  program_.reset();
  end = pattern;
  if (!pattern) return null_pattern;
  auto program = std::unique_ptr<regexp_program>(new (std::nothrow) regexp_program);
  if (!program) return out_of_memory;
  program->ignore_case = flags & ignore_case;
  try {
    Compiler compiler(*program, reinterpret_cast<const unsigned char*>(pattern), length, terminator);
    const char* error = compiler.run();
    end = reinterpret_cast<const char*>(compiler.position());
    if (error) return error;
    compute_first(*program);
    index_nodes(*program);
    find_shortcuts(*program);
    static std::atomic<std::uint64_t> programs{0};
    program->id = ++programs;
  } catch (const std::bad_alloc&) {
    return out_of_memory;
  }
  program_ = std::move(program);
  return nullptr;
}

const char* regexp::compile(const char* pattern, unsigned length, unsigned flags) {
  const char* end;
  return compile(end, pattern, length, flags, -1);
}

const char* regexp::compile(const char*& end, const char* pattern, unsigned flags, int terminator) {
  const std::size_t length = pattern ? std::strlen(pattern) : 0;
  if (length > 0xFFFFFFFFu) {
    program_.reset();
    end = pattern;
    return out_of_memory;
  }
  return compile(end, pattern, static_cast<unsigned>(length), flags, terminator);
}

int regexp::compare(const char* text, unsigned length, unsigned flags, std::vector<subexp>& groups) const {
  if (!program_) return 0;
  try {
    groups.assign(program_->groups, subexp{});
  } catch (const std::bad_alloc&) {
    return -1;
  }
  Matcher matcher(*program_, reinterpret_cast<const unsigned char*>(text), length, flags, groups.data());
  return matcher.search();
}

int regexp::compare(const char* text, unsigned length, unsigned flags) const {
  if (!program_) return 0;
  const auto* subject = reinterpret_cast<const unsigned char*>(text);
  if (!program_->required.empty() && !holds_required(*program_, subject, length)) return 0;
  Matcher matcher(*program_, subject, length, flags, nullptr);
  return matcher.search();
}

unsigned regexp::group_count() const { return program_ ? program_->groups - 1 : 0; }

void regexp::dump(std::ostream& out) const {
  if (!program_) {
    out << "No program!\n";
    return;
  }
  const regexp_program& program = *program_;
  out << "------\n" << "size = " << program.size << ", alloc = " << program.allocated << "\nFast Table = [";
  for (const unsigned char b : program.first) write_byte(out, b);
  out << "]\n";
  static const char* const names[] = {"NOTHING", "BOL",     "EOL",  "DOT",  "ANYOF", "ANYBUT", "BRANCH",
                                      "EXACTLY", "STAR",    "PLUS", "STARW", "ENDW", "ITER",   "CHECK"};
  for (std::uint32_t at = 0; at < program.size;) {
    const unsigned char* node = &program.code[at];
    const std::uint32_t next = program.next(at);
    out << at << ": (-> " << (next == none ? 0 : next) << ") ";
    const unsigned char op = node[0];
    if (op == OPEN || op == CLOSE) {
      out << (op == OPEN ? "OPEN " : "CLOSE ") << read32(node + header);
    } else if (op > CHECK) {
      out << "Unknown OP (" << unsigned{op} << ") !\n";
      break;
    } else {
      out << names[op];
      if (op == ANYOF || op == ANYBUT) {
        out << " [";
        for (unsigned b = 0; b < 256; ++b)
          if (in_set(node + header, static_cast<unsigned char>(b))) write_byte(out, static_cast<unsigned char>(b));
        out << "]";
      } else if (op == EXACTLY) {
        const std::uint32_t n = read32(node + header);
        out << " (" << n << ") \"";
        out.write(reinterpret_cast<const char*>(node + header + 4), n);
        out << "\"";
      } else if (op == ITER) {
        out << " " << read32(node + header);
      } else if (op == CHECK) {
        out << " " << read32(node + header) << " (exit -> " << at + read32(node + header + 4) << ")";
      }
    }
    out << "\n";
    at += header + operand_size(node);
  }
  out << "------\n";
}

}  // namespace zvx
