// The terminal frontend on a pseudo terminal: what it draws, and that the
// terminal is given back on every way out.
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "host/frontends.h"
#include "host/session.h"

#include "demo_pty.h"

namespace {

// Just enough of a terminal to read back what the frontend drew: cursor
// moves, clears and text; colours and modes are passed over.
struct MiniTerminal {
  std::vector<std::vector<std::string>> cells = std::vector<std::vector<std::string>>(25, std::vector<std::string>(80, " "));
  int col = 0, row = 0;
  // Where the cursor stood when the frontend last showed it: the end of a
  // frame, whose cursor move comes after all its cells.
  int shown_col = -1, shown_row = -1;
  std::string pending;
  void feed(const std::string& bytes) {
    pending += bytes;
    size_t i = 0;
    while (i < pending.size()) {
      unsigned char b = uint8_t(pending[i]);
      if (b == 0x1b) {
        if (i + 1 >= pending.size()) break;
        if (pending[i + 1] != '[') {
          i += 2;
          continue;
        }
        size_t j = i + 2;
        while (j < pending.size() && (uint8_t(pending[j]) < 0x40 || uint8_t(pending[j]) > 0x7e)) ++j;
        if (j >= pending.size()) break;
        std::string params = pending.substr(i + 2, j - i - 2);
        if (pending[j] == 'H') {
          int r = 1, c = 1;
          std::sscanf(params.c_str(), "%d;%d", &r, &c);
          row = r - 1;
          col = c - 1;
        } else if (pending[j] == 'J') {
          for (auto& line : cells) std::fill(line.begin(), line.end(), " ");
        } else if (pending[j] == 'h' && params == "?25") {
          shown_col = col;
          shown_row = row;
        }
        i = j + 1;
      } else if (b < 0x20) {
        ++i;
      } else {
        size_t len = b < 0x80 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
        if (i + len > pending.size()) break;
        const int w = (len == 3 && b >= 0xE3) ? 2 : 1;  // kana and kanji are wide
        if (row >= 0 && row < 25 && col >= 0 && col + w <= 80) {
          cells[size_t(row)][size_t(col)] = pending.substr(i, len);
          if (w == 2) cells[size_t(row)][size_t(col + 1)] = "";
        }
        col += w;
        if (col > 80) col = 80;
        i += len;
      }
    }
    pending.erase(0, i);
  }
  std::string line(int r) const {
    std::string s;
    for (const auto& c : cells[size_t(r)]) s += c;
    return s;
  }
};

class OnPty : public ::testing::Test {
 protected:
  // Starts pc98 -- pc98demo on a fresh pty of the given size.
  void start(int cols, int rows) {
    pid = host_test::start_demo(dir.path(), cols, rows, &master);
    ASSERT_GE(pid, 0);
  }
  // Starts it on 80 x 25 as a job of a shell, which a stop signal stops.
  void start_job() {
    pid = host_test::start_demo_job(dir.path(), 80, 25, &master, &frontend);
    ASSERT_GE(pid, 0);
    ASSERT_GT(frontend, 0);
  }
  void resize(int cols, int rows) {
    struct winsize ws {};
    ws.ws_col = uint16_t(cols);
    ws.ws_row = uint16_t(rows);
    ASSERT_EQ(ioctl(master, TIOCSWINSZ, &ws), 0);
  }
  // Reads until what the frontend sent from `from` on holds text.
  bool wait_sent(const std::string& text, size_t from) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < end && raw.find(text, from) == std::string::npos)
      if (!take(100)) break;
    return raw.find(text, from) != std::string::npos;
  }
  // Takes in what the frontend sent; false at the end of its output.
  bool take(int wait_ms) {
    char buf[8192];
    struct pollfd p = {master, POLLIN, 0};
    if (poll(&p, 1, wait_ms) <= 0) return true;
    ssize_t n = read(master, buf, sizeof buf);
    if (n <= 0) return false;
    sent += size_t(n);
    raw.append(buf, size_t(n));
    term.feed(std::string(buf, size_t(n)));
    return true;
  }
  // Reads until the frontend is quiet for quiet_ms (or its output ends).
  void settle(int quiet_ms) {
    for (size_t was = sent + 1; was != sent;) {
      was = sent;
      if (!take(quiet_ms)) return;
    }
  }
  void read_to_end() {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < end && take(100)) {
    }
  }
  // Reads until row r of the screen starts with text (at most 10 seconds).
  bool wait_row(int r, const std::string& text) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < end) {
      if (term.line(r).rfind(text, 0) == 0) return true;
      if (!take(100)) break;
    }
    return term.line(r).rfind(text, 0) == 0;
  }
  // Reads until a frame has ended with the cursor shown at (c, r) and row r
  // starting with text (at most 10 seconds): a read may stop in the middle of
  // a frame, before its cursor move.
  bool wait_cursor_at(int c, int r, const std::string& text) {
    auto there = [&] {
      return term.shown_col == c && term.shown_row == r && term.line(r).rfind(text, 0) == 0;
    };
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < end && !there())
      if (!take(100)) break;
    return there();
  }
  int wait_status() {
    int ws = 0;
    waitpid(pid, &ws, 0);
    pid = -1;
    frontend = -1;
    return WIFEXITED(ws) ? WEXITSTATUS(ws) : 128 + WTERMSIG(ws);
  }
  bool cooked() {
    struct termios t {};
    tcgetattr(master, &t);
    return (t.c_lflag & ICANON) && (t.c_lflag & ECHO) && (t.c_lflag & ISIG);
  }
  void TearDown() override {
    if (frontend > 0) kill(frontend, SIGKILL);
    host_test::stop_demo(pid, master);
  }
  pc98host::TempDataDir dir;
  MiniTerminal term;
  size_t sent = 0;  // bytes read from the frontend so far
  std::string raw;  // and the bytes themselves
  int master = -1;
  pid_t pid = -1;
  pid_t frontend = -1;  // pc98 itself when started as a job
};

