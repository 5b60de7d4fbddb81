// The print programs end to end: a run of the suite on the headless machine
// from the start program, fixture files written by the test, the program
// started from the menu, and what reached the machine's printer file.
#pragma once

#include <sys/wait.h>

#include <cctype>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "host/session.h"
#include "masters/master_records.h"
#include "pc98/charset.h"
#include "pc98/printer.h"
#include "records/measurement.h"
#include "records/patient.h"
#include "support/printer_pipe.h"
#include "support/suite_run.h"

namespace reports_e2e {

using pc98::Key;
using pc98host::Session;
using pc98host::TempDataDir;
using pc98host::Wait;

// Shift-JIS of a UTF-8 text.
inline std::string sjis(const std::string& utf8) {
  std::string out;
  EXPECT_TRUE(pc98::utf8_to_sjis(utf8, &out)) << utf8;
  return out;
}
// Shift-JIS of a UTF-8 text, blank-padded to n bytes.
inline std::string padded(const std::string& utf8, size_t n) {
  std::string s = sjis(utf8);
  if (s.size() < n) s.append(n - s.size(), ' ');
  return s;
}
// What the printer receives for a text: Shift-JIS, each "\n" as CR LF.
inline std::string printed(const std::string& utf8) {
  std::string s = sjis(utf8), out;
  for (char c : s) {
    if (c == '\n') out += '\r';
    out += c;
  }
  return out;
}
// A text field of a record: the bytes and a NUL, the rest zero.
template <size_t N>
void put_text(char (&field)[N], const std::string& bytes) {
  std::memset(field, 0, N);
  std::memcpy(field, bytes.data(), std::min(bytes.size(), N));
}
template <typename T>
std::string bytes_of(const T& r) {
  return std::string(reinterpret_cast<const char*>(&r), sizeof r);
}

struct Motion {
  std::string name;  // UTF-8, blank-filled to 16 bytes as the editor saves it
  char group, kind;
  std::string normal;  // bytes 22-25 (the editor writes three characters)
};

struct Patient {
  std::string code, chart_no, reading, name, sex, birth, occupation, disease, department, doctor, onset, inout,
      admission, comment;
  int32_t record_no = 0;
};
inline Patient patient(const std::string& code, const std::string& chart_no, const std::string& name,
                       int32_t record_no) {
  Patient p;
  p.code = code;
  p.chart_no = chart_no;
  p.name = name;
  p.record_no = record_no;
  return p;
}

class ReportTest : public test_support::SuiteRun {
 protected:
  void SetUp() override { ASSERT_TRUE(dir_.write("VESKOkan.dat", "0")); }

  // --- Fixture files.
  void write(const std::string& name, const std::string& bytes) { ASSERT_TRUE(dir_.write(name, bytes)); }
  void write_basic(const std::string& facility, const std::string& person, char fep) {
    masters::BasicMasterRecord r{};
    std::string f = padded(facility, 40), p = padded(person, 24);
    std::memcpy(r.facility_name, f.data(), 40);
    std::memcpy(r.person_name, p.data(), 24);
    r.fep_choice[0] = fep;
    write("VESKO010.dat", bytes_of(r));
  }
  // 130 joint records: the given rows, the others never filled.
  void write_joints(const std::vector<std::pair<int, Motion>>& rows) {
    masters::JointMotionRecord all[masters::kJointRows] = {};
    for (const auto& [j, m] : rows) {
      masters::JointMotionRecord& r = all[j];
      std::string n = m.name.empty() ? std::string() : padded(m.name, 16);
      std::memcpy(r.name, n.data(), std::min<size_t>(n.size(), 16));
      r.group_code = m.group;
      r.kind_code = m.kind;
      std::memcpy(r.normal_value, m.normal.data(), std::min<size_t>(m.normal.size(), 4));
    }
    write("VESKO020.dat", std::string(reinterpret_cast<const char*>(all), sizeof all));
  }
  // A code table in screen order: code, name, class of each used row.
  void write_codes(const std::string& file, const std::vector<std::vector<std::string>>& rows) {
    masters::CodeMasterRecord all[masters::kCodeRecords] = {};
    for (size_t i = 0; i < rows.size(); ++i) {
      put_text(all[i].code, rows[i][0]);
      put_text(all[i].name, padded(rows[i][1], 16));
      put_text(all[i].class_code, rows[i][2]);
    }
    write(file, std::string(reinterpret_cast<const char*>(all), sizeof all));
  }
  // The patient file as the registry saves it, and the count.
  void write_patients(const std::vector<Patient>& ps, const std::string& count = "") {
    std::string out;
    for (const Patient& p : ps) {
      records::PatientRecord r{};
      put_text(r.code, p.code);
      put_text(r.chart_no, p.chart_no);
      put_text(r.reading, sjis(p.reading));
      std::string name = padded(p.name, 16);
      std::memcpy(r.name, name.data(), 16);
      put_text(r.sex, p.sex);
      put_text(r.birth_date, p.birth);
      put_text(r.occupation_code, p.occupation);
      put_text(r.disease_code, p.disease);
      put_text(r.department_code, p.department);
      std::string doctor = padded(p.doctor, 16);
      std::memcpy(r.doctor, doctor.data(), 16);
      put_text(r.onset_date, p.onset);
      put_text(r.inout, p.inout);
      put_text(r.admission_date, p.admission);
      put_text(r.comment, sjis(p.comment));
      r.set_record_no(p.record_no);
      out += bytes_of(r);
    }
    write("VESKO060.dat", out);
    write("VESKO061.dat", count.empty() ? std::to_string(ps.size()) : count);
  }
  static records::MeasurementRecord fresh(const char* code) {
    records::MeasurementRecord m{};
    std::memcpy(m.patient_code, code, 4);
    for (auto& side : m.left)
      for (auto& v : side) v = records::MISSING_VALUE;
    for (auto& side : m.right)
      for (auto& v : side) v = records::MISSING_VALUE;
    return m;
  }
  static void date(records::MeasurementRecord& m, int k, const char* d) { std::memcpy(m.dates[k].text, d, 9); }

