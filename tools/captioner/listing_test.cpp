/*
 * Checks listing, editing, sorting and formatting of rows, partly on real files in a scratch
 * directory and partly on hand-built values. The listing tests go through list_files, and so
 * through the walk and read_subject too; the edit test carries one listed row through a chain of
 * writes and looks at the raw attribute in between. Tests that set extended attributes skip
 * themselves where setxattr fails. Sorting and formatting use tables of cases without touching the
 * disk.
 */
#include "captioner/listing.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>

#include <string>

#include "support/scratch.h"

namespace zvx::captioner {
namespace {

// Collects the listed names in the order the walk delivers them, with the directory part cut off
// by its length; directory must therefore end in its slash. Without a problems argument, failures
// go to a local vector and are dropped.
std::vector<std::string> listed(const std::string& directory, const std::string& pattern, ListSettings settings,
                                std::vector<Problem>* problems = nullptr) {
  std::vector<std::string> names;
  std::vector<Problem> own;
  list_files(directory, pattern, settings, problems ? *problems : own,
             [&](FileRow&& row) { names.push_back(row.path.substr(directory.size())); });
  return names;
}

// Names are compared in order, so the walk's sequence is tested along with the selection. Bit 0x10
// of the files mask admits folders: without it, 0x21 loses sub and both dot entries.
TEST(Listing, ChoosesEntriesByMasksAndPattern) {
  test::ScratchDir scratch;
  const std::string root = scratch.path() + "/";
  scratch.write("plain.txt", "x");
  scratch.write(".hidden", "x");
  ::chmod(scratch.write("locked.txt", "x").c_str(), 0444);
  scratch.write("sub/deep/inner.txt", "x");
  scratch.write("sub/leaf.txt", "x");
  struct Case {
    const char* what;
    AttributeMask files, descent;
    const char* pattern;
    std::vector<std::string> names;
  } cases[] = {
      {"defaults: files, read-only files and folders, dots too", 0x31, 0x21, "*",
       {".", "..", "locked.txt", "plain.txt", "sub"}},
      {"/A with an empty rule also lists hidden entries", 0x37, 0x21, "*",
       {".", "..", ".hidden", "locked.txt", "plain.txt", "sub"}},
      {"/S with an empty rule: every folder below first, deepest first", 0x31, 0x37, "*.txt",
       {"sub/deep/inner.txt", "sub/leaf.txt", "locked.txt", "plain.txt"}},
      {"/A-D leaves out folders and the dot entries", 0x21, 0x21, "*", {"locked.txt", "plain.txt"}},
      {"/AR: only read-only files", 0x0121, 0x21, "*", {"locked.txt"}},
      {"a pattern that matches nothing is silent", 0x31, 0x21, "*.none", {}},
  };
  for (const Case& c : cases) {
    std::vector<Problem> problems;
    EXPECT_EQ(listed(root, c.pattern, {c.files, c.descent}, &problems), c.names) << c.what;
    EXPECT_TRUE(problems.empty()) << c.what;
  }
}

TEST(Listing, MissingFolderIsAProblemWithItsName) {
  test::ScratchDir scratch;
  const std::string missing = scratch.path() + "/gone/";
  std::vector<Problem> problems;
  EXPECT_TRUE(listed(missing, "*", {}, &problems).empty());
  ASSERT_EQ(problems.size(), 1u);
  EXPECT_EQ(problems[0].code, os::ERROR_PATH_NOT_FOUND);
  // The name is the directory and pattern joined, as search_failed builds it, since there is no
  // entry to name.
  EXPECT_EQ(problems[0].name, missing + "*");
}

TEST(Listing, RowsCarrySizeDatesAndDescription) {
  test::ScratchDir scratch;
  const std::string path = scratch.write("a.txt", "12345");
  // The literal is split because a hex escape takes in as many hex digits as follow, and a, b and
  // c are hex digits. The length 7 is given outright since the value contains a zero byte: 4 bytes
  // of header and 3 of text.
  if (::setxattr(path.c_str(), "user..SUBJECT", "\xFD\xFF\x03\x00" "abc", 7, 0) != 0)
    GTEST_SKIP() << "no user extended attributes here";
  struct timespec times[2] = {{1709665690, 0}, {1709665690, 0}};  // 2024-03-05 19:08:10 UTC
  ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
  std::vector<FileRow> rows;
  std::vector<Problem> problems;
  list_files(scratch.path() + "/", "a.txt", {}, problems, [&](FileRow&& row) { rows.push_back(std::move(row)); });
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].path, path);
  EXPECT_EQ(rows[0].size, 5u);
  EXPECT_EQ(rows[0].description, "abc");
  EXPECT_EQ(rows[0].write_date.year, 2024);
  EXPECT_EQ(rows[0].write_date.month, 3);
  EXPECT_EQ(rows[0].write_time.hours, 19);
  EXPECT_EQ(rows[0].write_time.seconds, 10);
  EXPECT_EQ(rows[0].access_date.day, 5);
  os::FileStatus huge;
  // More than 32 bits can hold, so make_row must stop at the maximum instead of keeping the low
  // bits.
  huge.size = 0x123456789ull;
  EXPECT_EQ(make_row("big", huge).size, 0xFFFFFFFFu);
}

