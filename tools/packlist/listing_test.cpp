/*
 * Checks the listing helpers directly: size columns, control characters in names, and the
 * collection's growth and its behaviour at a memory limit. Lines are compared as strings from
 * LineWriter's format, or as captured standard output where write_all prints them.
 */
#include <gtest/gtest.h>

#include "con/colours.h"
#include "listing.h"

namespace zvx::packlist {
namespace {

// name and base_name share one pointer, so the base offset is 0. The date 0x2821 is 2000-01-01 in
// DOS form: year 20 after 1980, month 1, day 1.
ArchiveEntry entry(const char* name, std::uint64_t size) { return {name, name, size, size, 0x2821, 0, 0}; }

TEST(Listing, SizesWidenOnlyAsFarAsTheyNeed) {
  EXPECT_EQ(size_field(0), "            0");
  EXPECT_EQ(size_field(4294967296ULL), "4,294,967,296");
  EXPECT_EQ(size_field(99999999999ULL), "  99999999999");  // too wide to group
  EXPECT_EQ(size_field(18446744073709551615ULL), "18446744073709551615");
}

TEST(Listing, ControlCharactersOfNamesOnATerminal) {
  std::string out;
  // The literal is split before "c" because a hex escape would take that letter as another digit.
  append_safe_name(out, "a\x1B[2Jb\x7F\xC2\x9B" "c\xC3\xA9");
  EXPECT_EQ(out, "a?[2Jb??c\xC3\xA9");
  LineOptions options{.bare = true, .show_path = false, .terminal = true};
  LineWriter writer(options);
  EXPECT_EQ(writer.format(entry("x\ty", 1), "p"), "x?y");
}

// The archive's own name shares the line, so it gets the same treatment.
TEST(Listing, ControlCharactersOfArchiveNamesOnATerminal) {
  const struct {
    bool terminal;
    const char* shown;
  } cases[] = {{true, "(d/?[1mq.zip) m"}, {false, "(d/\x1B[1mq.zip) m"}};
  for (const auto& c : cases) {
    LineOptions options{.bare = true, .terminal = c.terminal};
    LineWriter writer(options);
    EXPECT_EQ(writer.format(entry("m", 1), "d/\x1B[1mq.zip"), c.shown) << c.terminal;
  }
}

// Without memory for the collection, what was collected is written in the
// order found and the collection starts again from nothing.
TEST(Listing, CollectionWithoutMemory) {
  use_colours = 0;
  // The path, the pointer array and the members all draw on these 600 bytes. How many members fit
  // depends on the platform's type sizes, so the test counts them instead of expecting a fixed
  // number.
  Collection collection(600);
  ASSERT_TRUE(collection.begin_archive("a.zip"));
  std::size_t added = 0;
  while (collection.add(entry("member", added), added)) ++added;
  EXPECT_GT(added, 0u);
  EXPECT_EQ(collection.size(), added);
  testing::internal::CaptureStdout();
  LineOptions options{.bare = true};
  LineWriter writer(options);
  collection.write_all(writer);
  std::string expected;
  for (std::size_t i = 0; i < added; ++i) expected += "(a.zip) member\n";
  EXPECT_EQ(testing::internal::GetCapturedStdout(), expected);
  EXPECT_EQ(collection.size(), 0u);
  EXPECT_EQ(collection.capacity(), 0u);
}

TEST(Listing, CapacityGrowth) {
  Collection collection;
  ASSERT_TRUE(collection.begin_archive("a"));
  std::vector<std::size_t> seen;
  // 70,000 members pass 65,536, which brings in the last growth rule: 65,536 + 65,536 = 131,072.
  for (std::size_t i = 0; i < 70000; ++i) {
    ASSERT_TRUE(collection.add(entry("m", 1), i));
    if (seen.empty() || seen.back() != collection.capacity()) seen.push_back(collection.capacity());
  }
  EXPECT_EQ(seen, (std::vector<std::size_t>{1, 2, 4, 8, 16, 32, 64, 128, 256, 1024, 4096, 16384, 65536, 131072}));
}

}  // namespace
}  // namespace zvx::packlist
