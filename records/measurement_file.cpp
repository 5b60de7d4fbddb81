#include "records/measurement_file.h"

#include <algorithm>
#include <cstddef>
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
bool valid_record_no(int32_t record_no) { return record_no >= 0 && record_no <= kMaxRecordNo; }

bool seek_record(dos::File* fp, int32_t record_no) {
  return valid_record_no(record_no) && dos::fseek(fp, measurement_offset(record_no), SEEK_SET) == 0;
}

const char* broken() { return pc98::sj("ＤＵＺファイルが異常です"); }

bool zero_bytes(const void* data, size_t n) {
  const auto* b = static_cast<const uint8_t*>(data);
  return std::all_of(b, b + n, [](uint8_t c) { return c == 0; });
}

// A record of which only the first `stored` bytes are on file, made whole
// as it is shown: the bytes of the code and the dates not stored are zero,
// and a value not stored whole is no value. Stored bytes that are all zero
// are part of a gap, which stays zero throughout.
void complete_cut(MeasurementRecord& r, size_t stored) {
  auto* b = reinterpret_cast<uint8_t*>(&r);
  if (zero_bytes(b, stored)) {
    std::memset(b + stored, 0, sizeof r - stored);
    return;
  }
  for (size_t i = stored; i < offsetof(MeasurementRecord, left); ++i) b[i] = 0;
  auto missing = [stored](int16_t (&side)[DATE_SLOTS][JOINT_ROWS], size_t offset) {
    for (int k = 0; k < DATE_SLOTS; ++k)
      for (int j = 0; j < JOINT_ROWS; ++j)
        if (offset + size_t(k * JOINT_ROWS + j + 1) * sizeof(int16_t) > stored) side[k][j] = MISSING_VALUE;
  };
  missing(r.left, offsetof(MeasurementRecord, left));
  missing(r.right, offsetof(MeasurementRecord, right));
}

// Before a write at record_no: where the open file ends inside a record and
// record_no lies beyond that record, the record is completed first (a write
// over it makes it whole itself). False when the file could not be measured,
// read or written.
bool complete_last_record(dos::File* fp, int32_t record_no) {
  if (dos::fseek(fp, 0, SEEK_END) != 0) return false;
  const long size = dos::ftell(fp);
  if (size < 0) return false;
  const long last = size / kMeasurementBytes;
  const size_t stored = size_t(size % kMeasurementBytes);
  if (stored == 0 || record_no <= last) return true;
  static MeasurementRecord cut;
  if (!seek_record(fp, int32_t(last)) || dos::fread(&cut, 1, stored, fp) != stored) return false;
  complete_cut(cut, stored);
  return seek_record(fp, int32_t(last)) && dos::fwrite(&cut, sizeof cut, 1, fp) == 1;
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
  clear_file_error();
  fresh_measurement(DUZ, "");
  dos::File* fp = dos::fopen(kFileName, "rb");
  if (fp == nullptr) {
    // No file at all holds nothing that a save could write over.
    const bool missing = dos::last_error() == dos::kFileNotFound;
    file_error(pc98::sj("ＤＵＺファイルのopen異常"));
    return missing;
  }
  // Read beside DUZ: a record that failed to read is never taken.
  static MeasurementRecord got;
  size_t n = 0;
  const bool sought = seek_record(fp, record_no);
  if (sought) n = dos::fread(&got, 1, sizeof got, fp);
  const bool failed = !sought || dos::ferror(fp);
  dos::fclose(fp);
  if (failed) {
    file_error(broken());
    return false;
  }
  // A record the end of the file cuts (none at all past the end) is shown
  // as far as it is stored.
  if (n < sizeof got) complete_cut(got, n);
  if (!zero_bytes(&got, sizeof got)) DUZ = got;
  if (n != 0 && n < sizeof got) file_error(broken());
  return true;
}

bool write_measurement(const MeasurementRecord& r, int32_t record_no, const char* open_error) {
  if (!valid_record_no(record_no)) {
    file_error(broken());
    return false;
  }
  dos::File* fp = dos::fopen(kFileName, "rb+");
  // A file that is not there is made for the record (mode 0600, whole or
  // not at all); one that is there but cannot be opened is left alone.
  if (fp == nullptr && dos::last_error() == dos::kFileNotFound) fp = dos::fopen(kFileName, "wb");
  if (fp == nullptr) {
    file_error(open_error);
    return false;
  }
  bool ok = complete_last_record(fp, record_no) && seek_record(fp, record_no) &&
            dos::fwrite(&r, sizeof r, 1, fp) == 1;
  // A write that only the close finds failed is a failed write too.
  if (dos::fclose(fp) != 0) ok = false;
  if (!ok) file_error(broken());
  return ok;
}

bool kakikomi(int32_t record_no) {
  return write_measurement(DUZ, record_no, pc98::sj("ＤＵＺファイルのopen異常"));
}

}  // namespace records
