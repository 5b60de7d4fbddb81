// VESKO070, the master printer: the basic master, the joint motions, the
// three code tables and the patient master, each chosen with '1' in one of
// six fields and printed with f-1.
#pragma once

#include <cstdint>

#include "console/input_loop.h"
#include "records/patient.h"

namespace reports::maspri {

inline constexpr int kLists = 6;

extern records::PatientRecord DAT_BUF[records::PATIENT_SLOTS];
extern int32_t patient_count;
extern char print_choice[kLists][62];
extern mjinl::InputField field_tbl[kLists];
extern const char* prn_f;

// The loaders as this program has them.
void mas_yomi();
void ki_yomi();
void setu_read_file();
int32_t ix_read();
void read_file();

// The screen and the loop.
void hyoji();
int func_proc(int key);
void nyuryoku();

// The print run and the six lists.
void insatu();
void kihon_insatu();
void kansetu_insatu();
void syokusyu_insatu();
void byoumei_insatu();
void jusinka_insatu();
void kanja_insatu();

// The whole program: form, loaders, the loop.
int run();

}  // namespace reports::maspri
