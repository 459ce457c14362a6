#include "aid/wildcard.h"

#include <gtest/gtest.h>

namespace zvx {
namespace {

TEST(EditName, Table) {
  struct Case {
    const char* source;
    const char* pattern;
    const char* target;  // null: refused
  };
  const Case cases[] = {
      {"A.TXT", "*", "A.TXT"},
      {"A.TXT", "*.BAK", "A.BAK"},
      {"a.b.txt", "*.bak", "a.b.bak"},      // up to the last dot
      {"README", "*.BAK", "README.BAK"},    // no dot: the whole name, then the extension
      {"README", "*.*", "README"},          // the trailing dot is dropped
      {"notes.doc", "*.TXT", "notes.TXT"},
      {"abc", "x*", "xbc"},                 // a literal replaces one character
      {"abc.d", "???", "abc"},
      {"ab.cd", "???.?", "ab.c"},           // "?" never copies a dot
      {"file1.txt", "*1.*", "file1.txt"},   // "*" stops at the last "1"
      {"a", "ab", "ab"},                    // literals after the end are written
      {"x.tar.gz", "*.", "x.tar"},
      {"x", ".", nullptr},                  // results "", "." and ".." are refused
      {"x", "..", nullptr},
      {"x", "", nullptr},
      {"", "*", nullptr},                   // so are such sources
      {".", "*", nullptr},
      {"..", "*.x", nullptr},
      {"a", "b/c", nullptr},
  };
  for (const Case& c : cases) {
    std::string target = "unchanged";
    const bool ok = edit_name(c.source, c.pattern, target);
    if (c.target) {
      EXPECT_TRUE(ok) << c.source << " " << c.pattern;
      EXPECT_EQ(target, c.target) << c.source << " " << c.pattern;
    } else {
      EXPECT_FALSE(ok) << c.source << " " << c.pattern << " gave " << target;
      EXPECT_EQ(target, "unchanged");
    }
  }
}

}  // namespace
}  // namespace zvx
