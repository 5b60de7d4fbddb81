// The two tests a typed date ("YYsMMsDD", s one of '/', '.', '-', blank)
// passes before it is taken: its form, and whether the day can exist.
#pragma once

#include <cstdint>

namespace records {

inline constexpr int kDateLen = 8;

// The form test: two digits of year, a separator, '0'/'1' and a digit of
// month, a separator, '0'-'3' and a digit of day.
bool date_form_ok(const char* date);

// The plausibility check of a date that passed the form test: 1 when the
// day cannot exist (above the days of its month, 29 February outside a year
// divisible by 4), else 0. Day 00 passes in every month.
int16_t hiduke_check(const char* date);

// A typed date field as a date entry takes it: a first byte blank makes
// all 8 bytes blanks (no date) and is accepted; otherwise the form test and
// the check, each shown on the message row when it fails. True when the
// date is accepted.
bool date_entry_ok(char* date);

}  // namespace records
