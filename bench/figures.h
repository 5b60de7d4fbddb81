// What the benchmarks share: a machine of their own, and the median of
// repeated timings, which a slow first run or a busy moment of the host
// moves less than a mean.
#pragma once

#include <sys/types.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "pc98/machine.h"

namespace bench {

// A machine in this process, current for this thread; null, the reason on
// standard error after the benchmark's name, when it cannot be made.
inline std::unique_ptr<pc98::Machine> own_machine(const char* name) {
  std::string err;
  auto m = pc98::Machine::create_anonymous(&err);
  if (!m) {
    std::fprintf(stderr, "%s: %s\n", name, err.c_str());
    return nullptr;
  }
  pc98::set_current(m.get());
  return m;
}

// CPU time of a process in nanoseconds (run time as the scheduler counts
// it), or a negative value when it cannot be read.
inline double cpu_ns(pid_t pid) {
  std::ifstream f("/proc/" + std::to_string(pid) + "/schedstat");
  double ns = -1;
  f >> ns;
  return ns;
}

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
