/*
 * Loads the patient master into a caller's table one record at a time and sees to it that a
 * measurement file exists; neither function keeps state between calls.
 */
#include "records/patient_files.h"

#include <cstdio>

#include "pc98/charset.h"
#include "pc98/dos.h"
#include "records/file_msg.h"

namespace records {

namespace dos = pc98::dos;

int32_t read_patient_file(PatientRecord* table, int32_t count, bool* more) {
  if (more) *more = false;
  if (count > PATIENT_SLOTS) count = PATIENT_SLOTS;
  dos::File* fp = dos::fopen("VESKO060.dat", "rb");
  if (fp == nullptr) {
    file_error(pc98::sj("患者マスターファイルのopen異常"));
    return 0;
  }
  int32_t i = 0;
  for (; i < count; ++i) {
    if (dos::fseek(fp, long(i) * long(sizeof(PatientRecord)), SEEK_SET) != 0 ||
        dos::fread(&table[i], sizeof(PatientRecord), 1, fp) != 1) {
      file_error(pc98::sj("患者マスターファイルが異常です"));
      break;
    }
  }
  // After a load that stopped early, more stays false. After a full one, a single byte read just
  // past the last record decides: for count 100 that is offset 17800.
  if (more && i == count) {
    char b;
    *more = dos::fseek(fp, long(count) * long(sizeof(PatientRecord)), SEEK_SET) == 0 &&
            dos::fread(&b, 1, 1, fp) == 1;
  }
  dos::fclose(fp);
  return i;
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
