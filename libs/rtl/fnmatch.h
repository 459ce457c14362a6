// Name matching, without regard to case. After setlocale(locale_ctype, "")
// in a UTF-8 locale the pattern and the name are read character by
// character ("?" matches "É", "é*" matches "Éclair"), letters beyond ASCII
// compare through the user's case mapping, and a byte that is no valid
// sequence matches only itself; otherwise byte by byte through _Clower.
//
//   ?        one character
//   *        any run of characters, including none
//   [a-z]    one character of a set; a leading "^" complements it; a "["
//            without its "]" is an ordinary character
//   {a,b}    any one of the literal alternatives; a "{" without "}" is
//            ordinary
//   .        a "." or the end of the name, so "*.*" matches names without a
//            dot and "NAME." matches "NAME"
#pragma once

namespace zvx {

// 0 when the name matches the pattern, 1 otherwise. flags must be 0.
int fnmatch(const char* pattern, const char* name, int flags);

}  // namespace zvx
