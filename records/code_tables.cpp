/*
 * Loads the three code tables from their master files and finds codes in them by binary search.
 * mas_yomi must run first, because the search relies on the order its sort leaves. A search
 * reports a hit through the table's found value, since the slot it returns may be just the nearest
 * code or the fallback.
 */
#include "records/code_tables.h"

#include <cstring>

#include "pc98/charset.h"
#include "pc98/dos.h"
#include "records/comsort.h"
#include "records/file_msg.h"
#include "records/patient.h"

namespace records {

namespace dos = pc98::dos;

CodeMasterRecord KA[MASTER_SLOTS + 1];
CodeMasterRecord SYO[MASTER_SLOTS + 1];
CodeMasterRecord BYO[MASTER_SLOTS + 1];
int32_t found_syo = 0, found_byo = 0, found_ka = 0;
int16_t use_other_slot = 0;

namespace {

// Reads the 20 records of one table file and sorts them; a table whose file
// cannot be opened keeps what it held, unsorted.
void read_table(CodeMasterRecord* table, const char* file, const char* open_msg,
                const char* bad_msg) {
  dos::File* fp = dos::fopen(file, "rb");
  if (fp == nullptr) {
    file_error(pc98::sj(open_msg));
    return;
  }
  for (int i = 0; i < MASTER_SLOTS; ++i) {
    if (dos::fseek(fp, long(i) * long(sizeof(CodeMasterRecord)), SEEK_SET) != 0 ||
        dos::fread(&table[i], sizeof(CodeMasterRecord), 1, fp) != 1) {
      file_error(pc98::sj(bad_msg));
      // A failed read ends the loading only: the file is still closed and the table sorted, so new
      // records mix with what the later slots held.
      break;
    }
  }
  dos::fclose(fp);
  comsort(table, MASTER_SLOTS, sizeof(CodeMasterRecord));
}

}  // namespace

void ka_read_file() {
  read_table(KA, "VESKO050.dat", "受診科マスターファイルのopen異常", "受診科マスターファイルが異常です");
}
void syo_read_file() {
  read_table(SYO, "VESKO030.dat", "職種マスターファイルのopen異常", "職種マスターファイルが異常です");
}
void byo_read_file() {
  read_table(BYO, "VESKO040.dat", "病名マスターファイルのopen異常", "病名マスターファイルが異常です");
}

void mas_yomi() {
  ka_read_file();
  syo_read_file();
  byo_read_file();
  const char* other = pc98::sj("その他　　　　　");
  // The sort covers slots 0-19, so these entries stay at slot 20.
  for (CodeMasterRecord* t : {SYO, BYO, KA}) {
    std::memset(t[OTHER_SLOT].name, 0, sizeof t[OTHER_SLOT].name);
    std::memcpy(t[OTHER_SLOT].name, other, 16);
  }
}

int32_t code_search(const CodeMasterRecord* table, const char* key, int32_t* found) {
  *found = 0;
  // hi starts at 19, so a key above every code ends at slot 19, never at the fallback. For a key
  // held only by slot 12, mid goes 9, 14, 12, 11 and lo ends at 12.
  int32_t lo = 0, hi = MASTER_SLOTS - 1;
  while (lo < hi) {
    int32_t mid = (lo + hi) / 2;
    if (code_compare(key, table[mid].code) > 0)
      lo = mid + 1;
    else
      hi = mid;
  }
  if (code_compare(key, table[lo].code) == 0) {
    *found = lo + 1;
    return lo;
  }
  return use_other_slot ? OTHER_SLOT : lo;
}

int32_t syo_kensa(const char* key) { return code_search(SYO, key, &found_syo); }
int32_t byo_kensa(const char* key) { return code_search(BYO, key, &found_byo); }
int32_t ka_kensa(const char* key) { return code_search(KA, key, &found_ka); }

}  // namespace records
