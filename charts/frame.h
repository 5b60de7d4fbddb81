// The frame both chart programs are built on: start-up with the two screen
// buffers, the form of four fields and its input loop, the patient choice
// and loading, the graph screen's key read and its way back to the form,
// and the hard copy. What differs between the recovery graph and the
// balance chart is told by a ChartProgram.
#pragma once

#include <cstdint>

#include "console/input_loop.h"

namespace charts {

inline constexpr int kFields = 4;
inline constexpr int kTextBytes = 10;
inline constexpr int kCodeColumn = 16, kCodeRow = 4, kCodeLen = 8;
inline constexpr int kPromptRow = 19;

// The texts of the four fields (field 3 is the program's own) and the copy
// of the code that is searched.
extern char code_text[kTextBytes];
extern char group_text[kTextBytes];
extern char kind_text[kTextBytes];
extern char search_text[41];
// The loaded patient, for the chart's heading.
extern char head_chart_no[9];
extern char head_name[17];
extern int32_t loaded_record_no;
extern mjinl::InputField field_tbl[kFields];

struct ChartProgram {
  const char* name;          // "VESKO110", as the program boots
  const char* form_command;  // "vesko005 vesko110.scr"
  bool normal_into_name;     // the joint master's display text as the entry builds it
  mjinl::InputField field3;  // the fourth field: where it stands, its length
  char* field3_text;         // and its text
  int (*prepare)(int i);     // before an edit (null: none)
  void (*normalize)(int i);  // after the blank-fill (null: none)
  bool (*check)(int i);      // fields 1-3; false: the message is shown
  void (*hyoji)();           // the form values
  void (*grafu)();           // the chart screen (f-1)
  int (*up_from)(int i, int to);  // the result of the up move (null: as it is)
};

// The program in force (set by run_chart).
const ChartProgram& program();
void set_program(const ChartProgram& p);

// The whole program after pc98::boot: graphics on, the buffers, the form,
// the loaders, then the input loop (returns only when a failed allocation
// could not go back to the menu either).
int run_chart(const ChartProgram& p);

void graph_on();
// The input loop of the form; the run ends in it, through f-5.
void nyuryoku();
int func_proc(int k, int i);
int tobisaki(int i, int k);

void code_nyuryoku();
void kensaku();
void hyoji0(int32_t index);

// The group and kind numbers the form's texts read.
int group_number();
int kind_number();

// The graph screen: the code check before drawing ("患者コードを入力して下さい"
// when it is empty; false), the key read that ends on RETURN (f-1 prints a
// hard copy and reads again) and the way back to the form.
bool code_given();
void graph_keys();
void leave_graph();

// The hard copy of the screen through VESKO101, with the caption on row 19
// and the prompt line put back afterwards.
void gcopy();
// The prompt line of the graph screens on row 19.
void prompt_line();

}  // namespace charts
