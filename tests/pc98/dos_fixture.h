// A machine of the test's own and a fresh data directory as the current
// directory, for the tests of the DOS layer.
#pragma once

#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <set>
#include <string>

#include <gtest/gtest.h>

#include "pc98/dos.h"
#include "pc98/machine.h"
#include "support/machine_fixture.h"

namespace fs = std::filesystem;

// Moves the process into a private directory tree for each test, so relative names given to DOS
// calls land in its data folder. SetUp points the machine's share path at a sibling folder, and
// TearDown leaves the tree before deleting it, so the next SetUp reads a valid working directory.
// Since state() looks up machine_ on each call, a derived fixture may replace the machine.
class DosTest : public test_support::MachineTest {
 protected:
  void SetUp() override {
    MachineTest::SetUp();
    // A fatal assertion in the base SetUp returns only from there, so stop before state() uses
    // machine_.
    if (HasFatalFailure()) return;
    // Pid and serial keep parallel processes and successive tests apart.
    root_ = fs::temp_directory_path() /
            ("pc98-dos-" + std::to_string(getpid()) + "-" + std::to_string(serial_++));
    fs::remove_all(root_);
    data_ = root_ / "data";
    share_ = root_ / "share";
    fs::create_directories(data_);
    fs::create_directories(share_);
    copy_path(state().paths.share_dir, share_.string());
    old_cwd_ = fs::current_path();
    fs::current_path(data_);
  }
  void TearDown() override {
    fs::current_path(old_cwd_);
    MachineTest::TearDown();
    fs::remove_all(root_);
  }

  pc98::MachineState& state() { return machine_->state(); }
  static void copy_path(char (&field)[512], const std::string& value) {
    // Zeroing first and copying at most 511 bytes keeps the field terminated; longer paths are
    // cut.
    std::memset(field, 0, sizeof field);
    std::memcpy(field, value.data(), std::min(value.size(), sizeof field - 1));
  }
  void fault(const std::string& rule) {
    std::string err;
    ASSERT_TRUE(pc98::dos::add_fault(state(), rule, &err)) << err;
  }

  static void put(const fs::path& p, const std::string& bytes) {
    std::ofstream(p, std::ios::binary) << bytes;
  }
  static std::string get(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  // Every entry of the data directory, hidden ones included.
  std::set<std::string> entries() const {
    std::set<std::string> out;
    for (auto& e : fs::directory_iterator(data_)) out.insert(e.path().filename().string());
    return out;
  }

  fs::path root_, data_, share_, old_cwd_;
  static inline int serial_ = 0;
};
