// A fresh machine for each test, with the library's state back at program
// start.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "console/mjinl.h"
#include "pc98/keyboard.h"
#include "pc98/machine.h"
#include "pc98/state.h"

namespace console_test {

// Keys as the keyboard sends them during a run (FFh + code for the
// redefined special keys).
inline const std::string RET = "\r", TAB = "\t", BS = "\x08", ESC = "\x1b";
inline const std::string RIGHT = "\xff\x3c", LEFT = "\xff\x3b", UP = "\xff\x3a", DOWN = "\xff\x3d";
inline const std::string ROLLUP = "\xff\x36", ROLLDOWN = "\xff\x37", HELP = "\xff\x3f";
inline const std::string INS = "\xff\x38", DEL = "\xff\x39", HOME = "\xff\x3e";
inline const std::string SHIFT_HOME = "\xff\x40";
inline std::string F(int n) { return std::string("\xff") + char(0x61 + n); }
inline std::string SF(int n) { return std::string("\xff") + char(0x6B + n); }
// Shift-JIS characters used by the tests.
inline const std::string A_ = "\x82\xa0";    // あ, JIS 2422h
inline const std::string I_ = "\x82\xa2";    // い
inline const std::string KAN = "\x8a\xbf";   // 漢, JIS 3441h

class MachineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string err;
    machine_ = pc98::Machine::create_anonymous(&err);
    ASSERT_TRUE(machine_) << err;
    pc98::set_current(machine_.get());
    mjinl::text_attr = 0xE1;
    mjinl::set_insert_mode(false);
  }
  void TearDown() override { pc98::set_current(nullptr); }

  void keys(const std::string& bytes) {
    ASSERT_TRUE(pc98::kbd_put_bytes(pc98::st(), reinterpret_cast<const uint8_t*>(bytes.data()),
                                    bytes.size()));
  }
  static uint16_t cell(int col, int row) {
    return pc98::mem().rw(pc98::kTextCharSeg, uint16_t((row * 80 + col) * 2));
  }
  static uint8_t attr(int col, int row) {
    return pc98::mem().rb(pc98::kTextAttrSeg, uint16_t((row * 80 + col) * 2));
  }
  static void set_cell(int col, int row, uint16_t code, uint8_t a) {
    pc98::mem().ww(pc98::kTextCharSeg, uint16_t((row * 80 + col) * 2), code);
    pc98::mem().wb(pc98::kTextAttrSeg, uint16_t((row * 80 + col) * 2), a);
  }

  std::unique_ptr<pc98::Machine> machine_;
};

}  // namespace console_test
