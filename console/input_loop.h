// The form fields and the input loop that every working program walks its
// screen form with: the field table, the next-field choice and the four
// nearest-field moves, the loop nyuryoku with the points where the programs
// differ, the result convention of their function-key routines, and the way
// back to the menu.
//
// The moves and the loop are written once over a program's own field table;
// a program gives its differences as hooks (LoopHooks) instead of carrying a
// copy of the loop.
#pragma once

#include <cstdint>
#include <span>

namespace mjinl {

// One entry of a form's field table.
struct InputField {
  int16_t column;     // first cell, 0-79
  int16_t row;        // 0-24
  int16_t length;     // bytes edited and shown, 1-255
  int16_t front_end;  // handed to mjin; 1 in a table as built for the kanji
                      // fields, which take the operator's choice at start
  uint16_t key_mask;  // exit keys mjin accepts on this field
};

using FieldTable = std::span<const InputField>;

// --- Moves ------------------------------------------------------------------
// Each scans the whole table in index order; the result is a field index.

// The nearest field in the nearest row above (same column at once, else the
// smallest column distance, the lower index on a tie); i when none is above.
int ue_ya(FieldTable t, int i);
// The same in the nearest row below.
int sita_ya(FieldTable t, int i);
// The nearest field to the right on the same row; none: i + 1, at most N - 1.
int migi_ya(FieldTable t, int i);
// The nearest field to the left on the same row; none: i - 1, at least 0.
int hidari_ya(FieldTable t, int i);

// Which move a program's keys take (a program may also replace a move).
struct MoveRules {
  bool tab_right = false;    // TAB goes to migi_ya instead of the next field
  bool return_down = false;  // RETURN goes to sita_ya instead of the next field
  int (*ue_ya)(int i) = nullptr;      // replacements of the moves over the
  int (*sita_ya)(int i) = nullptr;    // program's own table (edge scrolling,
  int (*migi_ya)(int i) = nullptr;    // locked rows); null: the moves above
  int (*hidari_ya)(int i) = nullptr;
};

// The next field after an edit of field i ended by exit code k: the arrows
// and the edge exits move, every other key goes to i + 1 (at most N - 1).
// A negative i (the form starts over) gives field 0.
int tobisaki(FieldTable t, int i, int k, const MoveRules& rules = {});

// --- Function-key results -------------------------------------------------
inline constexpr int kFuncNone = 0;       // go on with the checks and the move
inline constexpr int kFuncRestart = 101;  // the form starts over at field 0
inline constexpr int kFuncStay = 103;     // the same field again, no check, no move
inline constexpr int kFuncLeave = -1;     // nyuryoku returns (a program's own exit)
// kFuncGoto + n: field n next, with no check and no move.
inline constexpr int kFuncGoto = 0x1000;
constexpr int func_goto(int field) { return kFuncGoto + field; }

// --- The input loop -------------------------------------------------------

// The variation points of the loop. Every hook may be null; the loop then
// does nothing at that point (text must be given).
struct LoopHooks {
  // The text buffer of field i (at least its length + 1 bytes).
  char* (*text)(int i) = nullptr;
  // Before the edit: may adjust the text or pass over the field (the result
  // is the field to edit; null keeps i).
  int (*prepare)(int i) = nullptr;
  // Right after the edit: may turn the exit code into another.
  int (*translate_key)(int k) = nullptr;
  // Blank the text from its first NUL up to the field's length.
  bool blank_fill = true;
  // After the blank-fill, before the reprint (justification).
  void (*normalize)(int i) = nullptr;
  // The field checks, before the function keys (a failing check keeps them
  // from acting) and after them (only when the keys gave kFuncNone). A check
  // that fails shows its message itself and returns false: the next pass
  // edits the same field.
  bool (*check_before_keys)(int i, int k) = nullptr;
  bool (*check_after_keys)(int i, int k) = nullptr;
  // The function keys: kFuncNone, kFuncRestart, kFuncStay, kFuncLeave or
  // func_goto(n).
  int (*func_proc)(int k, int i) = nullptr;
  // The next field; null: tobisaki over the table with `moves`.
  int (*tobisaki)(int i, int k) = nullptr;
  MoveRules moves;
};

// Walks the table from field `start` until func_proc gives kFuncLeave; the
// result is the exit code of the edit that left.
int nyuryoku(FieldTable t, const LoopHooks& hooks, int start = 0);

// The step of the loop that blanks a text from its first NUL up to len - 1.
void blank_fill(char* text, int len);

// --- Front-end choice and the way back ------------------------------------

// Reads the operator's front-end choice from VESKOkan.dat (the number its
// text begins with, at most 2 characters read). When the file cannot be
// opened: three bells, "基本マスターを先に登録して下さい" on the message row
// (at most 40 bytes), and false.
bool read_front_end_choice(int* choice);
// Gives every field whose table entry holds front-end mode 1 the choice.
void apply_front_end_choice(std::span<InputField> t, int choice);

// Replaces the running program with the menu VESKO000; returns only when
// the menu cannot be started.
void owari();

}  // namespace mjinl
