// The patient registry VESKO060 (KANJA).
#include "records/kanja.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <utility>
#include <vector>

#include "console/mjinl.h"
#include "pc98/charset.h"
#include "pc98/dos.h"
#include "pc98/keyboard.h"
#include "pc98/machine.h"
#include "records/code_tables.h"
#include "records/comsort.h"
#include "records/date_check.h"
#include "records/file_msg.h"
#include "records/measurement_file.h"
#include "records/patient_files.h"
#include "records/pick_list.h"
#include "records/search.h"

namespace kanja {

using namespace mjinl;
using records::PatientRecord;
namespace dos = pc98::dos;
using pc98::sj;

PatientRecord DAT_BUF[records::PATIENT_SLOTS];
int32_t patient_count = 0;
int32_t found_patient = 0;
int32_t shown_record_no = 0;
int32_t next_record_no = 0;
char S[sizeof(PatientRecord)];
records::MeasurementRecord DUZ;
char field_buf[kFields][kFieldBytes];

namespace {

constexpr uint16_t kMask = 0xA835;  // f-1, f-3, f-5, ESC, TAB, arrows, HOME/CLR
constexpr int kColumn = 15;
constexpr int kLabelColumn = 17;
constexpr int kNameColumn = 24;

enum Field {
  kCode = 0, kChartNo, kReading, kName, kSex, kBirthDate, kOccupation, kDisease, kDepartment,
  kDoctor, kOnsetDate, kInout, kAdmissionDate, kComment,
};

constexpr mjinl::InputField field(int row, int length, int front_end) {
  return {int16_t(kColumn), int16_t(row), int16_t(length), int16_t(front_end), kMask};
}

}  // namespace

mjinl::InputField field_tbl[kFields] = {
    field(2, 8, 1),  field(3, 8, 0),   field(4, 11, 1),  field(5, 16, 1), field(6, 1, 0),
    field(7, 8, 0),  field(8, 8, 1),   field(9, 8, 1),   field(10, 8, 1), field(11, 16, 1),
    field(12, 8, 0), field(13, 1, 0),  field(14, 8, 0),  field(15, 60, 1),
};

namespace {

// Where each form field is kept in a PatientRecord.
struct RecordField {
  size_t offset;
  size_t width;
};
constexpr RecordField kRecordFields[kFields] = {
    {offsetof(PatientRecord, code), 6},
    {offsetof(PatientRecord, chart_no), 10},
    {offsetof(PatientRecord, reading), 12},
    {offsetof(PatientRecord, name), 16},
    {offsetof(PatientRecord, sex), 2},
    {offsetof(PatientRecord, birth_date), 10},
    {offsetof(PatientRecord, occupation_code), 6},
    {offsetof(PatientRecord, disease_code), 6},
    {offsetof(PatientRecord, department_code), 6},
    {offsetof(PatientRecord, doctor), 16},
    {offsetof(PatientRecord, onset_date), 10},
    {offsetof(PatientRecord, inout), 2},
    {offsetof(PatientRecord, admission_date), 10},
    {offsetof(PatientRecord, comment), 62},
};

bool is_code_field(int f) { return f == kCode || f == kOccupation || f == kDisease || f == kDepartment; }

// Set when patients may be stored that the table does not hold (a count
// or patient file that could not be read whole): a rewrite from the table
// would lose them, so saves and deletions are refused for the rest of the
// run.
bool stored_not_loaded = false;

// The bytes of VESKO060.dat that the table cannot hold (records past 100, a
// partial last record): every rewrite puts them back after the table's
// records, unchanged.
std::vector<char> patient_tail;

// Set by ix_read when the patient file is to be read: the count file was
// read, or there is none yet. Without the basic master, or with a count
// file that exists but cannot be opened, no patient is read.
bool patients_to_read = false;

const char* refused_msg() { return sj("患者データが読めないため登録・削除は出来ません"); }

bool file_has_data(const char* name) {
  dos::File* fp = dos::fopen(name, "rb");
  if (fp == nullptr) return false;
  char b;
  bool any = dos::fread(&b, 1, 1, fp) == 1;
  dos::fclose(fp);
  return any;
}

// Number of record slots VESKO080.dat covers (a last partial record
// counts), 0 when it cannot be opened.
int32_t measurement_records_in_file() {
  dos::File* fp = dos::fopen("VESKO080.dat", "rb");
  if (fp == nullptr) return 0;
  long size = dos::fseek(fp, 0, SEEK_END) == 0 ? dos::ftell(fp) : 0;
  dos::fclose(fp);
  if (size <= 0) return 0;
  long n = (size + records::kMeasurementBytes - 1) / records::kMeasurementBytes;
  return n > INT32_MAX ? INT32_MAX : int32_t(n);
}

// The 4 label bytes of a '1'/'2' field.
const char* label_of(int f, char c) {
  if (c == '1') return f == kSex ? sj("男性") : sj("入院");
  if (c == '2') return f == kSex ? sj("女性") : sj("外来");
  return "    ";
}

void show_label(int f) { print(kLabelColumn, field_tbl[f].row, label_of(f, field_buf[f][0]), 8); }

void show_file_error_again() {
  if (const char* msg = records::last_file_error()) print(1, kMessageRow, msg, 40);
}

void blank_field(int f) {
  static constexpr char kBlanks[kFieldBytes] = "                                                             ";
  print(field_tbl[f].column, field_tbl[f].row, kBlanks, field_tbl[f].length);
}

void empty_buffers() {
  for (auto& b : field_buf) b[0] = 0;
}

}  // namespace

// --- Patient files -----------------------------------------------------------

namespace {

// An existing measurement file is never emptied: it is created only when
// there is none at all.
void create_measurement_file() {
  if (!records::create_measurement_file()) records::file_error(sj("患者インデックスファイルが異常です"));
}

}  // namespace

int32_t ix_read() {
  int choice = 0;
  if (!read_front_end_choice(&choice)) {
    // No patients are read: when some are stored, they must not be lost.
    const records::DecimalFile count = records::read_decimal_file("VESKO061.dat", 6);
    if (count.opened || file_has_data("VESKO060.dat")) {
      stored_not_loaded = true;
    } else if (count.not_found) {
      // Patients registered now still need the measurement file, which no
      // later start makes once the count file exists.
      create_measurement_file();
    }
    return 0;
  }
  apply_front_end_choice(field_tbl, choice);
  const records::DecimalFile count = records::read_decimal_file("VESKO061.dat", 6);
  if (count.opened) {
    patients_to_read = true;
    return count.value;
  }
  records::file_error(sj("患者インデックスを新規作成します"));
  // A count file that is missing beside a patient file (the first save
  // ended between the two) leaves the patient file to tell what is stored.
  if (count.not_found)
    patients_to_read = true;
  else
    stored_not_loaded = true;
  create_measurement_file();
  return 0;
}

void ix_write(int32_t n) {
  if (!records::write_decimal_file("VESKO061.dat", n))
    records::file_error(sj("患者インデックスファイルが異常です"));
}

// The patient file is read whole, whatever the count says: its records are
// what a save writes back. A count that disagrees (its rewrite failed after
// the patient file's, or the run ended between the two) is shown, and the
// next save writes it right.
void read_file() {
  if (!patients_to_read) return;
  const int32_t count = patient_count;
  records::PatientFileLoad load = records::read_all_patients(DAT_BUF, records::MAX_PATIENTS);
  patient_count = load.records;
  patient_tail = std::move(load.tail);
  if (!load.whole) {
    stored_not_loaded = true;
  } else if (!patient_tail.empty()) {
    // The file's message stands; the count is written right by the next save.
  } else if (load.missing) {
    if (count != 0) records::file_error(sj("患者マスターファイルのopen異常"));
  } else if (load.records != count) {
    records::file_error(sj("患者インデックスファイルが異常です"));
  }
}

void comsort(int32_t n) { records::comsort(DAT_BUF, n, sizeof(PatientRecord)); }

bool write_file() {
  dos::File* fp = dos::fopen("VESKO060.dat", "wb");
  if (fp == nullptr) {
    records::file_error(sj("患者マスターファイルがopen異常です"));
    return false;
  }
  bool whole = true;
  for (int32_t i = 0; i < patient_count; ++i) {
    if (dos::fseek(fp, long(i) * long(sizeof(PatientRecord)), SEEK_SET) != 0) {
      whole = false;
      records::file_error(sj("患者マスターファイルが異常です"));
      break;
    }
    if (dos::fwrite(&DAT_BUF[i], sizeof(PatientRecord), 1, fp) != 1) {
      whole = false;
      records::file_error(sj("患者マスターファイルが異常です"));
    }
  }
  if (whole && !patient_tail.empty() &&
      dos::fwrite(patient_tail.data(), 1, patient_tail.size(), fp) != patient_tail.size()) {
    whole = false;
    records::file_error(sj("患者マスターファイルが異常です"));
  }
  if (dos::fclose(fp) != 0 && whole) {
    whole = false;
    records::file_error(sj("患者マスターファイルが異常です"));
  }
  // The count file follows only a patient file written whole: a count that
  // disagrees with the patient file would misread it.
  if (whole) ix_write(patient_count);
  return whole;
}

}  // namespace kanja

