// The next-field choice and the nearest-field moves over a field table, and
// the small text steps of the loop: all of it works on plain data only.
#include <cstdlib>

#include "console/input_loop.h"
#include "console/mjinl.h"

namespace mjinl {

namespace {

int last(FieldTable t) { return int(t.size()) - 1; }

// The nearest field on row y to column x0: the same column at once, else the
// smallest distance, the lower index on a tie.
int nearest_on_row(FieldTable t, int y, int x0) {
  int best = -1, best_d = 0;
  for (int j = 0; j <= last(t); ++j) {
    if (t[j].row != y) continue;
    int d = std::abs(t[j].column - x0);
    if (d == 0) return j;
    if (best < 0 || d < best_d) best = j, best_d = d;
  }
  return best;
}

}  // namespace

void blank_fill(char* text, int len) {
  int j = 0;
  while (j < len && text[j] != 0) ++j;
  for (; j < len; ++j) text[j] = ' ';
}

int ue_ya(FieldTable t, int i) {
  int y0 = t[i].row, target = -1;
  for (const InputField& f : t)
    if (f.row < y0 && f.row > target) target = f.row;
  return target < 0 ? i : nearest_on_row(t, target, t[i].column);
}

int sita_ya(FieldTable t, int i) {
  int y0 = t[i].row, target = -1;
  for (const InputField& f : t)
    if (f.row > y0 && (target < 0 || f.row < target)) target = f.row;
  return target < 0 ? i : nearest_on_row(t, target, t[i].column);
}

int migi_ya(FieldTable t, int i) {
  int best = -1, best_d = 0;
  for (int j = 0; j <= last(t); ++j) {
    int d = t[j].column - t[i].column;
    if (t[j].row != t[i].row || d <= 0) continue;
    if (best < 0 || d < best_d) best = j, best_d = d;
  }
  if (best >= 0) return best;
  return i + 1 > last(t) ? last(t) : i + 1;
}

int hidari_ya(FieldTable t, int i) {
  int best = -1;
  for (int j = 0; j <= last(t); ++j) {
    if (t[j].row != t[i].row || t[j].column >= t[i].column) continue;
    if (best < 0 || t[j].column > t[best].column) best = j;
  }
  if (best >= 0) return best;
  return i > 0 ? i - 1 : 0;
}

int tobisaki(FieldTable t, int i, int k, const MoveRules& rules) {
  if (i < 0) return 0;
  auto move = [&](int (*own)(int), int (*shared)(FieldTable, int)) {
    return own ? own(i) : shared(t, i);
  };
  if (k == kExitUp) return move(rules.ue_ya, ue_ya);
  if (k == kExitDown || (rules.return_down && k == kExitReturn)) return move(rules.sita_ya, sita_ya);
  if (k == kExitRight || (rules.tab_right && k == kExitTab)) return move(rules.migi_ya, migi_ya);
  if (k == kExitLeft) return move(rules.hidari_ya, hidari_ya);
  return i + 1 > last(t) ? last(t) : i + 1;
}

}  // namespace mjinl
