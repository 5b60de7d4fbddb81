// Figures of the measurement entry, one "name: value unit" line each: a
// patient loaded into the grid (its 2600 value texts) and saved again, one
// scroll step of the grid, and the save (f-1) of a patient's record with
// the records of 100 patients on file.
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

using bench::median_us;

int main() {
  auto m = bench::own_machine("measurement_bench");
  if (!m) return 1;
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
  // f-1 of a patient's record with the records of 100 patients on file.
  {
    std::ofstream out(data / "VESKO080.dat", std::ios::binary | std::ios::trunc);
    for (int i = 0; i < 100; ++i) out.write(reinterpret_cast<const char*>(&rec), sizeof rec);
  }
  records::KAN_BUF[0].set_record_no(50);
  entry::hyoji0(0);
  const double save_100 = median_us(51, [] { entry::touroku(); });
  std::printf("measurement_load_and_save: %.1f us\n", load_save);
  std::printf("measurement_scroll_step: %.1f us\n", scroll);
  std::printf("measurement_save_100_patients: %.1f us\n", save_100);
  fs::current_path(fs::temp_directory_path());
  fs::remove_all(data);
  return 0;
}
