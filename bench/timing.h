// Shared helpers of the in-process benchmarks: a wall clock, medians and the
// report line.
#pragma once
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <vector>

namespace zvx::bench {

// A steady clock, so setting the system time during a run cannot distort a difference.
inline double seconds_now() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

template <typename F>
double time_of(F&& f) {
  const double start = seconds_now();
  f();
  return seconds_now() - start;
}

// Sorts its own copy, leaving the caller's order alone. There must be at least one value. {3, 1,
// 2} gives 2 and {4, 1, 3, 2} gives 2.5.
inline double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const std::size_t n = values.size();
  return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

inline void report(const char* name, double ours, const char* peer, double theirs) {
  // A ratio below 1 means ours was faster; 0.000 stands in when the peer's time is zero.
  std::printf("%s: ratio %.3f (ours %.3f s, %s %.3f s)\n", name, theirs > 0 ? ours / theirs : 0.0, ours, peer, theirs);
  std::fflush(stdout);
}

// Deterministic filler: xorshift bytes.
inline void fill(std::vector<unsigned char>& buffer, std::uint64_t seed) {
  // The seed must not be zero, because xorshift never leaves zero.
  std::uint64_t x = seed;
  std::size_t i = 0;
  for (; i + 8 <= buffer.size(); i += 8) {
    x ^= x << 13, x ^= x >> 7, x ^= x << 17;
    for (int k = 0; k < 8; ++k) buffer[i + k] = static_cast<unsigned char>(x >> (8 * k));
  }
  for (; i < buffer.size(); ++i) buffer[i] = static_cast<unsigned char>(i);
}

}  // namespace zvx::bench
