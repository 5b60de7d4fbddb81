// Figures of the form display program, one "name: value unit" line each: the
// drawing of the largest installed form (the most boxes) by VESKO005.
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "formview/vesko005.h"
#include "pc98/firmware.h"
#include "pc98/machine.h"

namespace fs = std::filesystem;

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
  fs::current_path(data);
  const std::string tail = " " + largest;
  std::vector<double> t;
  for (int i = 0; i < 51; ++i) {
    const auto a = std::chrono::steady_clock::now();
    formview::vesko005::form_start(tail.c_str());
    const auto b = std::chrono::steady_clock::now();
    t.push_back(std::chrono::duration<double, std::milli>(b - a).count());
  }
  std::sort(t.begin(), t.end());
  std::printf("vesko005_draw_largest_form: %.2f ms\n", t[t.size() / 2]);
  fs::remove_all(data);
  return 0;
}
