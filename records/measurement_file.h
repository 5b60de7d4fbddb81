// The measurement file VESKO080.dat as the viewing programs use it: the
// loaded patient's record DUZ, the 4-character value text of every value
// and its way back, and the reading and writing of one record.
#pragma once

#include <cstdint>

#include "records/measurement.h"

namespace records {

// The loaded patient's record (every program that reads one has one).
extern MeasurementRecord DUZ;

// A value cell: the 4-character value text and a NUL, in 10 bytes.
inline constexpr int kCellBytes = 10;
inline constexpr int kValueTextLen = 4;

// The value text of v into cell: "   *" for MISSING_VALUE, else the decimal
// form right-aligned in 4 characters ("   5", " -20", "-360").
void value_text(int16_t v, char* cell);

// The number a cell text begins with: blanks skipped, one '+' or '-',
// digits up to the first other character; 0 without digits. Only the first
// kCellBytes bytes (up to a NUL) are looked at.
int32_t cell_number(const char* cell);

// A cell text back to a value: '*' in the fourth character gives
// MISSING_VALUE, else the leading number.
int16_t text_value(const char* cell);

// A fresh record: the code (at most 4 characters), every date slot zero,
// every value MISSING_VALUE.
void fresh_measurement(MeasurementRecord& r, const char* code);

// Reads record record_no into DUZ. A record that is not on file yet (it
// begins at or past the end of the file, or its patient code is all zero
// bytes) belongs to no one: DUZ becomes a fresh record with no code, and the
// read counts as done. When the record cannot be read whole (no file, a seek
// or read that fails, a record cut off by the end of the file), the message
// is shown and DUZ becomes the same fresh record, so that what a failed read
// left is never taken for this record. True unless the read failed: then
// writing DUZ back could replace what the file holds.
bool yomikomi(int32_t record_no);

// Writes DUZ as record record_no in place (the file must exist; a record
// past the end extends it). True when it was written.
bool kakikomi(int32_t record_no);

}  // namespace records
