// Loading the patient master VESKO060.dat into a patient table: the same
// loader for the registry and for the programs that only read patients.
#pragma once

#include <cstdint>
#include <vector>

#include "records/patient.h"

namespace records {

// Reads records 0 to count - 1 of VESKO060.dat into table (count at most
// PATIENT_SLOTS). Shows "患者マスターファイルのopen異常" when the file cannot
// be opened, "患者マスターファイルが異常です" when a record cannot be read
// (the load stops there). Returns the number of records read.
int32_t read_patient_file(PatientRecord* table, int32_t count);

// What a load of every record of VESKO060.dat found.
struct PatientFileLoad {
  int32_t records = 0;   // records read into the table
  bool missing = false;  // the file does not exist: it holds no patient
  bool whole = false;    // every byte the file holds was read, into the table or the tail
  // The bytes after the records the table holds (records past its limit, a
  // partial last record), to be written back after them.
  std::vector<char> tail;
};

// The most bytes past the table a load keeps for the saves.
inline constexpr long kMaxPatientTail = 1L << 20;

// Reads the whole records of VESKO060.dat, at most `limit`, into table,
// whatever the count file says, and keeps what comes after them in `tail`:
// the registry's load, which a save must be able to write back whole. Shows
// "患者マスターファイルのopen異常" when the file exists but cannot be
// opened, "患者マスターファイルが異常です" when a record cannot be read or
// when the file holds more than the table (a partial last record, more than
// `limit` records). `whole` is false when a byte could not be read or more
// than kMaxPatientTail bytes lie past the table. A file that does not exist
// shows nothing.
PatientFileLoad read_all_patients(PatientRecord* table, int32_t limit);

// Creates an empty VESKO080.dat when there is none at all (the first start,
// before any patient); an existing measurement file is never emptied. False
// when it could not be created.
bool create_measurement_file();

}  // namespace records
