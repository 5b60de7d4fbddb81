// Figures of the measurement entry, one "name: value unit" line each: a
// patient loaded into the grid (its 2600 value texts) and saved again, and
// one scroll step of the grid.
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench/figures.h"
#include "pc98/machine.h"
#include "records/loaders.h"
#include "records/main_entry.h"

namespace fs = std::filesystem;
namespace entry = records::entry;

namespace {

using bench::median_us;

}  // namespace

int main() {
  std::string err;
  auto m = pc98::Machine::create_anonymous(&err);
  if (!m) {
    std::fprintf(stderr, "measurement_bench: %s\n", err.c_str());
    return 1;
  }
  pc98::set_current(m.get());
  const fs::path data = fs::temp_directory_path() / ("measurement-bench-" + std::to_string(getpid()));
  fs::create_directories(data);
  fs::current_path(data);

  // Three records of a patient file; the patient's is the middle one, with
  // a value in every cell.
  records::MeasurementRecord rec;
  records::fresh_measurement(rec, "A001");
  for (int k = 0; k < records::DATE_SLOTS; ++k)
    for (int j = 0; j < records::JOINT_ROWS; ++j) {
      rec.left[k][j] = int16_t((k * 130 + j) % 721 - 360);
      rec.right[k][j] = int16_t(360 - (k * 130 + j) % 721);
    }
  {
    std::ofstream out(data / "VESKO080.dat", std::ios::binary);
    for (int i = 0; i < 3; ++i) out.write(reinterpret_cast<const char*>(&rec), sizeof rec);
  }
  std::memcpy(records::KAN_BUF[0].code, "A001", 5);
  records::KAN_BUF[0].set_record_no(1);
  records::patient_count = 1;

  const double load_save = median_us(201, [] {
    entry::hyoji0(0);
    entry::touroku();
  });
  entry::hyoji0(0);
  const double scroll = median_us(1001, [] {
    if (entry::top_row == entry::kMaxTopRow) entry::top_row = 0;
    entry::sita_ya(11);
  });
  std::printf("measurement_load_and_save: %.1f us\n", load_save);
  std::printf("measurement_scroll_step: %.1f us\n", scroll);
  fs::current_path(fs::temp_directory_path());
  fs::remove_all(data);
  return 0;
}
