// The printer file behind PRN and the printer port.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <functional>
#include <string>
#include <thread>

#include "pc98/keyboard.h"
#include "pc98/machine.h"
#include "pc98/printer.h"
#include "scratch_fixture.h"
#include "support/printer_pipe.h"

namespace pc98 {
namespace {

class Printer : public ScratchTest {
 protected:
  void SetUp() override {
    ScratchTest::SetUp();
    if (HasFatalFailure()) return;
    use(dir_ + "/printer.out");
  }
  void use(const std::string& path) { printer_path(path); }
  // The low bytes of a text row's character cells.
  std::string bottom_row(int row) {
    std::string out;
    for (int c = 0; c < kCols; ++c) out += char(mem().rb(kTextCharSeg, uint16_t((row * kCols + c) * 2)));
    return out;
  }
  // Both planes' words of a text row.
  std::string row_bytes(int row) {
    std::string out;
    for (uint16_t seg : {kTextCharSeg, kTextAttrSeg})
      for (int i = 0; i < 2 * kCols; ++i) out += char(mem().rb(seg, uint16_t(row * 2 * kCols + i)));
    return out;
  }
  static std::string padded(const char* text) {
    std::string s = text;
    return s + std::string(kCols - s.size(), ' ');
  }
  static void set_cell(int col, int row, uint16_t code, uint8_t attr) {
    mem().ww(kTextCharSeg, uint16_t((row * kCols + col) * 2), code);
    mem().ww(kTextAttrSeg, uint16_t((row * kCols + col) * 2), attr);
  }
  static void keys(const std::string& bytes) {
    ASSERT_TRUE(kbd_put_bytes(st(), reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()));
  }
  // Runs print() as a program would, on a thread of its own; once the
  // machine waits for the operator's key, look() sees the screen, and then
  // the key is pressed. False when the machine never waited for one.
  bool on_device_error(const std::function<void()>& print, const std::function<void()>& look,
                       const std::string& key = "\r") {
    std::thread program(print);
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    bool waited = false;
    while (!(waited = st().run.waiting.load() != 0) && std::chrono::steady_clock::now() < until)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    if (waited) look();
    keys(key);
    program.join();
    return waited;
  }
  void port_byte(uint8_t b) {
    while (!(printer::port_in(0x42) & 0x04)) {
    }
    printer::port_out(0x40, b);
    printer::port_out(0x46, 0x0E);
    printer::port_out(0x46, 0x0F);
  }
};

TEST_F(Printer, PrnAndPortAppendToOnePrivateFile) {
  ASSERT_TRUE(printer::open());
  EXPECT_TRUE(printer::write("AB\r\n", 4));
  printer::close();
  port_byte(0x1B);
  port_byte('T');
  printer::port_out(0x40, 'x');  // no strobe: nothing sent
  printer::port_out(0x46, 0x0F);
  ASSERT_TRUE(printer::open());
  EXPECT_TRUE(printer::write("\f", 1));
  printer::close();
  EXPECT_EQ(contents(dir_ + "/printer.out"), "AB\r\n\x1BT\f");
  struct stat sb {};
  ASSERT_EQ(stat((dir_ + "/printer.out").c_str(), &sb), 0);
  // Owner read and write, with no access for others.
  EXPECT_EQ(sb.st_mode & 0777, 0600u);
  // A later run appends.
  ASSERT_TRUE(printer::open());
  printer::write("C", 1);
  printer::close();
  EXPECT_EQ(contents(dir_ + "/printer.out"), "AB\r\n\x1BT\fC");
}

TEST_F(Printer, UnopenableFileFailsTheOpen) {
  use(dir_ + "/no/such/dir/printer.out");
  EXPECT_FALSE(printer::open());
  use("");
  EXPECT_FALSE(printer::open());
}

// A print that fails: the device error is on the bottom text row while the
// machine waits for the operator's key; one key (a special key's two bytes
// here) puts the row back as it was, and the rest of the print is dropped
// without another word until the print ends.
TEST_F(Printer, DeviceErrorWaitsForOneKeyThenPutsTheRowBackAndDropsTheRest) {
  struct Case {
    const char* what;
    std::string path;
    bool injected;  // the DOS layer failed the write itself
  } cases[] = {
      {"full disk", "/dev/full", false},
      {"printer file that cannot be opened", dir_ + "/no/such/printer.out", false},
      {"injected fault", dir_ + "/printer.out", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    m_->state().con.lines = 25;
    m_->state().con.fkey_line_shown = 0;
    m_->state().printer.error = 0;
    for (int col = 0; col < kCols; ++col)
      set_cell(col, 24, uint16_t('a' + col % 26), uint8_t(0xE1 + col % 3));
    set_cell(10, 24, 0x2422, 0xC5);  // a double-byte character over two cells
    set_cell(11, 24, 0x24A2, 0xC5);
    const std::string before = row_bytes(24);
    use(c.path);
    bool ok = true;
    const bool waited = on_device_error(
        [&] {
          if (c.injected) {
            printer::fail();
            ok = false;
          } else {
            ok = printer::write("line\r\n", 6);
          }
        },
        [&] {
          EXPECT_EQ(bottom_row(24), padded(printer::kWriteFault));
          for (int col = 0; col < kCols; ++col)
            EXPECT_EQ(mem().rb(kTextAttrSeg, uint16_t((24 * kCols + col) * 2)), 0x45) << col;
          EXPECT_EQ(m_->state().printer.error, 1u);
        },
        "\xff\x61");
    EXPECT_TRUE(waited);
    EXPECT_FALSE(ok);
    EXPECT_EQ(row_bytes(24), before) << "the row is put back, characters and attributes";
    EXPECT_TRUE(kbd_empty(m_->state())) << "the whole key is taken";
    // The rest of the print: dropped, no second report, no key waited for.
    keys("Q");
    EXPECT_FALSE(printer::write("more", 4));
    printer::fail();
    port_byte('z');
    EXPECT_EQ(m_->state().printer.error, 1u);
    EXPECT_EQ(row_bytes(24), before);
    EXPECT_EQ(kbd_poll(), 'Q');
    printer::close();
    EXPECT_EQ(contents(dir_ + "/printer.out"), "");
  }
  // The next print starts afresh.
  use(dir_ + "/printer.out");
  ASSERT_TRUE(printer::open());
  EXPECT_TRUE(printer::write("ok", 2));
  printer::close();
  EXPECT_EQ(contents(dir_ + "/printer.out"), "ok");
}

// Through the printer port the message names the printer; it goes on the
// last text row in use (above a shown function-key line).
TEST_F(Printer, PortDeviceErrorGoesOnTheLastTextRowInUse) {
  struct Case {
    int lines;
    bool fkeys;
    int row;
  } cases[] = {{20, false, 19}, {20, true, 18}, {25, true, 23}, {25, false, 24}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.lines << " lines, function-key line " << c.fkeys);
    for (int r = 0; r < kRows; ++r)
      for (int col = 0; col < kCols; ++col) set_cell(col, r, 0, 0);
    m_->state().con.lines = uint8_t(c.lines);
    m_->state().con.fkey_line_shown = c.fkeys;
    use("/dev/full");
    EXPECT_TRUE(on_device_error([&] { port_byte(0x1B); },
                                [&] {
                                  for (int r = 0; r < kRows; ++r)
                                    EXPECT_EQ(bottom_row(r), r == c.row ? padded(printer::kPortWriteFault)
                                                                        : std::string(kCols, '\0'))
                                        << r;
                                }));
    printer::close();
    for (int r = 0; r < kRows; ++r) EXPECT_EQ(row_bytes(r), std::string(4 * kCols, '\0')) << r;
  }
}

// A pipe to a spooler as the printer. With nobody reading it, it is a
// printer that is not ready: the port shows it busy and PRN cannot be
// opened, both at once (the open does not wait for a reader). With a reader
// that takes no more bytes, the port takes the byte strobed and then shows
// busy until the reader makes room, when the byte held goes out first.
TEST_F(Printer, APipeIsReadyOnlyWhileItTakesBytes) {
  test_support::PrinterPipe pipe;
  use(pipe.path());
  ASSERT_EQ(printer::port_in(0x42) & 0x04, 0) << "no reader: not ready";
  EXPECT_FALSE(printer::open());
  pipe.stall();
  ASSERT_NE(printer::port_in(0x42) & 0x04, 0);
  port_byte('A');
  EXPECT_EQ(printer::port_in(0x42) & 0x04, 0) << "the pipe is full: busy";
  EXPECT_EQ(pipe.drain(), "");
  EXPECT_NE(printer::port_in(0x42) & 0x04, 0);
  EXPECT_EQ(pipe.drain(), "A");
  port_byte('B');
  EXPECT_EQ(pipe.drain(), "B");
  EXPECT_EQ(m_->state().printer.error, 0u);
}

// The device error says that a key goes on, and the cursor stands after the
// message (shown, whatever the program had made of it) while the machine
// waits; afterwards it is back where it was.
TEST_F(Printer, TheDeviceErrorNamesItsKeyWithTheCursorAfterIt) {
  struct Case {
    bool port;
    const char* text;
  } cases[] = {
      {false, "Write fault error writing device PRN - rest of print dropped, press a key"},
      {true, "Write fault error writing printer - rest of print dropped, press a key"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    ConsoleState& con = m_->state().con;
    con.lines = 25;
    con.fkey_line_shown = 0;
    con.col = 5;
    con.row = 3;
    con.cursor_visible = 0;
    use("/dev/full");
    EXPECT_TRUE(on_device_error(
        [&] {
          if (c.port)
            port_byte('x');
          else
            printer::write("x", 1);
        },
        [&] {
          EXPECT_EQ(bottom_row(24), padded(c.text));
          EXPECT_EQ(con.col, std::strlen(c.text));
          EXPECT_EQ(con.row, 24);
          EXPECT_EQ(con.cursor_visible, 1);
        }));
    EXPECT_EQ(con.col, 5);
    EXPECT_EQ(con.row, 3);
    EXPECT_EQ(con.cursor_visible, 0);
    printer::close();
  }
}

// ESC answers the device error alone: a key typed after it (both waiting in
// the buffer when the error comes) is left to the program. A key whose
// definition is ESC and a letter (f-1 of the machine's own) goes whole.
TEST_F(Printer, EscAnswersTheDeviceErrorAlone) {
  use("/dev/full");
  ASSERT_TRUE(kbd_put_key(st(), Key::Esc));
  keys("x");
  EXPECT_FALSE(printer::write("a", 1));
  EXPECT_EQ(kbd_poll(), 'x');
  printer::close();
  ASSERT_TRUE(kbd_put_key(st(), Key::F1));
  keys("y");
  EXPECT_FALSE(printer::write("a", 1));
  EXPECT_EQ(kbd_poll(), 'y');
  printer::close();
  EXPECT_EQ(m_->state().printer.error, 2u);
}

// A pipe whose reader has gone takes no more bytes: a device error, and the
// program goes on (no SIGPIPE ends it).
TEST_F(Printer, APipeWhoseReaderHasGoneIsADeviceError) {
  test_support::PrinterPipe pipe;
  use(pipe.path());
  const int reader = ::open(pipe.path().c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  ASSERT_GE(reader, 0);
  ASSERT_TRUE(printer::open());
  ::close(reader);
  bool ok = true;
  EXPECT_TRUE(on_device_error([&] { ok = printer::write("a", 1); },
                              [&] { EXPECT_EQ(bottom_row(kRows - 2), padded(printer::kWriteFault)); }));
  EXPECT_FALSE(ok);
}

}  // namespace
}  // namespace pc98
