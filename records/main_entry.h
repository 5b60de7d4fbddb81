// VESKO080, the measurement entry: one patient's record as a grid of three
// examination dates of the left side and the same three of the right side
// across, twelve joint rows down, scrolling over all 130 rows and ten date
// slots; f-1 writes the record back in place.
#pragma once

#include <cstdint>

#include "console/input_loop.h"
#include "records/measurement_file.h"

namespace records::entry {

inline constexpr int kFields = 72;
inline constexpr int kBlockRows = 12;       // grid rows of a block
inline constexpr int kValueColumns = 20;    // 0-9 left, 10-19 right
inline constexpr int kMaxTopRow = JOINT_ROWS - kBlockRows;  // 118
inline constexpr int kMaxFirstCol = DATE_SLOTS - 3;         // 7

extern char value_cells[kValueColumns][JOINT_ROWS][kCellBytes];
extern int32_t shown_record_no;
extern int16_t top_row;
extern int16_t first_col;
extern int16_t cur_field;
extern char code_buf[9];
extern mjinl::InputField field_tbl[kFields];

// The value column and joint row that field f shows, and its cell.
int value_column(int f);
int joint_row(int f);
char* cell(int f);

// The grid.
void hyoji0(int32_t pos);  // load patient pos of KAN_BUF and show it
void hyoji();              // dates, motion texts and the 72 cells
void reverce(int f);       // the highlight to field f

// The moves with edge scrolling, and the other side.
int ue_ya(int f);
int sita_ya(int f);
int migi_ya(int f);
int hidari_ya(int f);
int sayuu(int f);
int tobisaki(int f, int key);

// Function keys and the save.
inline constexpr int kActionNone = 0;
inline constexpr int kActionSame = 101;
inline constexpr int kActionBlockTop = 106;
inline constexpr int kActionCodeEntry = 100;
int func_proc(int key, int f, int* next);
void touroku();

// Date columns and paging.
void hi_nyuryoku(int f);
void sounyuu(int f);
void sakujo(int f);
void zenpage(int f);
void jipage(int f);
void roll_up();
void roll_down();

// The code entry and the patient choice.
void code_nyuryoku();
void kensaku();

// The cell edit steps of the loop.
void left_align(char* c);
void normalize_cell(char* c);
bool check_cell(const char* c);

// The whole program after its form is drawn and saved: loaders, then the
// code entry and the grid for the rest of the run.
void nyuryoku();

}  // namespace records::entry
