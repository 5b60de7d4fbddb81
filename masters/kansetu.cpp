// VESKO020 (KANSETU): the joint-motion master. The record index is the
// joint row of every measurement, so rows can be inserted and deleted, and
// names edited, only while no patient exists (no VESKO061.dat).
#include "masters/kansetu.h"

#include <cstdio>
#include <cstring>

#include "console/mjinl.h"
#include "masters/master_file.h"
#include "masters/text_copy.h"
#include "pc98/charset.h"
#include "pc98/dos.h"

namespace kansetu {

using namespace mjinl;
using masters::kJointRows;
namespace dos = pc98::dos;
using pc98::sj;

masters::JointMotionRecord DAT_BUF[kJointRows];
char edit_rows[kJointRows][4][kSlotBytes];
int page = 0;
int rows_locked = 0;
long rec_count = kJointRows;
InputField fields[kFields];

namespace {

// A master on file that the load could not read: the save must not replace
// it with the empty rows shown instead.
masters::UnreadFile unread;

constexpr uint16_t kMask = 0xADBD;  // f-1 f-3 f-5 f-6 f-8 f-9, ESC, TAB, ROLL, arrows, HOME/CLR
constexpr int kColumns[4] = {6, 26, 36, 51};
constexpr int kLengths[4] = {16, 1, 1, 3};
constexpr int kSlotCopy = 16;  // bytes a row move copies of each slot

// Labels by the number a code text begins with; entry 0 and every number
// without a label show six blanks.
const char* group_label(int n) {
  static const char* const labels[] = {"      ", "上肢　", "手指　", "下肢　", "足趾　", "体幹等"};
  return n >= 1 && n <= 5 ? sj(labels[n]) : labels[0];
}
const char* kind_label(int n) {
  static const char* const labels[] = {"      ", "屈曲系", "伸展系", "外転系", "内転系",
                                       "外旋系", "内旋系", "その他"};
  return n >= 1 && n <= 7 ? sj(labels[n]) : labels[0];
}

int slot_of(int i) { return i % 4; }
char* text_of(int i) { return edit_rows[page * kPageRows + i / 4][slot_of(i)]; }

void show_label(int i) {
  const char* label = slot_of(i) == 1 ? group_label(leading_number(text_of(i)))
                                      : kind_label(leading_number(text_of(i)));
  color("0", "33");
  print(fields[i].column + 2, fields[i].row, label, 6);
  color("0", "00");
}

// A record that cannot be read whole stays empty.
masters::RecordRead yomi(dos::File* fp, int j) {
  auto got = masters::read_record(fp, long(j) * long(sizeof DAT_BUF[0]), &DAT_BUF[j], sizeof DAT_BUF[j]);
  if (got != masters::RecordRead::kWhole) std::memset(&DAT_BUF[j], 0, sizeof DAT_BUF[j]);
  return got;
}

// false when the seek failed (writing ends there).
bool kaki(dos::File* fp, int j, bool* write_ok) {
  if (dos::fseek(fp, long(j) * long(sizeof DAT_BUF[0]), SEEK_SET) != 0) return false;
  *write_ok = dos::fwrite(&DAT_BUF[j], sizeof DAT_BUF[0], 1, fp) == 1;
  return true;
}

void move_row(int to, int from) {
  for (int s = 0; s < 4; ++s) masters::copy_fill(edit_rows[to][s], edit_rows[from][s], kSlotCopy);
}
void blank_row(int r) {
  for (int s = 0; s < 4; ++s) std::memset(edit_rows[r][s], ' ', kSlotCopy);
}

// --- The loop's points ---

int prepare(int i) {
  if (slot_of(i) == 0 && rows_locked == 1) ++i;  // a locked name is passed over
  if (slot_of(i) == 3) left_justify(text_of(i));
  return i;
}

int translate_key(int k) {
  if (k == kExitRollUp) return exit_fkey(8);
  if (k == kExitRollDown) return exit_fkey(9);
  return k;
}

void normalize(int i) {
  if (slot_of(i) == 3) right_justify(text_of(i));
}

bool check(int i, int) {
  const char* t = text_of(i);
  auto blank_or = [](char c, char lo, char hi) { return c == ' ' || (c >= lo && c <= hi); };
  switch (slot_of(i)) {
    case 3:
      for (int c = 0; c < 3; ++c)
        if (!blank_or(t[c], '0', '9')) {
          err_msg(sj("数字で入力して下さい"));
          return false;
        }
      return true;
    case 1:
      if (!blank_or(t[0], '1', '5')) {
        err_msg(sj("1～5で入力して下さい"));
        return false;
      }
      show_label(i);
      return true;
    case 2:
      if (!blank_or(t[0], '1', '7')) {
        err_msg(sj("1～7で入力して下さい"));
        return false;
      }
      show_label(i);
      return true;
    default:
      return true;
  }
}

}  // namespace

void right_justify(char* v) {
  for (int n = 0; n < 2; ++n)
    if (v[2] == ' ') v[2] = v[1], v[1] = v[0], v[0] = ' ';
}

void left_justify(char* v) {
  for (int n = 0; n < 2; ++n)
    if (v[0] == ' ') v[0] = v[1], v[1] = v[2], v[2] = ' ';
}

void syoki() {
  std::memset(DAT_BUF, 0, sizeof DAT_BUF);
  std::memset(edit_rows, 0, sizeof edit_rows);
  page = 0;
  rows_locked = 0;
  rec_count = kJointRows;
  std::memset(fields, 0, sizeof fields);
  masters::clear(unread);
}

void mj_kime() {
  // Without the front-end choice the names are edited without a front end;
  // the form stays usable (f-5 at least).
  int d = 0;
  if (!read_front_end_choice(&d)) d = 0;
  for (int i = 0; i < kFields; ++i) {
    int s = slot_of(i);
    fields[i] = {int16_t(kColumns[s]), int16_t(3 + i / 4), int16_t(kLengths[s]),
                 int16_t(s == 0 ? d : 0), kMask};
  }
}

void read_file() {
  // A count file that exists but cannot be opened may stand for patients
  // all the same: only one that is not there leaves the rows free.
  if (dos::File* ix = dos::fopen("VESKO061.dat", "r")) {
    dos::fclose(ix);
    rows_locked = 1;
  } else if (masters::exists_unopened()) {
    rows_locked = 1;
  }
  dos::File* fp = dos::fopen("VESKO020.dat", "rb");
  if (fp == nullptr) {
    const char* msg = sj("関節マスターファイルのopen異常");
    if (masters::exists_unopened()) masters::keep_unread(unread, msg);
    masters::file_msg(msg);
    return;
  }
  for (int j = 0; j < rec_count && j < kJointRows; ++j) {
    if (auto got = yomi(fp, j); got != masters::RecordRead::kWhole) {
      const char* msg = sj("関節マスターファイルが異常です");
      masters::file_msg(msg);
      // A file that ends early is put right by the next save; records
      // behind a failed seek or read are stored and were never seen.
      if (got == masters::RecordRead::kFailed) masters::keep_unread(unread, msg);
      break;
    }
    const masters::JointMotionRecord& rec = DAT_BUF[j];
    masters::copy_fill(edit_rows[j][0], rec.name, 16);
    masters::copy_fill(edit_rows[j][1], &rec.group_code, 1);
    masters::copy_fill(edit_rows[j][2], &rec.kind_code, 1);
    masters::copy_fill(edit_rows[j][3], rec.normal_value, 3);
  }
  dos::fclose(fp);
}

void hyoji() {
  char line[32];
  locate(47, 1);
  color("0", "33");
  std::snprintf(line, sizeof line, "Page [%d]  \n", page + 1);
  con_send(line);
  color("0", "00");
  for (int i = 0; i < kFields; ++i) {
    if (slot_of(i) == 3) right_justify(text_of(i));
    // A row never entered has an empty text: its cells must not keep what
    // the page before showed there.
    print_field(fields[i].column, fields[i].row, text_of(i), fields[i].length);
    if (slot_of(i) == 1 || slot_of(i) == 2) show_label(i);
  }
}

void zen_page() {
  if (page > 0) {
    --page;
  } else {
    err_msg(sj("最終ページです"));
    page = kPages - 1;
  }
  hyoji();
}

void ji_page() {
  if (page < kPages - 1) {
    ++page;
  } else {
    err_msg(sj("第１ページです"));
    page = 0;
  }
  hyoji();
}

void sakujo(int p) {
  if (rows_locked == 1) {
    err_msg(sj("患者データ入力後は行の削除は出来ません"));
    return;
  }
  for (int r = p / 4; r < kJointRows - 1; ++r) move_row(r, r + 1);
  blank_row(kJointRows - 1);
  hyoji();
}

void sounyu(int p) {
  if (rows_locked == 1) {
    err_msg(sj("患者データ入力後は行の挿入は出来ません"));
    return;
  }
  int row = p / 4;
  for (int r = kJointRows - 2; r >= row; --r) move_row(r + 1, r);
  blank_row(row);
  hyoji();
}

void touroku() {
  if (masters::refuse_save(unread)) return;
  for (int j = 0; j < kJointRows; ++j) {
    masters::JointMotionRecord& rec = DAT_BUF[j];
    masters::copy_fill(rec.name, edit_rows[j][0], 16);
    rec.group_code = edit_rows[j][1][0];
    rec.kind_code = edit_rows[j][2][0];
    masters::copy_fill(rec.normal_value, edit_rows[j][3], 3);
  }
  write_file();
}

void write_file() {
  dos::File* fp = dos::fopen("VESKO020.dat", "wb");
  if (fp == nullptr) {
    masters::file_msg(sj("関節マスターファイルがopen異常です"));
    return;
  }
  bool all_written = true;
  for (int j = 0; j < rec_count && j < kJointRows; ++j) {
    bool written = true;
    if (!kaki(fp, j, &written)) {
      masters::file_msg(sj("関節マスターファイルがseek異常です"));
      dos::fclose(fp);
      return;
    }
    if (!written) {
      masters::file_msg(sj("関節マスターファイルがwrite異常です"));
      all_written = false;
    }
  }
  // The new file replaces the old one only when it is closed; a close that
  // fails is a write that did not happen.
  if (dos::fclose(fp) != 0 && all_written) masters::file_msg(sj("関節マスターファイルがwrite異常です"));
}

int func_proc(int k, int i) {
  if (k == exit_fkey(1)) {
    touroku();
    return kFuncRestart;
  }
  if (k == exit_fkey(3)) {
    sakujo(page * kFields + i);
    return kFuncStay;
  }
  if (k == exit_fkey(5)) {
    owari();
    return kFuncNone;
  }
  if (k == exit_fkey(6)) {
    sounyu(page * kFields + i);
    return kFuncStay;
  }
  if (k == exit_fkey(8)) {
    zen_page();
    return kFuncRestart;
  }
  if (k == exit_fkey(9)) {
    ji_page();
    return kFuncRestart;
  }
  return kFuncNone;
}

int hidari_ya(int i) {
  int e = mjinl::hidari_ya(fields, i);
  if (rows_locked == 1 && slot_of(e) == 0 && e != 0) return e - 1;
  return e;
}

int tobisaki(int i, int k) {
  MoveRules rules;
  rules.hidari_ya = hidari_ya;
  return mjinl::tobisaki(fields, i, k, rules);
}

int nyuryoku() {
  LoopHooks h;
  h.text = text_of;
  h.prepare = prepare;
  h.translate_key = translate_key;
  h.blank_fill = true;
  h.normalize = normalize;
  h.check_after_keys = check;  // the keys act on the fields as typed
  h.func_proc = func_proc;
  h.tobisaki = tobisaki;
  return mjinl::nyuryoku(fields, h);
}

int run() {
  syoki();
  dos::system("vesko005 vesko020.scr");
  mj_kime();
  rec_count = kJointRows;
  read_file();
  page = 0;
  hyoji();
  nyuryoku();
  return 1;
}

}  // namespace kansetu