namespace kanja {

// --- Lookups and display ---------------------------------------------------------

namespace {

records::PickTable patient_table() {
  return {DAT_BUF, sizeof(PatientRecord), offsetof(PatientRecord, name), patient_count};
}

// The code-table fields: the table, its search and its found value.
struct CodeField {
  int field;
  masters::CodeMasterRecord* table;
  int32_t (*search)(const char*);
  int32_t* found;
};

CodeField code_field(int f) {
  switch (f) {
    case kOccupation: return {f, records::SYO, records::syo_kensa, &records::found_syo};
    case kDisease: return {f, records::BYO, records::byo_kensa, &records::found_byo};
    default: return {f, records::KA, records::ka_kensa, &records::found_ka};
  }
}

void show_code_name(const CodeField& c, int32_t slot) {
  print(kNameColumn, field_tbl[c.field].row, c.table[slot].name, 16);
}

// A code-table field's lookup: the name beside a code that is found, else
// the table's pick list at the nearest code (ESC takes the highlighted
// entry as RETURN does).
void code_kensaku(int f) {
  CodeField c = code_field(f);
  const int row = field_tbl[f].row;
  records::show_search_key(field_buf[f], S, kColumn, row, field_tbl[f].length);
  int32_t pos = c.search(S);
  if (*c.found != 0) {
    show_code_name(c, pos);
    return;
  }
  const records::PickTable t{c.table, sizeof(masters::CodeMasterRecord),
                             offsetof(masters::CodeMasterRecord, name), records::MASTER_SLOTS};
  const records::PickListStyle style{kColumn, row, records::kCodeMarker, 4,
                                     records::code_header1(), records::code_header2(), true};
  records::PickResult r = records::pick_list(t, style, pos);
  *c.found = r.index + 1;
  color("0", "00");
  std::memset(field_buf[f], 0, kFieldBytes);
  std::memcpy(field_buf[f], c.table[r.index].code, records::kCodeLen);
  win_cls2();
  print(kColumn, row, field_buf[f], field_tbl[f].length);
  show_code_name(c, r.index);
}

// A new patient with the typed code: the form empty but for the code.
void begin_new_patient() {
  fukki();
  syoki();
  color("0", "00");
  print(kColumn, field_tbl[kCode].row, field_buf[kCode], field_tbl[kCode].length);
}

}  // namespace

int32_t kensa(const char* key) { return records::kensa(DAT_BUF, patient_count, key, &found_patient); }

void kensaku() {
  records::show_search_key(field_buf[kCode], S, kColumn, field_tbl[kCode].row,
                           field_tbl[kCode].length);
  int32_t pos = kensa(S);
  if (found_patient != 0) {
    hyoji(pos);
    return;
  }
  if (patient_count < 1) {
    begin_new_patient();
    return;
  }
  const records::PickListStyle style{kColumn,
                                     field_tbl[kCode].row,
                                     records::patient_marker(),
                                     8,
                                     records::patient_header1(),
                                     records::patient_header2(),
                                     false};
  records::PickResult r = records::pick_list(patient_table(), style, pos);
  if (r.escaped) {
    begin_new_patient();
    return;
  }
  found_patient = r.index + 1;
  fukki();
  color("0", "00");
  hyoji(r.index);
}

void syo_kensaku() { code_kensaku(kOccupation); }
void byo_kensaku() { code_kensaku(kDisease); }
void ka_kensaku() { code_kensaku(kDepartment); }

void hyoji(int32_t pos) {
  const PatientRecord& rec = DAT_BUF[pos];
  const auto* bytes = reinterpret_cast<const char*>(&rec);
  for (int f = 0; f < kFields; ++f) {
    // A comment that fills its 62 bytes without a terminator (a damaged
    // record) still leaves room for the buffer's NUL.
    size_t n = std::min(strnlen(bytes + kRecordFields[f].offset, kRecordFields[f].width),
                        size_t(kFieldBytes - 1));
    std::memcpy(field_buf[f], bytes + kRecordFields[f].offset, n);
    field_buf[f][n] = 0;
  }
  shown_record_no = rec.record_no();
  for (int f = 0; f < kFields; ++f) {
    // A field this patient never filled must not show the text of the
    // patient shown before.
    print_field(field_tbl[f].column, field_tbl[f].row, field_buf[f], field_tbl[f].length);
    if (f == kSex || f == kInout) show_label(f);
    if (f == kOccupation || f == kDisease || f == kDepartment) {
      CodeField c = code_field(f);
      show_code_name(c, c.search(field_buf[f]));
    }
  }
}

void syoki() {
  for (int f = 1; f < kFields; ++f) field_buf[f][0] = 0;
}

// --- Saving and deleting ---------------------------------------------------------

namespace {

bool blank_or_empty(const char* text) { return text[0] == ' ' || text[0] == 0; }

// The next measurement-record number: what VESKO081.dat holds, but never a
// number below the end of VESKO080.dat or one that a stored patient holds,
// so that a lost or damaged VESKO081.dat cannot hand out another patient's
// record. A number more than a patient table's slots beyond the first free
// record (after the end of the file and every stored number) is damage, not
// a count that ran ahead: the first free record is used, so that no fresh
// record lands gigabytes into the file. Stored numbers that no record could
// have (negative, or beyond the offsets the programs form) name nothing.
int32_t take_next_record_no() {
  int32_t n = records::read_decimal_file("VESKO081.dat", 6).value;
  if (n < 0) n = 0;
  int32_t first_free = measurement_records_in_file();
  for (int32_t i = 0; i < patient_count; ++i) {
    const int32_t held = DAT_BUF[i].record_no();
    if (held >= 0 && held <= records::kMaxRecordNo) first_free = std::max(first_free, held + 1);
  }
  if (n < first_free || int64_t(n) - first_free > records::PATIENT_SLOTS) n = first_free;
  return n;
}

void fields_to_record(PatientRecord& rec) {
  std::memset(&rec, 0, sizeof rec);
  auto* bytes = reinterpret_cast<char*>(&rec);
  for (int f = 0; f < kFields; ++f) {
    // A code is 4 characters and a NUL whatever its field's edit length.
    size_t width = is_code_field(f) ? records::kCodeLen + 1 : kRecordFields[f].width;
    size_t n = strnlen(field_buf[f], width);
    std::memcpy(bytes + kRecordFields[f].offset, field_buf[f], n);
  }
  rec.set_record_no(shown_record_no);
}

}  // namespace

void touroku() {
  records::clear_file_error();
  if (stored_not_loaded) {
    err_msg(refused_msg());
    return;
  }
  char* code = field_buf[kCode];
  if (!blank_or_empty(code)) records::normalize_code(code);
  print(kColumn, field_tbl[kCode].row, "        ", field_tbl[kCode].length);
  print(kColumn, field_tbl[kCode].row, code, field_tbl[kCode].length);
  if (blank_or_empty(code)) {
    err_msg(sj("そのコードでは登録できません"));
    return;
  }
  // Codes stay unique: a code that another stored patient holds is never
  // saved again, also when f-1 came right after the code was typed.
  int32_t holder = 0;
  records::kensa(DAT_BUF, patient_count, code, &holder);
  if (holder != 0 && holder != found_patient) {
    err_msg(sj("その CODE は存在します"));
    return;
  }
  // Codes of the code tables typed in full width and saved without their
  // lookup are stored as their lookups would have left them.
  for (int f : {kOccupation, kDisease, kDepartment})
    if (field_buf[f][0] != 0) records::normalize_code(field_buf[f]);

  int32_t i;
  if (found_patient != 0) {
    i = found_patient - 1;
    found_patient = 0;
  } else {
    if (patient_count > records::MAX_PATIENTS - 1) {
      err_msg(sj("いらないデータを削除して下さい"));
      return;
    }
    next_record_no = take_next_record_no();
    // Only a file of records up to the last offset the programs can form
    // leaves no number to use.
    if (next_record_no > records::kMaxRecordNo ||
        !records::write_decimal_file("VESKO081.dat", next_record_no + 1)) {
      records::file_error(sj("ＤＵＺインデックスが異常です"));
      return;
    }
    i = patient_count;
    ++patient_count;
    shown_record_no = next_record_no;
    std::memset(DUZ.patient_code, 0, sizeof DUZ.patient_code);
    std::memcpy(DUZ.patient_code, code, records::kCodeLen);
    duz_kaki(shown_record_no);
  }
  fields_to_record(DAT_BUF[i]);
  comsort(patient_count);
  write_file();
  empty_buffers();
  fukki();
  show_file_error_again();
}

void duz_kaki(int32_t record_no) {
  std::memset(DUZ.dates, 0, sizeof DUZ.dates);
  std::fill(&DUZ.left[0][0], &DUZ.left[0][0] + records::DATE_SLOTS * records::JOINT_ROWS,
            records::MISSING_VALUE);
  std::fill(&DUZ.right[0][0], &DUZ.right[0][0] + records::DATE_SLOTS * records::JOINT_ROWS,
            records::MISSING_VALUE);
  // Records between the old end of the file and this one (a measurement file
  // made anew while the numbers went on) are a gap: no patient has them.
  records::write_measurement(DUZ, record_no, sj("ＤＵＺファイルがopen異常です"));
}

void sakujo() {
  records::clear_file_error();
  if (found_patient == 0) {
    for (int f = 0; f < kFields; ++f) blank_field(f);
    empty_buffers();
    return;
  }
  if (stored_not_loaded) {
    err_msg(refused_msg());
    return;
  }
  char answer[2] = "N";
  print(1, kMessageRow, DAT_BUF[found_patient - 1].name, 16);
  print(17, kMessageRow, sj("さんのデータを削除します (Y/N) "), 34);
  color("0", "00");
  const char* yes_no = sj("YyﾝNnﾐ");
  do {
    mjin(52, kMessageRow, answer, 1, kFrontEndNone, 0);
  } while (answer[0] == 0 || std::strchr(yes_no, answer[0]) == nullptr);
  color("0", "00");
  cmt_cls();
  if (std::strchr(sj("Nnﾐ"), answer[0]) != nullptr) return;

  int32_t i = found_patient - 1;
  found_patient = 0;
  std::memmove(&DAT_BUF[i], &DAT_BUF[i + 1], sizeof(PatientRecord) * size_t(patient_count - 1 - i));
  --patient_count;
  std::memset(&DAT_BUF[patient_count], 0, sizeof(PatientRecord));
  write_file();
  empty_buffers();
  fukki();
  show_file_error_again();
}

// --- The input loop ----------------------------------------------------------------

namespace {

// The '1'/'2' fields are checked before any function key acts.
bool check_before_keys(int f, int /*key*/) {
  if (f != kSex && f != kInout) return true;
  if (field_buf[f][0] != '1' && field_buf[f][0] != '2') {
    err_msg(sj("1 2 を入力して下さい"));
    return false;
  }
  show_label(f);
  return true;
}

}  // namespace

int func_proc(int key, int /*field*/) {
  if (key == exit_fkey(1)) {
    touroku();
    return kFuncRestart;
  }
  if (key == exit_fkey(3)) {
    sakujo();
    return kFuncRestart;
  }
  if (key == exit_fkey(5)) owari();  // returns only when the menu cannot start
  return kFuncNone;
}

bool field_proc(int f, int /*key*/) {
  switch (f) {
    case kCode:
      records::use_other_slot = 1;
      kensaku();
      records::use_other_slot = 0;
      return true;
    case kOccupation:
    case kDisease:
    case kDepartment:
      code_kensaku(f);
      return true;
    case kBirthDate:
    case kOnsetDate:
    case kAdmissionDate:
      if (!records::date_entry_ok(field_buf[f])) return false;
      // "No date" is 8 blanks, also on the screen.
      print(kColumn, field_tbl[f].row, field_buf[f], field_tbl[f].length);
      return true;
    default:
      return true;
  }
}

namespace {

// Whether the message row (columns 1-59) shows nothing.
bool message_row_empty() {
  for (int c = 1; c < 60; ++c) {
    uint16_t ch = pc98::mem().rw(pc98::kTextCharSeg, uint16_t((kMessageRow * 80 + c) * 2));
    if (ch != ' ' && ch != 0) return false;
  }
  return true;
}

// While no patient can be added, every edit begins with the standing
// message, unless the pass before has just shown one of its own (a check
// or a refused save): that one stays until the field is left.
int prepare(int f) {
  if (patient_count > records::MAX_PATIENTS - 1 && message_row_empty())
    cmt(sj("これ以上の新規登録は出来ません"));
  return f;
}

char* text_of(int f) { return field_buf[f]; }

}  // namespace

void nyuryoku() {
  mjinl::LoopHooks hooks;
  hooks.text = text_of;
  hooks.prepare = prepare;
  hooks.check_before_keys = check_before_keys;
  // f-1, f-3 and f-5 act before the lookups and the date tests.
  hooks.check_after_keys = field_proc;
  hooks.func_proc = func_proc;
  mjinl::nyuryoku(field_tbl, hooks);
}

int run() {
  p = dos::farmalloc(4000);
  if (p != nullptr) p2 = dos::farmalloc(4000);
  if (p == nullptr || p2 == nullptr) {
    print(1, kMessageRow, sj("メモリーが足りません"), 40);
    char line[128];
    pc98::kbd_read_line(line, sizeof line - 1);
    owari();
    dos::exit(1);  // without its screen buffers the program cannot go on
  }
  dos::system("vesko005 vesko060.scr");
  taihi();
  records::mas_yomi();
  patient_count = ix_read();
  read_file();  // also beside a count of 0: the patient file tells what is stored
  nyuryoku();
  owari();
  return 1;
}

}  // namespace kanja
