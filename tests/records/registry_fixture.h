// A run of the suite on the headless machine with a data directory of the
// test's own, for the registry's end-to-end tests and benchmarks.
#pragma once

#include <strings.h>

#include <cstring>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "host/session.h"
#include "masters/master_records.h"
#include "pc98/charset.h"
#include "records/measurement.h"
#include "records/patient.h"

namespace registry_test {

using pc98::Key;
using records::PatientRecord;

inline pc98host::Options quiet(std::vector<std::string> faults = {}) {
  pc98host::Options o;
  o.log_path = "/dev/null";
  o.faults = std::move(faults);
  return o;
}

// The fields of a patient record as the tests give them (UTF-8).
struct Patient {
  std::string code{}, chart_no{}, reading{}, name{}, sex{}, birth_date{}, occupation{}, disease{},
      department{}, doctor{}, onset_date{}, inout{}, admission_date{}, comment{};
  int32_t record_no = 0;
};

// Shift-JIS of a text built at run time (sj() is for literals only).
inline std::string sjis(const std::string& utf8) {
  std::string s;
  pc98::utf8_to_sjis(utf8, &s);
  return s;
}

inline void put_text(char* field, size_t width, const std::string& utf8) {
  std::string s = sjis(utf8);
  std::memcpy(field, s.data(), std::min(width, s.size()));
}

inline PatientRecord record_of(const Patient& p) {
  PatientRecord r;
  std::memset(&r, 0, sizeof r);
  put_text(r.code, 5, p.code);
  put_text(r.chart_no, 9, p.chart_no);
  put_text(r.reading, 11, p.reading);
  put_text(r.name, 16, p.name);
  put_text(r.sex, 1, p.sex);
  put_text(r.birth_date, 8, p.birth_date);
  put_text(r.occupation_code, 5, p.occupation);
  put_text(r.disease_code, 5, p.disease);
  put_text(r.department_code, 5, p.department);
  put_text(r.doctor, 16, p.doctor);
  put_text(r.onset_date, 8, p.onset_date);
  put_text(r.inout, 1, p.inout);
  put_text(r.admission_date, 8, p.admission_date);
  put_text(r.comment, 60, p.comment);
  r.set_record_no(p.record_no);
  return r;
}

inline std::string bytes_of(const std::vector<PatientRecord>& v) {
  return std::string(reinterpret_cast<const char*>(v.data()), v.size() * sizeof(PatientRecord));
}

inline std::vector<PatientRecord> records_in(const std::string& bytes) {
  std::vector<PatientRecord> v(bytes.size() / sizeof(PatientRecord));
  std::memcpy(v.data(), bytes.data(), v.size() * sizeof(PatientRecord));
  return v;
}

// A code table as the code-table editor writes it: 20 records.
inline std::string code_table(const std::vector<std::pair<std::string, std::string>>& rows) {
  std::vector<masters::CodeMasterRecord> t(20);
  std::memset(t.data(), 0, sizeof(masters::CodeMasterRecord) * t.size());
  for (size_t i = 0; i < rows.size() && i < 20; ++i) {
    std::string code = rows[i].first + "    ";
    std::memcpy(t[i].code, code.data(), 4);
    std::string name = sjis(rows[i].second) + std::string(16, ' ');
    std::memcpy(t[i].name, name.data(), 16);
    t[i].class_code[0] = '1';
  }
  return std::string(reinterpret_cast<const char*>(t.data()), sizeof(masters::CodeMasterRecord) * t.size());
}

class Registry {
 public:
  pc98host::TempDataDir dir;
  std::unique_ptr<pc98host::Session> run;

  // A basic master and the three code tables.
  void masters() {
    dir.write("VESKOkan.dat", "0");
    dir.write("VESKO030.dat", code_table({{"S2", "主婦"}, {"S1", "会社員"}}));
    dir.write("VESKO040.dat", code_table({{"D3", "脳梗塞"}, {"D1", "骨折"}, {"D2", "腰痛症"}}));
    dir.write("VESKO050.dat", code_table({{"K1", "整形外科"}}));
  }
  // Patients stored as the registry stores them, with the record file.
  void store(const std::vector<Patient>& patients, int32_t next_record_no) {
    std::vector<PatientRecord> v;
    for (const Patient& p : patients) v.push_back(record_of(p));
    dir.write("VESKO060.dat", bytes_of(v));
    dir.write("VESKO061.dat", std::to_string(patients.size()));
    dir.write("VESKO081.dat", std::to_string(next_record_no));
    dir.write("VESKO080.dat", std::string(size_t(next_record_no) * records::kMeasurementBytes, 'm'));
  }

  // The road to the registry: the start program, then menu number 6.
  bool start(const pc98host::Options& o = quiet()) {
    std::string err;
    run = pc98host::Session::start("loader", {}, dir.path(), o, &err);
    if (!run || run->wait_idle() != pc98host::Wait::Idle) return false;
    return enter("6") && run->waiting_program() == "vesko060";
  }

  bool idle() { return run->wait_idle() == pc98host::Wait::Idle; }
  bool key(Key k) { return run->key(k) && idle(); }
  bool type(const std::string& utf8) { return run->type(utf8) && idle(); }
  bool enter(const std::string& utf8) { return run->type(utf8) && key(Key::Return); }
  // Leaves the code field with RETURN after typing a code.
  bool code(const std::string& utf8) { return enter(utf8); }

  // n cells of a row from col, as UTF-8 (a double-byte character counts two).
  std::string text(int col, int row, int n) const {
    std::string s;
    for (int c = col; c < col + n && c < 80;) {
      pc98::CellChar ch = pc98::decode_cell(run->state(), c, row);
      pc98::append_utf8(s, ch.uc);
      c += ch.cells > 0 ? ch.cells : 1;
    }
    return s;
  }
  std::string message() const { return run->row(18); }
  std::string field(int row, int n = 16) const {
    std::string s = text(15, row, n);
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
  }

  // Files by their names as DOS stores them, letter case ignored.
  std::optional<std::string> file(const std::string& name) const {
    for (auto& e : std::filesystem::directory_iterator(dir.path()))
      if (strcasecmp(e.path().filename().c_str(), name.c_str()) == 0) return dir.read(e.path().filename());
    return std::nullopt;
  }
  std::vector<std::optional<std::string>> all_files() const {
    return {file("VESKO060.dat"), file("VESKO061.dat"), file("VESKO080.dat"), file("VESKO081.dat")};
  }
  std::vector<PatientRecord> patients() const { return records_in(file("VESKO060.dat").value_or("")); }
};

}  // namespace registry_test
