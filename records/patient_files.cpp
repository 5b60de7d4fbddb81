#include "records/patient_files.h"

#include <cstdio>

#include "pc98/charset.h"
#include "pc98/dos.h"
#include "records/file_msg.h"

namespace records {

namespace dos = pc98::dos;

namespace {

constexpr long kRecordBytes = long(sizeof(PatientRecord));

const char* open_error() { return pc98::sj("患者マスターファイルのopen異常"); }
const char* file_broken() { return pc98::sj("患者マスターファイルが異常です"); }

// Records 0 to count - 1 from the open file into table; stops at the first
// that cannot be read, with the message. Returns the number read.
int32_t read_records(dos::File* fp, PatientRecord* table, int32_t count) {
  for (int32_t i = 0; i < count; ++i) {
    if (dos::fseek(fp, long(i) * kRecordBytes, SEEK_SET) != 0 ||
        dos::fread(&table[i], sizeof(PatientRecord), 1, fp) != 1) {
      file_error(file_broken());
      return i;
    }
  }
  return count;
}

}  // namespace

int32_t read_patient_file(PatientRecord* table, int32_t count) {
  if (count > PATIENT_SLOTS) count = PATIENT_SLOTS;
  dos::File* fp = dos::fopen("VESKO060.dat", "rb");
  if (fp == nullptr) {
    file_error(open_error());
    return 0;
  }
  int32_t got = read_records(fp, table, count);
  dos::fclose(fp);
  return got;
}

PatientFileLoad read_all_patients(PatientRecord* table, int32_t limit) {
  PatientFileLoad load;
  dos::File* fp = dos::fopen("VESKO060.dat", "rb");
  if (fp == nullptr) {
    load.missing = dos::last_error() == dos::kFileNotFound;
    load.whole = load.missing;
    if (!load.missing) file_error(open_error());
    return load;
  }
  long size = dos::fseek(fp, 0, SEEK_END) == 0 ? dos::ftell(fp) : -1;
  if (size < 0) {
    file_error(file_broken());
    dos::fclose(fp);
    return load;
  }
  const long stored = size / kRecordBytes;
  const int32_t count = stored < limit ? int32_t(stored) : limit;
  load.records = read_records(fp, table, count);
  if (load.records == count) {
    // What the table cannot hold: records past it, a partial last record.
    const long rest = size - long(count) * kRecordBytes;
    if (rest > 0) {
      file_error(file_broken());
      if (rest <= kMaxPatientTail) {
        load.tail.resize(size_t(rest));
        load.whole = dos::fseek(fp, long(count) * kRecordBytes, SEEK_SET) == 0 &&
                     dos::fread(load.tail.data(), 1, load.tail.size(), fp) == load.tail.size();
      }
      if (!load.whole) load.tail.clear();
    } else {
      load.whole = true;
    }
  }
  dos::fclose(fp);
  return load;
}

// True also covers a file that exists but would not open.
bool create_measurement_file() {
  if (dos::File* probe = dos::fopen("VESKO080.dat", "rb")) {
    dos::fclose(probe);
    return true;
  }
  // Only a file that is not there is made: one that exists but cannot be
  // opened is left alone.
  if (dos::last_error() != dos::kFileNotFound) return true;
  dos::File* fp = dos::fopen("VESKO080.dat", "w");
  return fp != nullptr && dos::fclose(fp) == 0;
}

}  // namespace records
