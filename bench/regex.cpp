// Line-by-line search of 200 MB of text for a few typical patterns, counting
// the matching lines, against std::regex (ECMAScript; \< and \> become \b, the
// same on this text of letters, digits and punctuation).
//   bench_regex FOLDER RUNS PATTERN...
// writes FOLDER/text (the subject, for grep), FOLDER/counts (lines matched per
// pattern) and FOLDER/ours (our median seconds over RUNS runs, one line per
// pattern), and prints the std::regex line (std::regex timed once: it is slow).
//   bench_regex --time FOLDER PATTERN
// searches FOLDER/text once and prints our seconds and the count, so that a
// script can take turns with another program on a machine whose load changes.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <regex>
#include <string>
#include <string_view>

#include "aid/regexp.h"
#include "timing.h"

namespace {

std::string make_text(std::size_t size) {
  static const char* const words[] = {
      "the",    "a",      "of",      "and",     "to",     "in",      "Holmes",  "Watson", "said",    "was",
      "walking", "jumped", "running", "cat",     "dog",    "bird",    "cats",    "dogs",   "ran",     "sat",
      "London", "Baker",  "Street",  "evening", "morning", "looked", "opened",  "closed", "Nothing", "Something",
      "quickly", "slowly", "3.14",   "42",      "2024",   "0.5",     "reading", "Writing", "indeed", "however",
      "matter", "window", "letter",  "visitor", "stranger", "answered", "Singing", "door",  "street", "house",
  };
  constexpr std::size_t count = sizeof words / sizeof words[0];
  std::string text;
  text.reserve(size + 200);
  std::uint64_t x = 88172645463325252u;
  auto next = [&] {
    x ^= x << 13, x ^= x >> 7, x ^= x << 17;
    return x;
  };
  while (text.size() < size) {
    const int length = 4 + static_cast<int>(next() % 11);
    for (int i = 0; i < length; ++i) {
      if (i) text += next() % 9 == 0 ? ", " : " ";
      text += words[next() % count];
    }
    text += next() % 3 ? ".\n" : "\n";
  }
  return text;
}

std::string for_std(std::string pattern) {
  for (const char* anchor : {"\\<", "\\>"})
    for (std::size_t at = pattern.find(anchor); at != std::string::npos; at = pattern.find(anchor, at))
      pattern.replace(at, 2, "\\b");
  return pattern;
}

// Calls f(line) for each line of text (without its line end).
template <typename F>
void each_line(std::string_view text, F&& f) {
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    const std::string_view line = text.substr(0, end);
    f(line);
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
}

// Our line count of `text` for `re`.
std::size_t count_lines(const zvx::regexp& re, std::string_view text) {
  std::size_t count = 0;
  each_line(text, [&](std::string_view line) {
    count += re.compare(line.data(), static_cast<unsigned>(line.size()), 0) == 1;
  });
  return count;
}

int time_once(const std::string& folder, const char* pattern) {
  std::ifstream in(folder + "/text", std::ios::binary);
  if (!in) return 1;
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  zvx::regexp re;
  if (re.compile(pattern, static_cast<unsigned>(std::strlen(pattern)), 0)) return 1;
  std::size_t count = 0;
  const double seconds = zvx::bench::time_of([&] { count = count_lines(re, text); });
  std::printf("%.6f %zu\n", seconds, count);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 4 && std::strcmp(argv[1], "--time") == 0) return time_once(argv[2], argv[3]);
  if (argc < 4) return 2;
  const std::string folder = argv[1];
  const int runs = std::max(1, std::atoi(argv[2]));
  const std::string text = make_text(200000000);
  std::ofstream(folder + "/text", std::ios::binary) << text;
  std::ofstream counts(folder + "/counts"), times(folder + "/ours");
  double ours = 0, theirs = 0;
  for (int i = 3; i < argc; ++i) {
    const std::string pattern = argv[i];
    zvx::regexp re;
    if (const char* error = re.compile(pattern.data(), static_cast<unsigned>(pattern.size()), 0)) {
      std::fprintf(stderr, "regex: %s: %s\n", pattern.c_str(), error);
      return 1;
    }
    const std::regex peer(for_std(pattern));
    std::size_t our_count = 0, their_count = 0;
    std::vector<double> our_times;
    for (int run = 0; run < runs; ++run) {
      std::size_t count = 0;
      our_times.push_back(zvx::bench::time_of([&] { count = count_lines(re, text); }));
      if (run > 0 && count != our_count) {
        std::fprintf(stderr, "regex: %s: %zu lines, then %zu\n", pattern.c_str(), our_count, count);
        return 1;
      }
      our_count = count;
    }
    const double our_time = zvx::bench::median(our_times);
    const double their_time = zvx::bench::time_of([&] {
      each_line(text, [&](std::string_view line) { their_count += std::regex_search(line.begin(), line.end(), peer); });
    });
    if (our_count != their_count) {
      std::fprintf(stderr, "regex: %s: %zu lines against std::regex's %zu\n", pattern.c_str(), our_count, their_count);
      return 1;
    }
    std::fprintf(stderr, "  %-28s %9zu lines  ours %.3f s (median)  std::regex %.3f s\n", pattern.c_str(), our_count, our_time,
                 their_time);
    counts << our_count << '\n';
    times << our_time << '\n';
    ours += our_time;
    theirs += their_time;
  }
  zvx::bench::report("regex", ours, "std::regex", theirs);
}
