#include "rtl/fnmatch.h"

#include <cstring>
#include <vector>

#include "rtl/locale.h"

namespace zvx {

namespace {

unsigned char fold(unsigned char c) { return _Clower[c]; }

// The matcher tries every split a "*" allows; a table of positions already
// known to fail keeps it quadratic in the worst case.
class Matcher {
 public:
  Matcher(const char* pattern, const char* name)
      : p_(reinterpret_cast<const unsigned char*>(pattern)),
        n_(reinterpret_cast<const unsigned char*>(name)),
        plen_(std::strlen(pattern)),
        nlen_(std::strlen(name)) {}

  // Matches from the start; the table is made only once "*" or "{" has to
  // try more than one way.
  bool match_all() { return try_match(0, 0); }

  bool match(std::size_t pi, std::size_t ni) {
    if (failed_.empty()) failed_.assign((plen_ + 1) * (nlen_ + 1), 0);
    char& known_failure = failed_[pi * (nlen_ + 1) + ni];
    if (known_failure) return false;
    const bool result = try_match(pi, ni);
    if (!result) known_failure = 1;
    return result;
  }

 private:
  // Index of the "]" closing the set that starts at pi ("["), or 0.
  std::size_t set_end(std::size_t pi) const {
    std::size_t i = pi + 1;
    if (i < plen_ && p_[i] == '^') ++i;
    if (i < plen_ && p_[i] == ']') ++i;  // a "]" first in the set is a member
    while (i < plen_ && p_[i] != ']') ++i;
    return i < plen_ ? i : 0;
  }

  bool set_contains(std::size_t pi, std::size_t end, unsigned char c) const {
    std::size_t i = pi + 1;
    bool complement = false;
    if (p_[i] == '^') {
      complement = true;
      ++i;
    }
    const unsigned char lc = fold(c);
    bool found = false;
    for (bool first = true; i < end; first = false) {
      if (p_[i] == ']' && !first) break;
      const unsigned char lo = fold(p_[i]);
      if (i + 2 < end && p_[i + 1] == '-') {
        const unsigned char hi = fold(p_[i + 2]);
        if (lc >= lo && lc <= hi) found = true;
        i += 3;
      } else {
        if (lc == lo) found = true;
        ++i;
      }
    }
    return found != complement;
  }

  bool try_match(std::size_t pi, std::size_t ni) {
    while (pi < plen_) {
      const unsigned char pc = p_[pi];
      switch (pc) {
        case '*':
          while (pi < plen_ && p_[pi] == '*') ++pi;
          if (pi == plen_) return true;
          for (std::size_t k = ni; k <= nlen_; ++k)
            if (match(pi, k)) return true;
          return false;
        case '?':
          if (ni == nlen_) return false;
          ++pi;
          ++ni;
          continue;
        case '.':
          if (ni == nlen_) {
            ++pi;
            continue;
          }
          if (n_[ni] != '.') return false;
          ++pi;
          ++ni;
          continue;
        case '[': {
          const std::size_t end = set_end(pi);
          if (end == 0) break;  // ordinary character
          if (ni == nlen_ || !set_contains(pi, end, n_[ni])) return false;
          pi = end + 1;
          ++ni;
          continue;
        }
        case '{': {
          const unsigned char* close = static_cast<const unsigned char*>(
              std::memchr(p_ + pi, '}', plen_ - pi));
          if (!close) break;  // ordinary character
          const std::size_t end = static_cast<std::size_t>(close - p_);
          std::size_t start = pi + 1;
          for (;;) {
            std::size_t stop = start;
            while (stop < end && p_[stop] != ',') ++stop;
            const std::size_t len = stop - start;
            if (ni + len <= nlen_ && memicmp(p_ + start, n_ + ni, len) == 0 && match(end + 1, ni + len))
              return true;
            if (stop == end) return false;
            start = stop + 1;
          }
        }
        default:
          break;
      }
      if (ni == nlen_ || fold(pc) != fold(n_[ni])) return false;
      ++pi;
      ++ni;
    }
    return ni == nlen_;
  }

  static int memicmp(const unsigned char* a, const unsigned char* b, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i)
      if (fold(a[i]) != fold(b[i])) return 1;
    return 0;
  }

  const unsigned char* p_;
  const unsigned char* n_;
  std::size_t plen_, nlen_;
  std::vector<char> failed_;
};

}  // namespace

int fnmatch(const char* pattern, const char* name, int /*flags*/) {
  Matcher matcher(pattern, name);
  return matcher.match_all() ? 0 : 1;
}

}  // namespace zvx
