// Plain wildcards for the directory search.
#pragma once

namespace zvx {

// Copies pattern, replacing each bracket group "[...]" by "?" and each brace
// group "{...}" by "*" (an unclosed "[" or "{" is copied as it is). The result
// selects a superset of the names the full pattern matches. Returns a new
// string the caller deletes (delete[]), or null when memory runs out.
char* make_real_wild(const char* pattern);

}  // namespace zvx
