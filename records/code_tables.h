// The three code tables as the registry holds them: departments (KA),
// occupations (SYO) and diseases (BYO), each the 20 records of its file in
// code order and a 21st slot, the fallback entry "その他　　　　　".
#pragma once

#include <cstdint>

#include "masters/master_records.h"

namespace records {

using masters::CodeMasterRecord;

inline constexpr int MASTER_SLOTS = 20;
inline constexpr int OTHER_SLOT = 20;

extern CodeMasterRecord KA[MASTER_SLOTS + 1];
extern CodeMasterRecord SYO[MASTER_SLOTS + 1];
extern CodeMasterRecord BYO[MASTER_SLOTS + 1];

// 0: the last search of that table found nothing; else the slot + 1.
extern int32_t found_syo, found_byo, found_ka;
// While set, a search that finds nothing answers the fallback slot.
extern int16_t use_other_slot;

// Loads and sorts the three tables (departments, occupations, diseases),
// then names the fallback slot of each.
void mas_yomi();
void ka_read_file();
void syo_read_file();
void byo_read_file();

// The code search over slots 0-19: the slot of the key (found value slot +
// 1); otherwise OTHER_SLOT while use_other_slot is set, else the first slot
// whose code is not less than the key (19 when every code is less).
int32_t code_search(const CodeMasterRecord* table, const char* key, int32_t* found);
int32_t syo_kensa(const char* key);
int32_t byo_kensa(const char* key);
int32_t ka_kensa(const char* key);

}  // namespace records
