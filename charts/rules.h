// How one examination date's measured values become chart rows, for both
// chart programs: the normal value of a joint row, the limiting of a
// measured value, the relative value of a motion pair, the fifteen motion
// categories and the scans that build the rows of a page.
#pragma once

#include <cstddef>
#include <cstdint>

#include "masters/master_records.h"

namespace charts {

inline constexpr int kCategories = 15;
inline constexpr int kCategoryLabels = 2 * kCategories;
inline constexpr int kPageRows = 15;     // rows shown on one chart page
inline constexpr int kRowSlots = 60;     // rows of the balance table
inline constexpr int16_t kFullScale = 180;  // 100 % of a normal value
inline constexpr int16_t kValueBound = 200; // measured values are limited to +-200

// One row of the balance chart (a motion pair or a motion category).
struct BalanceRow {
  int16_t left_first;
  int16_t left_second;
  char first_name[20];   // at most 12 bytes of Shift-JIS and a NUL
  char second_name[20];
  int16_t right_first;
  int16_t right_second;
  int16_t first_normal;  // 180 in relative rows
  int16_t second_normal;
};

// The number a text of at most n bytes starts with (blanks skipped, a sign,
// digits; 0 without digits). Never reads past n bytes.
int text_number(const char* text, size_t n);

// The group and kind codes of a joint-motion record as numbers.
int group_of(const masters::JointMotionRecord& r);
int kind_of(const masters::JointMotionRecord& r);

// The normal value of a record: the number its 4-byte text starts with;
// 0 becomes 30 unless the fourth character is the digit '0'.
int16_t normal_value(const masters::JointMotionRecord& r);

// A measured value as it enters a row: above 200 is 200, below -200 is
// -200; MISSING_VALUE stays.
int16_t limit_value(int16_t v);

// The relative values of one side of a pair (x the first motion's value, y
// the second's, both limited, missing values already 0; na, nb their normal
// values). 180 stands for 100 % of a normal value. Worked in 32 bits; a
// result beyond 16 bits is held at the nearest 16-bit value.
struct RelativePair {
  int16_t x, y;
};
RelativePair relative_step(int16_t na, int16_t nb, int16_t x, int16_t y);

// The category of a pair whose first record has this group and kind: 0-14,
// or -1 for a group outside 1-5 or a kind outside 1-6.
int category_index(int group, int kind);

// Category label 0-29 ("上肢屈曲系" ... "体幹内旋系"), Shift-JIS; category c
// has labels 2c and 2c + 1. An index outside the table gives "".
const char* category_label(int index);

// Label of the kind field, 6 bytes: 1 "絶対値", 2 "相対値"; any other number
// shows the blank entry 0.
const char* kind_label(int n);

// A NUL at byte 12 of every loaded motion name: rows and labels use only
// their first 12 bytes.
void cut_names();

// The rows of group g on date slot k (records::SETU, records::DUZ): every
// pair whose first record is of group g, in row order. Relative rows turn
// the missing values of each pair into 0 in DUZ itself, then take the
// relative step, normals 180. Page 0 holds the first 15 pairs, page 1 the
// next 15 (with fewer than 16 pairs it repeats what the scan finds again
// from the start, as the first page does; see the source). Returns the rows
// filled (0-15).
int16_t group_scan(int g, int k, bool relative, int page, BalanceRow rows[kPageRows]);

// The fifteen category rows of date slot k: the relative values of every
// accepted pair averaged per category, the flexion-like motion always in the
// first column. Missing values of the accepted pairs become 0 in DUZ. A
// category without pairs keeps 0 in every number. Returns 15.
int16_t category_scan(int k, BalanceRow rows[kPageRows]);

}  // namespace charts
