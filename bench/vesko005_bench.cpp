// Figures of the form display program, one "name: value unit" line each, on
// the largest installed form (the most boxes): its drawing by VESKO005's
// routines, and a whole run of the program on the headless machine.
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/figures.h"
#include "formview/vesko005.h"
#include "pc98/firmware.h"
#include "pc98/machine.h"
#include "host/session.h"

namespace fs = std::filesystem;

namespace {

using bench::median;

// From the start of the program to its end, with the form on the screen.
bool whole_run(const std::string& form) {
  pc98host::Options quiet;
  quiet.log_path = "/dev/null";
  std::vector<double> t;
  for (int i = 0; i < 21; ++i) {
    pc98host::TempDataDir dir;
    std::string err;
    const auto a = std::chrono::steady_clock::now();
    auto run = pc98host::Session::start("VESKO005", {form}, dir.path(), quiet, &err);
    if (!run || run->wait_end() != 0) {
      std::fprintf(stderr, "vesko005_bench: VESKO005 %s did not run: %s\n", form.c_str(),
                   err.c_str());
      return false;
    }
    const auto b = std::chrono::steady_clock::now();
    t.push_back(std::chrono::duration<double, std::milli>(b - a).count());
  }
  std::printf("vesko005_run_largest_form: %.2f ms\n", median(t));
  return true;
}

}  // namespace

int main() {
  std::string largest;
  uintmax_t size = 0;
  for (const auto& e : fs::directory_iterator(VESKO_SHARE_DIR))
    if (e.path().extension() == ".scr" && e.file_size() > size) {
      size = e.file_size();
      largest = e.path().filename().string();
    }
  if (largest.empty()) {
    std::fprintf(stderr, "vesko005_bench: no form in %s\n", VESKO_SHARE_DIR);
    return 1;
  }
  std::string err;
  auto m = pc98::Machine::create_anonymous(&err);
  if (!m) {
    std::fprintf(stderr, "vesko005_bench: %s\n", err.c_str());
    return 1;
  }
  pc98::set_current(m.get());
  pc98::install_firmware();
  std::strncpy(m->state().paths.share_dir, VESKO_SHARE_DIR, sizeof m->state().paths.share_dir - 1);
  const fs::path data = fs::temp_directory_path() / ("vesko005-bench-" + std::to_string(getpid()));
  fs::create_directories(data);
  const fs::path old_cwd = fs::current_path();
  fs::current_path(data);
  const std::string tail = " " + largest;
  std::vector<double> t;
  for (int i = 0; i < 51; ++i) {
    const auto a = std::chrono::steady_clock::now();
    formview::vesko005::form_start(tail.c_str());
    const auto b = std::chrono::steady_clock::now();
    t.push_back(std::chrono::duration<double, std::milli>(b - a).count());
  }
  std::printf("vesko005_draw_largest_form: %.2f ms\n", median(t));
  fs::current_path(old_cwd);
  fs::remove_all(data);
  if (!whole_run(largest)) return 1;
  return 0;
}
