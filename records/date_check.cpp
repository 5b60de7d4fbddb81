/*
 * Checks a typed date in two steps: date_form_ok tests the characters, then hiduke_check, which
 * counts on digits, tests the day. date_entry_ok keeps that order and shows the message of the
 * step that fails.
 */
#include "records/date_check.h"

#include <cstring>

#include "console/mjinl.h"
#include "pc98/charset.h"

namespace records {

namespace {

// Indexed by the months 0-19 that the form test lets through; 00 and 13-19 have 0 days, so
// 94/13/01 fails because 1 > 0.
constexpr int kDays[20] = {0, 31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31, 0, 0, 0, 0, 0, 0, 0};

bool digit(char c) { return c >= '0' && c <= '9'; }
bool separator(char c) { return c == '/' || c == '.' || c == '-' || c == ' '; }
int two(const char* d) { return (d[0] - '0') * 10 + (d[1] - '0'); }

}  // namespace

bool date_form_ok(const char* d) {
  // Testing stops at the first mismatch, so a shorter string fails at its NUL.
  return digit(d[0]) && digit(d[1]) && separator(d[2]) && (d[3] == '0' || d[3] == '1') &&
         digit(d[4]) && separator(d[5]) && d[6] >= '0' && d[6] <= '3' && digit(d[7]);
}

int16_t hiduke_check(const char* d) {
  int yy = two(d), mm = two(d + 3), dd = two(d + 6);
  if (mm < 0 || mm > 19) return 1;  // not a date the form test passes
  if (dd > kDays[mm]) return 1;
  if (yy % 4 != 0 && mm == 2 && dd == 29) return 1;
  return 0;
}

bool date_entry_ok(char* date) {
  if (date[0] == ' ') {
    std::memset(date, ' ', kDateLen);
    return true;
  }
  if (!date_form_ok(date)) {
    mjinl::err_msg(pc98::sj("YY/MM/DD の形で入力して下さい  例："));
    mjinl::print(37, mjinl::kMessageRow, "94/04/01", 8);
    return false;
  }
  if (hiduke_check(date) == 1) {
    mjinl::err_msg(pc98::sj("日付がおかしいようです"));
    return false;
  }
  return true;
}

}  // namespace records
