#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "pc98/keyboard.h"
#include "pc98/machine.h"
#include "support/machine_fixture.h"

namespace {

using pc98::Key;
using namespace std::chrono_literals;

class Keyboard : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(test_support::start_machine(m_));
    std::strcpy(s().run.program, "TESTPROG");
  }
  pc98::MachineState& s() { return m_->state(); }
  // Collects bytes until kbd_poll returns a negative value. A zero byte counts as data and does
  // not end the loop.
  std::string drain() {
    std::string out;
    for (int b; (b = pc98::kbd_poll()) >= 0;) out += char(b);
    return out;
  }
  void put(const std::string& bytes) {
    ASSERT_TRUE(pc98::kbd_put_bytes(s(), reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()));
  }
  // Waits (at most a few seconds) until the consumer is marked waiting.
  bool wait_for_waiting() {
    auto until = std::chrono::steady_clock::now() + 5s;
    while (std::chrono::steady_clock::now() < until) {
      if (s().run.waiting.load()) return true;
      std::this_thread::sleep_for(1ms);
    }
    return false;
  }
  std::unique_ptr<pc98::Machine> m_;
};

TEST_F(Keyboard, SpecialKeysSendTheirCurrentDefinition) {
  ASSERT_TRUE(pc98::kbd_put_key(s(), Key::F1));
  ASSERT_TRUE(pc98::kbd_put_key(s(), Key::ShiftHomeClr));
  EXPECT_EQ(drain(), "\x1bS\x1e");
  // Three bytes are copied so that the literal's NUL ends the definition after FFh 62h.
  std::memcpy(s().keydefs[1], "\xff\x62", 3);
  // An empty definition still counts as a key taken: F2 returns true below but adds nothing to the
  // drained bytes.
  std::memset(s().keydefs[2], 0, 16);
  std::memset(s().keydefs[3], 'x', 16);  // no NUL: at most 15 bytes are sent
  ASSERT_TRUE(pc98::kbd_put_key(s(), Key::F1));
  ASSERT_TRUE(pc98::kbd_put_key(s(), Key::F2));
  ASSERT_TRUE(pc98::kbd_put_key(s(), Key::F3));
  EXPECT_EQ(drain(), "\xff\x62" + std::string(15, 'x'));
  for (Key k : {Key::Return, Key::Tab, Key::Bs, Key::Esc}) ASSERT_TRUE(pc98::kbd_put_key(s(), k));
  EXPECT_EQ(drain(), "\r\t\b\x1b");
  EXPECT_FALSE(pc98::kbd_put_key(s(), Key(0)));
}

TEST_F(Keyboard, DefaultDefinitions) {
  for (int k = 1; k <= pc98::kKeyCount; ++k) {
    // The count stops at 16, so a result of at most 15 proves that the entry holds its NUL.
    size_t n = strnlen(reinterpret_cast<const char*>(s().keydefs[k]), 16);
    EXPECT_GE(n, 1u) << k;
    EXPECT_LE(n, 15u) << k;
  }
  EXPECT_EQ(s().keydefs[0][0], 0);
  // The literal is split because E is a hex digit and would otherwise be read as part of the \x
  // escape.
  EXPECT_STREQ(reinterpret_cast<const char*>(s().keydefs[6]), "\x1b" "E");
  EXPECT_STREQ(reinterpret_cast<const char*>(s().keydefs[16]), "\x1b" "e");
}

TEST_F(Keyboard, TypedTextArrivesAsShiftJis) {
  ASSERT_TRUE(pc98::kbd_put_utf8(s(), "A～あｱ№"));
  EXPECT_EQ(drain(), "A\x81\x60\x82\xa0\xb1\x87\x82");
  EXPECT_FALSE(pc98::kbd_put_utf8(s(), "x€y"));  // no Shift-JIS form: nothing typed
  EXPECT_TRUE(pc98::kbd_empty(s()));
}

TEST_F(Keyboard, FullBufferTakesNothingAndRingWraps) {
  // One byte is left free: the two-byte put must be refused whole, after which a single z still
  // fits.
  std::string big(pc98::kKeyboardBytes - 1, 'a');
  put(big);
  EXPECT_FALSE(pc98::kbd_put_bytes(s(), reinterpret_cast<const uint8_t*>("xy"), 2));
  put("z");
  EXPECT_EQ(drain(), big + "z");
  // Free-running indices near their wrap keep the order.
  s().kbd.head = s().kbd.tail = 0xFFFFFFF0u;
  // These 36 bytes cross the wrap: 16 bring the index from FFFFFFF0h to 0 and the other 20 follow.
  put("0123456789abcdefghijklmnopqrstuvwxyz");
  EXPECT_EQ(drain(), "0123456789abcdefghijklmnopqrstuvwxyz");
}

