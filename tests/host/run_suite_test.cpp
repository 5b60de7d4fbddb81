// ./run-suite in a checkout of its own: the terminal is looked at before
// anything is built, only what a run needs is built, quietly, and the run
// starts in the checkout's data directory wherever it is called from.
#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "host/frontends.h"
#include "host/session.h"

namespace {

namespace fs = std::filesystem;

struct Ran {
  int status = -1;
  std::string out;  // what reached the terminal
};

// The script run-suite of checkout on a fresh pty of cols x rows from the
// folder cwd (no pty at all when cols is 0: standard input is /dev/null).
Ran run_suite(const std::string& checkout, const std::string& cwd, int cols, int rows) {
  Ran r;
  const std::string script = checkout + "/run-suite";
  int master = -1;
  pid_t pid;
  if (cols > 0) {
    struct winsize ws {};
    ws.ws_col = uint16_t(cols);
    ws.ws_row = uint16_t(rows);
    pid = forkpty(&master, nullptr, nullptr, &ws);
  } else {
    int p[2];
    if (pipe(p) != 0) return r;
    pid = fork();
    if (pid == 0) {
      dup2(p[1], 1);
      dup2(p[1], 2);
      if (freopen("/dev/null", "r", stdin) == nullptr) _exit(97);
    }
    close(p[1]);
    master = p[0];
  }
  if (pid == 0) {
    if (chdir(cwd.c_str()) != 0) _exit(99);
    execl(script.c_str(), "run-suite", static_cast<char*>(nullptr));
    _exit(98);
  }
  if (pid < 0) return r;
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(120);
  char buf[4096];
  while (std::chrono::steady_clock::now() < end) {
    struct pollfd p = {master, POLLIN, 0};
    if (poll(&p, 1, 100) <= 0) continue;
    const ssize_t n = read(master, buf, sizeof buf);
    if (n <= 0) break;
    r.out.append(buf, size_t(n));
  }
  int ws = 0;
  kill(pid, SIGKILL);  // no effect on a script that has ended
  waitpid(pid, &ws, 0);
  close(master);
  r.status = WIFEXITED(ws) ? WEXITSTATUS(ws) : 128 + WTERMSIG(ws);
  return r;
}

void write_text(const fs::path& p, const std::string& text, bool executable = false) {
  std::ofstream(p) << text;
  if (executable) fs::permissions(p, fs::perms::owner_all);
}

// A checkout with the suite's scripts and a build of its own: the target
// suite makes a stand-in pc98 that tells where and how it was started;
// every other target fails.
class RunSuite : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(root() / "scripts");
    fs::copy_file(fs::path(VESKO_SOURCE_DIR) / "run-suite", root() / "run-suite");
    fs::copy_file(fs::path(VESKO_SOURCE_DIR) / "scripts/deps.sh", root() / "scripts/deps.sh");
    write_text(root() / "CMakeLists.txt",
               "cmake_minimum_required(VERSION 3.20)\n"
               "project(standin NONE)\n"
               "add_custom_target(suite COMMAND ${CMAKE_COMMAND} -E copy ${CMAKE_SOURCE_DIR}/pc98 "
               "${CMAKE_BINARY_DIR}/bin/pc98)\n"
               "add_custom_target(tests_and_benchmarks ALL COMMAND false)\n");
    write_text(root() / "pc98", "#!/bin/sh\necho \"pc98 in $PWD: $*\"\n", true);
  }
  fs::path root() const { return checkout_.path(); }

  pc98host::TempDataDir checkout_, elsewhere_;
};

TEST_F(RunSuite, ATerminalThatWillNotDoIsToldBeforeAnythingIsBuilt) {
  struct Case {
    int cols, rows;
    const char* message;
  } cases[] = {
      {80, 24, "the terminal has 80 x 24 cells; the machine needs at least 80 x 25"},
      {79, 25, "the terminal has 79 x 25 cells"},
      {0, 0, "standard input and output must be a terminal"},
  };
  for (const auto& c : cases) {
    Ran r = run_suite(root(), elsewhere_.path(), c.cols, c.rows);
    EXPECT_EQ(r.status, pc98host::kExitTerminal) << r.out;
    EXPECT_NE(r.out.find(c.message), std::string::npos) << r.out;
  }
  EXPECT_FALSE(fs::exists(root() / "build"));
  EXPECT_FALSE(fs::exists(root() / "data"));
}

TEST_F(RunSuite, BuildsOnlyWhatTheRunNeedsOnOneLine) {
  Ran r = run_suite(root(), elsewhere_.path(), 80, 25);
  EXPECT_EQ(r.status, 0) << r.out;
  const std::string started = "pc98 in " + (root() / "data").string() + ": -- loader\r\n";
  ASSERT_GE(r.out.size(), started.size()) << r.out;
  EXPECT_EQ(r.out.substr(r.out.size() - started.size()), started) << r.out;
  const std::string before = r.out.substr(0, r.out.size() - started.size());
  EXPECT_EQ(std::count(before.begin(), before.end(), '\n'), 1) << before;
  EXPECT_TRUE(fs::is_directory(root() / "data"));
  EXPECT_TRUE(fs::is_empty(elsewhere_.path()));
}

}  // namespace
