// A machine of the test's own in the test process, and the text-plane and
// keyboard helpers that the tests of the areas read and type with.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "pc98/keyboard.h"
#include "pc98/machine.h"
#include "pc98/state.h"

namespace test_support {

// A fresh machine into m, current for this thread; a fatal failure, with
// the reason, when it cannot be made (wrap the call in
// ASSERT_NO_FATAL_FAILURE to stop the test there).
inline void start_machine(std::unique_ptr<pc98::Machine>& m) {
  std::string err;
  m = pc98::Machine::create_anonymous(&err);
  ASSERT_TRUE(m) << err;
  pc98::set_current(m.get());
}

// The fixture of the tests that want nothing more: the machine made in
// SetUp (a derived SetUp goes on only when HasFatalFailure() is false) and
// no longer current after TearDown.
class MachineTest : public ::testing::Test {
 protected:
  void SetUp() override { start_machine(machine_); }
  void TearDown() override { pc98::set_current(nullptr); }

  // Bytes into the keyboard buffer, as the keyboard sends them during a run.
  static void keys(const std::string& bytes) {
    ASSERT_TRUE(
        pc98::kbd_put_bytes(pc98::st(), reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()));
  }
  // The character code and the attribute of the text cell (col, row), and
  // both written at once.
  static uint16_t cell(int col, int row) { return pc98::mem().rw(pc98::kTextCharSeg, offset(col, row)); }
  static uint8_t attr(int col, int row) { return pc98::mem().rb(pc98::kTextAttrSeg, offset(col, row)); }
  static void set_cell(int col, int row, uint16_t code, uint8_t a) {
    pc98::mem().ww(pc98::kTextCharSeg, offset(col, row), code);
    pc98::mem().wb(pc98::kTextAttrSeg, offset(col, row), a);
  }

  std::unique_ptr<pc98::Machine> machine_;

 private:
  static uint16_t offset(int col, int row) { return uint16_t((row * 80 + col) * 2); }
};

}  // namespace test_support
