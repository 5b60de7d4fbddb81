// VESKO100, the left/right balance chart (module BALANCE): for one
// examination date every motion pair of a body-part group (or the fifteen
// motion categories), the left side at the left of the screen and the right
// side at the right, each bar against the pair's normal range.
#pragma once

#include <cstdint>

#include "charts/frame.h"
#include "charts/rules.h"

namespace charts::balance {

extern char date_text[kTextBytes];
extern char head_group[7];
extern char head_date[9];
extern BalanceRow rows[kRowSlots];
extern int16_t row_count;
extern int16_t chart_page;

const ChartProgram& program();

// The form.
void hyoji();
bool check(int i);

// The chart screen and its parts.
void grafu();
void data_suu();
void text_hyoji();
void grafu_line();
void seijouti();
void jissokuti();

// Where a value lies: the first motion left of a chart's zero line, the
// second right of it (right: the right chart).
int x_first(int v, bool right);
int x_second(int v, bool right);

}  // namespace charts::balance
