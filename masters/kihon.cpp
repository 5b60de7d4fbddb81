// VESKO010 (KIHON): the basic master. The first start asks for the
// front-end choice and creates VESKOkan.dat at once; f-1 writes both files
// and goes back to the menu.
#include "masters/kihon.h"

#include <cstring>

#include "console/mjinl.h"
#include "masters/text_copy.h"
#include "pc98/charset.h"
#include "pc98/dos.h"
#include "pc98/keyboard.h"

namespace kihon {

using namespace mjinl;
namespace dos = pc98::dos;
using pc98::sj;

masters::BasicMasterRecord KI_M;
char texts[kFields][kTextBytes];
InputField fields[kFields];

namespace {

constexpr uint16_t kMask = 0x8835;  // f-1, f-5, ESC, TAB, arrows, HOME/CLR
constexpr InputField kTable[kFields] = {
    {27, 5, 40, 1, kMask},  // facility name
    {27, 7, 24, 1, kMask},  // personal name
    {27, 9, 1, 0, kMask},   // front-end choice
};

bool save_failed = false;

bool valid_choice(const char* text) { return text[0] >= '0' && text[0] <= '3'; }

// File messages: three bells, the current colour, at most 40 bytes.
void file_msg(const char* text) {
  beep(3);
  cmt_cls();  // nothing of a longer message before it may stay
  print(1, kMessageRow, text, 40);
}

// The names follow the choice in field 2 at once.
void take_choice() {
  int d = leading_number(texts[2]);
  fields[0].front_end = int16_t(d);
  fields[1].front_end = int16_t(d);
}

void show_all() {
  for (int i = 0; i < kFields; ++i) print(fields[i].column, fields[i].row, texts[i], fields[i].length);
}

char* text_of(int i) { return texts[i]; }
void normalize(int) { take_choice(); }

bool check(int i, int) {
  if (i == 2 && !valid_choice(texts[2])) {
    err_msg(sj("0 1 2 3 を入力して下さい"));
    return false;
  }
  return true;
}

int keys(int k, int) {
  if (k == exit_fkey(5)) return kFuncLeave;
  if (k == exit_fkey(1)) {
    save_failed = !mas_kaki();
    return kFuncLeave;
  }
  return kFuncNone;
}

// Writes the front-end choice file; false (with its message) when it
// cannot be created or written.
bool write_choice_file() {
  dos::File* fp = dos::fopen("VESKOkan.dat", "wb");
  bool ok = fp != nullptr;
  if (ok) {
    ok = dos::fwrite(texts[2], 1, 1, fp) == 1;
    ok = dos::fclose(fp) == 0 && ok;
  }
  if (!ok) file_msg(sj("ファイルｏｐｅｎ異常"));
  return ok;
}

// One key, a special key with its code byte, so that nothing of it is left
// for the menu.
void wait_key() {
  if (pc98::kbd_wait() == 0xFF) pc98::kbd_wait();
}

}  // namespace

void syoki() {
  std::memset(&KI_M, 0, sizeof KI_M);
  std::memset(texts, 0, sizeof texts);
  std::strcpy(texts[0], " ");
  std::strcpy(texts[1], " ");
  std::strcpy(texts[2], "0");
  std::memcpy(fields, kTable, sizeof fields);
  save_failed = false;
}

void mas_yomi() {
  dos::File* fp = dos::fopen("VESKO010.dat", "rb");
  if (fp != nullptr) {
    if (dos::fread(&KI_M, sizeof KI_M, 1, fp) != 1) {
      std::memset(&KI_M, 0, sizeof KI_M);  // nothing of a short record is kept
      file_msg(sj("基本マスターファイルが異常です"));
      dos::fclose(fp);
      return;
    }
    dos::fclose(fp);
    masters::text_from_field(texts[0], kTextBytes, KI_M.facility_name, sizeof KI_M.facility_name);
    masters::text_from_field(texts[1], kTextBytes, KI_M.person_name, sizeof KI_M.person_name);
    masters::text_from_field(texts[2], kTextBytes, KI_M.fep_choice, sizeof KI_M.fep_choice);
    con_send("\x1b[0m");
    take_choice();
    show_all();
    return;
  }

  // First start: the choice must be known before any other program runs.
  file_msg(sj("基本マスターファイルを新規作成します"));
  do {
    mjin(fields[2].column, fields[2].row, texts[2], 1, kFrontEndNone, kMask);
  } while (!valid_choice(texts[2]));
  // The editor left the choice yellow; only the field being edited is.
  con_send("\x1b[0m");
  print(fields[2].column, fields[2].row, texts[2], fields[2].length);
  take_choice();
  write_choice_file();
}

bool mas_kaki() {
  if (!write_choice_file()) return false;
  dos::File* fp = dos::fopen("VESKO010.dat", "wb");
  if (fp == nullptr) {
    file_msg(sj("基本マスター新規作成"));
    return false;
  }
  masters::text_to_field(KI_M.facility_name, sizeof KI_M.facility_name, texts[0]);
  masters::text_to_field(KI_M.person_name, sizeof KI_M.person_name, texts[1]);
  masters::text_to_field(KI_M.fep_choice, sizeof KI_M.fep_choice, texts[2]);
  bool ok = dos::fwrite(&KI_M, sizeof KI_M, 1, fp) == 1;
  // The file is only in place once it is closed.
  ok = dos::fclose(fp) == 0 && ok;
  if (!ok) {
    file_msg(sj("基本マスターファイルに書けません"));
    return false;
  }
  print(1, kMessageRow, sj("登録しました"), 40);
  return true;
}

int tobisaki(int i, int k) { return mjinl::tobisaki(fields, i, k); }

int nyuryoku() {
  LoopHooks h;
  h.text = text_of;
  h.blank_fill = false;
  h.normalize = normalize;
  h.check_before_keys = check;
  h.func_proc = keys;
  h.tobisaki = tobisaki;
  return mjinl::nyuryoku(fields, h);
}

int run() {
  syoki();
  dos::system("vesko005 vesko010.scr");
  mas_yomi();
  nyuryoku();
  // A save that failed must be read before the menu covers its message.
  if (save_failed) wait_key();
  owari();
  return 1;
}

}  // namespace kihon
