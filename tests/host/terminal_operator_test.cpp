// The terminal frontend as the operator meets it: what is typed arrives,
// and what is drawn stays where it belongs whatever width the terminal
// gives the characters of ambiguous width.
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "host/frontends.h"
#include "host/session.h"
#include "host/terminal.h"
#include "pc98/charset.h"
#include "pc98/machine.h"

namespace {

std::string bin_dir() {
  char buf[4096];
  ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
  std::string p(buf, size_t(n > 0 ? n : 0));
  return p.substr(0, p.rfind('/'));
}

// pc98 -- pc98demo on a pty; the demo echoes what is typed after "> ".
class DemoOnPty : public ::testing::Test {
 protected:
  void SetUp() override {
    struct winsize ws {};
    ws.ws_col = 80;
    ws.ws_row = 25;
    const std::string pc98 = bin_dir() + "/pc98";
    pid_ = forkpty(&master_, nullptr, nullptr, &ws);
    ASSERT_GE(pid_, 0);
    if (pid_ == 0) {
      if (chdir(dir_.path().c_str()) != 0) _exit(99);
      setenv("XDG_STATE_HOME", (dir_.path() + "/..").c_str(), 1);
      execl(pc98.c_str(), "pc98", "--", "pc98demo", static_cast<char*>(nullptr));
      _exit(98);
    }
  }
  void TearDown() override {
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    if (master_ >= 0) close(master_);
  }
  // Reads what the frontend sends until `text` has come (at most 10 s).
  bool wait_for(const std::string& text) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < end) {
      if (out_.find(text) != std::string::npos) return true;
      struct pollfd p = {master_, POLLIN, 0};
      if (poll(&p, 1, 100) <= 0) continue;
      char buf[4096];
      ssize_t n = read(master_, buf, sizeof buf);
      if (n <= 0) break;
      out_.append(buf, size_t(n));
    }
    return out_.find(text) != std::string::npos;
  }
  void type(const std::string& bytes) {
    ASSERT_EQ(write(master_, bytes.data(), bytes.size()), ssize_t(bytes.size()));
  }
  // What came since the last call.
  std::string drain(int quiet_ms) {
    for (;;) {
      struct pollfd p = {master_, POLLIN, 0};
      if (poll(&p, 1, quiet_ms) <= 0) break;
      char buf[4096];
      ssize_t n = read(master_, buf, sizeof buf);
      if (n <= 0) break;
      out_.append(buf, size_t(n));
    }
    std::string s = out_.substr(seen_);
    seen_ = out_.size();
    return s;
  }
  pc98host::TempDataDir dir_;
  int master_ = -1;
  pid_t pid_ = -1;
  std::string out_;
  size_t seen_ = 0;
};

// Letters typed one after the other in the frame's output, whatever cursor
// moves and colours come between them.
std::string letters(const std::string& frame) {
  std::string s;
  for (size_t i = 0; i < frame.size(); ++i) {
    if (frame[i] == '\x1b') {
      size_t j = i + 2;
      while (j < frame.size() && (uint8_t(frame[j]) < 0x40 || uint8_t(frame[j]) > 0x7e)) ++j;
      i = j;
    } else if (uint8_t(frame[i]) >= 0x20) {
      s += frame[i];
    }
  }
  return s;
}

TEST_F(DemoOnPty, ACharacterWithoutACodeLosesOnlyItselfNotTheRestOfTheBurst) {
  ASSERT_TRUE(wait_for("> "));
  drain(300);
  type("AB\xF0\x9F\x98\x80" "CD");  // an emoji has no Shift-JIS code
  drain(500);
  type("\xF0\xA0\xAE\xB7\xE9\x87\x8E");  // 𠮷 has none either, 野 has
  drain(500);
  EXPECT_NE(letters(out_).find("ABCD"), std::string::npos) << out_;
  EXPECT_NE(letters(out_).find("野"), std::string::npos) << out_;
  EXPECT_NE(out_.find('\a'), std::string::npos);  // the lost ones ring the bell
  type("\x1d");
}

}  // namespace
