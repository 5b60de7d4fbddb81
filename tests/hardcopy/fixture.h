// A machine of the test's own with the firmware installed, for running the
// hard copy's routines in the test process.
#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "hardcopy/lio.h"
#include "pc98/dos.h"
#include "pc98/firmware.h"
#include "pc98/gfx.h"
#include "pc98/machine.h"
#include "support/machine_fixture.h"

class OwnMachine : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(test_support::start_machine(m_));
    pc98::install_firmware();
  }
  void TearDown() override {
    if (hardcopy::GSEG) pc98::dos::free(hardcopy::GSEG);
    hardcopy::GSEG = 0;
  }
  pc98::MachineState& st() { return m_->state(); }
  int dot(int x, int y) { return pc98::gfx::dot(st(), x, y); }
  // Dots of any colour on the whole screen.
  int lit_dots() {
    int n = 0;
    for (int y = 0; y < pc98::kGraphHeight; ++y)
      for (int x = 0; x < pc98::kGraphWidth; ++x) n += dot(x, y) != 0;
    return n;
  }
  std::unique_ptr<pc98::Machine> m_;
};
