/*
 * Runs the patient form and chart screen for whichever chart program set_program has made current;
 * the differences (form command, checks, redraw, drawing) come through that ChartProgram.
 * run_chart prepares the screen, buffers and files, then hands the form to the shared input loop,
 * whose hooks lead back here. Leaving the code field starts a patient search, and a hit ends in
 * hyoji0, which loads the record and fills the shared code, name and chart number texts. f-1 goes
 * to the program's grafu. set_program has to come first, since the hooks and the screen routines
 * use current without testing it.
 */
#include "charts/frame.h"

#include <cstring>

#include "console/mjinl.h"
#include "pc98/charset.h"
#include "pc98/dos.h"
#include "pc98/glib.h"
#include "pc98/keyboard.h"
#include "records/file_msg.h"
#include "records/loaders.h"
#include "records/measurement_file.h"
#include "records/pick_list.h"
#include "records/search.h"

namespace charts {

using namespace mjinl;
namespace dos = pc98::dos;
namespace glib = pc98::glib;

char code_text[kTextBytes] = "    ";
char group_text[kTextBytes] = "1";
char kind_text[kTextBytes] = "1";
char search_text[41] = "                                        ";
char head_chart_no[9];
char head_name[17];
int32_t loaded_record_no = 0;

namespace {

constexpr uint16_t kFieldMask = 0xA835;  // f-1, f-3, f-5, ESC, TAB, arrows, HOME/CLR
constexpr int kNameColumn = 24;

const ChartProgram* current = nullptr;

char* field_text(int i) {
  switch (i) {
    case 0:
      return code_text;
    case 1:
      return group_text;
    case 2:
      return kind_text;
    default:
      return current->field3_text;
  }
}

// Both prepare and normalize are optional in a ChartProgram: without prepare the field index
// passes through unchanged, without normalize the text stays as typed.
int loop_prepare(int i) { return current->prepare ? current->prepare(i) : i; }

void loop_normalize(int i) {
  if (current->normalize) current->normalize(i);
}

// The code field is accepted even when the search finds no patient; the other fields are judged by
// the program's own check.
bool loop_check(int i, int /*k*/) {
  if (i == 0) {
    code_nyuryoku();
    return true;
  }
  return current->check(i);
}

int loop_func_proc(int k, int i) { return func_proc(k, i); }
int loop_tobisaki(int i, int k) { return tobisaki(i, k); }

}  // namespace

InputField field_tbl[kFields] = {
    {16, 4, 8, 1, kFieldMask},
    {16, 6, 1, 0, kFieldMask},
    {16, 8, 1, 0, kFieldMask},
    {16, 10, 1, 0, kFieldMask},
};

const ChartProgram& program() { return *current; }
// Keeps a pointer, so p must outlive the run. The field entry is copied, and this must be done
// before field_tbl is given to ix_read or the input loop.
void set_program(const ChartProgram& p) {
  current = &p;
  // The fourth field's place is the program's own (VESKO110 edits two cells
  // from column 15).
  field_tbl[3] = p.field3;
}

int run_chart(const ChartProgram& p) {
  set_program(p);
  graph_on();
  mjinl::p = dos::farmalloc(4000);
  mjinl::p2 = dos::farmalloc(4000);
  if (mjinl::p == nullptr || mjinl::p2 == nullptr) {
    print(1, kMessageRow, pc98::sj("メモリーが足りません"), 40);
    while (pc98::kbd_wait() != '\r') {
    }
    owari();
    // The menu could not be started either: without its buffers the
    // program cannot go on, so it ends.
    return 1;
  }
  dos::system(p.form_command);
  taihi();

  records::LoaderOptions options;
  options.basic_master = true;
  options.normal_into_name = p.normal_into_name;
  records::setu_read_file(options);
  records::patient_count = records::ix_read(field_tbl);
  if (records::patient_count != 0) records::read_file();

  nyuryoku();
  return 1;
}

void graph_on() {
  glib::set_video_mode(-3);
  glib::clear_screen(3);
}

void nyuryoku() {
  LoopHooks hooks;
  hooks.text = field_text;
  hooks.prepare = loop_prepare;
  hooks.normalize = loop_normalize;
  hooks.check_after_keys = loop_check;  // the function keys act first
  hooks.func_proc = loop_func_proc;
  hooks.tobisaki = loop_tobisaki;
  mjinl::nyuryoku(field_tbl, hooks, 0);
}

int func_proc(int k, int /*i*/) {
  if (k == exit_fkey(1)) {
    current->grafu();
    return kFuncStay;
  }
  if (k == exit_fkey(3)) {
    code_text[0] = 0;
    return kFuncRestart;
  }
  if (k == exit_fkey(5)) owari();  // returns only when the menu cannot start
  return kFuncNone;
}

// Up on a field with nothing above it, and left on any field, redraw the form and stay. Other
// exits step forward and stop at the last field: 2 goes to 3, the last returns itself.
int tobisaki(int i, int k) {
  if (i < 0) return 0;
  switch (k) {
    case kExitUp: {
      int to = mjinl::ue_ya(field_tbl, i);
      if (to == i) {
        current->hyoji();
        return i;
      }
      return current->up_from ? current->up_from(i, to) : to;
    }
    case kExitDown:
      return mjinl::sita_ya(field_tbl, i);
    case kExitRight:
      return mjinl::migi_ya(field_tbl, i);
    case kExitLeft:
      current->hyoji();
      return i;
    default:
      return i + 1 < kFields ? i + 1 : kFields - 1;
  }
}

// --- Patient choice ------------------------------------------------------------

void code_nyuryoku() {
  std::memset(search_text, 0, sizeof search_text);
  std::memcpy(search_text, code_text, strnlen(code_text, kTextBytes - 1));
  kensaku();
}

// A negative position means no choice: the record loaded before and its heading texts stay as they
// are.
void kensaku() {
  const int32_t pos = records::choose_patient(search_text, kCodeColumn, kCodeRow, kCodeLen);
  if (pos >= 0) hyoji0(pos);
}

void hyoji0(int32_t index) {
  cmt(pc98::sj("ファイル読み込み中"));
  const records::PatientRecord& pat = records::KAN_BUF[index];
  loaded_record_no = pat.record_no();
  // A record that cannot be read leaves DUZ empty (no dates, no values):
  // nothing of another patient is ever shown under this one's name. The
  // read's message stays in view (also for a record cut short or no file).
  records::yomikomi(loaded_record_no);
  print(kCodeColumn, kCodeRow, pat.code, 4);
  print(kNameColumn, kCodeRow, pat.name, 16);
  // Eight of nine bytes here and sixteen of seventeen below: the last byte of each static array
  // stays zero and ends the text.
  std::memcpy(head_chart_no, pat.chart_no, 8);
  std::memcpy(head_name, pat.name, 16);
  std::memset(code_text, 0, sizeof code_text);
  std::memcpy(code_text, pat.code, strnlen(pat.code, records::kCodeLen));
  if (records::last_file_error() == nullptr) cmt_cls();
  current->hyoji();
}

int group_number() { return leading_number(group_text); }
int kind_number() { return leading_number(kind_text); }

// --- Graph screen --------------------------------------------------------------

bool code_given() {
  if (code_text[0] == 0 || code_text[0] == ' ') {
    err_msg(pc98::sj("患者コードを入力して下さい"));
    return false;
  }
  return true;
}

// f-1 prints and keeps the chart up; RETURN alone leaves the loop, and any other exit asks again.
void graph_keys() {
  char scratch[2] = " ";
  for (;;) {
    int k = mjin(32, kPromptRow, scratch, 1, kFrontEndNone, mask_fkey(1));
    if (k == exit_fkey(1)) {
      gcopy();
      continue;
    }
    if (k == kExitReturn) return;
  }
}

// code_text still holds the patient's code, so the closing search can find and load that patient
// again, and hyoji0 then redraws the values.
void leave_graph() {
  glib::clear_screen(3);
  dos::system(current->form_command);
  fukki();
  code_nyuryoku();
}

void prompt_line() {
  color("0", "00");
  print(3, kPromptRow, "1", 1);
  color("5", "31");
  print(13, kPromptRow, pc98::sj("Hit Return Key ･･･"), 28);
  color("7", "36");
  print(4, kPromptRow, pc98::sj("印刷"), 4);
  color("0", "00");
}

// Swaps the key prompts for a bracketed caption while VESKO101 is started, then puts them back.
void gcopy() {
  static const char kBlanks[] = "                                        ";  // 40
  color("0", "30");
  print(0, kPromptRow, kBlanks, 40);
  // Blanks columns 0 to 77; the bracket goes to 78.
  print(38, kPromptRow, kBlanks, 40);
  print(0, kPromptRow, "[", 1);
  print(2, kPromptRow, records::KI_M.facility_name, 40);
  // One byte larger than the field and zeroed, so a name filling the whole field still has an end.
  char person[sizeof records::KI_M.person_name + 1] = {};
  std::memcpy(person, records::KI_M.person_name, sizeof records::KI_M.person_name);
  print(50, kPromptRow, person, 40);
  print(78, kPromptRow, "]", 1);
  int error = 0;
  dos::spawn("VESKO101", {}, &error);  // nothing is reported when it cannot start
  color("0", "00");
  print(0, kPromptRow, kBlanks, 40);
  // Starts at 39, not 38, so that the 40 blanks reach column 78 and wipe the closing bracket.
  print(39, kPromptRow, kBlanks, 40);
  prompt_line();
}

}  // namespace charts
