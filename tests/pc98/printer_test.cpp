// The printer file behind PRN and the printer port.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include "pc98/machine.h"
#include "pc98/printer.h"
#include "scratch_fixture.h"

namespace pc98 {
namespace {

class Printer : public ScratchTest {
 protected:
  // An ASSERT that fails in the base set-up returns from that function alone, hence the check
  // before going on.
  void SetUp() override {
    ScratchTest::SetUp();
    if (HasFatalFailure()) return;
    use(dir_ + "/printer.out");
  }
  void use(const std::string& path) { printer_path(path); }
  // Returns the character bytes of whichever row is given, skipping the high byte of each cell.
  std::string bottom_row(int row) {
    std::string out;
    for (int c = 0; c < kCols; ++c) out += char(mem().rb(kTextCharSeg, uint16_t((row * kCols + c) * 2)));
    return out;
  }
  // Sends a byte as a program driving the port would: wait for the ready bit, latch the data, then
  // pulse the strobe with 0Eh and 0Fh. The latch alone prints nothing.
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

TEST_F(Printer, FailedWriteIsReportedAndTheRestOfThePrintDropped) {
  m_->state().con.lines = 25;
  m_->state().con.fkey_line_shown = 0;
  // On Linux this device opens normally but refuses written data as if the disk were full, so the
  // fault appears at the write and not at the open.
  use("/dev/full");
  ASSERT_TRUE(printer::open());
  EXPECT_FALSE(printer::write("line\r\n", 6));
  EXPECT_EQ(bottom_row(24).substr(0, std::strlen(printer::kWriteFault)), printer::kWriteFault);
  // Row 24 starts at 24 * 160 bytes; 45h is red in reverse.
  EXPECT_EQ(mem().rb(kTextAttrSeg, 24 * 160), 0x45);
  EXPECT_EQ(m_->state().printer.error, 1u);
  EXPECT_FALSE(printer::write("more", 4));
  port_byte('z');  // the port stays ready and drops too
  EXPECT_EQ(m_->state().printer.error, 1u) << "one report for one print";
  printer::close();
  // The next print starts afresh.
  use(dir_ + "/printer.out");
  ASSERT_TRUE(printer::open());
  EXPECT_TRUE(printer::write("ok", 2));
  printer::close();
  EXPECT_EQ(contents(dir_ + "/printer.out"), "ok");
}

TEST_F(Printer, FaultGoesOnTheLastTextRowInUse) {
  // The row is lines - 1, less one more when the function key line is shown: 25 lines with keys
  // give 23.
  struct Case {
    int lines;
    bool fkeys;
    int row;
  } cases[] = {{20, false, 19}, {20, true, 18}, {25, true, 23}};
  for (const Case& c : cases) {
    // Clears the previous case's message, so text found below belongs to this case.
    for (int r = 0; r < kRows; ++r)
      for (int col = 0; col < kCols; ++col) mem().ww(kTextCharSeg, uint16_t((r * kCols + col) * 2), 0);
    m_->state().con.lines = uint8_t(c.lines);
    m_->state().con.fkey_line_shown = c.fkeys;
    use("/dev/full");
    port_byte(0x1B);
    // Ends the print, so that the next case reports its own fault.
    printer::close();
    for (int r = 0; r < kRows; ++r)
      EXPECT_EQ(bottom_row(r).substr(0, 5), r == c.row ? "Write" : std::string(5, '\0')) << c.lines << " " << r;
  }
}

}  // namespace
}  // namespace pc98
