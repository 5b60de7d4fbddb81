// The graphics routines, the character generator and the printer as the
// programs reach them: through interrupt vectors, ports and "PRN".
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "pc98/bios.h"
#include "pc98/dos.h"
#include "pc98/firmware.h"
#include "pc98/gfx.h"
#include "pc98/keyboard.h"
#include "pc98/machine.h"
#include "pc98/printer.h"
#include "scratch_fixture.h"

namespace pc98 {
namespace {

class Installed : public ScratchTest {
 protected:
  void SetUp() override {
    ScratchTest::SetUp();
    if (HasFatalFailure()) return;
    install_firmware();
    // As the programs bind them: vector A0h + k from entry k of the table.
    for (int k = 0; k < 16; ++k)
      dos::set_vector(uint8_t(0xA0 + k), kFirmwareSeg, mem().rw(kFirmwareSeg, uint16_t(6 + 4 * k)));
  }
};

TEST_F(Installed, BoxThroughItsVectorAndNothingThroughAnother) {
  const uint16_t ds = dos::data_segment();
  Memory& m = mem();
  auto box = [&](int x1, int y1, int x2, int y2) {
    m.ww(ds, 4, uint16_t(x1)), m.ww(ds, 6, uint16_t(y1)), m.ww(ds, 8, uint16_t(x2)), m.ww(ds, 10, uint16_t(y2));
    m.wb(ds, 12, 3), m.wb(ds, 13, 2), m.wb(ds, 14, 0);  // filled solid magenta
    Regs r;
    r.ds = ds;
    r.bx = 4;
    int86(0xA7, r);
  };
  Regs r;
  r.ds = ds;
  int86(0xA0, r);
  box(0, 0, 7, 0);
  EXPECT_EQ(gfx::dot(m_->state(), 7, 0), 3);
  // Pointed at the interrupt return: the same call draws nothing.
  dos::set_vector(0xA7, kIretSeg, kIretOff);
  box(0, 1, 7, 1);
  EXPECT_EQ(gfx::dot(m_->state(), 0, 1), 0);
}

TEST_F(Installed, CharacterGeneratorThroughTheCrtService) {
  Regs r;
  r.ax = 0x1400;
  r.dx = 0x8041;
  r.bx = 0x3000;
  r.cx = 0x0100;
  int86(0x18, r);
  EXPECT_EQ(mem().rb(0x3000, 0x100), 1);
  EXPECT_EQ(mem().rb(0x3000, 0x101), 2);
  EXPECT_EQ(mem().rb(0x3000, 0x102 + 4), 0x18);  // the apex of 'A'
}

TEST_F(Installed, PrnIsATextStreamAndThePortSendsRawBytes) {
  const std::string out = dir_ + "/printer.out";
  printer_path(out);
  while (!(inp(0x42) & 0x04)) {
  }
  outp(0x40, '\n');
  outp(0x46, 0x0E);
  outp(0x46, 0x0F);
  dos::File* f = dos::fopen("PRN", "w");
  ASSERT_NE(f, nullptr);
  dos::fprintf(f, "%s\n\f", "\x88\x9f");  // a Shift-JIS character, a line end, a form feed
  dos::fclose(f);
  EXPECT_EQ(contents(out), "\n\x88\x9f\r\n\f");
  printer_path(dir_ + "/missing/printer.out");
  EXPECT_EQ(dos::fopen("PRN", "w"), nullptr);
}

// A long print through PRN on a printer that fails meets one device error,
// answered by one key (typed ahead here), and leaves the bottom row as it
// was.
TEST_F(Installed, PrnWriteFaultTakesOneKeyForTheWholePrint) {
  printer_path("/dev/full");
  m_->state().con.fkey_line_shown = 0;
  ASSERT_TRUE(kbd_put_bytes(m_->state(), reinterpret_cast<const uint8_t*>("\rQ"), 2));
  dos::File* f = dos::fopen("PRN", "w");
  ASSERT_NE(f, nullptr);
  for (int i = 0; i < 100; ++i) dos::fprintf(f, "line %d of a long print\n", i);
  dos::fclose(f);
  EXPECT_EQ(m_->state().printer.error, 1u);
  EXPECT_EQ(kbd_poll(), 'Q');
  for (int c = 0; c < 80; ++c) EXPECT_EQ(mem().rw(kTextCharSeg, uint16_t((24 * 80 + c) * 2)), 0) << c;
}

}  // namespace
}  // namespace pc98