// The state letter of a process ('T' stopped), waiting up to 10 s for want.
bool wait_process_state(pid_t p, char want) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  for (;;) {
    char state = 0;
    if (FILE* f = std::fopen(("/proc/" + std::to_string(p) + "/stat").c_str(), "r")) {
      char buf[512] = {};
      const size_t n = std::fread(buf, 1, sizeof buf - 1, f);
      std::fclose(f);
      const char* paren = std::strrchr(buf, ')');
      if (paren && paren + 2 < buf + n) state = paren[2];
    }
    if (state == want) return true;
    if (std::chrono::steady_clock::now() > end) return false;
    usleep(10000);
  }
}

// The first child of a process: the first program of the frontend's run.
pid_t first_child(pid_t p) {
  const std::string path = "/proc/" + std::to_string(p) + "/task/" + std::to_string(p) + "/children";
  long child = -1;
  if (FILE* f = std::fopen(path.c_str(), "r")) {
    if (std::fscanf(f, "%ld", &child) != 1) child = -1;
    std::fclose(f);
  }
  return pid_t(child);
}

TEST_F(OnPty, DrawsTheScreenAndTheEmergencyKeyEndsTheRun) {
  start(80, 25);
  ASSERT_TRUE(wait_row(0, "PC-98 デモ: ")) << term.line(0);
  // The cursor at the field.
  EXPECT_TRUE(wait_cursor_at(2, 2, "> ")) << term.shown_col << "," << term.shown_row;
  EXPECT_FALSE(cooked());
  settle(300);  // the frontend has come to rest
  const size_t before = sent;
  ASSERT_EQ(write(master, "x", 1), 1);
  ASSERT_TRUE(wait_row(2, "> x"));
  EXPECT_LT(sent - before, 64u);
  ASSERT_EQ(write(master, "\x1d", 1), 1);  // Ctrl+]
  read_to_end();
  EXPECT_EQ(wait_status(), pc98host::kExitEmergency);
  EXPECT_TRUE(cooked());
}

TEST_F(OnPty, ACharacterWithoutAShiftJisFormTakesNoOtherKeysAlong) {
  start(80, 25);
  ASSERT_TRUE(wait_cursor_at(2, 2, "> "));
  // Arrives in one read: the euro sign has no code on the PC-98, the letters
  // around it are typed all the same (and the terminal's bell rings).
  ASSERT_EQ(write(master, "a\xe2\x82\xac" "b", 5), 5);
  EXPECT_TRUE(wait_row(2, "> ab")) << term.line(2);
  EXPECT_NE(raw.find('\a'), std::string::npos);
  ASSERT_EQ(write(master, "\x1d", 1), 1);
  read_to_end();
  EXPECT_EQ(wait_status(), pc98host::kExitEmergency);
}

TEST_F(OnPty, ASignalEndsTheRunAndGivesTheTerminalBack) {
  start(100, 30);
  ASSERT_TRUE(wait_row(2, "> "));
  kill(pid, SIGTERM);
  read_to_end();
  EXPECT_EQ(wait_status(), 128 + SIGTERM);
  EXPECT_TRUE(cooked());
}

TEST_F(OnPty, KeysTypedWhileTheTerminalIsTooSmallAreDroppedWithABell) {
  start(80, 25);
  ASSERT_TRUE(wait_cursor_at(2, 2, "> "));
  settle(200);
  resize(70, 20);
  ASSERT_TRUE(wait_sent("at least 80 x 25", 0));
  const size_t typed = raw.size();
  ASSERT_EQ(write(master, "x\r", 2), 2);  // typed blind
  settle(300);
  EXPECT_NE(raw.find('\a', typed), std::string::npos);
  resize(120, 40);
  ASSERT_TRUE(wait_row(0, "PC-98 デモ: "));
  EXPECT_TRUE(wait_cursor_at(2, 2, "> "));
  settle(300);
  EXPECT_EQ(term.line(2).substr(0, 3), ">  ") << term.line(2);  // the program got none of it
  // The emergency key still ends the run while the notice is up.
  const size_t shrunk = raw.size();
  resize(80, 24);
  ASSERT_TRUE(wait_sent("at least 80 x 25", shrunk));
  ASSERT_EQ(write(master, "\x1d", 1), 1);
  read_to_end();
  EXPECT_EQ(wait_status(), pc98host::kExitEmergency);
  EXPECT_TRUE(cooked());
}

