#include "reports/insatu.h"

#include <cstring>

#include "console/mjinl.h"
#include "pc98/charset.h"
#include "pc98/dos.h"
#include "pc98/keyboard.h"
#include "records/file_msg.h"
#include "records/loaders.h"
#include "reports/report_text.h"

namespace reports::insatu {

using namespace mjinl;
using records::DUZ;
using records::KAN_BUF;
using records::PatientRecord;
namespace dos = pc98::dos;

char print_cells[kValueColumns][records::JOINT_ROWS][records::kCellBytes];
char heading_chart_no[9];
char heading_name[15];
char print_choice[kGroups][2];
char code_buf[kCodeLen + 1];

namespace {
constexpr uint16_t kChoiceMask = 0xA835;  // f-1, f-3, f-5, ESC, TAB, arrows, HOME/CLR
}

InputField field_tbl[kGroups] = {
    {33, 6, 1, 0, kChoiceMask},  {33, 8, 1, 0, kChoiceMask},  {33, 10, 1, 0, kChoiceMask},
    {33, 12, 1, 0, kChoiceMask}, {33, 14, 1, 0, kChoiceMask},
};

// --- The patient ------------------------------------------------------------

void code_nyuryoku() {
  code_buf[0] = 0;
  int key = mjin(kCodeColumn, kCodeRow, code_buf, kCodeLen, records::code_field_type, mask_fkey(5));
  if (key == exit_fkey(5)) owari();  // returns only when the menu cannot start
  kensaku();
}

void kensaku() {
  int32_t pos = records::choose_patient(code_buf, kCodeColumn, kCodeRow, kCodeLen);
  if (pos >= 0) hyoji0(pos);
}

void hyoji0(int32_t pos) {
  if (pos < 0 || pos >= records::patient_count) return;
  cmt(pc98::sj("ファイル読み込み中"));
  const PatientRecord& pat = KAN_BUF[pos];
  // A record that cannot be read leaves DUZ fresh, without dates: nothing
  // of the patient loaded before is ever printed under this one's name.
  records::yomikomi(pat.record_no());
  print(kCodeColumn, kCodeRow, pat.code, 4);
  print(kNameColumn, kCodeRow, pat.name, 16);
  std::memcpy(heading_chart_no, cut_text(pat.chart_no, 8).s, sizeof heading_chart_no);
  std::memcpy(heading_name, cut_text(pat.name, 14).s, sizeof heading_name);
  for (int c = 0; c < kValueColumns; ++c)
    for (int j = 0; j < records::JOINT_ROWS; ++j)
      records::value_text(c < records::DATE_SLOTS ? DUZ.left[c][j] : DUZ.right[c - records::DATE_SLOTS][j],
                          print_cells[c][j]);
  hyoji();
  // The read's message stays in view (a record cut short, no file, a record
  // that could not be read).
  if (const char* msg = records::last_file_error()) print(1, kMessageRow, msg, 40);
}

void hyoji() {
  for (int f = 0; f < kGroups; ++f) print(field_tbl[f].column, field_tbl[f].row, print_choice[f], 1);
  cmt_cls();
}

// --- The loop ---------------------------------------------------------------

int ue_ya(int f) {
  int next = mjinl::ue_ya(field_tbl, f);
  if (next == f) hyoji();
  return next;
}

// ← at the first cell never leaves the field.
int hidari_ya(int f) {
  hyoji();
  return f;
}

int tobisaki(int f, int key) {
  MoveRules rules;
  rules.tab_right = true;
  rules.return_down = true;
  rules.ue_ya = ue_ya;
  rules.hidari_ya = hidari_ya;
  return mjinl::tobisaki(field_tbl, f, key, rules);
}

int func_proc(int key) {
  switch (key) {
    case exit_fkey(1):
      insatu();
      return kAfterPrint;
    case exit_fkey(3):
      code_nyuryoku();
      return kAfterCode;
    case exit_fkey(5):
      owari();
      return 0;  // the menu could not be started
    default:
      return 0;
  }
}

namespace {

char* loop_text(int f) { return print_choice[f]; }

// A choice holds a digit as typed; anything else becomes '0' (a '*' stays).
void loop_normalize(int f) {
  char* t = print_choice[f];
  if (t[0] == '*') return;
  int n = leading_number(t);
  t[0] = n >= 0 && n <= 9 ? char('0' + n) : '0';
  t[1] = 0;
}

int loop_func_proc(int key, int /*f*/) {
  switch (func_proc(key)) {
    case kAfterPrint:
      return kFuncLeave;
    case kAfterCode:
      return kFuncStay;
    default:
      return kFuncNone;
  }
}

int loop_tobisaki(int f, int key) { return tobisaki(f, key); }

}  // namespace

void nyuryoku() {
  for (auto& c : print_choice) std::memcpy(c, "0", 2);
  LoopHooks hooks;
  hooks.text = loop_text;
  hooks.blank_fill = false;
  hooks.normalize = loop_normalize;
  hooks.func_proc = loop_func_proc;
  hooks.tobisaki = loop_tobisaki;
  for (;;) {
    code_nyuryoku();
    mjinl::nyuryoku(field_tbl, hooks, 0);  // returns after a print run
  }
}

// --- The program ------------------------------------------------------------

int run() {
  if (!alloc_screen_buffers()) {
    print(1, kMessageRow, pc98::sj("メモリーが足りません"), 40);
    char line[256];
    pc98::kbd_read_line(line, sizeof line - 1);
    owari();
    return 1;  // without its screen buffers the program cannot go on
  }
  dos::system("vesko005 vesko090.scr");
  taihi();
  records::LoaderOptions options;
  options.basic_master = true;
  options.nul_after_text = true;
  records::setu_read_file(options);
  records::patient_count = records::ix_read();
  if (records::patient_count != 0) records::read_file();
  nyuryoku();
  owari();
  return 1;
}

}  // namespace reports::insatu
