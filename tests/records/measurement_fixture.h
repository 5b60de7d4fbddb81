// A machine of the test's own with a fresh data directory as the current
// directory, for the measurement file and the loaders.
#pragma once

#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "console/mjinl.h"
#include "pc98/charset.h"
#include "pc98/dos.h"
#include "support/machine_fixture.h"

namespace measurement_test {

namespace fs = std::filesystem;

class DataDirTest : public test_support::MachineTest {
 protected:
  void SetUp() override {
    test_support::MachineTest::SetUp();
    if (HasFatalFailure()) return;
    mjinl::text_attr = 0xE1;
    dir_ = fs::temp_directory_path() / ("vesko-measure-" + std::to_string(getpid()) + "-" + std::to_string(serial_++));
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    // Files of the installation folder must not stand in for missing ones.
    std::memset(machine_->state().paths.share_dir, 0, sizeof machine_->state().paths.share_dir);
    old_cwd_ = fs::current_path();
    fs::current_path(dir_);
  }
  void TearDown() override {
    fs::current_path(old_cwd_);
    test_support::MachineTest::TearDown();
    fs::remove_all(dir_);
  }

  void put(const std::string& name, const std::string& bytes) { std::ofstream(dir_ / name, std::ios::binary) << bytes; }
  std::string get(const std::string& name) {
    std::ifstream in(dir_ / name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  bool exists(const std::string& name) { return fs::exists(dir_ / name); }
  void fault(const std::string& rule) {
    std::string err;
    ASSERT_TRUE(pc98::dos::add_fault(machine_->state(), rule, &err)) << err;
  }

  // The message row from column 1 as UTF-8, trailing blanks cut.
  static std::string message() {
    std::string s = pc98::row_to_utf8(pc98::current()->state(), mjinl::kMessageRow);
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s.empty() ? s : s.substr(1);
  }

  fs::path dir_, old_cwd_;
  static inline int serial_ = 0;
};

}  // namespace measurement_test
