// A run of the suite's programs on the headless machine, for the master
// editors' tests: the program started by name in a fresh data directory,
// keys typed as the keyboard sends them during a run, and the screen, the
// bells and the files read back once the program waits for the next key.
#pragma once

#include <strings.h>

#include <cctype>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "host/session.h"
#include "pc98/charset.h"

namespace masters_test {

namespace fs = std::filesystem;

// Keys as they arrive during a run (FFh + code for the redefined keys).
inline const std::string RET = "\r", TAB = "\t", ESC = "\x1b";
inline const std::string RIGHT = "\xff\x3c", LEFT = "\xff\x3b", UP = "\xff\x3a", DOWN = "\xff\x3d";
inline const std::string ROLLUP = "\xff\x36", ROLLDOWN = "\xff\x37", HOME = "\xff\x3e";
inline std::string F(int n) { return std::string("\xff") + char(0x61 + n); }

// A load that did not read a master file whole, then its save.
struct UnreadLoad {
  const char* name;
  const char* rule;     // of the first start only; "" none
  int stored_bytes;     // of the file on disk; -1 no file
  const char* message;  // the load's
  bool refused;         // the save repeats the message and writes nothing
};
inline void PrintTo(const UnreadLoad& c, std::ostream* os) { *os << c.name; }

class RunTest : public ::testing::Test {
 protected:
  void TearDown() override {
    run_.reset();
    // A program that the sanitizers stopped shows only in the run's log.
    std::ifstream in(log_path());
    std::string log((std::istreambuf_iterator<char>(in)), {});
    EXPECT_EQ(log.find("Sanitizer"), std::string::npos) << log;
  }

  // Fault rules for the run, as `pc98 --fault` takes them (before start).
  void fault(const std::string& rule) { options_.faults.push_back(rule); }
  // The run ends; the next start is a fresh machine without fault rules.
  void end_run() {
    run_.reset();
    options_.faults.clear();
  }
  // The kana-kanji front end the machine shows (before start).
  void front_end(pc98host::Fep fep) { options_.fep = fep; }
  // Calls the programs made to a front end so far.
  uint32_t front_end_calls() { return run_->state().fep.call_count; }

  // Starts a program of the suite by name as the first of a fresh machine.
  void start(const std::string& program) {
    std::string err;
    options_.log_path = log_path();
    run_ = pc98host::Session::start(program, {}, dir_.path(), options_, &err);
    ASSERT_TRUE(run_) << err;
  }

  // Types the bytes, then waits until the program waits for the next key
  // (or the run has ended).
  bool keys(const std::string& bytes) {
    if (!run_->put_bytes(bytes) && run_->running()) {
      ADD_FAILURE() << "the keys were not taken";
      return false;
    }
    return idle();
  }
  bool idle() {
    if (run_->wait_idle(20) == pc98host::Wait::Timeout) {
      ADD_FAILURE() << "the program did not come to wait for a key";
      return false;
    }
    return true;
  }
  // The program that waits for a key, by its name in upper case (a program
  // keeps the spelling it was started by).
  std::string waiting() {
    std::string name = run_->waiting_program();
    for (char& c : name) c = char(std::toupper(static_cast<unsigned char>(c)));
    return name;
  }
  uint32_t bells() { return run_->bells(); }

  // The cells [col, col + n) of a row as Shift-JIS bytes, as a program
  // printed them (a double-byte character from its left half).
  std::string cells(int col, int r, int n) {
    std::string out;
    for (int c = col; c < col + n && c < 80; ++c) {
      uint16_t code = run_->cell(c, r);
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
  uint8_t attr(int col, int r) { return run_->attr(col, r); }
  // The message row from column 1, trailing blanks cut (Shift-JIS).
  std::string message() {
    std::string s = cells(1, 18, 59);
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
  }

  static std::string sj(const char* utf8) { return pc98::sj(utf8); }

  // `program` starts over the first stored_bytes of `full`, and `typed`
  // edits and saves. A save that goes through writes the whole records read
  // and zero bytes for the rest, as `edit` changes them. The next start,
  // without the fault, reads the file whole and saves again.
  void save_after_load(const UnreadLoad& c, const std::string& program, const std::string& file,
                       const std::string& full, size_t record_bytes, const std::string& typed,
                       void (*edit)(std::string& bytes)) {
    const std::string stored = c.stored_bytes < 0 ? "" : full.substr(0, size_t(c.stored_bytes));
    if (c.stored_bytes >= 0) put(file, stored);
    if (*c.rule) fault(c.rule);
    start(program);
    ASSERT_TRUE(idle());
    EXPECT_EQ(message(), sj(c.message));
    EXPECT_EQ(bells(), 3u);
    ASSERT_TRUE(keys(typed));
    std::string repaired = stored.substr(0, stored.size() / record_bytes * record_bytes);
    repaired.resize(full.size(), '\0');
    edit(repaired);
    std::string whole = full;
    edit(whole);
    if (c.refused) {
      EXPECT_EQ(message(), sj(c.message));
      EXPECT_EQ(bells(), 6u);
      EXPECT_EQ(get(file), c.stored_bytes < 0 ? "(missing)" : stored);
    } else {
      EXPECT_EQ(message(), "");
      EXPECT_EQ(bells(), 3u);
      EXPECT_EQ(get(file), repaired);
    }
    end_run();
    start(program);
    ASSERT_TRUE(idle());
    EXPECT_EQ(message(), "");
    ASSERT_TRUE(keys(typed));
    EXPECT_EQ(message(), "");
    EXPECT_EQ(get(file), c.refused ? whole : repaired);
  }

  // Files by their DOS names: letter case does not matter (a program
  // creates VESKO010.DAT when it names VESKO010.dat).
  fs::path find(const std::string& name) {
    for (auto& e : fs::directory_iterator(dir_.path()))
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
  void put(const std::string& name, const std::string& bytes) { ASSERT_TRUE(dir_.write(name, bytes)); }
  // A folder where a data file is looked for.
  void put_folder(const std::string& name) { ASSERT_TRUE(fs::create_directory(dir_.file(name))); }

 private:
  std::string log_path() { return log_dir_.file("run.log"); }

  pc98host::TempDataDir dir_;
  pc98host::TempDataDir log_dir_;  // the run's standard error, outside the data
  pc98host::Options options_;
  std::unique_ptr<pc98host::Session> run_;
};

}  // namespace masters_test
