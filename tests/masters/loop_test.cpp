// The input loop's fixed steps and its variation points, on a machine of the
// test's own: which hooks run in which order, and where the next pass goes
// after each function-key result.
#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "console/input_loop.h"
#include "console/mjinl.h"
#include "support/machine_fixture.h"

namespace {

using namespace mjinl;

const std::string RET = "\r", ESC = "\x1b", UP = "\xff\x3a";
std::string F(int n) { return std::string("\xff") + char(0x61 + n); }

constexpr uint16_t kMask = 0xFFFF & ~kMaskHelp;
InputField table[3] = {{10, 2, 4, 0, kMask}, {10, 3, 4, 0, kMask}, {10, 4, 4, 0, kMask}};
char texts[3][8];
std::string events;  // what the hooks saw, in order
int result_for_f2 = kFuncNone;

char* text_of(int i) { return texts[i]; }
bool check(int i, int) {
  events += "C" + std::to_string(i) + " ";
  return texts[i][0] != 'x';  // a text typed as "x..." fails
}
int func_keys(int k, int i) {
  events += "K" + std::to_string(i) + char(k == 0 ? 'R' : k) + " ";
  if (k == exit_fkey(5)) return kFuncLeave;
  if (k == exit_fkey(1)) return kFuncRestart;
  if (k == exit_fkey(2)) return result_for_f2;
  return kFuncNone;
}
int pass_over_1(int i) { return i == 1 ? 2 : i; }

class Loop : public test_support::MachineTest {
 protected:
  void SetUp() override {
    test_support::MachineTest::SetUp();
    if (HasFatalFailure()) return;
    std::memset(texts, 0, sizeof texts);
    events.clear();
    result_for_f2 = kFuncNone;
  }
};

TEST_F(Loop, ChecksBeforeTheKeysHoldTheFieldAndTheKey) {
  LoopHooks h;
  h.text = text_of;
  h.check_before_keys = check;
  h.func_proc = func_keys;
  // Field 0 fails its check: neither f-1 nor f-5 acts, the next passes edit
  // field 0 again; once it passes, RETURN acts and moves on.
  keys("x" + F(1) + F(5) + "y" + RET);
  keys(F(5));
  EXPECT_EQ(nyuryoku(table, h), exit_fkey(5));
  EXPECT_EQ(events, "C0 C0 C0 K0R C1 K1i ");
}

TEST_F(Loop, KeysBeforeTheChecksAndTheResults) {
  LoopHooks h;
  h.text = text_of;
  h.check_after_keys = check;
  h.func_proc = func_keys;
  // Field 0: RETURN is checked and moves on; field 1: f-1 restarts without
  // a check; field 0 again: f-2 stays there without a check.
  keys(RET);
  keys(F(1));
  keys(F(2));
  EXPECT_EQ(events, "");  // nothing runs until the loop does
  result_for_f2 = kFuncStay;
  keys(F(5));
  EXPECT_EQ(nyuryoku(table, h), exit_fkey(5));
  EXPECT_EQ(events, "K0R C0 K1e K0f K0i ");
}

TEST_F(Loop, GotoPrepareBlankFillAndTheMessageRow) {
  LoopHooks h;
  h.text = text_of;
  h.func_proc = func_keys;
  h.prepare = pass_over_1;
  result_for_f2 = func_goto(1);  // taken as field 1, then passed over to 2
  print(1, kMessageRow, "old message", 60);
  keys(ESC);  // field 0 untouched, blank-filled; the message goes
  keys(F(2));
  keys("AB" + F(5));
  EXPECT_EQ(nyuryoku(table, h), exit_fkey(5));
  EXPECT_EQ(events, "K0E K2f K2i ");
  EXPECT_EQ(std::string(texts[0], 5), std::string("    \0", 5));
  EXPECT_EQ(std::string(texts[1], 1), std::string("\0", 1));
  EXPECT_STREQ(texts[2], "AB  ");
  EXPECT_EQ(cell(1, kMessageRow), 0x0020);
  EXPECT_EQ(cell(10, 4), 'A');

  // Without the blank-fill an ESC leaves an empty text empty, and the
  // reprint leaves nothing of what was typed in the field's cells.
  h.blank_fill = false;
  h.prepare = nullptr;
  std::memset(texts, 0, sizeof texts);
  keys("ZZ" + ESC + F(5));
  nyuryoku(table, h);
  EXPECT_EQ(texts[0][0], 0);
  for (int c = 10; c < 14; ++c) EXPECT_EQ(cell(c, 2), 0x0020) << c;
}

}  // namespace
