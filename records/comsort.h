// The comb sort that keeps the patient table and the code tables in code
// order: one routine over records of any size whose first field is a code.
#pragma once

#include <cstddef>
#include <cstdint>

namespace records {

// The gap of the next pass after a pass with `gap` (gap > 1): 10/13 of it,
// rounded down from (10 x gap - 1) / 13, with 9 and 10 raised to 11.
int32_t comb_next_gap(int32_t gap);

// Sorts the first n records of `size` bytes each at base by their leading
// code (the first 6 bytes, unsigned, up to the first NUL). Makes at most n
// passes; stops after a pass with gap 1 that exchanged nothing.
// `pass_gaps`, when given, receives the gap of each pass (at most n).
void comsort(void* base, int32_t n, size_t size, int32_t* pass_gaps = nullptr);

}  // namespace records
