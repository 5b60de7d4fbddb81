// The graphics planes through the firmware routines and the graphics library.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "pc98/cg.h"
#include "pc98/firmware.h"
#include "pc98/gfx.h"
#include "pc98/glib.h"
#include "pc98/machine.h"
#include "support/machine_fixture.h"

namespace pc98 {
namespace {

constexpr uint16_t kWork = 0x2000;  // a caller's data area

class Graphics : public test_support::MachineTest {
 protected:
  void SetUp() override {
    MachineTest::SetUp();
    if (HasFatalFailure()) return;
    Regs r;
    r.ds = kWork;
    fw::ginit(r);
  }
  MachineState& s() { return machine_->state(); }
  int dot(int x, int y) { return gfx::dot(s(), x, y); }
  void w8(int off, uint8_t v) { mem().wb(kWork, uint16_t(off), v); }
  void w16(int off, int v) { mem().ww(kWork, uint16_t(off), uint16_t(v)); }
  Regs block(int bx) {
    Regs r;
    r.ds = kWork;
    r.bx = uint16_t(bx);
    return r;
  }
  // The form display's data area: box block at 4, tile table at 70.
  void box(int x1, int y1, int x2, int y2, int color, int kind, int fill_color) {
    static const uint8_t kPattern[3][2] = {{0xFF, 0xFF}, {0xAA, 0x55}, {0x11, 0x44}};
    for (int k = 0; k < 3; ++k)
      for (int c = 0; c < 8; ++c)
        for (int row = 0; row < 2; ++row)
          for (int p = 0; p < 3; ++p)
            w8(70 + (k * 8 + c) * 6 + row * 3 + p, (c >> p & 1) ? kPattern[k][row] : 0);
    w16(4, x1), w16(6, y1), w16(8, x2), w16(10, y2);
    w8(12, uint8_t(color));
    w8(13, kind == 3 ? 1 : 2);
    w8(14, kind == 3 ? 0 : 2);
    w8(15, 0x07), w8(16, 0xFF), w8(17, 6);
    w16(18, kind == 3 ? 0 : 70 + (kind * 8 + fill_color) * 6);
    w16(20, kWork);
    Regs r = block(4);
    fw::gbox(r);
  }
};

// Everything in the shared high memory but the three planes, and the low
// shared page: to prove that nothing else was written.
std::vector<uint8_t> outside_planes(MachineState& s) {
  std::vector<uint8_t> v(s.mem, s.mem + 0xA8000);
  for (uint32_t seg : {0xA800u, 0xB000u, 0xB800u})
    v.insert(v.end(), s.mem + seg * 16 + kPlaneBytes, s.mem + seg * 16 + 0x8000);
  v.insert(v.end(), s.mem + 0xC0000, s.mem + kMemSize);
  return v;
}

TEST_F(Graphics, FormBoxOutlineReachingTheRightEdgeIsClipped) {
  // Columns 0-79 of row 0 in the 25-line mode: x 0..640, y 0..16.
  box(0, 0, 80 * 8, 16, 2, 3, 0);
  for (int x = 0; x < 640; ++x) {
    EXPECT_EQ(dot(x, 0), 2) << x;
    EXPECT_EQ(dot(x, 16), 2) << x;
    EXPECT_EQ(dot(x, 17), 0) << x;
  }
  for (int y = 0; y <= 16; ++y) EXPECT_EQ(dot(0, y), 2);
  for (int y = 1; y < 16; ++y) {
    EXPECT_EQ(dot(639, y), 0) << "the right edge lies at x = 640, off the screen";
    EXPECT_EQ(dot(1, y), 0);
  }
}

TEST_F(Graphics, FilledBoxIsTheTileUpToItsEdgesAlignedToTheScreen) {
  // Checker in cyan (blue + green) from (13, 21) to (30, 40), outline colour 2.
  box(13, 21, 30, 40, 2, 1, 5);
  for (int y = 15; y <= 45; ++y)
    for (int x = 8; x <= 36; ++x) {
      int want = 0;
      if (x >= 13 && x <= 30 && y >= 21 && y <= 40) {
        const uint8_t row = (y % 2 == 0) ? 0xAA : 0x55;
        want = (row >> (7 - x % 8) & 1) ? 5 : 0;
      }
      ASSERT_EQ(dot(x, y), want) << x << "," << y;
    }
}

TEST_F(Graphics, SparseDotsAndBlackFill) {
  box(0, 0, 639, 399, 7, 0, 7);  // solid white everywhere
  box(8, 20, 23, 39, 7, 2, 2);   // sparse red dots replace the white
  EXPECT_EQ(dot(11, 20), 2);     // 11h: dots 3 and 7 of each 8 in row 0
  EXPECT_EQ(dot(15, 20), 2);
  EXPECT_EQ(dot(12, 20), 0);
  EXPECT_EQ(dot(7, 20), 7);      // outside the box
  EXPECT_EQ(dot(9, 21), 2);      // 44h: dots 1 and 5 of row 1
  EXPECT_EQ(dot(24, 20), 7);
  box(100, 100, 200, 150, 7, 1, 0);  // fill colour 0 blacks the box out
  for (int y = 100; y <= 150; ++y)
    for (int x = 100; x <= 200; ++x) ASSERT_EQ(dot(x, y), 0);
  EXPECT_EQ(dot(99, 100), 7);
  EXPECT_EQ(dot(201, 150), 7);
}

TEST_F(Graphics, TwentyLineFormBoxGeometry) {
  // col 2..5, row 1..2 of a 20-line form: x 16..48, y 20..60.
  box(2 * 8, 1 * 20, (5 + 1) * 8, (2 + 1) * 20, 6, 3, 0);
  EXPECT_EQ(dot(16, 20), 6);
  EXPECT_EQ(dot(48, 60), 6);
  EXPECT_EQ(dot(48, 40), 6);
  EXPECT_EQ(dot(30, 40), 0);
  EXPECT_EQ(dot(49, 60), 0);
}

TEST_F(Graphics, BadBlocksWriteNothingOutsideThePlanes) {
  // Canaries everywhere around the planes.
  for (uint32_t a = 0xA0000; a < kMemSize; ++a) s().mem[a] = uint8_t(a * 7);
  gfx::clear(s());
  const auto before = outside_planes(s());
  const int far[] = {-32768, -1000, -1, 0, 639, 640, 5000, 32767};
  for (int x1 : far)
    for (int y2 : far) {
      box(x1, -32768, 32767, y2, 7, 3, 0);
      box(x1, y2, -5, 32767, 3, 0, 6);
    }
  // Tile lengths 0 and 255, a tile address at the end of the address space.
  w8(17, 0);
  Regs r = block(4);
  fw::gbox(r);
  w8(17, 255);
  w16(18, 0xFFF0);
  w16(20, 0xFFFF);
  fw::gbox(r);
  // A block at the very end of a segment, dots and kanji far away.
  r = block(0xFFFE);
  for (auto fn : {fw::gbox, fw::gpset, fw::gkanji, fw::gview, fw::gpalette, fw::gscreen}) fn(r);
  Regs k = block(0);
  w16(0, 630), w16(2, 390), w16(4, 0x3021), w8(6, 4);
  fw::gkanji(k);
  w16(0, -32768), w16(2, 32767);
  fw::gkanji(k);
  EXPECT_EQ(outside_planes(s()), before);
}

TEST_F(Graphics, TileLengthUnderOneRowFillsSolid) {
  box(0, 0, 15, 1, 3, 1, 7);
  w8(17, 2);
  Regs r = block(4);
  fw::gbox(r);
  for (int x = 0; x < 16; ++x) EXPECT_EQ(dot(x, 0), 3);
}

TEST_F(Graphics, ViewportClipsDotsAndBoxes) {
  Regs r = block(0);
  w16(0, 100), w16(2, 50), w16(4, 10), w16(6, 5), w8(8, 0xFF), w8(9, 0xFF);  // reversed
  fw::gview(r);
  auto pset = [&](int x, int y, int c) {
    w16(0, x), w16(2, y), w8(4, uint8_t(c));
    fw::gpset(r);
  };
  pset(10, 5, 1);
  pset(100, 50, 2);
  pset(9, 5, 3);
  pset(101, 50, 3);
  pset(50, 51, 3);
  EXPECT_EQ(dot(10, 5), 1);
  EXPECT_EQ(dot(100, 50), 2);
  EXPECT_EQ(dot(9, 5), 0);
  EXPECT_EQ(dot(101, 50), 0);
  EXPECT_EQ(dot(50, 51), 0);
  box(0, 0, 639, 399, 7, 0, 7);
  EXPECT_EQ(dot(11, 6), 7);
  EXPECT_EQ(dot(101, 6), 0);
  // A viewport wholly off the screen: nothing at all.
  w16(0, 700), w16(2, 0), w16(4, 800), w16(6, 10);
  fw::gview(r);
  gfx::clear(s());
  box(0, 0, 639, 399, 7, 0, 7);
  pset(639, 0, 7);
  for (int x = 0; x < 640; ++x) ASSERT_EQ(dot(x, 0), 0);
  // The screen set-up puts the whole screen back; mode 0 keeps 200 lines.
  w8(0, 0);
  fw::gscreen(r);
  pset(5, 199, 1);
  pset(5, 200, 1);
  EXPECT_EQ(dot(5, 199), 1);
  EXPECT_EQ(dot(5, 200), 0);
}

TEST_F(Graphics, PaletteRemapAndReset) {
  Regs r = block(0);
  w8(0, 4), w8(1, 0);
  fw::gpalette(r);
  EXPECT_EQ(s().gfx.palette[4], 0);
  EXPECT_EQ(s().gfx.palette[3], 3);
  w8(0, 9), w8(1, 1);  // no such entry
  fw::gpalette(r);
  w8(0, 4), w8(1, 0);
  fw::ginit(r);
  for (int i = 0; i < 8; ++i) EXPECT_EQ(s().gfx.palette[i], i);
}

TEST_F(Graphics, KanjiDrawsTheSetDotsOnly) {
  // Where the hard copy puts a kanji of cells 10-11 of row 5.
  box(60, 90, 120, 130, 1, 0, 1);  // blue beneath
  Regs r = block(0);
  w16(0, 79), w16(2, 102), w16(4, 0x3021), w8(6, 4), w8(7, 1), w8(8, 2), w8(9, 0);
  fw::gkanji(r);
  uint8_t rows[32];
  cg::kanji(0x3021, rows);
  int set = 0;
  for (int i = 0; i < 16; ++i)
    for (int j = 0; j < 16; ++j) {
      const bool on = rows[2 * i + j / 8] >> (7 - j % 8) & 1;
      set += on;
      ASSERT_EQ(dot(79 + j, 102 + i), on ? 4 : 1) << j << "," << i;
    }
  EXPECT_GT(set, 20);
}

// --- The graphics library with what the recovery graph draws.

class Library : public Graphics {
 protected:
  void SetUp() override {
    Graphics::SetUp();
    glib::set_video_mode(-3);
    glib::set_line_style(0xFFFF);
    const uint8_t solid[8] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
    glib::set_fill_mask(solid);
  }
};

TEST_F(Library, ScaleLinesFollowTheirDotMasks) {
  struct Case {
    uint16_t mask;
    int y;
  } cases[] = {{0x4444, 260}, {0x4040, 185}, {0x0040, 222}, {0xFFFF, 330}};
  for (const Case& c : cases) {
    glib::set_color(5);
    glib::set_line_style(c.mask);
    glib::rectangle(32, c.y, 624, c.y, false);  // an outline whose corners lie on one line
    for (int x = 0; x < 640; ++x) {
      const bool on = x >= 32 && x <= 624 && (c.mask >> (15 - (x - 32) % 16) & 1);
      ASSERT_EQ(dot(x, c.y), on ? 5 : 0) << std::hex << c.mask << std::dec << " x " << x;
    }
    EXPECT_EQ(dot(100, c.y - 1), 0);
    EXPECT_EQ(dot(100, c.y + 1), 0);
  }
}

TEST_F(Library, BarFillPatternsAndOutline) {
  const uint8_t left[8] = {0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55};
  const uint8_t right[8] = {0x11, 0x22, 0x44, 0x88, 0x11, 0x22, 0x44, 0x88};
  glib::set_color(6);
  glib::set_fill_mask(left);
  glib::rectangle(73, 140, 81, 270, true);
  glib::rectangle(73, 140, 81, 270, false);
  glib::set_color(7);
  glib::set_fill_mask(right);
  glib::rectangle(93, 270, 85, 140, true);  // corners in reverse order
  for (int y = 130; y <= 280; ++y)
    for (int x = 70; x <= 96; ++x) {
      int want = 0;
      if (x >= 73 && x <= 81 && y >= 140 && y <= 270) {
        const bool edge = x == 73 || x == 81 || y == 140 || y == 270;
        want = (edge || (left[y % 8] >> (7 - x % 8) & 1)) ? 6 : 0;
      } else if (x >= 85 && x <= 93 && y >= 140 && y <= 270) {
        want = (right[y % 8] >> (7 - x % 8) & 1) ? 7 : 0;
      }
      ASSERT_EQ(dot(x, y), want) << x << "," << y;
    }
}

TEST_F(Library, LinesAreExactAndTheirStyleStartsAtEachLine) {
  glib::set_color(3);
  glib::move_to(0, 0);
  glib::line_to(4, 2);
  const int want[][2] = {{0, 0}, {1, 1}, {2, 1}, {3, 2}, {4, 2}};
  int count = 0;
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 6; ++x) count += dot(x, y) == 3;
  EXPECT_EQ(count, 5);
  for (const auto& p : want) EXPECT_EQ(dot(p[0], p[1]), 3) << p[0] << "," << p[1];
  // Steep, backwards, dashed: CCCCh from (300, 120) up to (297, 100).
  glib::set_line_style(0xCCCC);
  glib::line_to(300, 120);  // from (4, 2): current point moved
  gfx::clear(s());
  glib::move_to(300, 120);
  glib::line_to(297, 100);
  for (int i = 0; i <= 20; ++i) {
    const int y = 120 - i;
    const int x = 300 - (2 * i * 3 + 20) / 40;
    EXPECT_EQ(dot(x, y), (0xCCCC >> (15 - i % 16) & 1) ? 3 : 0) << i;
  }
}

TEST_F(Library, ClippedLinesKeepTheDotsOfTheWholeLine) {
  // A line from far off the screen draws exactly the on-screen dots of the
  // same line drawn in full (computed here on a big canvas).
  const int x0 = -5000, y0 = -456, x1 = 700, y1 = 300;
  glib::set_color(7);
  glib::set_line_style(0xAAAA);
  glib::move_to(x0, y0);
  glib::line_to(x1, y1);
  const long dx = x1 - x0, dy = y1 - y0;
  std::vector<uint8_t> want(640 * 400);
  for (long i = 0; i <= dx; ++i) {
    const long x = x0 + i, y = y0 + (2 * i * dy + dx) / (2 * dx);
    if (x >= 0 && x < 640 && y >= 0 && y < 400 && (0xAAAA >> (15 - i % 16) & 1))
      want[size_t(y * 640 + x)] = 7;
  }
  for (int y = 0; y < 400; ++y)
    for (int x = 0; x < 640; ++x) ASSERT_EQ(dot(x, y), want[size_t(y * 640 + x)]) << x << "," << y;
}

TEST_F(Library, DegenerateAndFarRectanglesStayOnTheScreen) {
  for (uint32_t a = 0xA0000; a < kMemSize; ++a) s().mem[a] = uint8_t(a * 13);
  glib::clear_screen(3);
  const auto before = outside_planes(s());
  glib::set_color(2);
  glib::rectangle(10, 10, 10, 10, false);  // one dot
  glib::rectangle(20, 30, 20, 10, true);   // zero width, reversed
  EXPECT_EQ(dot(10, 10), 2);
  EXPECT_EQ(dot(11, 10), 0);
  for (int y = 10; y <= 30; ++y) EXPECT_EQ(dot(20, y), 2);
  EXPECT_EQ(dot(21, 20), 0);
  const int big = 2147483647, small = -2147483647 - 1;
  glib::rectangle(small, small, big, big, false);
  glib::rectangle(small, -10, big, 5, true);
  glib::move_to(small, small);
  glib::line_to(big, big);
  glib::line_to(big, small);
  EXPECT_EQ(outside_planes(s()), before);
  EXPECT_EQ(dot(639, 0), 2);
  glib::clear_screen(3);
  for (int y = 0; y < 400; y += 7) EXPECT_EQ(dot(y, y), 0);
}

}  // namespace
}  // namespace pc98