TEST_F(OnPty, StopGivesTheTerminalBackAndContinueTakesItAgainAndRepaints) {
  start_job();
  ASSERT_TRUE(wait_cursor_at(2, 2, "> "));
  settle(200);
  EXPECT_FALSE(cooked());
  const size_t before = raw.size();
  ASSERT_EQ(kill(frontend, SIGTSTP), 0);
  ASSERT_TRUE(wait_process_state(frontend, 'T'));
  settle(200);
  EXPECT_TRUE(cooked());
  EXPECT_NE(raw.find("\x1b[?1049l", before), std::string::npos);  // the shell's screen back
  term = MiniTerminal{};
  ASSERT_EQ(kill(frontend, SIGCONT), 0);
  EXPECT_TRUE(wait_row(0, "PC-98 デモ: ")) << term.line(0);  // the whole screen again
  EXPECT_TRUE(wait_cursor_at(2, 2, "> "));
  EXPECT_FALSE(cooked());
  ASSERT_EQ(write(master, "y", 1), 1);
  EXPECT_TRUE(wait_row(2, "> y"));
  ASSERT_EQ(write(master, "\x1d", 1), 1);
  read_to_end();
  EXPECT_EQ(wait_status(), pc98host::kExitEmergency);
  EXPECT_TRUE(cooked());
}

// Ctrl+Z suspends the run as it suspends other terminal programs: the
// programs get no key of it, fg takes the terminal again and repaints.
TEST_F(OnPty, CtrlZSuspendsTheRunAndItsContinueRepaints) {
  start_job();
  ASSERT_TRUE(wait_cursor_at(2, 2, "> "));
  ASSERT_EQ(write(master, "ab", 2), 2);
  ASSERT_TRUE(wait_row(2, "> ab"));
  settle(200);
  const size_t before = raw.size();
  ASSERT_EQ(write(master, "\x1a", 1), 1);  // Ctrl+Z
  ASSERT_TRUE(wait_process_state(frontend, 'T'));
  settle(200);
  EXPECT_TRUE(cooked());
  EXPECT_NE(raw.find("\x1b[?1049l", before), std::string::npos);
  term = MiniTerminal{};
  ASSERT_EQ(kill(frontend, SIGCONT), 0);
  EXPECT_TRUE(wait_row(0, "PC-98 デモ: ")) << term.line(0);
  EXPECT_TRUE(wait_cursor_at(4, 2, "> ab")) << term.line(2);
  EXPECT_FALSE(cooked());
  ASSERT_EQ(write(master, "c", 1), 1);
  EXPECT_TRUE(wait_row(2, "> abc")) << term.line(2);
  ASSERT_EQ(write(master, "\x1d", 1), 1);
  read_to_end();
  EXPECT_EQ(wait_status(), pc98host::kExitEmergency);
  EXPECT_TRUE(cooked());
}

TEST_F(OnPty, AProgramKilledByASignalIsNamedAfterTheTerminalIsGivenBack) {
  pc98host::TempDataDir state;  // the log of this run alone
  pid = host_test::start_demo(dir.path(), 80, 25, &master, state.path());
  ASSERT_GE(pid, 0);
  ASSERT_TRUE(wait_row(2, "> "));
  const pid_t program = first_child(pid);
  ASSERT_GT(program, 0);
  ASSERT_EQ(kill(program, SIGKILL), 0);
  read_to_end();
  EXPECT_EQ(wait_status(), 128 + SIGKILL);
  EXPECT_TRUE(cooked());
  const std::string line = "pc98: pc98demo was killed by signal 9 (Killed)";
  const size_t given_back = raw.rfind("\x1b[?1049l");
  ASSERT_NE(given_back, std::string::npos);
  EXPECT_NE(raw.find(line + "\r\n", given_back), std::string::npos) << raw.substr(given_back);
  std::string log;
  if (FILE* f = std::fopen((state.path() + "/vesko/pc98.log").c_str(), "r")) {
    char buf[4096];
    log.assign(buf, std::fread(buf, 1, sizeof buf, f));
    std::fclose(f);
  }
  EXPECT_NE(log.find(line + "\n"), std::string::npos) << log;
}

TEST_F(OnPty, ATooSmallTerminalIsRefused) {
  start(79, 25);
  read_to_end();
  EXPECT_EQ(wait_status(), pc98host::kExitTerminal);
  EXPECT_NE(raw.find("at least 80 x 25"), std::string::npos) << raw;
}

}  // namespace
