// The input loop of the working programs, and the two things every one of
// them does around it: take the operator's front-end choice at start and go
// back to the menu at the end.
#include "console/input_loop.h"

#include <array>

#include "console/mjinl.h"
#include "pc98/charset.h"
#include "pc98/dos.h"

namespace mjinl {

namespace dos = pc98::dos;

namespace {
// As many blanks as the longest field (255 bytes).
constexpr auto kBlankLine = [] {
  std::array<char, 256> a{};
  for (size_t n = 0; n < 255; ++n) a[n] = ' ';
  return a;
}();
const char* const kBlanks = kBlankLine.data();
}  // namespace

int nyuryoku(FieldTable t, const LoopHooks& h, int start) {
  int i = start;
  for (;;) {
    if (h.prepare) i = h.prepare(i);
    const InputField& f = t[i];
    char* text = h.text(i);

    int k = mjin(f.column, f.row, text, f.length, f.front_end, f.key_mask);
    if (h.translate_key) k = h.translate_key(k);
    if (h.blank_fill) blank_fill(text, f.length);
    if (h.normalize) h.normalize(i);

    // The editor left the field yellow: back to the normal look, and a
    // message of the pass before goes as soon as a field is left. A text
    // shorter than the field (after ESC, without the blank-fill) must not
    // leave what was typed standing behind it.
    con_send("\x1b[0m");
    print(f.column, f.row, kBlanks, f.length);
    print(f.column, f.row, text, f.length);
    cmt_cls();

    if (h.check_before_keys && !h.check_before_keys(i, k)) continue;
    int r = h.func_proc ? h.func_proc(k, i) : kFuncNone;
    if (r == kFuncLeave) return k;
    if (r == kFuncStay) continue;
    if (r >= kFuncGoto) {
      i = r - kFuncGoto < int(t.size()) ? r - kFuncGoto : int(t.size()) - 1;
      continue;
    }
    if (r == kFuncRestart) {
      i = -1;
    } else if (h.check_after_keys && !h.check_after_keys(i, k)) {
      continue;
    }

    i = h.tobisaki ? h.tobisaki(i, k) : tobisaki(t, i, k, h.moves);
  }
}

bool read_front_end_choice(int* choice) {
  dos::File* fp = dos::fopen("VESKOkan.dat", "rb");
  if (fp == nullptr) {
    beep(3);
    print(1, kMessageRow, pc98::sj("基本マスターを先に登録して下さい"), 40);
    return false;
  }
  char text[3] = {};
  if (dos::fgets(text, sizeof text, fp) == nullptr) text[0] = 0;
  dos::fclose(fp);
  *choice = leading_number(text);
  return true;
}

void apply_front_end_choice(std::span<InputField> t, int choice) {
  for (InputField& f : t)
    if (f.front_end == 1) f.front_end = int16_t(choice);
}

void owari() { dos::exec("VESKO000", {}); }

}  // namespace mjinl
