// VESKO110, the recovery-over-time graph (module KAIFUKU): one motion pair,
// or one motion category, of the loaded patient over the examination
// dates, a bar a side for each date, scaled by the pair's normal values.
#pragma once

#include <cstdint>

#include "charts/frame.h"

namespace charts::kaifuku {

inline constexpr int kItems = 22;
inline constexpr int kPlotDates = 10;

// One plotted date.
struct PlotDate {
  char date_label[9];
  int16_t first_normal;
  int16_t second_normal;
  int16_t left_first;
  int16_t left_second;
  int16_t right_first;
  int16_t right_second;
};

extern char item_text[kTextBytes];
extern char head_item[13];
extern int16_t item_map[kItems + 1];  // index 1-22
extern int16_t item_count;
extern int16_t item_group;            // the group whose list item_map holds
extern PlotDate plot[kPlotDates];
extern int16_t plot_count;
extern int16_t scale_first, scale_second;

// Where item k (1-22) of the list stands.
struct CellPos {
  int column, row;
};
CellPos item_pos(int k);

const ChartProgram& program();

// The form.
void hyoji();
bool check(int i);

// The graph screen and its parts.
void grafu();
void data_suu();
void sougou(int c);
void grafu_line();
void text_hyoji();
void jissokuti();

// The 50 % label of a normal value s: s div 2, ".5" when s is odd,
// right-aligned in 4 characters (into out, at least 16 bytes).
void half_label(int s, char* out);

}  // namespace charts::kaifuku
