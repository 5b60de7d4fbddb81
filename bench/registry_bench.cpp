// Figures of the patient registry on the headless machine: registering the
// 100th patient (the save with the sort and both rewrites, from f-1 to the
// program waiting again) and a lookup that opens the pick list (from RETURN
// on an unknown code to the list waiting for a key). Medians of 21 runs.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "bench/figures.h"
#include "registry_fixture.h"

namespace {

using Clock = std::chrono::steady_clock;
using namespace registry_test;

constexpr int kRuns = 21;

using bench::median;

double ms_since(Clock::time_point t0) {
  return std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
}

bool with_patients(Registry& r, int n) {
  r.masters();
  std::vector<Patient> ps;
  for (int i = 0; i < n; ++i) {
    char code[16];
    std::snprintf(code, sizeof code, "%04d", 2 * i);
    ps.push_back({.code = code, .name = "患者" + std::to_string(i), .record_no = i});
  }
  r.store(ps, n);
  return r.start();
}

bool register_100th() {
  Registry r;
  if (!with_patients(r, 99)) return false;
  std::vector<double> t;
  for (int i = 0; i < kRuns; ++i) {
    // A code in the middle, so that the sort has to move it.
    if (!r.code("0099") || !r.key(Key::Esc)) return false;
    const auto t0 = Clock::now();
    if (!r.key(Key::F1)) return false;
    t.push_back(ms_since(t0));
    if (r.patients().size() != 100) return false;
    if (!r.code("0099") || !r.key(Key::F3) || !r.enter("Y")) return false;
  }
  std::printf("registry_register_100th_patient: %.2f ms\n", median(t));
  return true;
}

bool lookup_with_pick_list() {
  Registry r;
  if (!with_patients(r, 100)) return false;
  std::vector<double> t;
  for (int i = 0; i < kRuns; ++i) {
    if (!r.type("0101")) return false;
    const auto t0 = Clock::now();
    if (!r.key(Key::Return)) return false;
    t.push_back(ms_since(t0));
    if (r.text(51, 3, 8) != " [0102] ") return false;
    if (!r.key(Key::Esc) || !r.key(Key::Up) || !r.run->key(Key::HomeClr)) return false;
  }
  std::printf("registry_lookup_pick_list: %.2f ms\n", median(t));
  return true;
}

}  // namespace

int main() {
  bool ok = register_100th();
  ok = lookup_with_pick_list() && ok;
  if (!ok) std::fprintf(stderr, "registry_bench: a run did not go as planned\n");
  return ok ? 0 : 1;
}
