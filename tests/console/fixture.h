// A fresh machine for each test, with the library's state back at program
// start.
#pragma once

#include <string>

#include "console/mjinl.h"
#include "support/machine_fixture.h"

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

class MachineTest : public test_support::MachineTest {
 protected:
  void SetUp() override {
    test_support::MachineTest::SetUp();
    if (HasFatalFailure()) return;
    mjinl::text_attr = 0xE1;
    mjinl::set_insert_mode(false);
  }
};

}  // namespace console_test
