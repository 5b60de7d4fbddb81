/*
 * Lets the user pick a motion pair or category from a list on the form and draws its values over
 * the examination dates as bars. hyoji rebuilds the list for the chosen group in item_map,
 * item_count and item_group, and check and grafu judge the typed item against it. For the graph,
 * data_suu (or sougou for group 6) first fills plot, plot_count and the two scale values;
 * grafu_line, text_hyoji and jissokuti then only read them. The scale and the bars work out the
 * same vertical mapping separately, so a change to one must be made in the other.
 */
#include "charts/kaifuku.h"

#include <cstdio>
#include <cstring>

#include "charts/draw.h"
#include "charts/rules.h"
#include "console/mjinl.h"
#include "pc98/charset.h"
#include "pc98/glib.h"
#include "records/loaders.h"
#include "records/measurement_file.h"

namespace charts::kaifuku {

using namespace mjinl;
namespace glib = pc98::glib;
using records::DUZ;
using records::MISSING_VALUE;
using records::SETU;

char item_text[kTextBytes] = "1";
char head_item[13];
// Slot 0 is unused, so that item numbers index it directly. For groups 1-5 an entry is the SETU
// row of the pair's first motion; for group 6 it is the label index 2c of category c.
int16_t item_map[kItems + 1];
int16_t item_count = 0;
int16_t item_group = 0;
PlotDate plot[kPlotDates];
int16_t plot_count = 0;
int16_t scale_first = 0, scale_second = 0;

namespace {

constexpr const char* kBlanks12 = "            ";
constexpr uint8_t kLeftPattern[8] = {0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55};
constexpr uint8_t kRightPattern[8] = {0x11, 0x22, 0x44, 0x88, 0x11, 0x22, 0x44, 0x88};

// The group accepted last; another group accepted puts the item back to 1.
int last_group = 1;

// Labels of a number beyond the table show as the blank entry 0.
const char* group_label(int n) {
  static const char* const kLabels[7] = {"      ", " 上肢 ", " 手指 ", " 下肢 ", " 足趾 ", " 体幹 ", "その他"};
  return pc98::sj(kLabels[n >= 0 && n < 7 ? n : 0]);
}

int item_number() { return leading_number(item_text); }
bool item_listed(int k) { return k >= 1 && k <= item_count; }

// The name of item k of the list in force (blanks for an item not listed).
const char* item_name(int k) {
  if (!item_listed(k)) return kBlanks12;
  if (item_group == 6) return category_label(item_map[k]);
  return SETU[item_map[k]].name;
}

void set_head_item(const char* name) {
  // At most 12 bytes are copied into the cleared 13, so a NUL always ends the heading.
  std::memset(head_item, 0, sizeof head_item);
  std::memcpy(head_item, name, strnlen(name, 12));
}

void show_item_name() {
  const char* name = item_name(item_number());
  print(18, 10, name, 12);
  set_head_item(name);
}

// A right-aligned number is edited left-aligned and shown right-aligned.
void left_align_item() {
  // " 5" becomes "5 ", while "12" is left alone.
  if (item_text[0] == ' ') {
    item_text[0] = item_text[1];
    item_text[1] = ' ';
  }
}
void right_align_item() {
  // A one-digit text ends in a blank or a NUL, and both are handled: "5" becomes " 5". Two digits
  // stay as they are.
  if (item_text[1] == ' ' || item_text[1] == 0) {
    item_text[1] = item_text[0];
    item_text[0] = ' ';
  }
}

// Returning 3 for 2 makes the input loop skip the kind field on the way down; up_from does the
// same on the way up by turning 2 into 1.
int prepare(int i) {
  if (i == 2) i = 3;  // the kind is never edited here
  if (i == 3) left_align_item();
  return i;
}

void normalize(int i) {
  if (i == 3) right_align_item();
}

int up_from(int /*i*/, int to) { return to == 2 ? 1 : to; }

bool dated(const records::DateSlot& s) { return s.text[0] != ' ' && s.text[0] != 0; }

void set_label(PlotDate& p, const records::DateSlot& s) {
  std::memset(p.date_label, 0, sizeof p.date_label);
  std::memcpy(p.date_label, s.text, 8);
}

// The refusal of an item outside the list in force, with the item
// field's messages.
bool item_ok(int k) {
  // A blank item reads as 0 and gets the range message; a number within 1-22 but past the end of
  // the list gets the no-data message.
  if (k < 1 || k > kItems) {
    err_msg(pc98::sj("1 ～ 22 を入力して下さい"));
    return false;
  }
  if (k > item_count) {
    err_msg(pc98::sj("データが有りません"));
    return false;
  }
  return true;
}

void hline(int y) { scale_line(32, y, 624, y); }

// A label beside the scale, when its row lies on the screen.
void scale_label(int row, const char* text) {
  if (row >= 0 && row < 20) print(0, row, text, 4);
}

// One side's bar of plotted date i and its joining lines.
struct Point {
  bool set = false;
  int x = 0, y = 0;
};
// Draws from the first motion's value a (up from the zero level) to the second's value b (down
// from it). The range n1 + n2 is spread over 200 dots, from y 310 up to y 110. With both normals
// 100, a = 50 gives 75 % and y 160, b = 25 gives 37.5 % and y 235, and the zero level is y 210.
// The caller must make sure that n1 + n2 is not 0. The two points carry the joining lines from one
// date to the next.
void side_bar(int i, int x0, int16_t a, int16_t b, int colour, const uint8_t* pattern, uint16_t join,
              Point& first, Point& second) {
  const PlotDate& d = plot[i];
  const bool ma = a == MISSING_VALUE, mb = b == MISSING_VALUE;
  const double n1 = d.first_normal, n2 = d.second_normal;
  // A missing value is drawn as 0, so that end of the bar lies on the zero level.
  const int y_top = coord((n2 + (ma ? 0 : a)) * 100 / (n1 + n2) * -2 + 310);
  const int y_bottom = coord((n2 - (mb ? 0 : b)) * 100 / (n1 + n2) * -2 + 310);
  glib::set_line_style(0xFFFF);
  glib::set_color(colour);
  glib::set_fill_mask(pattern);
  // The fill needs both values; with one missing only the outline appears, as in the legend's
  // third box.
  if (!ma && !mb) glib::rectangle(x0, y_top, x0 + 8, y_bottom, true);
  glib::rectangle(x0, y_top, x0 + 8, y_bottom, false);
  glib::set_line_style(join);
  if (!ma && first.set) {
    // The line runs from the right edge of the last bar that had this value to the left edge of
    // this one.
    glib::move_to(first.x, first.y);
    glib::line_to(x0, y_top);
  }
  if (!mb && second.set) {
    glib::move_to(second.x, second.y);
    glib::line_to(x0, y_bottom);
  }
  // After a missing value the earlier point stays: the line passes over it.
  if (!ma) first = {true, x0 + 8, y_top};
  if (!mb) second = {true, x0 + 8, y_bottom};
}

const ChartProgram kProgram = {
    "VESKO110", "vesko005 vesko110.scr", false, {15, 10, 2, 0, 0xA835}, item_text,
    prepare,    normalize,               check, hyoji,                   grafu,     up_from};

}  // namespace

CellPos item_pos(int k) {
  static constexpr int kColumns[4] = {18, 34, 49, 64};
  // Items 1-6 fill the right three places of rows 10 and 11, the rest all
  // four places of rows 12-15.
  if (k <= 6) return {kColumns[1 + (k - 1) % 3], 10 + (k - 1) / 3};
  return {kColumns[(k - 7) % 4], 12 + (k - 7) / 4};
}

const ChartProgram& program() { return kProgram; }

// --- The form ------------------------------------------------------------------

void hyoji() {
  print(16, 6, group_text, 1);
  print(16, 8, kind_text, 1);
  right_align_item();
  print(15, 10, item_text, 2);
  const int g = group_number();
  print(18, 6, group_label(g), 6);
  print(18, 8, kind_label(kind_number()), 6);

  color("0", "33");
  // The list is rebuilt on every call, and show_item_name at the end depends on it. A group
  // outside 1-6 leaves it empty, so item_ok then refuses every item.
  item_count = 0;
  item_group = int16_t(g);
  if (g == 6) {
    // Only the even label, the first motion of each category, is listed: item 3 is category 2 with
    // label 4.
    for (int c = 0; c < kCategories; ++c) {
      ++item_count;
      CellPos at = item_pos(item_count);
      print(at.column, at.row, category_label(2 * c), 12);
      item_map[item_count] = int16_t(2 * c);
    }
  } else if (g >= 1 && g <= 5) {
    // A group of more than 22 pairs lists its first 22.
    for (int j = 0; j + 1 < masters::kJointRows && item_count < kItems; j += 2)
      if (group_of(SETU[j]) == g) {
        ++item_count;
        CellPos at = item_pos(item_count);
        print(at.column, at.row, SETU[j].name, 12);
        item_map[item_count] = int16_t(j);
      }
  }
  // The unused places are blanked because a longer list of another group may still stand there.
  for (int k = item_count + 1; k <= kItems; ++k) {
    CellPos at = item_pos(k);
    print(at.column, at.row, kBlanks12, 12);
  }
  color("0", "00");
  show_item_name();
}

bool check(int i) {
  if (i == 1) {
    const int g = group_number();
    if (g < 1 || g > 6) {
      err_msg(pc98::sj("1 ～ 6 を入力して下さい"));
      return false;
    }
    // The item number belongs to the old group's list, so it goes back to 1. This must come before
    // hyoji, which prints the item and looks up its name.
    if (g != last_group) {
      std::strcpy(item_text, "1");
      last_group = g;
    }
    hyoji();
    return true;
  }
  if (i == 3) {
    const int k = item_number();
    if (!item_ok(k)) return false;
    // Writes back just the number that was read, so " 5" becomes "5"; normalize or hyoji aligns it
    // to the right again.
    std::snprintf(item_text, sizeof item_text, "%d", k);
    show_item_name();
  }
  return true;
}

// --- The graph screen -------------------------------------------------------------

void grafu() {
  // Both checks come before the screen is cleared, so a refusal leaves the form as it was.
  if (!code_given()) return;
  // The graph draws an item of the list on the form, never one beyond it.
  if (!item_ok(item_number())) return;
  glib::clear_screen(3);
  cls();
  // Has to run before the three drawing steps, which take the dates and the scale from what it
  // stores.
  data_suu();
  grafu_line();
  text_hyoji();
  jissokuti();
  graph_keys();
  leave_graph();
}

void data_suu() {
  const int k = item_number();
  if (item_group == 6) {
    // Items count from 1 and categories from 0.
    sougou(k - 1);
    return;
  }
  // Ends the SETU names at 12 bytes before they are used as headings.
  cut_names();
  const int j = item_map[k];
  set_head_item(SETU[j].name);
  const int16_t n1 = normal_value(SETU[j]), n2 = normal_value(SETU[j + 1]);
  int i = 0;
  for (int d = 0; d < records::DATE_SLOTS; ++d) {
    // Undated slots take no place on the chart: with dates in slots 0, 1 and 3, slot 3 becomes
    // plotted date 2.
    if (!dated(DUZ.dates[d])) continue;
    PlotDate& p = plot[i++];
    set_label(p, DUZ.dates[d]);
    p.first_normal = n1;
    p.second_normal = n2;
    // limit_value passes MISSING_VALUE through, so side_bar can still tell a missing value from a
    // measured 0.
    p.left_first = limit_value(DUZ.left[d][j]);
    p.right_first = limit_value(DUZ.right[d][j]);
    p.left_second = limit_value(DUZ.left[d][j + 1]);
    p.right_second = limit_value(DUZ.right[d][j + 1]);
  }
  plot_count = int16_t(i);
  // The scale follows the pair also when no date is plotted.
  scale_first = n1;
  scale_second = n2;
}

void sougou(int c) {
  cut_names();
  int i = 0;
  for (int d = 0; d < records::DATE_SLOTS; ++d) {
    // The scan averages relative values and writes 0 over the missing values of its pairs in DUZ,
    // for undated slots as well.
    BalanceRow rows[kPageRows];
    category_scan(d, rows);
    // The dated slots are plotted in order, as in the pair graph.
    if (!dated(DUZ.dates[d])) continue;
    const BalanceRow& r = rows[c];
    PlotDate& p = plot[i++];
    set_label(p, DUZ.dates[d]);
    p.first_normal = r.first_normal;
    p.second_normal = r.second_normal;
    p.left_first = r.left_first;
    p.left_second = r.left_second;
    p.right_first = r.right_first;
    p.right_second = r.right_second;
  }
  plot_count = int16_t(i);
  // Both sides have the same full scale, so the zero level of a category graph is always at y 210.
  scale_first = scale_second = kFullScale;
}

void half_label(int s, char* out) {
  std::memset(out, 0, 16);
  std::memset(out, ' ', 4);
  std::snprintf(out, 16, "%d%s", s / 2, s % 2 != 0 ? ".5" : "");
  // Moves the text right until its fourth character is used: "45" for s = 90 becomes "  45" after
  // two moves, while "62.5" for s = 125 needs none. The limit of four moves ends the loop in every
  // case.
  for (int moves = 0; moves < 4 && (out[3] == ' ' || out[3] == 0); ++moves) {
    std::memmove(out + 1, out, 3);
    out[0] = ' ';
  }
}

void grafu_line() {
  const int s1 = scale_first, s2 = scale_second;
  const double t = double(s1) + s2;
  glib::set_line_style(0xFFFF);
  glib::set_color(2);
  scale_line(32, 90, 32, 330);
  scale_line(32, 330, 624, 330);
  // Without normal values (or with two that cancel out) there is no scale.
  if ((s1 == 0 && s2 == 0) || t == 0) return;

  const bool categories = item_group == 6;
  // Categories are labelled in percent although their scale value is 180, so their half lines read
  // 50.
  const int label1 = categories ? 100 : s1, label2 = categories ? 100 : s2;
  char text[16];

  // The zero level divides the 200 dots in the ratio of the normals: with 120 and 60 it is 133
  // dots below y 110, at y 243. side_bar gives the same y for a value of 0.
  const int y0 = coord(s1 / t * 200 + 110);
  glib::set_color(3);
  glib::set_line_style(0x4444);
  hline(y0);

  glib::set_color(5);
  glib::set_line_style(0x4040);
  const int y50a = coord(s1 * 0.5 / t * 200 + 110);
  hline(y50a);
  color("0", "36");
  half_label(label1, text);
  // Text rows are 20 dots high, so with normals 120 and 60 the half line at y 176 gets its label,
  // 60, on row 8.
  scale_label((y50a - 1) / 20, text);
  const int y50b = 310 - coord(s2 * 0.5 / t * 200);
  hline(y50b);
  half_label(label2, text);
  scale_label((y50b - 1) / 20, text);

  glib::set_color(1);
  glib::set_line_style(0x0040);
  // Quarter lines at 75 % and 25 % of each normal, the first motion's measured down from y 110 and
  // the second's up from y 310.
  hline(coord(s1 * 0.75 / t * 200 + 110));
  hline(coord(s1 * 0.25 / t * 200 + 110));
  hline(310 - coord(s2 * 0.75 / t * 200));
  hline(310 - coord(s2 * 0.25 / t * 200));

  glib::set_color(5);
  glib::set_line_style(0x4444);
  hline(110);
  hline(310);

  color("0", "35");
  scale_label((y0 - 10) / 20, "   0");
}

void text_hyoji() {
  const bool categories = item_group == 6;
  // For a category the map holds a label index, not a SETU row, so it is not used as j.
  const int j = categories ? 0 : item_map[item_number()];
  const int c = item_number() - 1;
  color("0", "00");
  print(38, 0, pc98::sj("【                      】"), 26);
  print(40, 0, head_chart_no, 8);
  print(49, 0, head_name, 12);
  print(5, 2, pc98::sj("［"), 2);
  print(19, 2, pc98::sj("］"), 2);
  print(7, 2, categories ? category_label(2 * c) : head_item, 12);
  print(5, 3, pc98::sj("［"), 2);
  print(19, 3, pc98::sj("］"), 2);
  print(7, 3, categories ? category_label(2 * c + 1) : SETU[j + 1].name, 12);
  color("0", "32");
  print(0, 4, pc98::sj(categories ? "(％)" : "(度)"), 4);
  color("0", "33");
  print(40, 3, pc98::sj("左"), 2);
  color("0", "00");
  print(50, 3, pc98::sj("右"), 2);
  color("0", "36");
  print(60, 3, pc98::sj("欠損値"), 6);
  color("0", "32");
  for (int i = 0; i < plot_count; ++i) {
    const char* label = plot[i].date_label;
    if (label[0] == ' ' || label[0] == 0) label = "  /  /  ";
    // An eight-character date is wider than the step of 7 columns, so neighbours alternate between
    // rows 17 and 18. Seven columns of 8 dots are the 56 dots between bars in jissokuti, which
    // keeps each date under its own bars.
    print(7 * i + 6, 17 + i % 2, label, 12);
  }
  char text[16];
  std::snprintf(text, sizeof text, "%4d", categories ? 100 : int(scale_first));
  print(0, 5, text, 4);
  std::snprintf(text, sizeof text, "%4d", categories ? 100 : int(scale_second));
  print(0, 15, text, 4);
  prompt_line();
}

void jissokuti() {
  glib::set_line_style(0xFFFF);
  glib::set_color(6);
  glib::set_fill_mask(kLeftPattern);
  glib::rectangle(344, 60, 376, 80, true);
  glib::rectangle(344, 60, 376, 80, false);
  glib::set_color(7);
  glib::set_fill_mask(kRightPattern);
  glib::rectangle(424, 60, 456, 80, true);
  glib::rectangle(424, 60, 456, 80, false);
  glib::rectangle(536, 60, 568, 80, false);
  locate(0, 0);

  Point left_first, left_second, right_first, right_second;
  for (int i = 0; i < plot_count; ++i) {
    const PlotDate& d = plot[i];
    // side_bar divides by this sum. The normals come from SETU and not from the date, so a sum of
    // 0 holds for every date and ends the drawing.
    if (d.first_normal + d.second_normal == 0) return;
    // The left bar of date 0 covers x 73-81 and the right one 85-93; date 1 follows at 129 and
    // 141. Each side keeps its own pair of points, so lines never join left to right.
    side_bar(i, 73 + 56 * i, d.left_first, d.left_second, 6, kLeftPattern, 0xCCCC, left_first, left_second);
    side_bar(i, 85 + 56 * i, d.right_first, d.right_second, 7, kRightPattern, 0xAAAA, right_first,
             right_second);
  }
}

}  // namespace charts::kaifuku
