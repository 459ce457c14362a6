// Plain wildcards for the directory search.
#pragma once

namespace zvx {

// Copies pattern, replacing each bracket group "[...]" by "?" and each brace
// group "{...}" by "*" (an unclosed "[" or "{" is copied as it is). The result
// selects a superset of the names the full pattern matches. Returns a new
// string the caller deletes (delete[]), or null when memory runs out.
char* make_real_wild(const char* pattern);

}  // namespace zvx

#include <string>

namespace zvx {

// Derives a target name from a source name and a wildcard pattern, the way a
// wildcard copy or rename does: "*" copies the source up to the last
// occurrence of the pattern character that follows it (the whole rest when
// none follows or it does not occur), "?" copies one source character other
// than a dot, "." writes a dot and jumps past the next dot of the source, and
// any other character is written in place of one source character. A
// trailing dot is dropped. False (target untouched) when the source or the
// result is "", "." or "..", or the pattern holds a "/".
bool edit_name(const std::string& source, const std::string& pattern, std::string& target);

}  // namespace zvx
