// Figures of a whole run of the suite shell, each the median of repeated
// runs: from starting loader to the menu waiting at its field, and from a
// menu number (RETURN) to the program it starts waiting for its first key;
// and the CPU the menu takes while it waits at its field.
#include <strings.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "bench/figures.h"
#include "host/session.h"

namespace {

using Clock = std::chrono::steady_clock;
using pc98host::Session;
using pc98host::Wait;

constexpr int kRuns = 21;

double ms_since(Clock::time_point t) {
  return std::chrono::duration<double, std::milli>(Clock::now() - t).count();
}

using bench::median;

// The menu waiting at its field for kIdleSpan: the share of a core its
// process takes.
constexpr auto kIdleSpan = std::chrono::seconds(10);

bool menu_waiting_cpu(const pc98host::Options& opt) {
  pc98host::TempDataDir dir;
  std::string err;
  auto run = Session::start("loader", {}, dir.path(), opt, &err);
  if (!run || run->wait_idle() != Wait::Idle || strcasecmp(run->waiting_program().c_str(), "VESKO000") != 0) {
    std::fprintf(stderr, "shell_bench: the menu did not start: %s\n", err.c_str());
    return false;
  }
  const pid_t menu = run->state().run.foreground_pid.load();
  const double before = bench::cpu_ns(menu);
  const auto t0 = Clock::now();
  std::this_thread::sleep_for(kIdleSpan);
  const double used = bench::cpu_ns(menu) - before;
  const double wall = std::chrono::duration<double, std::nano>(Clock::now() - t0).count();
  if (before < 0 || used < 0 || run->waiting_program().empty()) {
    std::fprintf(stderr, "shell_bench: the menu did not wait for %lld s\n", (long long)kIdleSpan.count());
    return false;
  }
  std::printf("vesko000_waiting_cpu: %.3f %%\n", 100.0 * used / wall);
  return true;
}

}  // namespace

int main() {
  // A menu number to the program it starts: the patient registry.
  constexpr int kNumber = 6;
  constexpr const char* kProgram = "vesko060";

  pc98host::Options opt;
  opt.log_path = "/dev/null";
  std::vector<double> to_menu, to_program;
  for (int i = 0; i < kRuns; ++i) {
    pc98host::TempDataDir dir;
    std::string err;
    const auto t0 = Clock::now();
    auto run = Session::start("loader", {}, dir.path(), opt, &err);
    if (!run || run->wait_idle() != Wait::Idle) {
      std::fprintf(stderr, "shell_bench: the menu did not start: %s\n", err.c_str());
      return 1;
    }
    to_menu.push_back(ms_since(t0));
    const auto t1 = Clock::now();
    run->type(std::to_string(kNumber));
    run->key(pc98::Key::Return);
    if (run->wait_idle() != Wait::Idle ||
        strcasecmp(run->state().run.program, kProgram) != 0) {
      std::fprintf(stderr, "shell_bench: %s did not start\n", kProgram);
      return 1;
    }
    to_program.push_back(ms_since(t1));
  }
  std::printf("shell_loader_to_menu_waiting: %.1f ms\n", median(to_menu));
  std::printf("shell_menu_number_to_program_waiting: %.1f ms\n", median(to_program));
  return menu_waiting_cpu(opt) ? 0 : 1;
}
