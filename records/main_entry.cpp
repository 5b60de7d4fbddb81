#include "records/main_entry.h"

#include <cstdio>
#include <cstring>

#include "console/mjinl.h"
#include "pc98/charset.h"
#include "pc98/machine.h"
#include "pc98/state.h"
#include "records/date_check.h"
#include "records/file_msg.h"
#include "records/loaders.h"

namespace records::entry {

using namespace mjinl;

char value_cells[kValueColumns][JOINT_ROWS][kCellBytes];
int32_t shown_record_no = 0;
int16_t top_row = 0;
int16_t first_col = 0;
int16_t cur_field = 0;
char code_buf[9];

namespace {

constexpr int kCodeColumn = 7, kCodeRow = 1, kCodeLen = 8;
constexpr int kNameColumn = 17;
constexpr int kHeaderRow = 3;
constexpr int kFirstGridRow = 4;
constexpr int kMotionColumn = 32, kMotionLen = 16;
constexpr uint16_t kCellMask = 0xFFFD;  // every exit key but HELP
constexpr int16_t VALUE_LIMIT = 360;

// Block s of twelve fields: its screen column and the offset of its value
// column from first_col (left sides 0-2, right sides 10-12).
constexpr int kBlockColumn[6] = {5, 53, 15, 63, 25, 73};
constexpr int kBlockValueColumn[6] = {0, 10, 1, 11, 2, 12};

// A patient was chosen in this run, and its record was read (or is not on
// file yet): only then may f-1 write (a record that failed to read must not
// be replaced by what the grid showed instead). The failed read's message
// is what a refused save shows again.
bool have_patient = false;
bool record_read = false;
const char* read_error = nullptr;

void set_slot(DateSlot& slot, const char* text) {
  int n = int(strnlen(text, kDateLen));
  std::memcpy(slot.text, text, size_t(n));
  slot.text[n] = 0;
}

// A slot's text up to its NUL (at most 8 characters, then a NUL).
void copy_slot(DateSlot& to, const DateSlot& from) {
  char text[kDateLen + 1] = {};
  std::memcpy(text, from.text, kDateLen);
  set_slot(to, text);
}

void clear_slot(DateSlot& slot) { set_slot(slot, "        "); }

bool slot_dated(const DateSlot& slot) { return slot.text[0] != ' ' && slot.text[0] != 0; }

void fill_missing(int column) {
  for (int j = 0; j < JOINT_ROWS; ++j) value_text(MISSING_VALUE, value_cells[column][j]);
}

void copy_column(int to, int from) { std::memcpy(value_cells[to], value_cells[from], sizeof value_cells[to]); }

// The group number of joint row j: the digit of its group code, else 0.
int group_of(int j) {
  char g = SETU[j].group_code;
  return g >= '0' && g <= '9' ? g - '0' : 0;
}

void set_top_row(int row) { top_row = int16_t(row > kMaxTopRow ? kMaxTopRow : row); }

// The reverse bit of a field's date header and of its row's motion text.
void mark(int f, bool on) {
  auto& m = pc98::mem();
  auto flip = [&](int col, int row) {
    uint16_t off = uint16_t((row * 80 + col) * 2);
    uint8_t a = m.rb(pc98::kTextAttrSeg, off);
    m.wb(pc98::kTextAttrSeg, off, uint8_t(on ? a | 0x04 : a & ~0x04));
  };
  int x = field_tbl[f].column;
  for (int col = x - 3; col <= x + 4; ++col) flip(col, kHeaderRow);
  for (int col = kMotionColumn; col < kMotionColumn + kMotionLen; ++col) flip(col, kFirstGridRow + f % kBlockRows);
}

// The Y/N question on the message row about date column n (1-10); true for
// yes.
bool ask(int n, const char* date, const char* question) {
  locate(0, kMessageRow);
  color("0", "31");
  char head[32];
  std::snprintf(head, sizeof head, pc98::sj("第%2d列 "), n);
  con_send(head);
  color("0", "00");
  print(7, kMessageRow, date, kDateLen);
  color("0", "31");
  print(17, kMessageRow, question, 34);
  color("0", "00");
  const char* yes_no = pc98::sj("YyﾝNnﾐ");
  const char* no = pc98::sj("Nnﾐ");
  char answer[2] = "N";
  do {
    mjin(52, kMessageRow, answer, 1, kFrontEndNone, 0);
  } while (answer[0] == 0 || std::strchr(yes_no, answer[0]) == nullptr);
  color("0", "00");
  cmt_cls();
  return std::strchr(no, answer[0]) == nullptr;
}

}  // namespace

// Six blocks of twelve fields, in table order: left first date, right first
// date, left second, right second, left third, right third.
#define VESKO_CELL(col, row) {col, row, 4, 0, kCellMask}
#define VESKO_BLOCK(col)                                                                       \
  VESKO_CELL(col, 4), VESKO_CELL(col, 5), VESKO_CELL(col, 6), VESKO_CELL(col, 7),             \
      VESKO_CELL(col, 8), VESKO_CELL(col, 9), VESKO_CELL(col, 10), VESKO_CELL(col, 11),       \
      VESKO_CELL(col, 12), VESKO_CELL(col, 13), VESKO_CELL(col, 14), VESKO_CELL(col, 15)
mjinl::InputField field_tbl[kFields] = {VESKO_BLOCK(5),  VESKO_BLOCK(53), VESKO_BLOCK(15),
                                        VESKO_BLOCK(63), VESKO_BLOCK(25), VESKO_BLOCK(73)};
#undef VESKO_BLOCK
#undef VESKO_CELL

int value_column(int f) { return first_col + kBlockValueColumn[f / kBlockRows]; }
int joint_row(int f) { return top_row + f % kBlockRows; }
char* cell(int f) { return value_cells[value_column(f)][joint_row(f)]; }

// --- The grid ----------------------------------------------------------------

void hyoji0(int32_t pos) {
  cmt(pc98::sj("ファイル読み込み中"));
  const PatientRecord& pat = KAN_BUF[pos];
  shown_record_no = pat.record_no();
  // A record that cannot be read leaves DUZ fresh (yomikomi): the grid then
  // shows no values rather than those of the patient read before.
  record_read = yomikomi(shown_record_no);
  const char* load_message = last_file_error();
  read_error = record_read ? nullptr : load_message;
  have_patient = true;
  first_col = 0;
  top_row = 0;
  print(kCodeColumn, kCodeRow, pat.code, 4);
  print(kNameColumn, kCodeRow, pat.name, 16);
  std::memset(DUZ.patient_code, 0, sizeof DUZ.patient_code);
  std::memcpy(DUZ.patient_code, pat.code, strnlen(pat.code, 4));
  for (int c = 0; c < kValueColumns; ++c)
    for (int j = 0; j < JOINT_ROWS; ++j)
      value_text(c < DATE_SLOTS ? DUZ.left[c][j] : DUZ.right[c - DATE_SLOTS][j], value_cells[c][j]);
  for (DateSlot& slot : DUZ.dates)
    for (int i = 0; i < kDateLen; ++i)
      if (slot.text[i] == 0) slot.text[i] = ' ';
  // The read's message stays in view (a record cut short, no file, a record
  // that could not be read).
  if (load_message == nullptr) cmt_cls();
  hyoji();
}

void hyoji() {
  color("0", "36");
  for (int pos = 0; pos < 3; ++pos) {
    const DateSlot& slot = DUZ.dates[first_col + pos];
    print_field(kBlockColumn[2 * pos] - 3, kHeaderRow, slot.text, kDateLen);
    print_field(kBlockColumn[2 * pos + 1] - 3, kHeaderRow, slot.text, kDateLen);
  }
  color("0", "33");
  // An empty motion name or date leaves nothing of the rows or columns shown
  // before: names and values must stay side by side.
  for (int r = 0; r < kBlockRows; ++r)
    print_field(kMotionColumn, kFirstGridRow + r, SETU[top_row + r].name, kMotionLen);
  color("0", "00");
  for (int f = 0; f < kFields; ++f) print(field_tbl[f].column, field_tbl[f].row, cell(f), 4);
}

void reverce(int f) {
  mark(cur_field, false);
  mark(f, true);
  cur_field = int16_t(f);
  pc98::touch();
}

// --- Moves ---------------------------------------------------------------------

int ue_ya(int f) {
  if (f % kBlockRows == 0) {
    if (top_row > 0) --top_row;
    hyoji();
    return f;
  }
  return mjinl::ue_ya(field_tbl, f);
}

int sita_ya(int f) {
  if (f % kBlockRows == kBlockRows - 1) {
    if (top_row < kMaxTopRow) ++top_row;
    hyoji();
    return f;
  }
  return mjinl::sita_ya(field_tbl, f);
}

int migi_ya(int f) {
  if (f >= 4 * kBlockRows) {
    if (first_col != kMaxFirstCol) ++first_col;
    hyoji();
    return f;
  }
  return mjinl::migi_ya(field_tbl, f);
}

int hidari_ya(int f) {
  if (f < 2 * kBlockRows) {
    if (first_col != 0) --first_col;
    hyoji();
    return f;
  }
  return mjinl::hidari_ya(field_tbl, f);
}

int sayuu(int f) { return (f / kBlockRows) % 2 == 0 ? f + kBlockRows : f - kBlockRows; }

int tobisaki(int f, int key) {
  switch (key) {
    case kExitReturn:
    case kExitDown:
      return sita_ya(f);
    case kExitUp:
      return ue_ya(f);
    case kExitTab:
    case kExitRight:
      return migi_ya(f);
    case kExitLeft:
      return hidari_ya(f);
    default:
      return f + 1 < kFields ? f + 1 : kFields - 1;
  }
}

// --- Function keys and the save --------------------------------------------------

int func_proc(int key, int f, int* next) {
  *next = f;
  switch (key) {
    case exit_fkey(1):
      touroku();
      return kActionCodeEntry;
    case exit_fkey(2):
      hi_nyuryoku(f);
      return kActionSame;
    case exit_fkey(3):
      code_nyuryoku();
      return kActionSame;
    case exit_fkey(4):
      return kActionSame;
    case exit_fkey(5):
      owari();
      return kActionNone;  // the menu could not be started
    case exit_fkey(6):
      sakujo(f);
      return kActionSame;
    case exit_fkey(7):
      *next = sayuu(f);
      return exit_fkey(7);
    case exit_fkey(8):
      zenpage(f);
      *next = f - f % kBlockRows;
      return kActionBlockTop;
    case exit_fkey(9):
      jipage(f);
      *next = f - f % kBlockRows;
      return kActionBlockTop;
    case exit_fkey(10):
      sounyuu(f);
      return kActionSame;
    default:
      return kActionNone;
  }
}

void touroku() {
  clear_file_error();
  bool refused = false;
  if (have_patient && record_read) {
    for (int c = 0; c < kValueColumns; ++c)
      for (int j = 0; j < JOINT_ROWS; ++j) {
        int16_t v = text_value(value_cells[c][j]);
        if (c < DATE_SLOTS)
          DUZ.left[c][j] = v;
        else
          DUZ.right[c - DATE_SLOTS][j] = v;
      }
    kakikomi(shown_record_no);
  } else if (have_patient) {
    // The record on file was never read: writing the grid would replace
    // whatever it holds. Nothing is written, and the save says so.
    refused = true;
  }
  fukki();
  // The restored form covers the message row: a failed save is shown after.
  if (refused)
    file_error(read_error != nullptr ? read_error : pc98::sj("ＤＵＺファイルが異常です"));
  else if (const char* e = last_file_error())
    print(1, kMessageRow, e, 40);
}

// --- Date columns and paging ------------------------------------------------------

void hi_nyuryoku(int f) {
  int pos = f / (2 * kBlockRows);
  DateSlot& slot = DUZ.dates[first_col + pos];
  std::memset(code_buf, 0, sizeof code_buf);
  std::memcpy(code_buf, slot.text, strnlen(slot.text, kDateLen));
  mjin(kBlockColumn[2 * pos] - 3, kHeaderRow, code_buf, kDateLen, kFrontEndNone, 0);
  if (!date_entry_ok(code_buf)) return;
  set_slot(slot, code_buf);
  hyoji();
}

void sounyuu(int f) {
  int c = first_col + f / (2 * kBlockRows);
  DateSlot* d = DUZ.dates;
  if (slot_dated(d[9]) && !ask(10, d[9].text, pc98::sj("のデータが消えます (Y/N) "))) return;
  for (int k = DATE_SLOTS - 1; k > c; --k) {
    copy_slot(d[k], d[k - 1]);
    copy_column(k, k - 1);
    copy_column(k + DATE_SLOTS, k + DATE_SLOTS - 1);
  }
  clear_slot(d[c]);
  fill_missing(c);
  fill_missing(c + DATE_SLOTS);
  hyoji();
}

void sakujo(int f) {
  int c = first_col + f / (2 * kBlockRows);
  DateSlot* d = DUZ.dates;
  if (!ask(c + 1, d[c].text, pc98::sj("のデータを削除します (Y/N) "))) return;
  for (int k = c; k < DATE_SLOTS - 1; ++k) {
    copy_slot(d[k], d[k + 1]);
    copy_column(k, k + 1);
    copy_column(k + DATE_SLOTS, k + DATE_SLOTS + 1);
  }
  clear_slot(d[DATE_SLOTS - 1]);
  fill_missing(DATE_SLOTS - 1);
  fill_missing(2 * DATE_SLOTS - 1);
  hyoji();
}

void zenpage(int f) {
  int row = top_row + f % kBlockRows;
  int g = group_of(row);
  for (int i = 0; i < row; ++i)
    if (group_of(i) == g - 1) {
      set_top_row(i);
      hyoji();
      return;
    }
}

void jipage(int f) {
  int row = top_row + f % kBlockRows;
  int g = group_of(row);
  for (int i = row + 1; i < JOINT_ROWS; ++i)
    if (group_of(i) == g + 1) {
      set_top_row(i);
      hyoji();
      return;
    }
}

void roll_up() {
  set_top_row(top_row + kBlockRows);
  hyoji();
}

void roll_down() {
  top_row = int16_t(top_row <= kBlockRows ? 0 : top_row - kBlockRows);
  hyoji();
}

// --- Code entry and patient choice ----------------------------------------------

void code_nyuryoku() {
  code_buf[0] = 0;
  int key = mjin(kCodeColumn, kCodeRow, code_buf, kCodeLen, code_field_type, mask_fkey(5));
  if (key == exit_fkey(5)) owari();  // returns only when the menu cannot start
  kensaku();
}

void kensaku() {
  int32_t pos = choose_patient(code_buf, kCodeColumn, kCodeRow, kCodeLen);
  if (pos >= 0) hyoji0(pos);
}

// --- The cell edit ------------------------------------------------------------------

void left_align(char* c) {
  for (int moves = 0; moves < 3 && c[0] == ' '; ++moves) {
    std::memmove(c, c + 1, 3);
    c[3] = ' ';
  }
}

void normalize_cell(char* c) {
  if (c[0] != '*') std::snprintf(c, kCellBytes, "%d", int(cell_number(c)));
  bool ended = false;
  for (int i = 0; i < kValueTextLen; ++i) {
    if (c[i] == 0) ended = true;
    if (ended) c[i] = ' ';
  }
  // A longer number (a stored value that ESC put back) stays whole, so that
  // the range check sees it rather than its first four characters.
  if (ended) c[kValueTextLen] = 0;
  for (int moves = 0; moves < 3 && c[3] == ' '; ++moves) {
    std::memmove(c + 1, c, 3);
    c[0] = ' ';
  }
}

bool check_cell(const char* c) {
  bool bad = false;
  for (int i = 0; i < kValueTextLen; ++i) {
    char ch = c[i];
    if (ch == ' ' || ch == '-' || ch == '+' || ch == '*' || (ch >= '0' && ch <= '9')) continue;
    err_msg(pc98::sj("数値を入力して下さい"));
    bad = true;
  }
  if (bad) return false;
  int32_t n = cell_number(c);
  if (n < -VALUE_LIMIT || n > VALUE_LIMIT) {
    err_msg(pc98::sj("数値が異常です"));
    return false;
  }
  return true;
}

// --- The grid loop ---------------------------------------------------------------

namespace {

char* loop_text(int f) { return cell(f); }

int loop_prepare(int f) {
  left_align(cell(f));
  reverce(f);
  return f;
}

void loop_normalize(int f) { normalize_cell(cell(f)); }

int loop_func_proc(int key, int f) {
  int next = f;
  int action = func_proc(key, f, &next);
  if (action == kActionCodeEntry) return kFuncLeave;
  if (action == kActionSame) return kFuncStay;
  if (action == kActionBlockTop || action == exit_fkey(7)) return func_goto(next);
  return kFuncNone;
}

bool loop_check(int f, int /*key*/) { return check_cell(cell(f)); }

int loop_tobisaki(int f, int key) {
  if (key == kExitRollUp) {
    roll_up();
    return f;
  }
  if (key == kExitRollDown) {
    roll_down();
    return f;
  }
  return tobisaki(f, key);
}

}  // namespace

void nyuryoku() {
  LoopHooks hooks;
  hooks.text = loop_text;
  hooks.prepare = loop_prepare;
  hooks.blank_fill = false;
  hooks.normalize = loop_normalize;
  hooks.check_after_keys = loop_check;  // function keys act on the cell unchecked
  hooks.func_proc = loop_func_proc;
  hooks.tobisaki = loop_tobisaki;
  for (;;) {
    code_nyuryoku();
    mjinl::nyuryoku(field_tbl, hooks, 0);  // returns after a save
  }
}

}  // namespace records::entry
