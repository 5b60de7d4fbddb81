// The patient master record of VESKO060.dat and the limits of the patient
// table, shared by every program that reads patients.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace records {

static_assert(std::endian::native == std::endian::little, "the data files are little-endian");

inline constexpr int32_t MAX_PATIENTS = 100;   // the registry refuses the 101st
inline constexpr int32_t PATIENT_SLOTS = 101;  // slots of every patient table
inline constexpr int kCodeLen = 4;             // codes: 4 single-byte characters

// 178 bytes, one per patient, in the file as in memory. Texts are Shift-JIS,
// NUL-terminated when shorter than their field; name and doctor fill all 16
// bytes without a terminator.
struct PatientRecord {
  char code[6];
  char chart_no[10];
  char reading[12];
  char name[16];
  char sex[2];
  char birth_date[10];
  char occupation_code[6];
  char disease_code[6];
  char department_code[6];
  char doctor[16];
  char onset_date[10];
  char inout[2];
  char admission_date[10];
  char comment[62];
  uint8_t record_no_le[4];  // signed 32-bit little-endian, unaligned in the file

  int32_t record_no() const {
    uint32_t v = uint32_t(record_no_le[0]) | uint32_t(record_no_le[1]) << 8 |
                 uint32_t(record_no_le[2]) << 16 | uint32_t(record_no_le[3]) << 24;
    return int32_t(v);
  }
  void set_record_no(int32_t n) {
    uint32_t v = uint32_t(n);
    for (int i = 0; i < 4; ++i) record_no_le[i] = uint8_t(v >> (8 * i));
  }
};
static_assert(sizeof(PatientRecord) == 178);
static_assert(offsetof(PatientRecord, chart_no) == 6);
static_assert(offsetof(PatientRecord, reading) == 16);
static_assert(offsetof(PatientRecord, name) == 28);
static_assert(offsetof(PatientRecord, sex) == 44);
static_assert(offsetof(PatientRecord, birth_date) == 46);
static_assert(offsetof(PatientRecord, occupation_code) == 56);
static_assert(offsetof(PatientRecord, disease_code) == 62);
static_assert(offsetof(PatientRecord, department_code) == 68);
static_assert(offsetof(PatientRecord, doctor) == 74);
static_assert(offsetof(PatientRecord, onset_date) == 90);
static_assert(offsetof(PatientRecord, inout) == 100);
static_assert(offsetof(PatientRecord, admission_date) == 102);
static_assert(offsetof(PatientRecord, comment) == 112);
static_assert(offsetof(PatientRecord, record_no_le) == 174);

// Codes and other keys compare byte by byte as unsigned values up to the
// first NUL, never beyond n bytes (the width of the field that holds them).
inline int code_compare(const char* a, const char* b, size_t n = 6) {
  for (size_t i = 0; i < n; ++i) {
    uint8_t x = uint8_t(a[i]), y = uint8_t(b[i]);
    if (x != y) return x < y ? -1 : 1;
    if (x == 0) return 0;
  }
  return 0;
}

}  // namespace records
