// The code-table editor (ka, SYOKUSYU, BYOUMEI). The build chooses the
// table through CODE_TABLE (30, 40 or 50); nothing else differs.
#include "masters/ka.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "console/mjinl.h"
#include "masters/master_file.h"
#include "masters/text_copy.h"
#include "pc98/charset.h"
#include "pc98/dos.h"

#ifndef CODE_TABLE
#error "CODE_TABLE (30, 40 or 50) names the table of this build"
#endif

namespace ka {

using namespace mjinl;
using masters::kCodeRecords;
namespace dos = pc98::dos;
using pc98::sj;

#if CODE_TABLE == 50
const Build kBuild = {"VESKO050", "vesko005 vesko050.scr", "VESKO050.dat", "受診科"};
#elif CODE_TABLE == 30
const Build kBuild = {"VESKO030", "vesko005 vesko030.scr", "VESKO030.dat", "職種"};
#elif CODE_TABLE == 40
const Build kBuild = {"VESKO040", "vesko005 vesko040.scr", "VESKO040.dat", "病名"};
#else
#error "CODE_TABLE must be 30, 40 or 50"
#endif

masters::CodeMasterRecord DAT_BUF[kCodeRecords];
char texts[kFields][kTextBytes];
long rec_count = kCodeRecords;
char S[5];
InputField fields[kFields];

namespace {

constexpr uint16_t kMask = 0x8835;  // f-1, f-5, ESC, TAB, arrows, HOME/CLR
constexpr int kCodeLen = 4;

// Record r stands in the left block (0-9, rows 5-14) or the right block
// (10-19, rows 5-14 again).
constexpr InputField entry(int i) {
  int r = i / 3, part = i % 3;
  int left = r < 10 ? 0 : 38;
  int row = r < 10 ? 5 + r : r - 5;
  constexpr int cols[3] = {5, 15, 35}, lens[3] = {8, 16, 1}, modes[3] = {1, 1, 0};
  return {int16_t(cols[part] + left), int16_t(row), int16_t(lens[part]), int16_t(modes[part]), kMask};
}

// A table on file that the load could not read: the save must not replace
// it with the entries shown instead.
masters::UnreadFile unread;

// The file messages of this build: its master word, then the pattern.
enum FileMsg { kOpenRead, kBroken, kOpenWrite };

std::string msg_text(FileMsg m) {
  static const char* const patterns[] = {"マスターファイルのopen異常", "マスターファイルが異常です",
                                         "マスターファイルがopen異常です"};
  return std::string(sj(kBuild.word)) + sj(patterns[m]);
}

void file_msg(FileMsg m) { masters::file_msg(msg_text(m).c_str()); }

bool is_code(int i) { return i % 3 == 0; }
bool is_class(int i) { return i % 3 == 2; }
char* text_of(int i) { return texts[i]; }

// A record that cannot be read whole stays empty.
masters::RecordRead yomi(dos::File* fp, int r) {
  auto got = masters::read_record(fp, long(r) * long(sizeof DAT_BUF[0]), &DAT_BUF[r], sizeof DAT_BUF[r]);
  if (got != masters::RecordRead::kWhole) std::memset(&DAT_BUF[r], 0, sizeof DAT_BUF[r]);
  return got;
}

// Equal as texts up to the NUL, within the record's code field.
bool same_code(const char* code, const char* key) {
  for (size_t n = 0; n < sizeof DAT_BUF[0].code; ++n) {
    if (code[n] != key[n]) return false;
    if (key[n] == 0) return true;
  }
  return true;
}

// --- The loop's points ---

int prepare(int i) {
  if (is_code(i)) texts[i][kCodeLen] = 0;
  return i;
}

// The code typed (perhaps in full width) becomes 4 half-width characters,
// shown as such, before it is tested against the stored codes.
void convert_code(int i) {
  char code[10] = {};
  std::memcpy(code, texts[i], 8);
  henkan(code);
  blank_fill(code, kCodeLen);
  code[kCodeLen] = 0;
  std::memcpy(texts[i], code, kCodeLen + 1);

  const InputField& f = fields[i];
  print(f.column, f.row, "        ", f.length);
  print(f.column, f.row, texts[i], kCodeLen);
  print(fields[i + 1].column, fields[i + 1].row, texts[i + 1], fields[i + 1].length);
}

bool check(int i, int) {
  if (is_code(i)) {
    convert_code(i);
    if (kensaku(i / 3) == 1) {
      err_msg(sj("その CODE は存在します"));
      return false;
    }
  } else if (is_class(i)) {
    char c = texts[i][0];
    if (c != ' ' && !(c >= '0' && c <= '9')) {
      err_msg(sj("0～9 を入力して下さい"));
      return false;
    }
  }
  return true;
}

int keys(int k, int) { return func_proc(k); }

}  // namespace

void syoki() {
  std::memset(DAT_BUF, 0, sizeof DAT_BUF);
  std::memset(texts, 0, sizeof texts);
  std::memset(S, 0, sizeof S);
  rec_count = kCodeRecords;
  for (int i = 0; i < kFields; ++i) fields[i] = entry(i);
  masters::clear(unread);
}

void read_file() {
  // Without the front-end choice the table is read all the same (the code
  // and name fields keep mode 1): a save then never writes over entries it
  // did not read. A table that does not exist yet is then no news: the
  // message says to register the basic master first.
  int d = 0;
  bool have_choice = read_front_end_choice(&d);
  if (have_choice) apply_front_end_choice(fields, d);

  dos::File* fp = dos::fopen(kBuild.file, "rb");
  if (fp == nullptr) {
    if (masters::exists_unopened()) masters::keep_unread(unread, msg_text(kOpenRead).c_str());
    if (have_choice) file_msg(kOpenRead);
    return;
  }
  for (int r = 0; r < rec_count && r < kCodeRecords; ++r)
    if (auto got = yomi(fp, r); got != masters::RecordRead::kWhole) {
      file_msg(kBroken);
      // A file that ends early is put right by the next save; records
      // behind a failed seek or read are stored and were never seen.
      if (got == masters::RecordRead::kFailed) masters::keep_unread(unread, msg_text(kBroken).c_str());
      break;
    }
  dos::fclose(fp);
}

void hyoji() {
  for (int r = 0; r < kCodeRecords; ++r) {
    masters::text_from_field(texts[3 * r], kTextBytes, DAT_BUF[r].code, sizeof DAT_BUF[r].code);
    masters::text_from_field(texts[3 * r + 1], kTextBytes, DAT_BUF[r].name, sizeof DAT_BUF[r].name);
    masters::text_from_field(texts[3 * r + 2], kTextBytes, DAT_BUF[r].class_code,
                             sizeof DAT_BUF[r].class_code);
  }
  for (int i = 0; i < kFields; ++i) print(fields[i].column, fields[i].row, texts[i], fields[i].length);
}

int kensa(const char* key) {
  for (int r = 0; r < kCodeRecords; ++r)
    if (same_code(DAT_BUF[r].code, key)) return r;
  return -1;
}

int kensaku(int r) {
  std::memcpy(S, texts[3 * r], sizeof S - 1);
  S[4] = 0;
  int found = kensa(S);
  return found >= 0 && found != r && std::strcmp(S, "    ") != 0 ? 1 : 0;
}

void touroku() {
  if (masters::refuse_save(unread)) return;
  for (int r = 0; r < kCodeRecords; ++r) {
    masters::text_to_field(DAT_BUF[r].code, sizeof DAT_BUF[r].code, texts[3 * r]);
    masters::text_to_field(DAT_BUF[r].name, sizeof DAT_BUF[r].name, texts[3 * r + 1]);
    masters::text_to_field(DAT_BUF[r].class_code, sizeof DAT_BUF[r].class_code, texts[3 * r + 2]);
  }
  write_file();
}

void write_file() {
  dos::File* fp = dos::fopen(kBuild.file, "wb");
  if (fp == nullptr) {
    file_msg(kOpenWrite);
    return;
  }
  bool all_written = true;
  for (int r = 0; r < rec_count && r < kCodeRecords; ++r) {
    if (dos::fseek(fp, long(r) * long(sizeof DAT_BUF[0]), SEEK_SET) != 0) {
      file_msg(kBroken);
      dos::fclose(fp);
      return;
    }
    if (dos::fwrite(&DAT_BUF[r], sizeof DAT_BUF[0], 1, fp) != 1) {
      file_msg(kBroken);
      all_written = false;
    }
  }
  // The new table replaces the old one only when it is closed.
  if (dos::fclose(fp) != 0 && all_written) file_msg(kBroken);
}

int func_proc(int k) {
  if (k == exit_fkey(1)) {
    touroku();
    return kFuncRestart;
  }
  if (k == exit_fkey(5)) owari();
  return kFuncNone;
}

int tobisaki(int i, int k) { return mjinl::tobisaki(fields, i, k); }

int nyuryoku() {
  LoopHooks h;
  h.text = text_of;
  h.prepare = prepare;
  h.blank_fill = true;
  h.check_before_keys = check;
  h.func_proc = keys;
  h.tobisaki = tobisaki;
  return mjinl::nyuryoku(fields, h);
}

int run() {
  syoki();
  dos::system(kBuild.form_cmd);
  rec_count = kCodeRecords;
  read_file();
  hyoji();
  nyuryoku();
  return 1;
}

}  // namespace ka
