// The print run of the table printer and its five tables: one design, the
// members differing only in their heading and in the line ends and form
// feeds after each block.
#include <cstddef>
#include <cstring>

#include "console/input_loop.h"
#include "console/mjinl.h"
#include "pc98/charset.h"
#include "pc98/dos.h"
#include "records/loaders.h"
#include "reports/insatu.h"
#include "reports/printer.h"
#include "reports/report_text.h"

namespace reports::insatu {

namespace dos = pc98::dos;
using records::DATE_SLOTS;
using records::DUZ;

namespace {

// What one group's table prints besides its rows.
struct TableMember {
  int group;
  const char* heading;  // format with the chart number and the name
  const char* end_a;    // after block A's footer
  const char* end_b;    // after block B's footer
  bool page_end;        // one form feed after both blocks, always
};

const TableMember& member(int g) {
  static const TableMember members[kGroups] = {
      {1, pc98::sj("[ D.U.Z. of Morvantis ] 上肢 関節可動域表  【%s %s】\n\n"), "\n\n\n\n\n", "\n", true},
      {2, pc98::sj("[ D.U.Z. of Morvantis ] 手指 関節可動域表  【%s %s】\n\n"), "\n\f", "\n\f", false},
      {3, pc98::sj("[ D.U.Z. of Morvantis ] 下肢 関節可動域表  【%s %s】\n\n"), "\n\n\n\n\n", "\n", true},
      {4, pc98::sj("[ D.U.Z. of Morvantis ] 足趾 関節可動域表  【%s %s】\n\n"), "\n\n\f", "\n\f", false},
      {5, pc98::sj("[ D.U.Z. of Morvantis ] 体幹等 関節可動域表  【%s %s】\n\n"), "\n\n\n\n\n", "\n", true},
  };
  return members[g - 1];
}

// The year and month/day texts of the ten date slots, made by the print run
// (a NUL into byte 2 of each slot of DUZ).
char years[DATE_SLOTS][3];
char month_days[DATE_SLOTS][6];

void split_dates() {
  for (int k = 0; k < DATE_SLOTS; ++k) {
    char* t = DUZ.dates[k].text;
    t[2] = 0;
    size_t n = strnlen(t, 2);
    std::memcpy(years[k], t, n);
    years[k][n] = 0;
    n = strnlen(t + 3, 5);
    std::memcpy(month_days[k], t + 3, n);
    month_days[k][n] = 0;
  }
}

bool slot_dated(int k) {
  char c = DUZ.dates[k].text[0];
  return c != ' ' && c != 0;
}

void rule() { dos::fputs("-------------------------------------------------------------------------------\n", fpo); }

// One block: date slots and value columns s to s + 4 (left) and 10 + s to
// 14 + s (right), then its footer and line ends.
void print_block(const TableMember& m, int s, const char* end) {
  dos::fprintf(fpo, m.heading, heading_chart_no, heading_name);
  dos::fprintf(fpo, "%2s    %2s    %2s    %2s    %2s                        %2s    %2s    %2s    %2s    %2s\n",
               years[s], years[s + 1], years[s + 2], years[s + 3], years[s + 4], years[s], years[s + 1],
               years[s + 2], years[s + 3], years[s + 4]);
  dos::fprintf(fpo, pc98::sj("%5s %5s %5s %5s %5s 関節運動名 正常値   %5s %5s %5s %5s %5s\n"), month_days[s],
               month_days[s + 1], month_days[s + 2], month_days[s + 3], month_days[s + 4], month_days[s],
               month_days[s + 1], month_days[s + 2], month_days[s + 3], month_days[s + 4]);
  rule();
  for (int j = 0; j < records::JOINT_ROWS; ++j) {
    const masters::JointMotionRecord& r = records::SETU[j];
    // The group code read as a number from its byte on (it normally ends at
    // the NUL behind it); a blank or another character gives 0.
    constexpr size_t at = offsetof(masters::JointMotionRecord, group_code);
    if (decimal_value(reinterpret_cast<const char*>(&r) + at, sizeof r - at) != m.group)
      continue;
    const int l = s, rt = DATE_SLOTS + s;
    dos::fprintf(fpo, "%5s %5s %5s %5s %5s (%16s)  %5s %5s %5s %5s %5s\n", print_cells[l][j],
                 print_cells[l + 1][j], print_cells[l + 2][j], print_cells[l + 3][j], print_cells[l + 4][j],
                 field_text(r.name).s, print_cells[rt][j], print_cells[rt + 1][j], print_cells[rt + 2][j],
                 print_cells[rt + 3][j], print_cells[rt + 4][j]);
  }
  rule();
  const masters::BasicMasterRecord& ki = records::KI_M;
  dos::fprintf(fpo, "[ %s  %s ]", field_text(ki.facility_name).s, field_text(ki.person_name).s);
  dos::fputs(end, fpo);
}

void print_table(int g) {
  const TableMember& m = member(g);
  if (slot_dated(0)) print_block(m, 0, m.end_a);
  if (slot_dated(5)) print_block(m, 5, m.end_b);
  if (m.page_end) dos::fputs("\f", fpo);
}

void printouts() {
  for (int g = 1; g <= kGroups; ++g)
    if (print_choice[g - 1][0] == '1') print_table(g);
}

}  // namespace

void jousi_pri() { print_table(1); }
void syusi_pri() { print_table(2); }
void kasi_pri() { print_table(3); }
void sokusi_pri() { print_table(4); }
void taikan_pri() { print_table(5); }

void insatu() {
  split_dates();
  reports::print_run({pc98::sj("印刷中"), pc98::sj("印刷終了"), printouts, mjinl::fukki});
}

}  // namespace reports::insatu
