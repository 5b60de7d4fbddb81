// The next-field choice and the four moves over a small field table whose
// rows and columns make every tie and every edge of the moves appear.
#include <climits>

#include <gtest/gtest.h>

#include "console/input_loop.h"
#include "console/mjinl.h"

namespace {

using namespace mjinl;

//        col:  5    10   20   30   40 42
//  row 2:           0         1
//  row 4:      3         2         4
//  row 7:                5            6
//  row 9:                     7
constexpr InputField kTable[] = {
    {10, 2, 4, 0, 0xFFFF}, {30, 2, 4, 0, 0xFFFF}, {20, 4, 4, 0, 0xFFFF}, {5, 4, 4, 0, 0xFFFF},
    {40, 4, 4, 0, 0xFFFF}, {20, 7, 4, 0, 0xFFFF}, {42, 7, 4, 0, 0xFFFF}, {30, 9, 4, 0, 0xFFFF},
};

// One move over kTable: the key that ended the edit of a field, and the index of the field to be
// edited next. A field of -1 stands for the restart, which must give 0 for each key tried with it.
struct Case {
  const char* what;
  int field;
  int key;
  int expected;
};

// Keys without a direction of their own: both are expected to go on by index, 0 to 1 and 6 to 7.
const int kF1 = exit_fkey(1), kRollUp = kExitRollUp;

// Up and down look only at the nearest row that has fields, then at the column distance. Field 2
// (column 20) is 10 away from both 0 and 1, so the lower index wins; from field 7 (column 30),
// field 5 is 10 away and field 6 is 12. Row 4 holds 3, 2, 4 from left to right, so a move by
// column there differs from a move by index.
const Case kCases[] = {
    {"up on the top row stays", 0, kExitUp, 0},
    {"up on the top row stays (right)", 1, kExitUp, 1},
    {"down on the lowest row stays", 7, kExitDown, 7},
    {"up: equal distance both sides, lower index", 2, kExitUp, 0},
    {"up: the same column wins at once", 5, kExitUp, 2},
    {"up: nearest column", 6, kExitUp, 4},
    {"up: from the lowest row", 7, kExitUp, 5},
    {"down: nearest column of the next row", 0, kExitDown, 3},
    {"down: equal distance, lower index", 1, kExitDown, 2},
    {"down: nearest column (right)", 4, kExitDown, 6},
    {"right: nearest on the row, not the next index", 3, kExitRight, 2},
    {"right: next on the row", 2, kExitRight, 4},
    {"right at the rightmost goes on by index to another row", 4, kExitRight, 5},
    {"right at the rightmost of the top row", 1, kExitRight, 2},
    {"right on the last field stays", 7, kExitRight, 7},
    {"left: nearest on the row", 4, kExitLeft, 2},
    {"left: next on the row", 2, kExitLeft, 3},
    {"left at the leftmost goes back by index", 3, kExitLeft, 2},
    {"left at the leftmost of a row", 5, kExitLeft, 4},
    {"left on field 0 stays", 0, kExitLeft, 0},
    {"return goes on by index", 3, kExitReturn, 4},
    {"return on the last field stays", 7, kExitReturn, 7},
    {"tab on the last field stays", 7, kExitTab, 7},
    {"esc on the last field stays", 7, kExitEsc, 7},
    {"a function key goes on by index", 0, kF1, 1},
    {"a roll key goes on by index", 6, kRollUp, 7},
    {"a restart gives field 0 whatever the key", -1, kExitUp, 0},
    {"a restart gives field 0 (f-1)", -1, kF1, 0},
};

TEST(FieldMoves, EdgeCases) {
  for (const Case& c : kCases)
    EXPECT_EQ(tobisaki(kTable, c.field, c.key), c.expected) << c.what;
}

TEST(FieldMoves, ProgramsThatSendTabRightAndReturnDown) {
  MoveRules rules;
  rules.tab_right = true;
  rules.return_down = true;
  // By index TAB would give 4; field 2 is the next one to the right on row 4.
  EXPECT_EQ(tobisaki(kTable, 3, kExitTab, rules), 2);
  EXPECT_EQ(tobisaki(kTable, 0, kExitReturn, rules), 3);
  // Nothing lies below row 9, so the downward move stays.
  EXPECT_EQ(tobisaki(kTable, 7, kExitReturn, rules), 7);
  // ESC has no rule here and still goes on by index.
  EXPECT_EQ(tobisaki(kTable, 3, kExitEsc, rules), 4);
}

// A program's own move takes the place of the shared one, and only for its
// key.
int stay_left(int i) { return i; }

TEST(FieldMoves, OwnMoveReplacesTheSharedOne) {
  MoveRules rules;
  rules.hidari_ya = stay_left;
  // The shared move would give 2.
  EXPECT_EQ(tobisaki(kTable, 4, kExitLeft, rules), 4);
  EXPECT_EQ(tobisaki(kTable, 4, kExitUp, rules), 1);
}

TEST(FieldMoves, BlankFillAndLeadingNumber) {
  char t[8] = {'A', 0, 'x', 'y', 0, 0, 0, 0};
  // The blanks start at the first NUL and cover the stale x and y; the NUL after them needs a
  // buffer of n + 1 bytes.
  blank_fill(t, 4);
  EXPECT_EQ(std::string(t, 5), std::string("A   \0", 5));
  char full[5] = "ABCD";
  blank_fill(full, 4);
  // No NUL within the 4 bytes, so nothing is filled.
  EXPECT_STREQ(full, "ABCD");
  EXPECT_EQ(leading_number(" 2"), 2);
  EXPECT_EQ(leading_number("9"), 9);
  EXPECT_EQ(leading_number(" "), 0);
  EXPECT_EQ(leading_number("x1"), 0);
}

// The number a text begins with, as every program reads one from a text:
// blanks (20h) lead in, and nothing else does.
TEST(FieldMoves, LeadingNumberSkipsBlanksOnly) {
  // A blank after the sign ends the number, so "- 3" gives 0; values beyond int stop at its limits
  // instead of wrapping.
  struct {
    const char* text;
    int value;
  } cases[] = {
      {"  7", 7},     {"06", 6},      {"6 ", 6},      {"-20", -20},   {" -5", -5},
      {"+4", 4},      {"- 3", 0},     {"12x3", 12},   {"", 0},        {"-", 0},
      {"\n1", 0},     {"\t1", 0},     {"\v1", 0},     {"\f1", 0},     {"\r1", 0},
      {" \t1", 0},    {"99999999999", INT_MAX},        {"-99999999999", INT_MIN},
  };
  // PrintToString escapes the control bytes, so a failing "\v1" can be read in the output.
  for (const auto& c : cases) EXPECT_EQ(leading_number(c.text), c.value) << ::testing::PrintToString(c.text);
  // At most n bytes of the text are read.
  const char field[4] = {' ', '1', '2', '3'};
  // The array has no NUL, so only the length ends the read: 12, not 123.
  EXPECT_EQ(leading_number(field, 3), 12);
  EXPECT_EQ(leading_number(field, 1), 0);
}

}  // namespace
