// A chart program on the headless machine, with the clinic's files of
// chart_data.h in its data directory.
#pragma once

#include <strings.h>

#include <filesystem>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "chart_data.h"
#include "host/session.h"
#include "pc98/gfx.h"
#include "pc98/picture.h"
#include "pc98/printer.h"
#include "support/suite_run.h"

namespace charts_test {

inline const std::string RET = "\r";
inline std::string F(int n) { return std::string("\xff") + char(0x61 + n); }

// The clinic: shoulder flexion/extension (150, 50) and abduction/adduction
// (180, 30) in group 1, seventeen finger pairs in group 2; one patient 0001
// with dates in slots 0, 2 and 3 (slot 1 empty).
struct Clinic {
  std::vector<JointMotionRecord> master = empty_master();
  MeasurementRecord rec{};
  int patients = 1;  // the count in VESKO061.dat
  const char* count_text = nullptr;  // VESKO061.dat as it stands, in place of the count
  bool basic_master = true;  // VESKO010.dat written
  std::string facility = "中央病院", person = "山田";  // UTF-8

  Clinic() {
    master[0] = joint("肩関節屈曲", '1', '1', 150);
    master[1] = joint("肩関節伸展", '1', '2', 50);
    master[2] = joint("肩関節外転", '1', '3', 180);
    master[3] = joint("肩関節内転", '1', '4', 30);
    for (int i = 0; i < 17; ++i) {
      char name[32];
      std::snprintf(name, sizeof name, "指屈曲%02d", i + 1);
      master[size_t(10 + 2 * i)] = joint(name, '2', '1', 90);
      std::snprintf(name, sizeof name, "指伸展%02d", i + 1);
      master[size_t(11 + 2 * i)] = joint(name, '2', '2', 10);
    }
    fresh(rec, "0001");
    set_date(rec, 0, "25/01/10");
    set_date(rec, 2, "25/02/10");
    set_date(rec, 3, "25/03/10");
    auto pair = [&](int slot, int j, int lf, int ls, int rf, int rs) {
      rec.left[slot][j] = int16_t(lf);
      rec.left[slot][j + 1] = int16_t(ls);
      rec.right[slot][j] = int16_t(rf);
      rec.right[slot][j + 1] = int16_t(rs);
    };
    pair(0, 0, 120, 10, 100, 20);
    pair(2, 0, 130, 20, 999, 30);  // the right first value is missing
    pair(3, 0, 250, 30, 150, 40);  // 250 is drawn as 200
    rec.left[0][2] = 90;  // abduction measured, adduction missing
  }

  void write(const pc98host::TempDataDir& dir) const {
    masters::BasicMasterRecord ki{};
    const std::string f = sjis(facility.c_str()), p = sjis(person.c_str());
    std::memcpy(ki.facility_name, f.data(), std::min(f.size(), sizeof ki.facility_name - 1));
    std::memcpy(ki.person_name, p.data(), std::min(p.size(), sizeof ki.person_name - 1));
    ki.fep_choice[0] = '0';
    if (basic_master)
      dir.write("VESKO010.dat", bytes_of(ki));
    else
      std::filesystem::remove(dir.file("VESKO010.dat"));
    dir.write("VESKOkan.dat", "0");
    dir.write("VESKO020.dat", bytes_of(master));
    dir.write("VESKO061.dat", count_text ? count_text : std::to_string(patients));
    dir.write("VESKO081.dat", "1");
    dir.write("VESKO060.dat", bytes_of(patient("0001", "C-123", "佐藤花子", 0)));
    dir.write("VESKO080.dat", bytes_of(rec));
  }
};

class ChartRun : public test_support::SuiteRun {
 protected:
  // The chart program itself, not the start program, on the clinic's files.
  void start(const std::string& program, const Clinic& clinic = Clinic(),
             const pc98host::Options& options = {}) {
    clinic.write(dir_);
    std::string err;
    run_ = pc98host::Session::start(program, {}, dir_.path(), options, &err);
    ASSERT_TRUE(run_) << err;
    // In the suite the start program has hidden the function-key line, so
    // that row 19 of the 20-line screen is the prompt line.
    run_->state().con.fkey_line_shown = 0;
    ASSERT_EQ(run_->wait_idle(20), pc98host::Wait::Idle);
  }
  // Keys, then the wait until the program waits for the next one.
  void keys(const std::string& bytes) {
    ASSERT_TRUE(run_->put_bytes(bytes, 20));
    ASSERT_EQ(run_->wait_idle(20), pc98host::Wait::Idle);
  }
  int dot(int x, int y) const { return pc98::gfx::dot(run_->state(), x, y); }
  std::string row(int r) const { return run_->row(r); }
  // n one-byte characters from (col, r), as the character plane holds them.
  std::string ascii(int col, int r, int n) const {
    std::string out;
    for (int c = col; c < col + n; ++c) {
      uint16_t code = run_->cell(c, r);
      out += code >> 8 ? '?' : char(code ? code : ' ');
    }
    return out;
  }
  bool has(int r, const std::string& utf8) const { return row(r).find(utf8) != std::string::npos; }
  uint32_t exec_seen(const std::string& name) const {
    const auto& f = run_->state().faults;
    for (uint32_t i = 0; i < f.count; ++i)
      if (std::string(f.rules[i].op) == "exec" && strcasecmp(f.rules[i].name, name.c_str()) == 0)
        return f.rules[i].seen;
    return 0;
  }
  void screenshot(const std::string& name) {
    const std::filesystem::path out = VESKO_TEST_OUTPUT_DIR;
    std::filesystem::create_directories(out);
    std::string err;
    EXPECT_TRUE(pc98::write_screenshot(run_->state(), (out / (name + ".png")).string(), &err)) << err;
    EXPECT_TRUE(run_->write_text_dump((out / (name + ".txt")).string(), &err)) << err;
  }
};

}  // namespace charts_test
