// The run's programs on the real terminal frontend: when the host goes,
// however it goes, every program of its run goes with it, the ones that
// programs started included.
#include <dirent.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "chart_run.h"
#include "host/demo_pty.h"
#include "host/session.h"

namespace {

// The processes whose current folder is dir, by pid and name: the programs
// of a run in that data directory and the host that started them.
std::vector<std::pair<pid_t, std::string>> processes_in(const std::string& dir) {
  std::vector<std::pair<pid_t, std::string>> out;
  DIR* proc = opendir("/proc");
  if (!proc) return out;
  while (dirent* e = readdir(proc)) {
    char* end = nullptr;
    const long pid = std::strtol(e->d_name, &end, 10);
    if (pid <= 0 || *end) continue;
    const std::string base = std::string("/proc/") + e->d_name;
    char cwd[4096];
    const ssize_t n = readlink((base + "/cwd").c_str(), cwd, sizeof cwd - 1);
    if (n <= 0 || std::string(cwd, size_t(n)) != dir) continue;
    std::string name;
    if (FILE* f = std::fopen((base + "/comm").c_str(), "r")) {
      char buf[64] = {};
      if (std::fgets(buf, sizeof buf, f)) name = buf;
      std::fclose(f);
    }
    while (!name.empty() && name.back() == '\n') name.pop_back();
    out.emplace_back(pid_t(pid), name);
  }
  closedir(proc);
  return out;
}

class RunEnd : public ::testing::Test {
 protected:
  void SetUp() override {
    charts_test::Clinic().write(dir_);
    data_dir_ = std::filesystem::canonical(dir_.path()).string();
  }
  void TearDown() override {
    host_test::stop_demo(pid_, master_);
    // Whatever a failed check left behind.
    for (const auto& [p, name] : processes_in(data_dir_)) kill(p, SIGKILL);
  }
  // Reads what the frontend sent until text has come (at most 20 s).
  bool wait_for(const std::string& text) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (raw_.find(text, from_) == std::string::npos) {
      if (std::chrono::steady_clock::now() > end) return false;
      struct pollfd p = {master_, POLLIN, 0};
      if (poll(&p, 1, 100) <= 0) continue;
      char buf[8192];
      const ssize_t n = read(master_, buf, sizeof buf);
      if (n <= 0) return false;
      raw_.append(buf, size_t(n));
    }
    from_ = raw_.find(text, from_) + text.size();
    return true;
  }
  void type(const std::string& bytes) {
    ASSERT_EQ(write(master_, bytes.data(), bytes.size()), ssize_t(bytes.size()));
  }

  pc98host::TempDataDir dir_, state_home_;
  std::string data_dir_;
  int master_ = -1;
  pid_t pid_ = -1;
  std::string raw_;
  size_t from_ = 0;
};

// The hard copy, started by the recovery graph, waits at its printer error
// (the printer file cannot be made: first the machine's device error, then,
// with PRN that cannot be opened, "プリンター異常"), when pc98 is killed
// outright: the chart program and the hard copy end with it.
TEST_F(RunEnd, KillingTheHostEndsTheHardCopyThatTheChartStarted) {
  pid_ = host_test::start_pc98(dir_.path(), {"--printer", "/nonexistent/x", "--", "loader"}, &master_,
                               state_home_.path());
  ASSERT_GT(pid_, 0);
  ASSERT_TRUE(wait_for("番号を入力して")) << raw_;
  type("11\r");
  ASSERT_TRUE(wait_for("回復経過グラフ")) << raw_;
  type("0001\r");
  ASSERT_TRUE(wait_for("佐藤花子")) << raw_;
  type("\r");
  type("\x1bOP");  // f-1: the graph
  ASSERT_TRUE(wait_for("Hit Return Key")) << raw_;
  type("\x1bOP");  // f-1: the hard copy
  ASSERT_TRUE(wait_for("Write fault error writing printer")) << raw_;
  type("\r");
  ASSERT_TRUE(wait_for("プリンター異常")) << raw_;

  bool hard_copy = false;
  for (const auto& [p, name] : processes_in(data_dir_)) hard_copy = hard_copy || name == "VESKO101";
  ASSERT_TRUE(hard_copy) << "VESKO101 is not running";

  ASSERT_EQ(kill(pid_, SIGKILL), 0);
  waitpid(pid_, nullptr, 0);
  pid_ = -1;
  std::vector<std::pair<pid_t, std::string>> left;
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  do {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    left = processes_in(data_dir_);
  } while (!left.empty() && std::chrono::steady_clock::now() < end);
  std::string names;
  for (const auto& [p, name] : left) names += " " + name + "(" + std::to_string(p) + ")";
  EXPECT_TRUE(left.empty()) << "left running:" << names;
}

}  // namespace
