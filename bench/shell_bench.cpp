// Figures of a whole run of the suite shell, each the median of repeated
// runs: from starting loader to the menu waiting at its field, and from a
// menu number (RETURN) to the program it starts waiting for its first key.
#include <strings.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "bench/figures.h"
#include "host/session.h"
#include "pc98/dos.h"

namespace {

using Clock = std::chrono::steady_clock;
using pc98host::Session;
using pc98host::Wait;

constexpr int kRuns = 21;

std::string bin_dir() {
  char buf[4096];
  ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
  std::string p(buf, size_t(n > 0 ? n : 0));
  return p.substr(0, p.rfind('/'));
}

double ms_since(Clock::time_point t) {
  return std::chrono::duration<double, std::milli>(Clock::now() - t).count();
}

using bench::median;

}  // namespace

int main() {
  // The patient registry when it is built, else the first program of the
  // menu that is.
  static constexpr const char* kPrograms[] = {"vesko010", "vesko020", "vesko030", "vesko040",
                                              "vesko050", "vesko060", "vesko070", "vesko080",
                                              "vesko090", "vesko100", "vesko110"};
  int number = 0;
  const std::string bin = bin_dir();
  if (!pc98::dos::find_program("vesko060", bin.c_str()).empty()) number = 6;
  for (int n = 1; n <= 11 && number == 0; ++n)
    if (!pc98::dos::find_program(kPrograms[n - 1], bin.c_str()).empty()) number = n;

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
    if (number == 0) continue;
    const auto t1 = Clock::now();
    run->type(std::to_string(number));
    run->key(pc98::Key::Return);
    if (run->wait_idle() != Wait::Idle ||
        strcasecmp(run->state().run.program, kPrograms[number - 1]) != 0) {
      std::fprintf(stderr, "shell_bench: %s did not start\n", kPrograms[number - 1]);
      return 1;
    }
    to_program.push_back(ms_since(t1));
  }
  std::printf("shell_loader_to_menu_waiting: %.1f ms\n", median(to_menu));
  if (number == 0) {
    std::fprintf(stderr, "shell_bench: no program of the menu is built yet\n");
  } else {
    std::fprintf(stderr, "shell_bench: menu number %d starts %s\n", number, kPrograms[number - 1]);
    std::printf("shell_menu_number_to_program_waiting: %.1f ms\n", median(to_program));
  }
  return 0;
}
