// The measurement file VESKO080.dat as the viewing programs use it: the
// loaded patient's record DUZ, the 4-character value text of every value
// and its way back, and the reading and writing of one record (the write
// serves the registry's fresh record too).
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

// Reads record record_no into DUZ. A record that is zero bytes throughout
// (a gap that a record written beyond the end left) or that begins at or
// past the end of the file belongs to no one: DUZ becomes a fresh record with
// no code, and no message is shown. Any other record is taken as it is
// stored. A last record cut short by the end of the file is taken as far as
// it is stored, every value not stored whole MISSING_VALUE, and
// "ＤＵＺファイルが異常です" is shown; a file that does not exist gives a
// fresh DUZ and "ＤＵＺファイルのopen異常". When the record cannot be read
// (an open refused, a seek or read that fails) the message is shown and DUZ
// becomes fresh, so that what a failed read left is never taken for this
// record. True unless the read failed: writing DUZ back then loses nothing
// stored. Afterwards last_file_error() is the message the read showed, or
// nullptr when it showed none.
bool yomikomi(int32_t record_no);

// The measurement entry's save: DUZ as record record_no (write_measurement,
// "ＤＵＺファイルのopen異常" when the file cannot be opened). True when it
// was written.
bool kakikomi(int32_t record_no);

// Writes r as record record_no of VESKO080.dat in place; a record past the
// end extends the file. Where the file ends in a record cut short and r lies
// beyond it, that record is first completed as yomikomi shows it, so that
// no value reads 0 where nothing was stored; the records between are a gap.
// A file that does not exist is created for the record: there is nothing
// stored to lose. When the file cannot be opened otherwise, open_error is
// shown; a failed seek, read or write shows "ＤＵＺファイルが異常です". True
// when the record was written.
bool write_measurement(const MeasurementRecord& r, int32_t record_no, const char* open_error);

}  // namespace records
