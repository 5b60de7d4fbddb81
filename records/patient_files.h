// Loading the patient master VESKO060.dat into a patient table: the same
// loader for the registry and for the programs that only read patients.
#pragma once

#include <cstdint>

#include "records/patient.h"

namespace records {

// Reads records 0 to count - 1 of VESKO060.dat into table (count at most
// PATIENT_SLOTS). Shows "患者マスターファイルのopen異常" when the file cannot
// be opened, "患者マスターファイルが異常です" when a record cannot be read
// (the load stops there). Returns the number of records read. `more`, when
// given, tells whether the file holds bytes beyond the count records.
int32_t read_patient_file(PatientRecord* table, int32_t count, bool* more = nullptr);

// Creates an empty VESKO080.dat when there is none at all (the first start,
// before any patient); an existing measurement file is never emptied. False
// when it could not be created.
bool create_measurement_file();

}  // namespace records
