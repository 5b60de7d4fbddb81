// Finding a typed code: the code normaliser of every lookup and the
// lower-bound search over a patient table in code order.
#pragma once

#include <cstdint>

#include "records/patient.h"

namespace records {

// Rewrites a typed code (at most 8 bytes, full or half width, in a buffer
// of at least 9) as 4 half-width characters, blank-padded, NUL at byte 4.
void normalize_code(char* text);

// The start of every lookup: normalises the field's text, copies it into
// the search key s (at least 5 bytes), resets the console attribute and
// shows the key over the field: 20 blanks from (column, row), then s, at
// most `len` bytes, in the current colour.
void show_search_key(char* text, char* s, int column, int row, int len);

// The lower bound of key among the first count records of table (in code
// order): the first record whose code is not less than the key, or the last
// record when every code is less; 0 for an empty table. *found becomes that
// index + 1 when the record there holds exactly this code, else 0.
int32_t kensa(const PatientRecord* table, int32_t count, const char* key, int32_t* found);

}  // namespace records