  // --- The run.
  void play(const std::string& script) {
    std::string err;
    ASSERT_TRUE(run_->play(script, 30, &err)) << err;
  }
  void menu(int n, const char* program) {
    play(std::to_string(n) + "{RET}{idle}");
    ASSERT_EQ(waiting(), program);
  }
  // Both planes of a text row: each cell's code and attribute.
  std::vector<std::pair<uint16_t, uint8_t>> cells(int row) const {
    std::vector<std::pair<uint16_t, uint8_t>> out;
    for (int c = 0; c < 80; ++c) out.emplace_back(run_->cell(c, row), run_->attr(c, row));
    return out;
  }
  // f-1 on a printer that fails: the machine's device error on the bottom
  // row, with the cursor after it, while the run waits, the program's
  // progress message still on the message row; the operator's answer puts
  // the row back as it was.
  void print_into_device_error(const std::string& program, const std::string& progress,
                               const std::string& answer) {
    const auto bottom = cells(24);
    play("{F1}{idle}");
    EXPECT_EQ(waiting(), program);
    EXPECT_EQ(run_->row(24), pc98::printer::kWriteFault);
    EXPECT_EQ(run_->cursor_col(), int(std::strlen(pc98::printer::kWriteFault)));
    EXPECT_EQ(run_->cursor_row(), 24);
    EXPECT_EQ(message(), progress);
    play(answer + "{idle}");
    EXPECT_EQ(cells(24), bottom);
  }

  // --- Files of the data directory, whatever case the programs gave them.
  bool exists(const std::string& name) const { return dir_.read(file_name(name)).has_value(); }
  std::string printer() const { return dir_.read(pc98host::kDefaultPrinterName).value_or(""); }

  // The printer file rendered by the printer viewer into text and PNG pages
  // under test-output/reports/NAME, for a person to look at.
  void render(const std::string& name) const {
    std::string out = std::string(VESKO_TEST_OUTPUT_DIR) + "/" + name;
    std::filesystem::remove_all(out);
    std::filesystem::create_directories(std::string(VESKO_TEST_OUTPUT_DIR));
    std::string cmd = std::string("'") + VESKO_TEST_BIN_DIR + "/pc98' print-view '" +
                      dir_.file(pc98host::kDefaultPrinterName) + "' '" + out + "' > /dev/null";
    int rc = std::system(cmd.c_str());
    EXPECT_TRUE(WIFEXITED(rc) && WEXITSTATUS(rc) == 0) << cmd;
    EXPECT_TRUE(std::filesystem::exists(out + "/page-001.txt")) << out;
  }
};

}  // namespace reports_e2e
