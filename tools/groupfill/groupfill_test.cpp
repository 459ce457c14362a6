/*
 * Checks the grouping at two levels. The GroupPlan tests call plan_groups directly and compare it
 * with worked examples and with a plain, slower first fit run on random sizes. The Groupfill tests
 * run the built program in a scratch folder and compare its listing, error text and exit status.
 * Because the program fits by allocated size, those tests first measure what a one-byte file takes
 * up, and skip where the file system would make the expected groups wrong.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "fill.h"
#include "support/scratch.h"

namespace zvx::test {
namespace {

// First fit decreasing, as plainly as it can be written: the reference.
std::vector<std::vector<std::size_t>> reference(const std::vector<std::uint64_t>& sizes, std::uint64_t limit) {
  std::vector<std::vector<std::size_t>> groups;
  std::vector<bool> placed(sizes.size(), false);
  for (std::size_t i = 0; i < sizes.size(); ++i)
    if (sizes[i] > limit) groups.push_back({i}), placed[i] = true;
  // One round per group, each starting with the full limit. An item still unplaced is never larger
  // than the limit, so every round places at least one until none are left.
  for (;;) {
    std::vector<std::size_t> group;
    std::uint64_t space = limit;
    for (std::size_t i = 0; i < sizes.size(); ++i) {
      // Testing against the remaining space first also keeps the unsigned subtraction below from
      // wrapping. An item of size 0 fits even when no space is left.
      if (placed[i] || sizes[i] > space) continue;
      group.push_back(i);
      placed[i] = true;
      space -= sizes[i];
    }
    if (group.empty()) break;
    groups.push_back(group);
  }
  return groups;
}

// Puts the oversized items first, one to a group, which is the order reference() returns them in.
std::vector<std::vector<std::size_t>> flatten(const GroupPlan& plan) {
  std::vector<std::vector<std::size_t>> groups;
  for (const std::size_t i : plan.oversized) groups.push_back({i});
  groups.insert(groups.end(), plan.groups.begin(), plan.groups.end());
  return groups;
}

TEST(GroupPlan, ExamplesOnSizes) {
  // 1000 leaves 500, so 900 and 600 are passed over and 500 fills the group; 900 and 600 then make
  // exactly 1500, and 100 is left alone.
  const GroupPlan plan = plan_groups({1000, 900, 600, 500, 100}, 1500);
  EXPECT_TRUE(plan.oversized.empty());
  EXPECT_EQ(plan.groups, (std::vector<std::vector<std::size_t>>{{0, 3}, {1, 2}, {4}}));
  const GroupPlan big = plan_groups({3000, 2000, 700, 800}, 1500);
  EXPECT_EQ(big.oversized, (std::vector<std::size_t>{0, 1}));
  EXPECT_EQ(big.groups, (std::vector<std::vector<std::size_t>>{{2, 3}}));
  const GroupPlan all_big = plan_groups({3000, 2000}, 1000);
  EXPECT_EQ(all_big.oversized.size(), 2u);
  EXPECT_TRUE(all_big.groups.empty());
  EXPECT_TRUE(plan_groups({}, 1).groups.empty());
}

TEST(GroupPlan, AgreesWithTheReferenceOnRandomSizes) {
  // The fixed seed gives the same sizes on every run, so a failing round number can be repeated.
  std::mt19937_64 random(3);
  for (int round = 0; round < 300; ++round) {
    const std::uint64_t limit = 1 + random() % 5000;
    std::vector<std::uint64_t> sizes(random() % 200);
    // Sizes run from 0 to a quarter above the limit (0 to 1250 for a limit of 1000), so empty and
    // oversized items both turn up.
    for (auto& s : sizes) s = random() % (limit + limit / 4 + 1);
    std::sort(sizes.rbegin(), sizes.rend());
    const auto plan = plan_groups(sizes, limit);
    ASSERT_EQ(flatten(plan), reference(sizes, limit)) << round;
    std::uint64_t total = 0;
    for (const auto& group : plan.groups) {
      std::uint64_t sum = 0;
      for (const std::size_t i : group) sum += sizes[i];
      EXPECT_LE(sum, limit);
      total += sum;
    }
    // The total divided by the limit, rounded up, is the fewest groups possible: 3001 at a limit
    // of 1500 needs (3001 + 1499) / 1500 = 3.
    EXPECT_GE(plan.groups.size(), (total + limit - 1) / limit);
  }
}

class Groupfill : public ProgramTest {
 protected:
  std::uint64_t allocated(const std::string& name) {
    struct stat st;
    ::stat((scratch / name).c_str(), &st);
    // st_blocks counts units of 512 bytes, whatever the block size of the file system.
    return static_cast<std::uint64_t>(st.st_blocks) * 512;
  }
};

TEST_F(Groupfill, GroupsLargestFirstByName) {
  // Equal sizes order by name, numbers by value.
  for (const char* name : {"disk10", "disk9", "a2c", "a2b"}) scratch.write(name, "x");
  scratch.write("big", std::string(20000, 'b'));
  const std::uint64_t block = allocated("disk9");
  // The limit is two blocks, so "big" must need more than that to stand alone. With blocks of 4096
  // the limit is 8192 and its 20000 bytes take 20480.
  if (block == 0 || allocated("big") <= 2 * block) GTEST_SKIP() << "the file system allocates no blocks";
  const auto r = run("groupfill", {"-B", "-MAX=" + std::to_string(2 * block), "*"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out,
            "big\n        1 files in the group.\n\n"
            "a2b\na2c\n        2 files in the group.\n\n"
            "disk9\ndisk10\n        2 files in the group.\n\n"
            "        5 selected,         5 examined.\n");
  const auto full = run("groupfill", {"-F-", "-MAX=" + std::to_string(2 * block), "d*"});
  EXPECT_NE(full.out.find("            1       0 _____A disk9\n"), std::string::npos) << full.out;
  EXPECT_NE(full.out.find("              2 bytes in         2 files,"), std::string::npos) << full.out;
  EXPECT_NE(full.out.find("              2 bytes in         2 files matched,         2 examined.\n"), std::string::npos);
}

TEST_F(Groupfill, GroupSizes) {
  scratch.write("a", "1");
  scratch.write("b", "2");
  if (allocated("a") != 4096) GTEST_SKIP() << "blocks are not 4096 bytes here";
  struct Case {
    const char* max;
    const char* groups;  // the counts of the groups, in order
  };
  // Two files of 4096 bytes need 8192: 8Ki holds both, 8K is only 8000 and splits them. At 4k
  // (4000) each file is oversized, at 4Ki each fills a group exactly; both give "11".
  const Case cases[] = {
      {"-MAX=8Ki", "2"}, {"-MAX:8K", "11"}, {"-MAX=8192", "2"}, {"-MAX4k", "11"},
      {"-MAX=4Ki", "11"}, {"-MAX=1Me", "2"}, {"-MAX=5G", "2"}, {"-MAX=4Gi", "2"},
      {"-MAX=16000000000G", "2"},  // 1.6e19 bytes: within 64 bits
  };
  for (const Case& c : cases) {
    const auto r = run("groupfill", {"-B", c.max, "?"});
    EXPECT_EQ(r.status, 0) << c.max << r.err;
    std::string counts;
    // Takes the single character before each match, which is enough because no group here has more
    // than two files.
    for (std::size_t at = 0; (at = r.out.find(" files in the group", at)) != std::string::npos; ++at)
      counts += r.out[at - 1];
    EXPECT_EQ(counts, c.groups) << c.max;
  }
  // 20000000000G overflows only when multiplied by its unit, the row of nines already while its
  // digits are read. In 1.44M the number ends at the dot, which is then taken for a switch.
  const std::pair<const char*, const char*> errors[] = {
      {"-MAX=0", "The value of option MAX is not acceptable."},
      {"-MAX=20000000000G", "The value of option MAX is not acceptable."},
      {"-MAX=99999999999999999999", "The value of option MAX is not acceptable."},
      {"-MAX", "Option MAX needs a number."},
      {"-MAX=K", "Option MAX needs a number."},
      {"-MAX=1.44M", "Unknown switch \".\" in \"-MAX=1.44M\"."},
      {"-X", "Unknown switch \"X\""},
  };
  for (const auto& [max, start] : errors) {
    const auto r = run("groupfill", {max, "a"});
    EXPECT_EQ(r.status, 1) << max;
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err.rfind(start, 0), 0u) << r.err;
  }
  EXPECT_EQ(run("groupfill", {"-B"}).err.rfind("A file specification is required.", 0), 0u);
  // "/MAX=1440KB" sets 1440000 and then toggles /B.
  EXPECT_EQ(run("groupfill", {"-MAX=1440KB", "-U-", "a"}).out, "a\n\n");
}

}  // namespace
}  // namespace zvx::test
