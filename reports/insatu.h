// VESKO090, the table printer: one patient's range-of-motion tables, one
// table per body-part group, chosen with '1' in five fields and printed
// with f-1.
#pragma once

#include <cstdint>

#include "console/input_loop.h"
#include "records/measurement.h"
#include "records/measurement_file.h"

namespace reports::insatu {

inline constexpr int kGroups = 5;
inline constexpr int kValueColumns = 20;  // 0-9 left, 10-19 right
inline constexpr int kCodeColumn = 20, kCodeRow = 2, kCodeLen = 8;
inline constexpr int kNameColumn = 30;

// The value texts of the loaded patient: column c < 10 the left values of
// date slot c, 10 + k the right values of slot k; row j joint record j.
extern char print_cells[kValueColumns][records::JOINT_ROWS][records::kCellBytes];
extern char heading_chart_no[9];
extern char heading_name[15];
extern char print_choice[kGroups][2];
extern char code_buf[kCodeLen + 1];
extern mjinl::InputField field_tbl[kGroups];

// The patient.
void code_nyuryoku();
void kensaku();
void hyoji0(int32_t pos);
void hyoji();

// The loop and its keys.
int ue_ya(int f);
int hidari_ya(int f);
int tobisaki(int f, int key);
inline constexpr int kAfterPrint = 100;
inline constexpr int kAfterCode = 101;
int func_proc(int key);
void nyuryoku();

// The print run and the five table printers.
void insatu();
void jousi_pri();
void syusi_pri();
void kasi_pri();
void sokusi_pri();
void taikan_pri();

// The whole program: buffers, form, loaders, the loop; back to the menu.
int run();

}  // namespace reports::insatu
