// A machine and a scratch directory of the test's own, for the tests of what
// the machine writes to files: the printer file, screenshots, page images.
#pragma once

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "pc98/machine.h"
#include "pc98/printer.h"
#include "support/machine_fixture.h"

class ScratchTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(test_support::start_machine(m_));
    char tmpl[] = "/tmp/pc98_test.XXXXXX";
    ASSERT_TRUE(mkdtemp(tmpl));
    dir_ = tmpl;
  }
  void TearDown() override {
    // Closed before the directory goes, so that nothing writes into it after.
    pc98::printer::close();
    const std::string cmd = "rm -rf '" + dir_ + "'";
    ASSERT_EQ(std::system(cmd.c_str()), 0);
  }
  // The file behind PRN and the printer port.
  void printer_path(const std::string& path) {
    auto& field = m_->state().printer.path;
    std::memset(field, 0, sizeof field);
    std::strncpy(field, path.c_str(), sizeof field - 1);
  }
  static std::string contents(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    std::stringstream ss;
    ss << f.rdbuf();
    return ss.str();
  }

  std::unique_ptr<pc98::Machine> m_;
  std::string dir_;
};
