// Figures of the hard copy, one "name: value unit" line each: one whole run
// of VESKO101 on the headless machine, from its start to its end, printing
// a chart-like screen (the recovery graph's form with a caption row: the
// text drawn dot by dot, then the 38,060 bytes through the printer port),
// and printing a blank screen.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench/figures.h"
#include "host/session.h"
#include "pc98/charset.h"
#include "pc98/console.h"
#include "pc98/keyboard.h"

namespace {

using bench::median;

using Clock = std::chrono::steady_clock;
double ms(Clock::time_point a, Clock::time_point b) {
  return std::chrono::duration<double, std::milli>(b - a).count();
}

pc98host::Options quiet() {
  pc98host::Options o;
  o.log_path = "/dev/null";
  return o;
}

// The chart-like screen through the stand-in for a chart program, which
// starts VESKO101 on RETURN; timed from that key to the end.
bool chart(std::vector<double>* t) {
  pc98host::TempDataDir dir;
  std::string err;
  auto run = pc98host::Session::start("hardcopy_stage", {"vesko110.scr"}, dir.path(), quiet(), &err);
  if (!run || run->wait_idle() != pc98host::Wait::Idle) {
    std::fprintf(stderr, "hardcopy_bench: the stand-in did not start: %s\n", err.c_str());
    return false;
  }
  run->state().con.fkey_line_shown = 0;
  const std::string caption = std::string("\x1b[20;1H[ ") + pc98::sj("整形外科　リハビリテーション科") +
                              "\x1b[20;51H" + pc98::sj("山田　太郎") + "\x1b[20;79H]";
  pc98::console_write(run->state(), caption.data(), caption.size());
  const auto a = Clock::now();
  run->key(pc98::Key::Return);
  if (run->wait_end(30) != 0) return false;
  t->push_back(ms(a, Clock::now()));
  return true;
}

bool blank(std::vector<double>* t) {
  pc98host::TempDataDir dir;
  std::string err;
  const auto a = Clock::now();
  auto run = pc98host::Session::start("VESKO101", {}, dir.path(), quiet(), &err);
  if (!run || run->wait_end(30) != 0) {
    std::fprintf(stderr, "hardcopy_bench: VESKO101 did not run: %s\n", err.c_str());
    return false;
  }
  t->push_back(ms(a, Clock::now()));
  return true;
}

}  // namespace

int main() {
  const char* path = std::getenv("PATH");
  setenv("PATH", (std::string(HARDCOPY_STAGE_DIR) + ":" + (path ? path : "")).c_str(), 1);
  std::vector<double> c, b;
  for (int i = 0; i < 21; ++i)
    if (!chart(&c) || !blank(&b)) return 1;
  std::printf("vesko101_hard_copy_chart_screen: %.2f ms\n", median(c));
  std::printf("vesko101_hard_copy_blank_screen: %.2f ms\n", median(b));
  return 0;
}
