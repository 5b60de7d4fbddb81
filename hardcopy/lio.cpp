#include "hardcopy/lio.h"

#include <cmath>
#include <cstdio>

#include "pc98/dos.h"
#include "pc98/machine.h"
#include "pc98/state.h"

namespace hardcopy {

uint16_t DSEG = 0;
uint16_t GSEG = 0;
double WX1 = 0, WY1 = 0, WX2 = 0, WY2 = 0;
double VX1 = 0, VY1 = 0, VX2 = 0, VY2 = 0;
double FACTX = 0, FACTY = 0;
double LPX = 0, LPY = 0;

namespace {

constexpr uint16_t kEntryTable = 0x0006;  // firmware entry k at F990h:0006h + 4k

// A device coordinate as the firmware's 16-bit word: truncated towards
// zero, kept inside the word's range (a world far off the screen stays off
// it), and 0 for a value that is no number.
int to_word(double v) {
  if (std::isnan(v)) return 0;
  if (v <= -32768.0) return -32768;
  if (v >= 32767.0) return 32767;
  return int(v);
}

void scales() {
  FACTX = (VX2 - VX1) / (WX2 - WX1);
  FACTY = (VY2 - VY1) / (WY2 - WY1);
}

void set_vector(uint8_t n, uint16_t seg, uint16_t off) {
  pc98::mem().ww(0, uint16_t(4 * n), off);
  pc98::mem().ww(0, uint16_t(4 * n + 2), seg);
}

}  // namespace

void lio(uint8_t n) {
  pc98::Regs r;
  r.ds = GSEG;
  r.bx = 0;
  pc98::int86(n, r);
}

void setb(uint16_t offset, int value) { pc98::mem().wb(GSEG, offset, uint8_t(value)); }

void setw(uint16_t offset, int value) { pc98::mem().ww(GSEG, offset, uint16_t(value)); }

void ginit() {
  // DOS hands memory out in paragraphs, so the block starts on a boundary
  // and the whole work area lies inside it.
  int err = 0;
  const uint16_t seg = pc98::dos::alloc(kWorkAreaBytes / 16, &err);
  if (seg == 0) {
    std::printf("memory not even\n");
    pc98::dos::exit(0);
  }
  DSEG = pc98::dos::data_segment();
  GSEG = seg;
  auto& m = pc98::mem();
  for (int k = 0; k < 16; ++k)
    set_vector(uint8_t(0xA0 + k), pc98::kFirmwareSeg,
               m.rw(pc98::kFirmwareSeg, uint16_t(kEntryTable + 4 * k)));
  set_vector(0xCE, pc98::kFirmwareSeg, m.rw(pc98::kFirmwareSeg, uint16_t(kEntryTable + 4 * 16)));
  set_vector(0xC5, IRET.seg, IRET.off);
  lio(0xA0);
}

void screen(int a, int b, int c, int d) {
  setb(0, a);
  setb(1, b);
  setb(2, c);
  setb(3, d);
  lio(0xA1);
  WX1 = WY1 = VX1 = VY1 = 0;
  WX2 = VX2 = 639;
  WY2 = VY2 = (a & 0xFF) == 0 ? 199 : 399;
  window(WX1, WY1, WX2, WY2);
  view(VX1, VY1, VX2, VY2);
}

void window(double wx1, double wy1, double wx2, double wy2) {
  WX1 = wx1;
  WY1 = wy1;
  WX2 = wx2;
  WY2 = wy2;
  scales();
}

void view(double vx1, double vy1, double vx2, double vy2) {
  setw(0, to_word(vx1));
  setw(2, to_word(vy1));
  setw(4, to_word(vx2));
  setw(6, to_word(vy2));
  setb(8, 0xFF);
  setb(9, 0xFF);
  lio(0xA2);
  VX1 = vx1;
  VY1 = vy1;
  VX2 = vx2;
  VY2 = vy2;
  scales();
}

void pset(double x, double y, int c) {
  setw(0, to_word((x - WX1) * FACTX + VX1));
  setw(2, to_word((y - WY1) * FACTY + VY1));
  setb(4, c);
  lio(0xA6);
  LPX = x;
  LPY = y;
}

void palete(int entry, int colour) {
  setb(0, entry);
  setb(1, colour);
  lio(0xA4);
}

void kanji(int x, int y, uint16_t code, int m0, int m1, int m2, int m3) {
  setw(0, x);
  setw(2, y);
  setw(4, code);
  setb(6, m0);
  setb(7, m1);
  setb(8, m2);
  setb(9, m3);
  lio(0xAD);
}

void ank(int x, int y, uint8_t ch, int c) {
  pc98::Regs r;
  r.set_ah(0x14);
  r.dx = uint16_t(0x8000 | ch);
  r.bx = DSEG;
  r.cx = kPatternOff;
  pc98::int86(0x18, r);
  auto& m = pc98::mem();
  for (int i = 0; i < 16; ++i) {
    const uint8_t row = m.rb(DSEG, uint16_t(kPatternOff + 2 + i));
    for (int j = 0; j < 8; ++j)
      if (row >> j & 1) pset(x - j, y + i, c);
  }
}

}  // namespace hardcopy
