/*
 * Turns directory entries into rows, rows into column text and sort order, and failures into
 * message lines. list_files drives the walk; for an entry it reports, make_row unpacks the status
 * words, read_subject fills in the description, and the row is moved to the caller's callback. The
 * display texts stay empty until format_row is called with the country settings. An edit later
 * goes through finish_edit, which relies on the stored copy made while listing. Failures collect
 * in the caller's vector, which problem_summary turns into text.
 */
#include "captioner/listing.h"

#include <algorithm>
#include <cctype>
#include <string_view>
#include <tuple>

#include "frame/walk.h"
#include "platform/messages.h"

namespace zvx::captioner {

namespace {

// Pads with zeros on the left and never cuts: digits(5, 2) gives 05, while 2024 at width 2 stays
// 2024.
std::string digits(unsigned value, int width) {
  std::string text = std::to_string(value);
  if (int(text.size()) < width) text.insert(0, std::size_t(width) - text.size(), '0');
  return text;
}

}  // namespace

std::string format_date(const ContainerDate& d, const os::TimeConventions& country) {
  if (country.posix) return digits(d.year, 4) + "-" + digits(d.month, 2) + "-" + digits(d.day, 2);
  const std::string sep(1, country.date_separator);
  const std::string day = digits(d.day, 2), month = digits(d.month, 2), year = digits(d.year, 4);
  switch (country.date_order) {
    case os::DateOrder::day_month_year: return day + sep + month + sep + year;
    case os::DateOrder::year_month_day: return year + sep + month + sep + day;
    case os::DateOrder::month_day_year: break;
  }
  return month + sep + day + sep + year;
}

std::string format_time(const ContainerTime& t, const os::TimeConventions& country) {
  const std::string sep(1, country.posix ? ':' : country.time_separator);
  const std::string rest = sep + digits(t.minutes, 2) + sep + digits(t.seconds, 2);
  if (country.posix || !country.twelve_hour) return digits(t.hours, 2) + rest;
  // Hours 0 and 12 both show as 12, and 19 becomes 7; the hour is not padded, unlike the 24-hour
  // form.
  const unsigned hour = t.hours % 12 == 0 ? 12 : t.hours % 12;
  return std::to_string(hour) + rest + " " + (t.hours < 12 ? country.am : country.pm);
}

void format_row(FileRow& row, const os::TimeConventions& country) {
  row.shown[0] = format_date(row.write_date, country);
  row.shown[1] = format_time(row.write_time, country);
  row.shown[2] = format_date(row.access_date, country);
  row.shown[3] = format_time(row.access_time, country);
  row.shown[4] = format_date(row.creation_date, country);
  row.shown[5] = format_time(row.creation_time, country);
}

FileRow make_row(const std::string& path, const os::FileStatus& status) {
  FileRow row;
  row.write_date = unpack_date(status.write_date);
  row.write_time = unpack_time(status.write_time);
  row.access_date = unpack_date(status.access_date);
  row.access_time = unpack_time(status.access_time);
  row.creation_date = unpack_date(status.creation_date);
  row.creation_time = unpack_time(status.creation_time);
  // The limit comes before the narrowing, since the cast alone would wrap: 0x123456789 would
  // become 0x23456789.
  row.size = static_cast<std::uint32_t>(std::min<std::uint64_t>(status.size, 0xFFFFFFFFu));
  row.path = path;
  return row;
}

void list_files(const std::string& directory, const std::string& pattern, const ListSettings& settings,
                std::vector<Problem>& problems, const std::function<void(FileRow&&)>& add) {
  WalkSettings walk;
  walk.files = settings.files;
  walk.descent = settings.descent;
  walk.skip_dot_entries = false;
  WalkActions actions;
  actions.file = [&](const WalkEntry& entry) {
    FileRow row = make_row(entry.path, entry.status);
    if (const os::APIRET rc = read_subject(entry.path, row.description)) {
      row.description.clear();
      problems.push_back({rc, entry.path});
    }
    // Copied after a failed read has cleared the text, so both start equal and finish_edit can
    // recognise an edit that ends at the original text.
    row.stored = row.description;
    add(std::move(row));
    return true;
  };
  actions.search_failed = [&](os::APIRET rc, const std::string& dir, const std::string& pat) {
    if (rc != os::ERROR_NO_MORE_FILES) problems.push_back({rc, dir + pat});
  };
  WalkCounters counters;
  walk_filespec(directory, pattern, walk, counters, actions);
}

namespace {

std::string folded(std::string_view text) {
  std::string out(text);
  // std::tolower is undefined for negative values other than EOF, which bytes above 0x7F would be
  // where char is signed.
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

std::string_view base_name(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string_view(path) : std::string_view(path).substr(slash + 1);
}

// Gives a view into path, so path must outlive it. The last dot counts: a.tar.gz gives gz. A name
// whose only dot comes first, such as .hidden, has no extension.
std::string_view extension(const std::string& path) {
  const std::string_view name = base_name(path);
  const std::size_t dot = name.rfind('.');
  return dot == std::string_view::npos || dot == 0 ? std::string_view() : name.substr(dot + 1);
}

// Tuples compare from left to right, so the year decides first and the seconds last.
auto stamp(const ContainerDate& d, const ContainerTime& t) {
  return std::make_tuple(d.year, d.month, d.day, t.hours, t.minutes, t.seconds);
}

}  // namespace

bool sorts_before(SortKey key, const FileRow& a, const FileRow& b) {
  // Strictly less, as the standard sorts require: equal keys fall back to the folded path, and
  // rows equal in both give false either way round.
  auto then_path = [&](const auto& x, const auto& y) {
    if (x != y) return x < y;
    return folded(a.path) < folded(b.path);
  };
  switch (key) {
    case SortKey::base_name:
      return then_path(folded(base_name(a.path)), folded(base_name(b.path)));
    case SortKey::extension:
      return then_path(std::make_pair(folded(extension(a.path)), folded(base_name(a.path))),
                       std::make_pair(folded(extension(b.path)), folded(base_name(b.path))));
    case SortKey::full_path:
      // Equal constants send the comparison straight to the path.
      return then_path(0, 0);
    case SortKey::last_write:
      return then_path(stamp(a.write_date, a.write_time), stamp(b.write_date, b.write_time));
    case SortKey::last_access:
      return then_path(stamp(a.access_date, a.access_time), stamp(b.access_date, b.access_time));
    case SortKey::creation:
      return then_path(stamp(a.creation_date, a.creation_time), stamp(b.creation_date, b.creation_time));
    case SortKey::size:
      return then_path(a.size, b.size);
  }
  return false;
}

os::APIRET finish_edit(FileRow& row) {
  if (!row.changed || row.description == row.stored) return os::NO_ERROR;
  const os::APIRET rc = write_subject(row.path, row.description);
  // Updated after a successful write alone; after a failure the texts still differ, so a later
  // call writes again.
  if (rc == os::NO_ERROR) row.stored = row.description;
  return rc;
}

namespace {

// Line ends are trimmed because problem_summary puts its own break between entries. A failed
// lookup gives the bare number, such as system error 5.
std::string system_text(os::APIRET code) {
  char buffer[512];
  std::size_t length = 0;
  if (os::get_message(nullptr, 0, buffer, sizeof buffer, code, "OSO001.msg", length) != os::NO_ERROR)
    return "system error " + std::to_string(code);
  std::string text(buffer, length);
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
  return text;
}

}  // namespace

std::string problem_summary(const std::vector<Problem>& problems, std::size_t shown) {
  std::string text;
  const std::size_t listed = std::min(shown, problems.size());
  for (std::size_t i = 0; i < listed; ++i) {
    if (i) text += '\n';
    text += problems[i].name + ": " + system_text(problems[i].code);
  }
  return text;
}

}  // namespace zvx::captioner
