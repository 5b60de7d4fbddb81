// Data files of a small clinic for the chart tests: the masters, one or two
// patients and their measurement records, built as the editors write them.
#pragma once

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "masters/master_records.h"
#include "pc98/charset.h"
#include "records/measurement.h"
#include "records/patient.h"

namespace charts_test {

using masters::JointMotionRecord;
using records::MeasurementRecord;
using records::PatientRecord;

// A joint-motion record as the master editor saves it: the normal value as
// three characters right-justified and a zero byte.
// (Shift-JIS by utf8_to_sjis: sj() keeps one conversion per pointer, and
// the names are built in one buffer.)
inline std::string sjis(const char* utf8) {
  std::string out;
  pc98::utf8_to_sjis(utf8, &out);
  return out;
}

inline JointMotionRecord joint(const char* utf8_name, char group, char kind, int normal) {
  JointMotionRecord r{};
  std::string name = sjis(utf8_name);
  std::memset(r.name, ' ', sizeof r.name);
  std::memcpy(r.name, name.data(), std::min(name.size(), sizeof r.name));
  r.group_code = group;
  r.kind_code = kind;
  char text[16];
  std::snprintf(text, sizeof text, "%3d", normal);
  std::memcpy(r.normal_value, text, 3);
  return r;
}

// 130 empty rows (blank names, no group).
inline std::vector<JointMotionRecord> empty_master() {
  std::vector<JointMotionRecord> m(masters::kJointRows);
  for (auto& r : m) {
    std::memset(r.name, ' ', sizeof r.name);
    r.group_code = ' ';
    r.kind_code = ' ';
    std::memcpy(r.normal_value, "   ", 3);
  }
  return m;
}

inline void fresh(MeasurementRecord& r, const char* code) {
  std::memset(&r, 0, sizeof r);
  std::memcpy(r.patient_code, code, std::strlen(code));
  for (auto& d : r.left)
    for (auto& v : d) v = records::MISSING_VALUE;
  for (auto& d : r.right)
    for (auto& v : d) v = records::MISSING_VALUE;
}

inline void set_date(MeasurementRecord& r, int slot, const char* date) {
  std::memset(r.dates[slot].text, 0, sizeof r.dates[slot].text);
  std::memcpy(r.dates[slot].text, date, 8);
}

inline PatientRecord patient(const char* code, const char* chart_no, const char* utf8_name, int32_t record_no) {
  PatientRecord p{};
  std::memcpy(p.code, code, std::strlen(code));
  std::memcpy(p.chart_no, chart_no, std::strlen(chart_no));
  std::string name = sjis(utf8_name);
  std::memset(p.name, ' ', sizeof p.name);
  std::memcpy(p.name, name.data(), std::min(name.size(), sizeof p.name));
  p.set_record_no(record_no);
  return p;
}

template <class T>
std::string bytes_of(const std::vector<T>& v) {
  return std::string(reinterpret_cast<const char*>(v.data()), v.size() * sizeof(T));
}
template <class T>
std::string bytes_of(const T& v) {
  return std::string(reinterpret_cast<const char*>(&v), sizeof v);
}

}  // namespace charts_test
