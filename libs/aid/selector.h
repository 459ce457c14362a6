// Time-stamp selectors: which of a file's times a tool uses, and in which
// order. "a" last access, "c" creation, "w" last write.
#pragma once

namespace zvx {

// Reads letters up to NUL or terminator into buffer (a NUL-terminated string
// of distinct letters, at most size - 1 of them; a letter given again moves
// to the end). Returns 1 on success, 0 on failure; end is set in both cases.
// An empty selector, a buffer of size 0 or a letter other than a, c, w fails.
int ParseDateTimeSelector(const char* text, const char*& end, int terminator, char* buffer, unsigned size);

}  // namespace zvx
