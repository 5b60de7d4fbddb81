/*
 * Sorts records in place by comparing those a gap apart and shrinking the gap to 1.
 */
#include "records/comsort.h"

#include <algorithm>

#include "records/patient.h"

namespace records {

int32_t comb_next_gap(int32_t gap) {
  // From 20 the gaps run 15, 11, 8, 6, 4, 3, 2, 1; 14 would give 10 and so goes to 11.
  if (gap != 1) gap = int32_t((int64_t(gap) * 10 - 1) / 13);
  if (gap == 9 || gap == 10) gap = 11;
  return gap;
}

void comsort(void* base, int32_t n, size_t size, int32_t* pass_gaps) {
  auto* rec = static_cast<unsigned char*>(base);
  int32_t gap = n;
  for (int32_t pass = 0; pass < n; ++pass) {
    gap = comb_next_gap(gap);
    if (pass_gaps) pass_gaps[pass] = gap;
    bool exchanged = false;
    for (int32_t j = 0; j < n - 1 && j + gap <= n - 1; ++j) {
      unsigned char* a = rec + size_t(j) * size;
      unsigned char* b = rec + size_t(j + gap) * size;
      // Equal codes are not exchanged, so duplicates cannot keep the passes at gap 1 going.
      if (code_compare(reinterpret_cast<const char*>(a), reinterpret_cast<const char*>(b)) > 0) {
        std::swap_ranges(a, a + size, b);
        exchanged = true;
      }
    }
    if (gap == 1 && !exchanged) break;
  }
}

}  // namespace records