TEST(Listing, AnEditIsWrittenOnlyWhenItChangedTheText) {
  test::ScratchDir scratch;
  const std::string path = scratch.write("a.txt", "x");
  const std::string other_type = "\xFE\xFF\x02\x00" "hi";
  if (::setxattr(path.c_str(), "user..SUBJECT", other_type.data(), other_type.size(), 0) != 0)
    GTEST_SKIP() << "no user extended attributes here";
  // Reads the raw bytes without going through read_subject, so that the type and length words are
  // checked as well as the text.
  auto stored = [&] {
    char value[64];
    const ssize_t n = ::getxattr(path.c_str(), "user..SUBJECT", value, sizeof value);
    return n < 0 ? std::string("(none)") : std::string(value, std::size_t(n));
  };
  std::vector<FileRow> rows;
  std::vector<Problem> problems;
  list_files(scratch.path() + "/", "a.txt", {}, problems, [&](FileRow&& row) { rows.push_back(std::move(row)); });
  ASSERT_EQ(rows.size(), 1u);
  FileRow& row = rows[0];
  EXPECT_EQ(row.description, "");  // another type shows empty
  // The steps share one row and one file, so a step starts from what the one before it left.
  struct Step {
    bool edited;
    const char* text;
    std::string value;  // the attribute afterwards
  } steps[] = {
      {false, "", other_type},                                           // no edit: nothing written
      {true, "", other_type},                                            // edited back to the same text
      {true, "Trip", std::string("\xFD\xFF\x04\x00", 4) + "Trip"},       // replaces the other type
      {true, "Trip", std::string("\xFD\xFF\x04\x00", 4) + "Trip"},       // unchanged again
      {true, "", std::string("\xFD\xFF\x00\x00", 4)},                    // emptied: a 4-byte value stays
  };
  for (const Step& s : steps) {
    // The flag sticks once set; from the second step on, the comparison with stored alone decides
    // whether finish_edit writes.
    row.changed = row.changed || s.edited;
    row.description = s.text;
    EXPECT_EQ(finish_edit(row), os::NO_ERROR) << s.text;
    EXPECT_EQ(stored(), s.value) << s.text;
  }
  // A failed write keeps the edit, and the next end of an edit tries again.
  row.description = std::string(longest_subject + 1, 'x');
  // 65536 bytes is one more than the length word can carry, so write_subject refuses it and stored
  // stays empty; the next text differs from that and is written.
  EXPECT_EQ(finish_edit(row), os::ERROR_BUFFER_OVERFLOW);
  EXPECT_EQ(row.description.size(), longest_subject + 1);
  row.description = "Again";
  EXPECT_EQ(finish_edit(row), os::NO_ERROR);
  EXPECT_EQ(stored(), std::string("\xFD\xFF\x05\x00", 4) + "Again");
}

TEST(Listing, SummaryNamesTheFirstProblemsWithTheirReasons) {
  std::vector<Problem> problems;
  for (int i = 0; i < 7; ++i) problems.push_back({os::ERROR_ACCESS_DENIED, "f" + std::to_string(i)});
  const std::string text = problem_summary(problems, 3);
  // Three entries need two breaks; a line end left on a system message would raise the count.
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 2) << text;
  EXPECT_EQ(text.find("f0: "), 0u) << text;
  EXPECT_NE(text.find("f2: "), std::string::npos) << text;
  EXPECT_EQ(text.find("f3"), std::string::npos) << text;
}

