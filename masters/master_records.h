// The record layouts of the master files, byte for byte as the files hold
// them: the basic master VESKO010.dat, the joint motions VESKO020.dat and the
// three code tables VESKO030.dat, VESKO040.dat and VESKO050.dat. Every
// program that reads one of these files uses these layouts.
#pragma once

#include <cstddef>
#include <cstdint>

namespace masters {

// VESKO010.dat: exactly one record.
struct BasicMasterRecord {
  char facility_name[42];  // at most 40 bytes and a NUL
  char person_name[26];    // at most 24 bytes and a NUL
  char fep_choice[2];      // '0'-'3' and a NUL (also the one byte of VESKOkan.dat)
};
static_assert(sizeof(BasicMasterRecord) == 70);
static_assert(offsetof(BasicMasterRecord, person_name) == 42);
static_assert(offsetof(BasicMasterRecord, fep_choice) == 68);

// VESKO020.dat: exactly kJointRows records; the record index is the joint
// row of every value table.
inline constexpr int kJointRows = 130;
struct JointMotionRecord {
  char name[16];          // no terminator: blank- or NUL-filled
  uint8_t reserved1[2];
  char group_code;        // '1'-'5', a blank, or NUL while never entered
  uint8_t reserved2;      // zero: ends group_code as a text
  char kind_code;         // '1'-'7', a blank, or NUL while never entered
  uint8_t reserved3;
  char normal_value[4];   // three characters, right-justified; byte 3 zero
  uint8_t reserved4[2];
};
static_assert(sizeof(JointMotionRecord) == 28);
static_assert(offsetof(JointMotionRecord, group_code) == 18);
static_assert(offsetof(JointMotionRecord, kind_code) == 20);
static_assert(offsetof(JointMotionRecord, normal_value) == 22);

// VESKO030.dat (occupations), VESKO040.dat (diseases), VESKO050.dat
// (departments): exactly kCodeRecords records each, in screen order.
inline constexpr int kCodeRecords = 20;
struct CodeMasterRecord {
  char code[6];         // 4 single-byte characters, blank-filled, NUL at 4
  char name[18];        // 16 bytes of Shift-JIS, NUL at 16
  char class_code[10];  // '0'-'9' or a blank, NUL at 1
};
static_assert(sizeof(CodeMasterRecord) == 34);
static_assert(offsetof(CodeMasterRecord, name) == 6);
static_assert(offsetof(CodeMasterRecord, class_code) == 24);

}  // namespace masters
