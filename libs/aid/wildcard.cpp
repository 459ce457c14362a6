/*
 * Rewrites names and patterns for wildcard work: make_real_wild widens a pattern to plain "*" and
 * "?", and edit_name builds a new file name from an old one. Each passes once over its pattern
 * from left to right. They do not call each other and keep nothing between calls.
 */
#include "aid/wildcard.h"

#include <cstring>
#include <new>

namespace zvx {

char* make_real_wild(const char* pattern) {
  const std::size_t length = std::strlen(pattern);
  // The pattern's own length is enough, because a group of two or more characters shrinks to one
  // and the rest is copied.
  char* result = new (std::nothrow) char[length + 1];
  if (!result) return nullptr;
  char* out = result;
  for (const char* p = pattern; *p;) {
    const char close = *p == '[' ? ']' : *p == '{' ? '}' : '\0';
    // A set closes where the name matcher closes it: a "]" first in the set
    // (after an optional "^") is one of its members.
    const char* from = p + 1;
    if (close == ']' && *from == '^') ++from;
    if (close == ']' && *from == ']') ++from;
    const char* end = close ? std::strchr(from, close) : nullptr;
    if (end) {
      *out++ = close == ']' ? '?' : '*';
      p = end + 1;
    } else {
      *out++ = *p++;
    }
  }
  *out = '\0';
  return result;
}

}  // namespace zvx

namespace zvx {

namespace {

bool is_dot_name(const std::string& name) { return name.empty() || name == "." || name == ".."; }

}  // namespace

bool edit_name(const std::string& source, const std::string& pattern, std::string& target) {
  if (is_dot_name(source) || pattern.find('/') != std::string::npos) return false;
  std::string result;
  std::size_t i = 0;  // position in the source
  for (std::size_t j = 0; j < pattern.size(); ++j) {
    const char c = pattern[j];
    if (c == '*') {
      std::size_t end = source.size();
      if (j + 1 < pattern.size()) {
        const std::size_t last = source.rfind(pattern[j + 1]);
        // An occurrence before i lies in source text already passed; the star then takes the whole
        // rest.
        if (last != std::string::npos && last >= i) end = last;
      }
      result.append(source, i, end - i);
      i = end;
    } else if (c == '?') {
      if (i < source.size() && source[i] != '.') result.push_back(source[i++]);
    } else if (c == '.') {
      result.push_back('.');
      const std::size_t dot = source.find('.', i);
      i = dot == std::string::npos ? source.size() : dot + 1;
    } else {
      result.push_back(c);
      if (i < source.size()) ++i;
    }
  }
  if (!result.empty() && result.back() == '.') result.pop_back();
  if (is_dot_name(result)) return false;
  // The target is written only here, after the last read of source, so both may be the same
  // string.
  target = std::move(result);
  return true;
}

}  // namespace zvx
