// Ten million localtime_r conversions of instants spread over 1970-2100:
// the suite's TZ code against the C library's, with the same TZ.
#include <time.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <vector>

#include "rtl/time.h"

namespace {

constexpr int conversions = 10'000'000;
// Must stay a power of two, as seconds_for wraps its index with distinct - 1. Ten million
// conversions pass over the 1,048,576 instants about nine and a half times.
constexpr int distinct = 1 << 20;

template <typename Convert>
double seconds_for(const std::vector<std::int64_t>& instants, Convert convert, std::uint64_t& checksum) {
  const auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < conversions; ++i) checksum += convert(instants[static_cast<std::size_t>(i) & (distinct - 1)]);
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace

int main() {
  std::mt19937_64 random(1);
  // The upper bound is 2099-12-31 23:59:59 UTC.
  std::uniform_int_distribution<std::int64_t> spread(0, 4102444799);
  std::vector<std::int64_t> instants(distinct);
  for (auto& t : instants) t = spread(random);

  // One zone database name and one POSIX rule, whose daylight time runs from the second Sunday of
  // March to the first Sunday of November.
  for (const char* tz : {"Europe/Paris", "EST5EDT,M3.2.0,M11.1.0"}) {
    ::setenv("TZ", tz, 1);
    ::tzset();
    std::uint64_t ours_sum = 0, theirs_sum = 0;
    const double ours = seconds_for(instants, [](std::int64_t t) {
      zvx::tm out;
      zvx::localtime_r(&t, &out);
      // A negative tm_gmtoff wraps in the unsigned sum, which is well defined.
      return static_cast<std::uint64_t>(out.tm_hour + out.tm_mday + out.tm_gmtoff);
    }, ours_sum);
    const double theirs = seconds_for(instants, [](std::int64_t t) {
      std::tm out;
      const ::time_t tt = static_cast<::time_t>(t);
      ::localtime_r(&tt, &out);
      return static_cast<std::uint64_t>(out.tm_hour + out.tm_mday + out.tm_gmtoff);
    }, theirs_sum);
    std::printf("tz: ratio %.3f (ours %.3f s, glibc localtime_r TZ=%s %.3f s)\n", ours / theirs, ours, tz, theirs);
    // Using the sums here also keeps the compiler from dropping the conversions as unused.
    if (ours_sum == 0 || theirs_sum == 0) return 1;
  }
  return 0;
}
