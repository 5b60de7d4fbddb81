#include "reports/maspri.h"

#include <cstring>

#include "console/mjinl.h"
#include "pc98/charset.h"
#include "pc98/dos.h"
#include "records/code_tables.h"
#include "records/file_msg.h"
#include "records/loaders.h"
#include "records/patient_files.h"
#include "reports/report_text.h"

namespace reports::maspri {

using namespace mjinl;
namespace dos = pc98::dos;

records::PatientRecord DAT_BUF[records::PATIENT_SLOTS];
int32_t patient_count = 0;
char print_choice[kLists][62];
const char* prn_f = "PRN";

namespace {
constexpr uint16_t kChoiceMask = 0x8835;  // f-1, f-5, ESC, TAB, arrows, HOME/CLR
}

InputField field_tbl[kLists] = {
    {33, 3, 1, 0, kChoiceMask}, {33, 5, 1, 0, kChoiceMask},  {33, 7, 1, 0, kChoiceMask},
    {33, 9, 1, 0, kChoiceMask}, {33, 11, 1, 0, kChoiceMask}, {33, 13, 1, 0, kChoiceMask},
};

// --- The loaders ----------------------------------------------------------------

void mas_yomi() {
  ki_yomi();
  // The three code tables, each sorted, and the fallback name of each.
  records::mas_yomi();
  setu_read_file();
}

// This program names the basic master's open failure as a bad file too.
void ki_yomi() {
  dos::File* fp = dos::fopen("vesko010.dat", "rb");
  if (fp == nullptr) {
    records::file_error(pc98::sj("基本マスターファイルが異常です"));
    return;
  }
  // A record read only in part is not taken.
  masters::BasicMasterRecord got;
  if (dos::fread(&got, sizeof got, 1, fp) == 1)
    records::KI_M = got;
  else
    records::file_error(pc98::sj("基本マスターファイルが異常です"));
  dos::fclose(fp);
}

void setu_read_file() {
  records::LoaderOptions options;
  options.justify_normal = false;
  options.normal_into_name = false;
  options.end_texts = true;
  records::setu_read_file(options);
  // The name cut to 14 bytes never keeps half of a double-byte character.
  for (masters::JointMotionRecord& r : records::SETU) r.name[cut_length(r.name, 14, 14)] = 0;
}

int32_t ix_read() {
  const records::DecimalFile count = records::read_decimal_file("VESKO061.dat", 6);
  if (count.opened) return records::table_count(count);
  records::file_error(pc98::sj("患者インデックスを新規作成します"));
  if (!records::create_measurement_file()) records::file_error(pc98::sj("患者インデックスファイルが異常です"));
  return 0;
}

void read_file() { patient_count = records::read_patient_file(DAT_BUF, patient_count); }

// --- The screen and the loop --------------------------------------------------------

void hyoji() {
  for (int f = 0; f < kLists; ++f) print(field_tbl[f].column, field_tbl[f].row, print_choice[f], 1);
}

int func_proc(int key) {
  if (key == exit_fkey(1)) {
    insatu();
    return exit_fkey(1);
  }
  if (key == exit_fkey(5)) owari();  // returns only when the menu cannot start
  return 0;
}

namespace {

char* loop_text(int f) { return print_choice[f]; }

bool loop_check(int f, int /*key*/) {
  char c = print_choice[f][0];
  if (c == '0' || c == '1') return true;
  err_msg(pc98::sj("0 1 を入力して下さい"));
  return false;
}

// The result is not looked at: after a print run the cursor goes on to
// the next field.
int loop_func_proc(int key, int /*f*/) {
  func_proc(key);
  return kFuncNone;
}

}  // namespace

void nyuryoku() {
  LoopHooks hooks;
  hooks.text = loop_text;
  hooks.check_before_keys = loop_check;  // f-1 and f-5 act only on a 0 or a 1
  hooks.func_proc = loop_func_proc;
  mjinl::nyuryoku(field_tbl, hooks, 0);  // never returns
}

int run() {
  dos::system("vesko005 vesko070.scr");
  mas_yomi();
  patient_count = ix_read();
  if (patient_count != 0) read_file();
  for (auto& c : print_choice) std::memcpy(c, "0", 2);
  hyoji();
  nyuryoku();
  owari();
  return 1;
}

}  // namespace reports::maspri
