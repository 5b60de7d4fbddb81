// Figures of a whole run of the suite shell, each the median of repeated
// runs: from starting loader to the menu waiting at its field, and from a
// menu number (RETURN) to the program it starts waiting for its first key.
#include <strings.h>

#include <chrono>
#include <cstdio>
#include <string>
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
  return 0;
}