TEST(Listing, SortOrders) {
  // Dates are given as day, month, year. The access year mirrors the write year around 2000, 2002
  // giving 1998, so last_access reverses the order of the years and cannot pass by reading the
  // write date.
  auto row = [](const char* path, std::uint32_t size, std::uint16_t year, std::uint8_t second) {
    FileRow r;
    r.path = path;
    r.size = size;
    r.write_date = {1, 1, year};
    r.write_time = {0, 0, second, 0};
    r.access_date = {1, 1, std::uint16_t(4000 - year)};
    r.creation_date = {1, 1, 2000};
    return r;
  };
  // alpha and beta share a write date and differ by two seconds, so last_write must reach the
  // time. README has no extension, and its upper-case letters would put it first in a byte-wise
  // sort by name.
  const std::vector<FileRow> rows = {
      row("b/Zeta.txt", 30, 2001, 0), row("a/alpha.TXT", 10, 2002, 0), row("a/beta.c", 20, 2002, 2),
      row("a/README", 5, 2000, 0),
  };
  struct Case {
    SortKey key;
    std::vector<std::string> order;
  } cases[] = {
      {SortKey::base_name, {"a/alpha.TXT", "a/beta.c", "a/README", "b/Zeta.txt"}},
      {SortKey::extension, {"a/README", "a/beta.c", "a/alpha.TXT", "b/Zeta.txt"}},
      {SortKey::full_path, {"a/alpha.TXT", "a/beta.c", "a/README", "b/Zeta.txt"}},
      {SortKey::last_write, {"a/README", "b/Zeta.txt", "a/alpha.TXT", "a/beta.c"}},
      {SortKey::last_access, {"a/alpha.TXT", "a/beta.c", "b/Zeta.txt", "a/README"}},
      {SortKey::creation, {"a/alpha.TXT", "a/beta.c", "a/README", "b/Zeta.txt"}},  // ties: by path
      {SortKey::size, {"a/README", "a/alpha.TXT", "a/beta.c", "b/Zeta.txt"}},
  };
  for (const Case& c : cases) {
    std::vector<FileRow> sorted = rows;
    std::stable_sort(sorted.begin(), sorted.end(),
                     [&](const FileRow& a, const FileRow& b) { return sorts_before(c.key, a, b); });
    std::vector<std::string> order;
    for (const FileRow& r : sorted) order.push_back(r.path);
    EXPECT_EQ(order, c.order) << static_cast<int>(c.key);
  }
}

TEST(Listing, DatesAndTimesAsTheCountryWritesThem) {
  const ContainerDate date{5, 3, 2024};
  // Midnight is chosen because hour 0 must turn into 12 AM on a 12-hour clock yet stay 00 on the
  // others.
  const ContainerTime evening{19, 8, 10, 0}, midnight{0, 5, 0, 0};
  os::TimeConventions c_locale;  // posix
  // Leaves am and pm at their defaults, which the expected texts show as AM and PM.
  auto country = [](os::DateOrder order, char date_sep, char time_sep, bool twelve) {
    os::TimeConventions c;
    c.posix = false;
    c.date_order = order, c.date_separator = date_sep, c.time_separator = time_sep, c.twelve_hour = twelve;
    return c;
  };
  struct Case {
    os::TimeConventions country;
    const char *date, *evening, *midnight;
  } cases[] = {
      {c_locale, "2024-03-05", "19:08:10", "00:05:00"},
      {country(os::DateOrder::month_day_year, '/', ':', true), "03/05/2024", "7:08:10 PM", "12:05:00 AM"},
      {country(os::DateOrder::day_month_year, '.', ':', false), "05.03.2024", "19:08:10", "00:05:00"},
      {country(os::DateOrder::year_month_day, '-', '.', false), "2024-03-05", "19.08.10", "00.05.00"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(format_date(date, c.country), c.date);
    EXPECT_EQ(format_time(evening, c.country), c.evening);
    EXPECT_EQ(format_time(midnight, c.country), c.midnight);
  }
}

}  // namespace
}  // namespace zvx::captioner
