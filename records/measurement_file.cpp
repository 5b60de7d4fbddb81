#include "records/measurement_file.h"

#include <cstdio>
#include <cstring>

#include "console/mjinl.h"
#include "pc98/charset.h"
#include "pc98/dos.h"
#include "records/file_msg.h"

namespace records {

namespace dos = pc98::dos;

MeasurementRecord DUZ;

namespace {

constexpr const char* kFileName = "VESKO080.dat";
// The offset is formed in 32 bits by the readers of this file: a record
// number whose offset does not fit there (or a negative one) has no record.
bool seek_record(dos::File* fp, int32_t record_no) {
  if (record_no < 0 || record_no > kMaxRecordNo) return false;
  return dos::fseek(fp, measurement_offset(record_no), SEEK_SET) == 0;
}

// A record whose patient code is all zero bytes was never written for a
// patient: a gap that a record written beyond the end of the file left.
bool owned(const MeasurementRecord& r) {
  for (char c : r.patient_code)
    if (c != 0) return true;
  return false;
}

}  // namespace

void value_text(int16_t v, char* cell) {
  std::memset(cell, 0, kCellBytes);
  if (v == MISSING_VALUE) {
    std::memcpy(cell, "   *", 5);
    return;
  }
  std::memcpy(cell, "    ", 5);
  // At most 6 characters and a NUL: always inside the cell.
  std::snprintf(cell, kCellBytes, "%d", int(v));
  for (int moves = 0; moves < 3 && (cell[3] == ' ' || cell[3] == 0); ++moves) {
    std::memmove(cell + 1, cell, 3);
    cell[0] = ' ';
  }
}

int32_t cell_number(const char* cell) { return mjinl::leading_number(cell, kCellBytes); }

int16_t text_value(const char* cell) {
  if (cell[3] == '*') return MISSING_VALUE;
  int32_t n = cell_number(cell);
  if (n > INT16_MAX) return INT16_MAX;
  if (n < INT16_MIN) return INT16_MIN;
  return int16_t(n);
}

void fresh_measurement(MeasurementRecord& r, const char* code) {
  std::memset(&r, 0, sizeof r);
  std::memcpy(r.patient_code, code, strnlen(code, 4));
  for (int k = 0; k < DATE_SLOTS; ++k)
    for (int j = 0; j < JOINT_ROWS; ++j) r.left[k][j] = r.right[k][j] = MISSING_VALUE;
}

bool yomikomi(int32_t record_no) {
  dos::File* fp = dos::fopen(kFileName, "rb");
  if (fp == nullptr) {
    file_error(pc98::sj("ＤＵＺファイルのopen異常"));
    fresh_measurement(DUZ, "");
    return false;
  }
  // Read beside DUZ: a record read only in part is never taken.
  static MeasurementRecord got;
  size_t n = 0;
  const bool sought = seek_record(fp, record_no);
  if (sought) n = dos::fread(&got, 1, sizeof got, fp);
  // A record that begins at or past the end of the file was never written
  // (its registration could not write it).
  const bool past_end = sought && n == 0 && !dos::ferror(fp);
  dos::fclose(fp);
  if (n == sizeof got && owned(got)) {
    DUZ = got;
    return true;
  }
  fresh_measurement(DUZ, "");
  // A record that no patient owns yet reads as fresh: writing it loses
  // nothing stored.
  if (n == sizeof got || past_end) return true;
  file_error(pc98::sj("ＤＵＺファイルが異常です"));
  return false;
}

bool kakikomi(int32_t record_no) {
  dos::File* fp = dos::fopen(kFileName, "rb+");
  if (fp == nullptr) {
    file_error(pc98::sj("ＤＵＺファイルのopen異常"));
    return false;
  }
  bool ok = seek_record(fp, record_no) && dos::fwrite(&DUZ, sizeof DUZ, 1, fp) == 1;
  // A write that only the close finds failed is a failed write too.
  if (dos::fclose(fp) != 0) ok = false;
  if (!ok) file_error(pc98::sj("ＤＵＺファイルが異常です"));
  return ok;
}

}  // namespace records
