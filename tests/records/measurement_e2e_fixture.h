// The measurement entry end to end: a run of the suite on the headless
// machine from the start program, patients registered by the registry
// itself, then VESKO080 started from the menu with number 8.
#pragma once

#include <cctype>
#include <cstring>
#include <filesystem>
#include <initializer_list>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "host/session.h"
#include "masters/master_records.h"
#include "records/measurement.h"
#include "records/patient.h"
#include "support/suite_run.h"

namespace measurement_e2e {

using pc98::Key;
using pc98host::Session;
using pc98host::TempDataDir;
using pc98host::Wait;
using records::MeasurementRecord;
using records::PatientRecord;

// The screen column of each block of twelve grid fields.
inline constexpr int kBlockColumn[6] = {5, 53, 15, 63, 25, 73};
inline int field_col(int f) { return kBlockColumn[f / 12]; }
inline int field_row(int f) { return 4 + f % 12; }

class EntryTest : public test_support::SuiteRun {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir_.write("VESKOkan.dat", "0"));
    ASSERT_TRUE(dir_.write("VESKO010.dat", std::string(70, '\0')));
  }

  // A joint master of 130 motions named M000 to M129 with the group of
  // each row, written as the editor writes it.
  void write_joint_master(int (*group)(int row)) {
    std::string out;
    for (int j = 0; j < masters::kJointRows; ++j) {
      masters::JointMotionRecord r{};
      std::string name = "M" + std::string(j < 10 ? "00" : j < 100 ? "0" : "") + std::to_string(j);
      name.resize(16, ' ');
      std::memcpy(r.name, name.data(), 16);
      r.group_code = char('0' + group(j));
      r.kind_code = '1';
      std::memcpy(r.normal_value, "180", 3);
      out.append(reinterpret_cast<const char*>(&r), sizeof r);
    }
    ASSERT_TRUE(dir_.write("VESKO020.dat", out));
  }

  void press(Key k) {
    ASSERT_TRUE(run_->key(k));
    idle();
  }
  void press(Key k, int times) {
    for (int i = 0; i < times; ++i) press(k);
  }
  void type(const std::string& utf8) {
    ASSERT_TRUE(run_->type(utf8));
    idle();
  }
  void menu(int n) {
    type(std::to_string(n));
    press(Key::Return);
  }

  // Registers the patients through the registry (each code after the
  // first opens its pick list, where ESC begins the new patient), then
  // back at the menu.
  void register_patients(const std::vector<std::pair<std::string, std::string>>& patients) {
    menu(6);
    ASSERT_EQ(waiting(), "VESKO060");
    bool first = true;
    for (const auto& [code, name] : patients) {
      type(code);
      press(Key::Return);
      if (!first) press(Key::Esc);
      first = false;
      press(Key::Return);
      press(Key::Return);
      type(name);
      press(Key::F1);
    }
    press(Key::F5);
    ASSERT_EQ(waiting(), "VESKO000");
  }

  // The standard patients of these tests, registered in a run of their own.
  void register_standard() {
    start();
    register_patients({{"A001", "YAMADA"}, {"B002", "SUZUKI"}, {"C003", "TANAKA"}});
    run_.reset();
  }

  // The test data of five patients A001 to A005 with one record each
  // (record numbers 0 to 4), as the registry and the entry leave them: each
  // record dated 94/04/01 in slot 0, the value 100 in left row 1 of that
  // date, 10 + its number in every right value of slot 9, no value
  // elsewhere; every other slot 8 blanks and a NUL.
  void store_five() {
    write_joint_master([](int row) { return row >= 125 ? 5 : row / 30 + 1; });
    std::string patients, records;
    for (int k = 0; k < 5; ++k) {
      const std::string code = "A00" + std::to_string(k + 1);
      PatientRecord p{};
      std::memcpy(p.code, code.data(), 4);
      const std::string name = "NAME" + std::to_string(k + 1) + std::string(11, ' ');
      std::memcpy(p.name, name.data(), 16);
      p.set_record_no(k);
      patients.append(reinterpret_cast<const char*>(&p), sizeof p);
      MeasurementRecord m{};
      std::memcpy(m.patient_code, code.data(), 4);
      for (auto& d : m.dates) std::memcpy(d.text, "        ", 9);
      std::memcpy(m.dates[0].text, "94/04/01", 9);
      for (int d = 0; d < 10; ++d)
        for (int j = 0; j < 130; ++j) m.left[d][j] = m.right[d][j] = 999;
      m.left[0][1] = 100;
      for (int j = 0; j < 130; ++j) m.right[9][j] = int16_t(10 + k);
      records.append(reinterpret_cast<const char*>(&m), sizeof m);
    }
    write("VESKO060.dat", patients);
    write("VESKO061.dat", "5");
    write("VESKO081.dat", "5");
    write("VESKO080.dat", records);
  }
  // The keys of a script, each taken before the next.
  void play(const std::string& script) {
    std::string err;
    ASSERT_TRUE(run_->play(script, 30, &err)) << err;
  }

  // The measurement entry from the menu, then the patient of `code`.
  void open_entry() {
    menu(8);
    ASSERT_EQ(waiting(), "VESKO080");
  }
  void choose(const std::string& code) {
    type(code);
    press(Key::Return);
  }

  // --- What the screen shows.
  std::string shown(int f) const { return text(field_col(f), field_row(f), 4); }
  std::string motion(int r) const { return text(32, 4 + r, 4); }
  std::string header(int col) const { return text(col, 3, 8); }
  bool reverse(int col, int row) const { return (run_->attr(col, row) & 0x04) != 0; }
  // The field the cursor edits (the cursor stands in the field's first cell
  // when an edit begins), -1 for none.
  int cursor_field() const {
    for (int f = 0; f < 72; ++f)
      if (run_->cursor_col() == field_col(f) && run_->cursor_row() == field_row(f)) return f;
    return -1;
  }

  // --- The data files, whatever letter case the programs gave their names.
  void write(const std::string& name, const std::string& bytes) { ASSERT_TRUE(dir_.write(file_name(name), bytes)); }

  std::vector<PatientRecord> patients() const {
    std::string b = read("VESKO060.dat");
    std::vector<PatientRecord> v(b.size() / sizeof(PatientRecord));
    std::memcpy(v.data(), b.data(), v.size() * sizeof(PatientRecord));
    return v;
  }
  int32_t record_no(const std::string& code) const {
    for (const auto& p : patients())
      if (std::strncmp(p.code, code.c_str(), 4) == 0) return p.record_no();
    ADD_FAILURE() << "no patient " << code;
    return 0;
  }
  MeasurementRecord measurement(int32_t n) const {
    MeasurementRecord m{};
    std::string b = read("VESKO080.dat");
    EXPECT_GE(b.size(), size_t(n + 1) * sizeof m);
    if (b.size() >= size_t(n + 1) * sizeof m) std::memcpy(&m, b.data() + size_t(n) * sizeof m, sizeof m);
    return m;
  }
  void put_measurement(int32_t n, const MeasurementRecord& m) {
    std::string b = read("VESKO080.dat");
    ASSERT_GE(b.size(), size_t(n + 1) * sizeof m);
    std::memcpy(b.data() + size_t(n) * sizeof m, &m, sizeof m);
    write("VESKO080.dat", b);
  }
};

}  // namespace measurement_e2e
