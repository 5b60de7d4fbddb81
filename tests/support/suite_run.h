// A run of the suite on the headless machine from the start program, in a
// data directory of the test's own: what the end-to-end fixtures start
// from (their users link pc98host).
#pragma once

#include <cctype>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "host/session.h"

namespace test_support {

class SuiteRun : public ::testing::Test {
 protected:
  // A run whose log goes nowhere.
  static pc98host::Options quiet() {
    pc98host::Options o;
    o.log_path = "/dev/null";
    return o;
  }

  // The run starts with the start program and waits at the menu.
  void start(pc98host::Options options = quiet()) {
    run_.reset();
    std::string err;
    run_ = pc98host::Session::start("loader", {}, dir_.path(), options, &err);
    ASSERT_TRUE(run_) << err;
    idle();
    ASSERT_EQ(waiting(), "VESKO000");
  }
  // The program waiting for a key, in upper case.
  std::string waiting() const {
    std::string s = run_->waiting_program();
    for (auto& c : s) c = char(std::toupper(uint8_t(c)));
    return s;
  }
  void idle() { ASSERT_EQ(run_->wait_idle(), pc98host::Wait::Idle); }

  // n cells from (col, row) as their bytes (single-byte characters).
  std::string text(int col, int row, int n) const {
    std::string s;
    for (int i = 0; i < n; ++i) s += char(run_->cell(col + i, row) & 0xFF);
    return s;
  }
  // The message row from column 1.
  std::string message() const {
    std::string s = run_->row(18);
    return s.size() > 1 ? s.substr(1) : "";
  }

  // --- Files of the data directory, whatever letter case the programs gave
  // their names.
  std::string file_name(const std::string& name) const {
    auto fold = [](std::string s) {
      for (auto& c : s) c = char(std::toupper(uint8_t(c)));
      return s;
    };
    for (auto& e : std::filesystem::directory_iterator(dir_.path()))
      if (fold(e.path().filename().string()) == fold(name)) return e.path().filename().string();
    return name;
  }
  std::string read(const std::string& name) const { return dir_.read(file_name(name)).value_or(""); }

  pc98host::TempDataDir dir_;
  std::unique_ptr<pc98host::Session> run_;
};

}  // namespace test_support
