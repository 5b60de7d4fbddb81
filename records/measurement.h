// The measurement record of VESKO080.dat: one per patient ever registered,
// at record number x 5306.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>

namespace records {

static_assert(std::endian::native == std::endian::little, "the data files are little-endian");

inline constexpr int DATE_SLOTS = 10;
inline constexpr int JOINT_ROWS = 130;
inline constexpr int16_t MISSING_VALUE = 999;  // a motion not measured on that date
inline constexpr int32_t kMeasurementBytes = 5306;

// One examination date: "YYsMMsDD" as typed and a NUL, or 8 blanks (zero
// bytes in a fresh record) for no date; byte 9 is never written.
struct DateSlot {
  char text[10];
};
static_assert(sizeof(DateSlot) == 10);

struct MeasurementRecord {
  char patient_code[6];  // 4 characters, NUL at 4, byte 5 zero
  DateSlot dates[DATE_SLOTS];
  int16_t left[DATE_SLOTS][JOINT_ROWS];   // [date slot][joint row], degrees
  int16_t right[DATE_SLOTS][JOINT_ROWS];
};
static_assert(sizeof(MeasurementRecord) == kMeasurementBytes);
static_assert(offsetof(MeasurementRecord, dates) == 6);
static_assert(offsetof(MeasurementRecord, left) == 106);
static_assert(offsetof(MeasurementRecord, right) == 2706);

// The byte offset of record n in VESKO080.dat.
inline constexpr long measurement_offset(int32_t n) { return long(n) * kMeasurementBytes; }

// The highest record number whose offset still fits the 32 bits in which the
// programs that read the file form it.
inline constexpr int32_t kMaxRecordNo = (INT32_MAX - kMeasurementBytes) / kMeasurementBytes;

}  // namespace records
