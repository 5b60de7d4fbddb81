#include "charts/rules.h"

#include <cstring>

#include "console/mjinl.h"
#include "pc98/charset.h"
#include "records/loaders.h"
#include "records/measurement_file.h"

namespace charts {

using masters::JointMotionRecord;
using masters::kJointRows;
using records::DUZ;
using records::MISSING_VALUE;
using records::SETU;

namespace {

int16_t clamp16(int32_t v) {
  if (v > INT16_MAX) return INT16_MAX;
  if (v < INT16_MIN) return INT16_MIN;
  return int16_t(v);
}

// The relative value of v against the normal of its own side when v is
// above 0, else against the other side's.
int16_t relative_of(int32_t v, int32_t own, int32_t other) {
  int32_t d = v > 0 ? own : other;
  return clamp16(2 * ((90 * v) / d));
}

// The first 12 bytes of a motion name (up to a NUL) into a row's name.
void take_name(char out[20], const JointMotionRecord& r) {
  std::memset(out, 0, 20);
  std::memcpy(out, r.name, strnlen(r.name, 12));
}

// Missing values of rows j and j + 1 on date k become 0 in the loaded record.
void zero_missing(int k, int j) {
  for (int r = j; r <= j + 1; ++r) {
    if (DUZ.left[k][r] == MISSING_VALUE) DUZ.left[k][r] = 0;
    if (DUZ.right[k][r] == MISSING_VALUE) DUZ.right[k][r] = 0;
  }
}

// Row `row` from the pair j, j + 1 on date k.
void fill_pair(BalanceRow& row, int k, int j, bool relative) {
  if (relative) zero_missing(k, j);
  const JointMotionRecord& a = SETU[j];
  const JointMotionRecord& b = SETU[j + 1];
  take_name(row.first_name, a);
  take_name(row.second_name, b);
  row.first_normal = normal_value(a);
  row.second_normal = normal_value(b);
  row.left_first = limit_value(DUZ.left[k][j]);
  row.right_first = limit_value(DUZ.right[k][j]);
  row.left_second = limit_value(DUZ.left[k][j + 1]);
  row.right_second = limit_value(DUZ.right[k][j + 1]);
  if (!relative) return;
  RelativePair r = relative_step(row.first_normal, row.second_normal, row.right_first, row.right_second);
  RelativePair l = relative_step(row.first_normal, row.second_normal, row.left_first, row.left_second);
  row.right_first = r.x;
  row.right_second = r.y;
  row.left_first = l.x;
  row.left_second = l.y;
  row.first_normal = row.second_normal = kFullScale;
}

}  // namespace

int text_number(const char* text, size_t n) { return mjinl::leading_number(text, n); }

int group_of(const JointMotionRecord& r) { return text_number(&r.group_code, 2); }
int kind_of(const JointMotionRecord& r) { return text_number(&r.kind_code, 2); }

int16_t normal_value(const JointMotionRecord& r) {
  int n = text_number(r.normal_value, 4);
  if (n == 0 && r.normal_value[3] != '0') n = 30;
  return clamp16(n);
}

int16_t limit_value(int16_t v) {
  if (v == MISSING_VALUE) return v;
  if (v > kValueBound) return kValueBound;
  if (v < -kValueBound) return -kValueBound;
  return v;
}

RelativePair relative_step(int16_t na16, int16_t nb16, int16_t x16, int16_t y16) {
  int32_t na = na16, nb = nb16, x = x16, y = y16;
  const bool fa = na == 0, fb = nb == 0;
  if (fa) na = nb;
  if (fb) nb = na;
  if (na == 0) na = kFullScale;
  if (nb == 0) nb = kFullScale;
  // A motion whose normal is 0 is measured from the far end of its
  // opposite motion's range; a pair measured 0 and 0 stays 0.
  int32_t xs = x;
  if (fa && x >= 0 && x + y != 0) xs = x + nb;
  int32_t ys = y;
  if (fb && y >= 0 && xs + y != 0) ys = y + na;
  return {relative_of(xs, na, nb), relative_of(ys, nb, na)};
}

int category_index(int group, int kind) {
  if (group < 1 || group > 5 || kind < 1 || kind > 6) return -1;
  return 3 * (group - 1) + (kind - 1) / 2;
}

const char* kind_label(int n) {
  static const char* const kLabels[3] = {"      ", "絶対値", "相対値"};
  return pc98::sj(kLabels[n >= 0 && n < 3 ? n : 0]);
}

const char* category_label(int index) {
  static const char* const kLabels[kCategoryLabels] = {
      "上肢屈曲系", "上肢伸展系", "上肢外転系", "上肢内転系", "上肢外旋系", "上肢内旋系",
      "手指屈曲系", "手指伸展系", "手指外転系", "手指内転系", "手指外旋系", "手指内旋系",
      "下肢屈曲系", "下肢伸展系", "下肢外転系", "下肢内転系", "下肢外旋系", "下肢内旋系",
      "足趾屈曲系", "足趾伸展系", "足趾外転系", "足趾内転系", "足趾外旋系", "足趾内旋系",
      "体幹屈曲系", "体幹伸展系", "体幹外転系", "体幹内転系", "体幹外旋系", "体幹内旋系"};
  if (index < 0 || index >= kCategoryLabels) return "";
  return pc98::sj(kLabels[index]);
}

void cut_names() {
  for (JointMotionRecord& r : SETU) r.name[12] = 0;
}

int16_t group_scan(int g, int k, bool relative, int page, BalanceRow rows[kPageRows]) {
  int n = 0;
  bool restarted = false;
  for (int j = 0; j < kJointRows;) {
    if (group_of(SETU[j]) != g) {
      ++j;
      continue;
    }
    // A pair needs the row after it: the last row of the master begins none.
    if (j + 1 >= kJointRows) break;
    fill_pair(rows[n], k, j, relative);
    if (++n >= kPageRows) {
      // The second page starts over at row 0 with the pairs after the
      // fifteenth and holds at most fifteen of them.
      if (page == 0 || restarted) break;
      n = 0;
      restarted = true;
    }
    j += 2;
  }
  return int16_t(n);
}

int16_t category_scan(int k, BalanceRow rows[kPageRows]) {
  struct Sums {
    int32_t first_normal, second_normal, right_first, right_second, left_first, left_second;
    int32_t count;
  } sums[kCategories] = {};
  for (int c = 0; c < kCategories; ++c) {
    rows[c] = BalanceRow{};
    std::strncpy(rows[c].first_name, category_label(2 * c), sizeof rows[c].first_name - 1);
    std::strncpy(rows[c].second_name, category_label(2 * c + 1), sizeof rows[c].second_name - 1);
  }
  for (int j = 0; j < kJointRows;) {
    bool accepted = j + 1 < kJointRows;
    for (int r = j; accepted && r <= j + 1; ++r)
      accepted = category_index(group_of(SETU[r]), kind_of(SETU[r])) >= 0;
    if (!accepted) {
      ++j;
      continue;
    }
    const int c = category_index(group_of(SETU[j]), kind_of(SETU[j]));
    BalanceRow pair{};
    fill_pair(pair, k, j, true);
    Sums& s = sums[c];
    // The first column always collects the flexion-like motion (the odd kind).
    const bool in_order = kind_of(SETU[j + 1]) > kind_of(SETU[j]);
    s.first_normal += in_order ? pair.first_normal : pair.second_normal;
    s.second_normal += in_order ? pair.second_normal : pair.first_normal;
    s.right_first += in_order ? pair.right_first : pair.right_second;
    s.right_second += in_order ? pair.right_second : pair.right_first;
    s.left_first += in_order ? pair.left_first : pair.left_second;
    s.left_second += in_order ? pair.left_second : pair.left_first;
    ++s.count;
    j += 2;
  }
  for (int c = 0; c < kCategories; ++c) {
    const Sums& s = sums[c];
    if (s.count == 0) continue;
    BalanceRow& row = rows[c];
    row.first_normal = clamp16(s.first_normal / s.count);
    row.second_normal = clamp16(s.second_normal / s.count);
    row.right_first = clamp16(s.right_first / s.count);
    row.right_second = clamp16(s.right_second / s.count);
    row.left_first = clamp16(s.left_first / s.count);
    row.left_second = clamp16(s.left_second / s.count);
  }
  return kPageRows;
}

}  // namespace charts
