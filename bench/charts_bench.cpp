// Figures of the chart programs, one "name: value unit" line each: drawing
// each chart kind, from f-1 on the form to the program waiting on the chart
// screen, on the headless machine, as a median.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "bench/figures.h"
#include "host/session.h"
#include "masters/master_records.h"
#include "pc98/charset.h"
#include "records/measurement.h"
#include "records/patient.h"

namespace {

using bench::median;

std::string sjis(const char* utf8) {
  std::string out;
  pc98::utf8_to_sjis(utf8, &out);
  return out;
}

template <class T>
std::string bytes_of(const T* p, size_t n) {
  return std::string(reinterpret_cast<const char*>(p), n * sizeof(T));
}

// A full master: 65 pairs over the five groups, every date measured.
void write_clinic(const pc98host::TempDataDir& dir) {
  masters::JointMotionRecord m[masters::kJointRows] = {};
  for (int j = 0; j < masters::kJointRows; ++j) {
    std::string name = sjis(j % 2 ? "伸展" : "屈曲");
    std::memset(m[j].name, ' ', sizeof m[j].name);
    std::memcpy(m[j].name, name.data(), name.size());
    m[j].group_code = char('1' + (j / 2) % 5);
    m[j].kind_code = char('1' + j % 2);
    std::memcpy(m[j].normal_value, j % 2 ? " 50" : "150", 3);
  }
  records::MeasurementRecord r{};
  std::memcpy(r.patient_code, "0001", 4);
  for (int d = 0; d < records::DATE_SLOTS; ++d) {
    std::snprintf(r.dates[d].text, sizeof r.dates[d].text, "25/%02d/01", d + 1);
    for (int j = 0; j < records::JOINT_ROWS; ++j) {
      r.left[d][j] = int16_t(10 * d + j % 40);
      r.right[d][j] = int16_t(d % 3 == 0 ? records::MISSING_VALUE : 5 * d);
    }
  }
  records::PatientRecord p{};
  std::memcpy(p.code, "0001", 4);
  std::memcpy(p.name, sjis("佐藤花子").data(), 8);
  p.set_record_no(0);
  masters::BasicMasterRecord ki{};
  dir.write("VESKO010.dat", bytes_of(&ki, 1));
  dir.write("VESKOkan.dat", "0");
  dir.write("VESKO020.dat", bytes_of(m, masters::kJointRows));
  dir.write("VESKO061.dat", "1");
  dir.write("VESKO060.dat", bytes_of(&p, 1));
  dir.write("VESKO080.dat", bytes_of(&r, 1));
}

// f-1 on the form, timed until the chart waits for its key; RETURN (twice
// for a chart of two pages) goes back to the form.
bool chart(const char* figure, const char* program, const std::string& setup, int pages) {
  pc98host::TempDataDir dir;
  write_clinic(dir);
  pc98host::Options quiet;
  quiet.log_path = "/dev/null";
  std::string err;
  auto run = pc98host::Session::start(program, {}, dir.path(), quiet, &err);
  if (!run || run->wait_idle(20) != pc98host::Wait::Idle) {
    std::fprintf(stderr, "charts_bench: %s did not start: %s\n", program, err.c_str());
    return false;
  }
  run->state().con.fkey_line_shown = 0;
  run->put_bytes(setup);
  run->wait_idle(20);
  std::vector<double> t;
  for (int i = 0; i < 21; ++i) {
    const auto a = std::chrono::steady_clock::now();
    run->put_bytes("\xff\x62");
    if (run->wait_idle(20) != pc98host::Wait::Idle) {
      std::fprintf(stderr, "charts_bench: %s: no chart\n", figure);
      return false;
    }
    t.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - a).count());
    if (run->row(19).find("Hit Return Key") == std::string::npos) {
      std::fprintf(stderr, "charts_bench: %s: not on the chart screen\n", figure);
      return false;
    }
    for (int p = 0; p < pages; ++p) {
      run->put_bytes("\r");
      run->wait_idle(20);
    }
  }
  std::printf("%s: %.2f ms\n", figure, median(t));
  return true;
}

}  // namespace

int main() {
  bool ok = chart("vesko110_draw_pair_graph", "VESKO110", "0001\r\r", 1);
  ok = chart("vesko110_draw_category_graph", "VESKO110", "0001\r6\r", 1) && ok;
  ok = chart("vesko100_draw_balance_chart", "VESKO100", "0001\r1\r1\r0\r", 1) && ok;
  ok = chart("vesko100_draw_category_chart", "VESKO100", "0001\r6\r1\r0\r", 1) && ok;
  return ok ? 0 : 1;
}
