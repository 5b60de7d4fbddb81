// The terminal frontend on a pseudo terminal: what it draws, and that the
// terminal is given back on every way out.
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "host/frontends.h"
#include "host/session.h"

namespace {

std::string bin_dir() {
  char buf[4096];
  ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
  std::string p(buf, size_t(n > 0 ? n : 0));
  return p.substr(0, p.rfind('/'));
}

class OnPty : public ::testing::Test {
 protected:
  // Starts pc98 -- pc98demo on a fresh pty of the given size.
  void start(int cols, int rows) {
    struct winsize ws {};
    ws.ws_col = uint16_t(cols);
    ws.ws_row = uint16_t(rows);
    const std::string pc98 = bin_dir() + "/pc98";
    pid = forkpty(&master, nullptr, nullptr, &ws);
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      if (chdir(dir.path().c_str()) != 0) _exit(99);
      setenv("XDG_STATE_HOME", (dir.path() + "/..").c_str(), 1);
      execl(pc98.c_str(), "pc98", "--", "pc98demo", static_cast<char*>(nullptr));
      _exit(98);
    }
  }
  // What the frontend sends until `until` appears in it (and it is quiet
  // for a moment then), at most for 10 seconds; "" reads until the end.
  std::string read_until(const std::string& until) {
    std::string out;
    char buf[8192];
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    bool seen = false;
    while (std::chrono::steady_clock::now() < end) {
      struct pollfd p = {master, POLLIN, 0};
      int r = poll(&p, 1, seen ? 100 : 200);
      if (r <= 0) {
        if (seen) return out;
        continue;
      }
      ssize_t n = read(master, buf, sizeof buf);
      if (n <= 0) return out;
      out.append(buf, size_t(n));
      if (!until.empty() && out.find(until) != std::string::npos) seen = true;
    }
    return out;
  }
  int wait_status() {
    int ws = 0;
    waitpid(pid, &ws, 0);
    pid = -1;
    return WIFEXITED(ws) ? WEXITSTATUS(ws) : 128 + WTERMSIG(ws);
  }
  bool cooked() {
    struct termios t {};
    tcgetattr(master, &t);
    return (t.c_lflag & ICANON) && (t.c_lflag & ECHO) && (t.c_lflag & ISIG);
  }
  void TearDown() override {
    if (pid > 0) {
      kill(pid, SIGKILL);
      waitpid(pid, nullptr, 0);
    }
    if (master >= 0) close(master);
  }
  pc98host::TempDataDir dir;
  int master = -1;
  pid_t pid = -1;
};

TEST_F(OnPty, DrawsTheScreenAndTheEmergencyKeyEndsTheRun) {
  start(80, 25);
  std::string first = read_until("> ");
  EXPECT_NE(first.find("PC-98 デモ"), std::string::npos);
  EXPECT_FALSE(cooked());
  ASSERT_EQ(write(master, "x", 1), 1);
  std::string echo = read_until("x");
  EXPECT_NE(echo.find('x'), std::string::npos);
  EXPECT_LT(echo.size(), 64u);
  ASSERT_EQ(write(master, "\x1d", 1), 1);  // Ctrl+]
  read_until("");
  EXPECT_EQ(wait_status(), pc98host::kExitEmergency);
  EXPECT_TRUE(cooked());
}

TEST_F(OnPty, ASignalEndsTheRunAndGivesTheTerminalBack) {
  start(100, 30);
  read_until("> ");
  kill(pid, SIGTERM);
  read_until("");
  EXPECT_EQ(wait_status(), 128 + SIGTERM);
  EXPECT_TRUE(cooked());
}

TEST_F(OnPty, ATooSmallTerminalIsRefused) {
  start(79, 25);
  std::string msg = read_until("");
  EXPECT_EQ(wait_status(), pc98host::kExitTerminal);
  EXPECT_NE(msg.find("at least 80 x 25"), std::string::npos) << msg;
}

}  // namespace
