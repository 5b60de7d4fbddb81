// A run of the suite's real programs on a machine of the test's own: the
// machine state file, a fresh data directory as the current directory, the
// program started by name as the host would start it, keys typed into the
// keyboard buffer, and the screen, the bells and the files read back once the
// program waits for the next key.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <chrono>
#include <cstring>
#include <strings.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "pc98/charset.h"
#include "pc98/dos.h"
#include "pc98/keyboard.h"
#include "pc98/machine.h"
#include "pc98/state.h"

extern char** environ;

namespace masters_test {

namespace fs = std::filesystem;

// Keys as they arrive during a run (FFh + code for the redefined keys).
inline const std::string RET = "\r", TAB = "\t", ESC = "\x1b";
inline const std::string RIGHT = "\xff\x3c", LEFT = "\xff\x3b", UP = "\xff\x3a", DOWN = "\xff\x3d";
inline const std::string ROLLUP = "\xff\x36", ROLLDOWN = "\xff\x37", HOME = "\xff\x3e";
inline std::string F(int n) { return std::string("\xff") + char(0x61 + n); }

class RunTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = fs::temp_directory_path() /
            ("vesko-masters-" + std::to_string(getpid()) + "-" + std::to_string(serial_++));
    fs::remove_all(root_);
    data_ = root_ / "data";
    fs::create_directories(data_);
    std::string err;
    state_path_ = (root_ / "state").string();
    machine_ = pc98::Machine::create(state_path_, &err);
    ASSERT_TRUE(machine_) << err;
    pc98::set_current(machine_.get());
    set_path(state().paths.bin_dir, VESKO_TEST_BIN_DIR);
    set_path(state().paths.share_dir, VESKO_TEST_SHARE_DIR);
    set_path(state().paths.log_path, (root_ / "log").string());
    old_cwd_ = fs::current_path();
    fs::current_path(data_);
    // A cleared screen, as the form display leaves the cells it does not draw.
    for (int c = 0; c < pc98::kCells; ++c) {
      pc98::mem().ww(pc98::kTextCharSeg, uint16_t(c * 2), 0x0020);
      pc98::mem().wb(pc98::kTextAttrSeg, uint16_t(c * 2), 0xE1);
    }
  }

  void TearDown() override {
    stop();
    fs::current_path(old_cwd_);
    pc98::set_current(nullptr);
    machine_.reset();
    fs::remove_all(root_);
  }

  pc98::MachineState& state() { return machine_->state(); }

  // Starts a program of the suite by name, as the host starts the first.
  void start(const std::string& program) {
    std::string exe = std::string(VESKO_TEST_BIN_DIR) + "/" + program;
    std::string env = std::string(pc98::kStateEnv) + "=" + state_path_;
    std::string log = (root_ / "log").string();
    std::vector<std::string> envs = {env, "PATH=/usr/bin:/bin"};
    std::vector<char*> envp;
    for (auto& e : envs) envp.push_back(e.data());
    envp.push_back(nullptr);
    std::string arg0 = program;
    char* argv[] = {arg0.data(), nullptr};
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_addopen(&fa, STDERR_FILENO, log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
    ASSERT_EQ(posix_spawn(&pid_, exe.c_str(), &fa, nullptr, argv, envp.data()), 0) << exe;
    posix_spawn_file_actions_destroy(&fa);
    exited_ = false;
  }

  void stop() {
    if (pid_ > 0 && !exited_) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    pid_ = -1;
  }

  bool exited() {
    if (pid_ > 0 && !exited_ && waitpid(pid_, &status_, WNOHANG) == pid_) exited_ = true;
    return exited_;
  }

  // Types the bytes, then waits until the program has taken them all and
  // waits for the next key (or has ended). False on a timeout.
  bool keys(const std::string& bytes) {
    EXPECT_TRUE(pc98::kbd_put_bytes(state(), reinterpret_cast<const uint8_t*>(bytes.data()),
                                    bytes.size()));
    return idle();
  }
  bool idle() {
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (std::chrono::steady_clock::now() < until) {
      if (exited()) return true;
      if (pc98::kbd_empty(state()) && state().run.waiting.load() == 1) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    ADD_FAILURE() << "the program did not come to wait for a key";
    return false;
  }
  // The program that waits for a key, by its name in upper case (a program
  // keeps the spelling it was started by).
  std::string waiting() {
    std::string name = state().run.waiting_program;
    for (char& c : name) c = char(std::toupper(static_cast<unsigned char>(c)));
    return name;
  }

  void fault(const std::string& rule) {
    std::string err;
    ASSERT_TRUE(pc98::dos::add_fault(state(), rule, &err)) << err;
  }
  // How often the operation of a rule has happened so far.
  uint32_t seen(const std::string& op, const std::string& name) {
    for (uint32_t i = 0; i < state().faults.count; ++i)
      if (op == state().faults.rules[i].op && strcasecmp(name.c_str(), state().faults.rules[i].name) == 0)
        return state().faults.rules[i].seen;
    return 0;
  }
  uint32_t bells() { return state().bells.load(); }

  // Screen text as the operator reads it.
  std::string row(int r) { return pc98::row_to_utf8(state(), r); }
  // The cells [col, col + n) of a row as Shift-JIS bytes, as a program
  // printed them (a double-byte character from its left half).
  std::string cells(int col, int r, int n) {
    std::string out;
    for (int c = col; c < col + n && c < 80; ++c) {
      uint16_t code = pc98::mem().rw(pc98::kTextCharSeg, uint16_t((r * 80 + c) * 2));
      uint8_t lo = uint8_t(code), hi = uint8_t(code >> 8);
      if (hi == 0) {
        out += char(lo);
      } else if (lo < 0x80) {
        uint16_t s = pc98::jis_to_sjis(uint16_t((lo + 0x20) << 8 | hi));
        out += char(s >> 8);
        out += char(s & 0xFF);
      }
    }
    return out;
  }
  uint8_t attr(int col, int r) {
    return pc98::mem().rb(pc98::kTextAttrSeg, uint16_t((r * 80 + col) * 2));
  }
  // The message row from column 1, trailing blanks cut (Shift-JIS).
  std::string message() {
    std::string s = cells(1, 18, 59);
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
  }

  static std::string sj(const char* utf8) { return pc98::sj(utf8); }
  // Files by their DOS names: letter case does not matter (a program
  // creates VESKO010.DAT when it names VESKO010.dat).
  fs::path find(const std::string& name) {
    for (auto& e : fs::directory_iterator(data_))
      if (strcasecmp(e.path().filename().c_str(), name.c_str()) == 0) return e.path();
    return {};
  }
  bool has(const std::string& name) { return !find(name).empty(); }
  std::string get(const std::string& name) {
    fs::path p = find(name);
    if (p.empty()) return "(missing)";
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  void put(const std::string& name, const std::string& bytes) {
    std::ofstream(data_ / name, std::ios::binary) << bytes;
  }

 private:
  static void set_path(char (&field)[512], const std::string& value) {
    std::memset(field, 0, sizeof field);
    std::memcpy(field, value.data(), std::min(value.size(), sizeof field - 1));
  }

  std::unique_ptr<pc98::Machine> machine_;
  std::string state_path_;
  fs::path root_, data_, old_cwd_;
  pid_t pid_ = -1;
  int status_ = 0;
  bool exited_ = false;
  static inline int serial_ = 0;
};

}  // namespace masters_test
