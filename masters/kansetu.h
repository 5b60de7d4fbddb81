// VESKO020, the joint-motion master editor: 130 joint motions on 10 pages
// of 13 rows, each row a name, a body-part group, a motion kind and a
// normal value.
#pragma once

#include "console/input_loop.h"
#include "masters/master_records.h"

namespace kansetu {

inline constexpr int kPageRows = 13;
inline constexpr int kPages = 10;
inline constexpr int kFields = kPageRows * 4;
inline constexpr int kSlotBytes = 18;

extern masters::JointMotionRecord DAT_BUF[masters::kJointRows];
// Slot 0 the name, 1 the group code, 2 the kind code, 3 the normal value.
extern char edit_rows[masters::kJointRows][4][kSlotBytes];
extern int page;
extern int rows_locked;
extern long rec_count;
extern mjinl::InputField fields[kFields];

void syoki();       // the program's data as at start
void mj_kime();     // the field table and the front-end choice
void read_file();
void hyoji();
int nyuryoku();     // the input loop; it does not return
int func_proc(int k, int i);
void sakujo(int p);
void sounyu(int p);
void zen_page();
void ji_page();
void touroku();
void write_file();
int hidari_ya(int i);
int tobisaki(int i, int k);

void right_justify(char* v);
void left_justify(char* v);

int run();

}  // namespace kansetu
