/*
 * Turns a typed code into a blank-padded key, which kensa then finds by bisection in a sorted
 * table.
 */
#include "records/search.h"

#include <cstring>

#include "console/mjinl.h"

namespace records {

void normalize_code(char* text) {
  mjinl::henkan(text);
  bool blank = false;
  for (int i = 0; i < kCodeLen; ++i) {
    // Bytes behind the first NUL are leftovers, so they turn blank too.
    if (text[i] == 0) blank = true;
    if (blank) text[i] = ' ';
  }
  text[kCodeLen] = 0;
}

void show_search_key(char* text, char* s, int column, int row, int len) {
  normalize_code(text);
  std::memcpy(s, text, kCodeLen + 1);
  mjinl::con_send("\x1b[0m");
  mjinl::print(column, row, "                    ", 20);
  mjinl::print(column, row, s, len);
}

int32_t kensa(const PatientRecord* table, int32_t count, const char* key, int32_t* found) {
  *found = 0;
  int32_t lo = 0, hi = count - 1;
  // Three records and a key above all: lo goes 0, 2 and stops on the last.
  while (lo < hi) {
    int32_t mid = lo + (hi - lo) / 2;
    if (code_compare(key, table[mid].code) > 0)
      lo = mid + 1;
    else
      hi = mid;
  }
  if (count > 0 && code_compare(key, table[lo].code) == 0) *found = lo + 1;
  return lo;
}

}  // namespace records
