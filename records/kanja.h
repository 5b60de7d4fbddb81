// VESKO060, the patient registry (module KANJA): one form of 14 fields on
// which a patient is looked up by code, changed and saved (f-1), deleted
// (f-3) or registered anew; f-5 goes back to the menu.
#pragma once

#include <cstdint>

#include "console/input_loop.h"
#include "records/measurement.h"
#include "records/patient.h"

namespace kanja {

inline constexpr int kFields = 14;
inline constexpr int kFieldBytes = 62;

extern records::PatientRecord DAT_BUF[records::PATIENT_SLOTS];
extern int32_t patient_count;
extern int32_t found_patient;    // table index + 1 of the chosen patient, 0 none
extern int32_t shown_record_no;  // record_no of the patient shown or last saved
extern int32_t next_record_no;
extern char S[sizeof(records::PatientRecord)];
extern records::MeasurementRecord DUZ;
extern char field_buf[kFields][kFieldBytes];
extern mjinl::InputField field_tbl[kFields];

// Patient files.
int32_t ix_read();
void ix_write(int32_t n);
void read_file();
bool write_file();  // true when both files were rewritten whole
void comsort(int32_t n);  // the first n patients into code order

// Lookups and display.
int32_t kensa(const char* key);  // lower bound in DAT_BUF; sets found_patient
void kensaku();
void syo_kensaku();
void byo_kensaku();
void ka_kensaku();
void hyoji(int32_t pos);
void syoki();

// Saving and deleting.
void touroku();
void duz_kaki(int32_t record_no);
void sakujo();

int func_proc(int key, int field);
bool field_proc(int field, int key);
void nyuryoku();

int run();

}  // namespace kanja
