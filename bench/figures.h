// What the benchmarks share: the median of repeated timings, which a slow
// first run or a busy moment of the host moves less than a mean.
#pragma once

#include <algorithm>
#include <chrono>
#include <utility>
#include <vector>

namespace bench {

// The median of the timings (of an even count, the upper middle one).
inline double median(std::vector<double> t) {
  std::sort(t.begin(), t.end());
  return t[t.size() / 2];
}

// f run `runs` times: the median of one run, in microseconds.
template <typename F>
double median_us(int runs, F&& f) {
  std::vector<double> t;
  for (int i = 0; i < runs; ++i) {
    const auto a = std::chrono::steady_clock::now();
    f();
    const auto b = std::chrono::steady_clock::now();
    t.push_back(std::chrono::duration<double, std::micro>(b - a).count());
  }
  return median(std::move(t));
}

}  // namespace bench
