/*
 * Draws a chart of paired motions for one examination date, and checks and shows the form fields
 * that select it. The form hooks turn the typed texts into a group, a kind and a date slot, and
 * keep the heading texts in step. For the chart, grafu first has data_suu fill the shared rows and
 * row_count; the text, grid, normal ranges and measured bars are then drawn from them. A row takes
 * 20 dots from y = 80 down, level with its text line r + 4.
 */
#include "charts/balance.h"

#include <cstdio>
#include <cstring>

#include "charts/draw.h"
#include "console/mjinl.h"
#include "pc98/charset.h"
#include "pc98/glib.h"
#include "records/measurement_file.h"

namespace charts::balance {

using namespace mjinl;
namespace glib = pc98::glib;
using records::DUZ;
using records::MISSING_VALUE;

// The typed slot number, not a date; check(3) rewrites it as the slot really used.
char date_text[kTextBytes] = "0";
char head_group[7];
char head_date[9];
// Refilled by data_suu for each page; only the first row_count entries count, and jissokuti
// changes them while drawing.
BalanceRow rows[kRowSlots];
int16_t row_count = 0;
int16_t chart_page = 0;

namespace {

// Zero lies at 200 * 0.53 = 106 in the left chart and at 416 + 106 = 522 in the right one, where
// grafu_line draws its zero lines.
constexpr double kDotsPerUnit = 0.53;
constexpr double kRightChart = 416.0;

// Labels of a number beyond the table show as the blank entry 0.
const char* group_label(int n) {
  static const char* const kLabels[7] = {"    ", "上肢", "手指", "下肢", "足趾", "体幹", "総合"};
  return pc98::sj(kLabels[n >= 0 && n < 7 ? n : 0]);
}

// The date slot the date field names (a single digit; anything else is 0).
int date_index() {
  int d = leading_number(date_text);
  return d >= 0 && d < records::DATE_SLOTS ? d : 0;
}

void set_head_group(const char* label) {
  // Cleared first, so a shorter label leaves nothing of the old one; the copy stops at 6 bytes and
  // the seventh stays zero.
  std::memset(head_group, 0, sizeof head_group);
  std::memcpy(head_group, label, strnlen(label, 6));
}
void set_head_date(const records::DateSlot& s) {
  std::memset(head_date, 0, sizeof head_date);
  std::memcpy(head_date, s.text, 8);
}

bool relative_kind() { return kind_number() == 2; }

const ChartProgram kProgram = {
    "VESKO100", "vesko005 vesko100.scr", true, {16, 10, 1, 0, 0xA835}, date_text,
    nullptr,    nullptr,                 check, hyoji,                  grafu,     nullptr};

}  // namespace

const ChartProgram& program() { return kProgram; }

// The sum is truncated once, after the chart's offset is added: 90 gives 58 on the left (58.3) and
// 474 on the right (474.3).
int x_first(int v, bool right) { return coord((200.0 - v) * kDotsPerUnit + (right ? kRightChart : 0.0)); }
int x_second(int v, bool right) { return coord((200.0 + v) * kDotsPerUnit + (right ? kRightChart : 0.0)); }

// --- The form ------------------------------------------------------------------

void hyoji() {
  print(16, 6, group_text, 1);
  print(16, 8, kind_text, 6);
  print(16, 10, date_text, 8);
  const char* label = group_label(group_number());
  print(18, 6, label, 6);
  print(18, 8, kind_label(kind_number()), 6);
  const records::DateSlot& slot = DUZ.dates[date_index()];
  print(18, 10, slot.text, 8);
  set_head_group(label);
  set_head_date(slot);
  color("0", "33");
  static constexpr int kColumns[5] = {17, 29, 41, 53, 65};
  for (int d = 0; d < records::DATE_SLOTS; ++d) print(kColumns[d % 5], 12 + d / 5, DUZ.dates[d].text, 8);
}

// False refuses the entry after a message. An accepted field also updates its label on the form,
// and a group or date its heading text; other field numbers pass unchecked.
bool check(int i) {
  switch (i) {
    case 1: {
      const int g = group_number();
      if (g < 1 || g > 6) {
        err_msg(pc98::sj("1 ～ 6 を入力して下さい"));
        return false;
      }
      print(18, 6, group_label(g), 6);
      set_head_group(group_label(g));
      return true;
    }
    case 2: {
      const int k = kind_number();
      if (k < 1 || k > 2) {
        err_msg(pc98::sj("1 2 を入力して下さい"));
        return false;
      }
      print(18, 8, kind_label(k), 6);
      return true;
    }
    case 3: {
      const int d = date_index();
      const records::DateSlot& slot = DUZ.dates[d];
      // A slot whose text starts below '0', such as a blank or a zero byte, counts as having no
      // examination.
      if (uint8_t(slot.text[0]) < uint8_t('0')) {
        err_msg(pc98::sj("データが有りません"));
        return false;
      }
      // An out-of-range number was read as slot 0, so the field is rewritten to agree with the
      // date shown.
      std::snprintf(date_text, sizeof date_text, "%d", d);
      print(18, 10, slot.text, 8);
      set_head_date(slot);
      return true;
    }
    default:
      return true;
  }
}

// --- The chart screen ---------------------------------------------------------------

void grafu() {
  if (!code_given()) return;
  chart_page = 0;
  for (;;) {
    glib::clear_screen(3);
    cls();
    // This must come first, since the steps below read rows and row_count. The normal ranges also
    // have to precede jissokuti, which draws the measured bars over them.
    data_suu();
    text_hyoji();
    grafu_line();
    seijouti();
    jissokuti();
    graph_keys();
    // The hand and fingers have a second page.
    if (group_number() != 2 || chart_page == 1) break;
    chart_page = 1;
  }
  leave_graph();
}

void data_suu() {
  cut_names();
  const int g = group_number(), k = date_index();
  // The heading names the group and the date drawn, also ones the form has
  // not accepted yet.
  set_head_group(group_label(g));
  set_head_date(DUZ.dates[k]);
  if (g == 6) {
    row_count = category_scan(k, rows);
    // The categories are shown as relative values: setting the kind here makes relative_kind()
    // true for text_hyoji, and the form field keeps the 2 afterwards.
    std::strcpy(kind_text, "2");
  } else if (g >= 1 && g <= 5) {
    row_count = group_scan(g, k, relative_kind(), chart_page, rows);
  } else {
    // A group number the form did not accept has no rows.
    row_count = 0;
  }
}

void text_hyoji() {
  const bool relative = relative_kind();
  color("0", "00");
  print(38, 0, pc98::sj("【                      】"), 26);
  print(40, 0, head_chart_no, 8);
  print(49, 0, head_name, 12);
  color("0", "36");
  print(64, 0, pc98::sj("検査日:"), 8);
  color("0", "00");
  print(71, 0, head_date, 8);
  color("0", "36");
  print(29, 2, pc98::sj("［    ］"), 8);
  color("0", "00");
  print(31, 2, head_group, 4);
  color("0", "33");
  print(39, 2, pc98::sj(relative ? "＜相対値 (％)＞" : "＜絶対値 (度)＞"), 15);
  print(11, 2, pc98::sj("（左）"), 6);
  print(62, 2, pc98::sj("（右）"), 6);
  color("0", "36");
  const char* scale = relative ? " 100   50    0    50    100" : " 180   90    0    90    180";
  print(0, 3, scale, 32);
  print(52, 3, scale, 32);
  color("0", "32");
  for (int r = 0; r < row_count; ++r) {
    print(28, r + 4, rows[r].first_name, 12);
    print(40, r + 4, rows[r].second_name, 12);
  }
  prompt_line();
}

void grafu_line() {
  glib::set_line_style(0x4444);
  glib::set_color(1);
  for (int r = 0; r < row_count; ++r) {
    scale_line(0, 20 * r + 90, 220, 20 * r + 90);
    scale_line(415, 20 * r + 90, 634, 20 * r + 90);
  }
  // The lower edge of the last row: three rows end at 20 * 7 = 140.
  const int bottom = 20 * (row_count + 4);
  // These are the places of 180 and 90 on either side of zero, as x_first and x_second compute
  // them, for the left chart and then the right.
  for (int x : {10, 58, 153, 201, 426, 474, 569, 617}) scale_line(x, 80, x, bottom);
  glib::set_color(7);
  glib::set_line_style(0x5555);
  // 318 parts the two columns of motion names; 106 and 522 are the zero lines.
  for (int x : {318, 106, 522}) scale_line(x, 80, x, bottom);
}

// Outlines each normal range over the full row height, so the measured bars, 4 dots shorter at top
// and bottom, stay visible inside it.
void seijouti() {
  glib::set_line_style(0xFFFF);
  glib::set_color(5);
  for (int r = 0; r < row_count; ++r)
    for (bool right : {false, true})
      glib::rectangle(x_first(rows[r].first_normal, right), 20 * r + 80, x_second(rows[r].second_normal, right),
                      20 * r + 100, false);
}

void jissokuti() {
  static constexpr uint8_t kSolid[8] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
  glib::set_color(6);
  glib::set_fill_mask(kSolid);
  glib::set_line_style(0xFFFF);
  for (int r = 0; r < row_count; ++r) {
    BalanceRow& row = rows[r];
    for (bool right : {false, true}) {
      // References into rows: a missing value is overwritten with 0, so a second call without
      // data_suu would take it for a measured zero.
      int16_t& a = right ? row.right_first : row.left_first;
      int16_t& b = right ? row.right_second : row.left_second;
      int missing = 0;
      if (a == MISSING_VALUE) {
        a = 0;
        missing = 1;
      }
      if (b == MISSING_VALUE) {
        b = 0;
        ++missing;
      }
      // Filled only when both motions were measured. With a first value of 90 and the second
      // missing, the left chart gets an empty box from 58 to the zero line at 106.
      glib::rectangle(x_first(a, right), 20 * r + 84, x_second(b, right), 20 * r + 96, missing == 0);
    }
  }
}

}  // namespace charts::balance
