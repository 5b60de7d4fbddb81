// The code-table editor: one source, built as VESKO050 (departments),
// VESKO030 (occupations) and VESKO040 (diseases). Twenty entries of a code,
// a name and a classification, shown in a left and a right block of ten.
#pragma once

#include "console/input_loop.h"
#include "masters/master_records.h"

namespace ka {

inline constexpr int kFields = masters::kCodeRecords * 3;
inline constexpr int kTextBytes = 34;

// What tells the three builds apart.
struct Build {
  const char* program;   // "VESKO050"
  const char* form_cmd;  // "vesko005 vesko050.scr"
  const char* file;      // "VESKO050.dat"
  const char* word;      // the master word of the messages, as UTF-8
};
extern const Build kBuild;

extern masters::CodeMasterRecord DAT_BUF[masters::kCodeRecords];
extern char texts[kFields][kTextBytes];
extern long rec_count;
extern char S[5];
extern mjinl::InputField fields[kFields];

void syoki();     // the program's data as at start
void read_file();
void hyoji();
int nyuryoku();   // the input loop; it does not return
int kensa(const char* key);
int kensaku(int r);
void touroku();
void write_file();
int func_proc(int k);
int tobisaki(int i, int k);

int run();

}  // namespace ka
