/*
 * Runs a six-row list over a table of fixed-size records: pick_list draws, waits for one key, lets
 * list_key move the PickState and repeats until RETURN or ESC closes it. The highlighted record is
 * top + row, and list_key keeps that sum below the record count, because list_row_text indexes the
 * table without a check. The caller must therefore pass a table that is not empty and a start
 * inside it.
 */
#include "records/pick_list.h"

#include <cstring>
#include <string>

#include "console/mjinl.h"
#include "pc98/charset.h"

namespace records {

namespace {

using namespace mjinl;

constexpr int kHeaderRow1 = 1;
constexpr int kHeaderRow2 = 2;
constexpr int kFirstEntryRow = 3;
constexpr int kRowTextMax = 28;
constexpr uint16_t kListKeys = kMaskEsc | kMaskRoll | kMaskArrows;  // 002Ch

// " <", then 86h BAh (the PC-98 character that shows the RETURN key),
// then the rest of the row.
std::string return_key_row(const char* rest) { return std::string(" <\x86\xba") + rest; }

}  // namespace

const char* patient_header1() { return pc98::sj(" ↑,↓, ROLL-UP, DOWN   "); }
const char* patient_header2() {
  // Static, so that the text is built once and the returned pointer stays valid after the call.
  static const std::string row = return_key_row(pc98::sj("で選択， ESCでｷｬﾝｾﾙ "));
  return row.c_str();
}
const char* code_header1() { return pc98::sj(" ↑,↓,ROLL-UP,ROLL-DOWN"); }
const char* code_header2() {
  static const std::string row = return_key_row(pc98::sj("で選択              "));
  return row.c_str();
}
const char* patient_marker() { return pc98::sj(" 選択中"); }

void list_row_text(const PickTable& t, int32_t index, char* out) {
  const auto* rec = static_cast<const char*>(t.base) + size_t(index) * t.rec_size;
  std::memcpy(out, " [", 2);
  // A code never filled in shows as blanks rather than ending the row.
  for (int i = 0; i < 4; ++i) out[2 + i] = rec[i] == 0 ? ' ' : rec[i];
  std::memcpy(out + 6, "] ", 2);
  const char* name = rec + t.name_offset;
  // A name may fill all 16 bytes without a NUL, hence the bound; the longest row takes 8 + 16
  // characters and a NUL.
  size_t n = strnlen(name, 16);
  std::memcpy(out + 8, name, n);
  out[8 + n] = 0;
}

bool list_key(PickState& s, int key, int32_t n) {
  switch (key) {
    case kExitDown:
      if (s.row < kListRows - 1 && s.top + s.row < n - 1)
        ++s.row;
      else if (s.top + s.row < n - 1)
        ++s.top;
      return true;
    case kExitUp:
      if (s.row > 0)
        --s.row;
      else if (s.top > 0)
        --s.top;
      return true;
    case kExitRollUp:
    case kExitLeft:
      s.top = s.top > kListRows ? s.top - kListRows : 0;
      return true;
    case kExitRollDown:
    case kExitRight:
      // The highlight keeps its row while top jumps by six, if that lands on a record; otherwise
      // top stops at the last full page. With n = 20, top 10 and row 2 go to top 16, but top 12
      // and row 3 go to top 14.
      if (s.top + s.row < n - kListRows)
        s.top += kListRows;
      else if (s.top < n - kListRows)
        s.top = n - kListRows;
      return true;
    default:
      return false;
  }
}

PickResult pick_list(const PickTable& t, const PickListStyle& style, int32_t start) {
  color("5", "43");
  print(style.column, style.row, style.marker, style.marker_len);
  color("7", "36");
  locate(kListColumn, kHeaderRow1);
  con_send(style.header1);
  locate(kListColumn, kHeaderRow2);
  con_send(style.header2);
  color("7", "35");
  win_cls();

  PickState s{start, 0};
  char text[kRowTextMax + 1];
  for (;;) {
    color("7", "35");
    win_cls();
    for (int k = 0; k < kListRows; ++k) {
      if (s.top + k >= t.count) break;
      list_row_text(t, s.top + k, text);
      print(kListColumn, kFirstEntryRow + k, text, kRowTextMax);
    }
    // The highlighted entry is printed a second time, over its plain copy.
    color("7", "33");
    list_row_text(t, s.top + s.row, text);
    print(kListColumn, kFirstEntryRow + s.row, text, kRowTextMax);
    // What is typed into the one-cell scratch field is not used: it is
    // emptied before every read, and the arrow keys page at once.
    char scratch[2] = "";
    int key = mjin(style.column, style.row, scratch, 1, kFrontEndNone, kListKeys);
    color("7", "00");
    if (list_key(s, key, t.count)) continue;
    // The index is filled in for a cancelled list too, so the caller has to look at escaped first.
    if (key == kExitEsc && !style.esc_selects) return {s.top + s.row, true};
    if (key == kExitEsc || key == kExitReturn) return {s.top + s.row, false};
  }
}

}  // namespace records
