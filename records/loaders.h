// The loaders of the programs that show or print one patient's measurements
// (the measurement entry, the two chart programs, the table printer): the
// joint-motion master, the front-end digit and the patient count, and the
// patient table, each read once at start into the program's global tables.
// Where the programs differ, LoaderOptions says how.
#pragma once

#include <cstdint>
#include <span>

#include "console/input_loop.h"
#include "masters/master_records.h"
#include "records/file_msg.h"
#include "records/patient.h"

namespace records {

// The tables the loaders fill; all zero until read.
extern masters::JointMotionRecord SETU[masters::kJointRows];
extern masters::BasicMasterRecord KI_M;
extern PatientRecord KAN_BUF[PATIENT_SLOTS];
extern int32_t patient_count;    // patients in KAN_BUF; 0 when not read
extern int16_t code_field_type;  // front-end mode of the patient-code field
extern int32_t found_patient;    // position + 1 of the last patient found, 0 none
extern char S[kCodeLen + 1];     // the search key

struct LoaderOptions {
  // Read the basic master VESKO010.dat into KI_M first; when it cannot be
  // read the joint master is not read either (chart programs, printer).
  bool basic_master = false;
  // Copy the right-justified normal value over bytes 12-15 of the motion
  // name, so that bytes 0-15 are the row's display text (entry, printer).
  bool normal_into_name = true;
  // End that display text with a NUL in byte 16 (printer).
  bool nul_after_text = false;
  // Right-justify the normal value within bytes 22-25 (all but the master
  // printer, which prints it as stored).
  bool justify_normal = true;
  // End the record's texts for the master list: a NUL in bytes 14, 19, 21
  // and 26, so that the name is at most 14 bytes, the group and kind codes
  // one-character texts and the normal value at most 4 bytes.
  bool end_texts = false;
};

// The joint-motion master into SETU (130 records of VESKO020.dat), each
// record's normal value right-justified in bytes 22-25 unless told not to.
void setu_read_file(const LoaderOptions& options = {});
// Record i of the joint-motion file open in the loader into SETU[i]; false
// (the message shown, the file closed) when it cannot be read whole.
bool setu_yomi(int32_t i);

// Reads the front-end digit of VESKOkan.dat (into code_field_type and every
// field of `fields` whose mode is 1) and returns the patient count of
// VESKO061.dat: 0 when either file cannot be opened, and never more than the
// slots of KAN_BUF nor less than 0.
int32_t ix_read(std::span<mjinl::InputField> fields = {});
// The patient count that an opened VESKO061.dat gives the table: at most
// its slots; a text that is no number, or a negative one, shows the index
// message and gives 0.
int32_t table_count(const DecimalFile& count);

// Records 0 to patient_count - 1 of VESKO060.dat into KAN_BUF. When the
// load stops early, patient_count becomes the number of records read, so
// that no slot that was not read is ever searched or listed.
void read_file();
// Record i of the patient file open in the loader into KAN_BUF[i]; false
// (the message shown, the file closed) when it cannot be read whole.
bool yomi(int32_t i);

// The lower-bound search of key among the patients of KAN_BUF; sets
// found_patient.
int32_t kensa(const char* key);

// The patient of the code typed into text, as the viewing programs look it
// up: the code is normalised and shown over the field at (column, row), at
// most len bytes; a patient that holds it is taken at once, else the pick
// list opens at the nearest code (ESC takes the highlighted patient too,
// there being no new patient to enter, and the second header row says
// nothing of ESC) and the screen is restored behind it. Returns the
// patient's index in KAN_BUF, with found_patient set; -1 when there are no
// patients, the screen restored and the code shown again.
int32_t choose_patient(char* text, int column, int row, int len);

}  // namespace records