TEST_F(Keyboard, PollingMarksIdleAndAKeyWakesIt) {
  // Written by the thread and read here after join, so it needs no lock.
  int got = -1;
  std::thread program([&] {
    while ((got = pc98::kbd_poll()) < 0) {
    }
  });
  ASSERT_TRUE(wait_for_waiting());
  EXPECT_STREQ(s().run.waiting_program, "TESTPROG");
  // Read before the key is put, so that the comparison at the end shows a wake-up caused by that
  // key.
  uint32_t wake = s().run.idle_wake.load();
  put("Q");
  program.join();
  EXPECT_EQ(got, 'Q');
  EXPECT_EQ(s().run.waiting.load(), 0u);
  EXPECT_STREQ(s().run.waiting_program, "");
  EXPECT_GT(s().run.idle_wake.load(), wake);
}

TEST_F(Keyboard, WaitingReadInAnotherProcess) {
  // Two processes share the buffer through the state file: the futex
  // wake-up must cross them.
  auto path = std::filesystem::temp_directory_path() / ("pc98-kbd-" + std::to_string(getpid()));
  std::filesystem::remove(path);
  std::string err;
  auto host = pc98::Machine::create(path.string(), &err);
  ASSERT_TRUE(host) << err;
  pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    // The child maps the file for itself and makes that machine current, since kbd_wait would
    // otherwise use the one inherited from the fixture.
    auto mine = pc98::Machine::open(path.string(), &err);
    if (!mine) _exit(100);
    pc98::set_current(mine.get());
    std::strcpy(mine->state().run.program, "CHILD");
    uint8_t a = pc98::kbd_wait();
    uint8_t b = pc98::kbd_wait();
    // _exit leaves without running the parent's test clean-up in the child. Status 100 means the
    // file did not open, 101 that wrong bytes arrived.
    _exit(a == 'k' && b == 'y' ? 0 : 101);
  }
  auto until = std::chrono::steady_clock::now() + 5s;
  while (!host->state().run.waiting.load() && std::chrono::steady_clock::now() < until)
    std::this_thread::sleep_for(1ms);
  EXPECT_STREQ(host->state().run.waiting_program, "CHILD");
  // One put serves both waits: the second finds y already in the buffer.
  ASSERT_TRUE(pc98::kbd_put_bytes(host->state(), reinterpret_cast<const uint8_t*>("ky"), 2));
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  EXPECT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(host->state().run.waiting.load(), 0u);
  std::filesystem::remove(path);
}

// One key, whatever bytes it sends, is taken whole; what was typed after it
// stays in the buffer (after ESC, a byte already there came with it: the
// machine's own definitions send ESC and a letter).
TEST_F(Keyboard, WaitKeyTakesOneKeyWithAllItsBytes) {
  struct Case {
    const char* typed;
    uint8_t first;
    bool then_more;  // a key typed after it is left
  } cases[] = {
      {"\r", '\r', true},
      {"x", 'x', true},
      {"\xff\x61", 0xFF, true},  // a special key of the run: FFh and its code
      {"\x82\xa0", 0x82, true},  // a double-byte character
      {"\xb1", 0xB1, true},       // a half-width kana is one byte
      {"\x1bS", 0x1B, true},      // f-1 by the machine's own definition
      {"\x1b", 0x1B, false},      // ESC alone
  };
  for (const Case& c : cases) {
    SetUp();
    put(c.typed);
    EXPECT_EQ(pc98::kbd_wait_key(), c.first) << c.typed;
    EXPECT_TRUE(pc98::kbd_empty(s())) << c.typed;
    if (!c.then_more) continue;
    put(std::string(c.typed) + "Z");
    pc98::kbd_wait_key();
    EXPECT_EQ(drain(), "Z") << c.typed;
  }
}

TEST_F(Keyboard, ReadLine) {
  // max counts bytes without the NUL. With max 2, A leaves room for one byte, so the two-byte
  // character is dropped and B still fits.
  struct Case {
    const char* typed;
    size_t max;
    const char* line;
  } cases[] = {
      {"AB\bCD\r", 10, "ACD"},
      {"ABCDEFG\r", 3, "ABC"},              // the rest is dropped, the line goes on to RETURN
      {"X\x82\xa0\b\r", 10, "X"},           // BS takes a double-byte character whole
      {"A\x82\xa0" "B\r", 2, "AB"},         // a character that does not fit is dropped whole
      {"\xff\x62" "A\x01\r", 10, "A"},      // special keys and control bytes stay out
      {"\b\b\r", 10, ""},
  };
  for (const Case& c : cases) {
    SetUp();
    put(c.typed);
    char buf[32];
    // The filler makes a missing NUL show up as trailing # characters.
    std::memset(buf, '#', sizeof buf);
    size_t n = pc98::kbd_read_line(buf, c.max);
    EXPECT_EQ(n, std::strlen(c.line)) << c.typed;
    EXPECT_STREQ(buf, c.line) << c.typed;
  }
  // The line is echoed, BS erasing on the screen too; RETURN is echoed as CR.
  SetUp();
  put("AB\bC\r");
  char buf[8];
  pc98::kbd_read_line(buf, 7);
  EXPECT_EQ(m_->mem().rw(pc98::kTextCharSeg, 0), 'A');
  // A cell takes two bytes, so offset 2 is column 1, where C has replaced the erased B.
  EXPECT_EQ(m_->mem().rw(pc98::kTextCharSeg, 2), 'C');
  EXPECT_EQ(s().con.col, 0);
}

}  // namespace
