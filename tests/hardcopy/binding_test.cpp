// The firmware graphics binding: vectors and work area, the transform, and
// the two character routines against the character generator's patterns.
#include <cstdint>

#include "fixture.h"
#include "hardcopy/lio.h"
#include "pc98/bios.h"
#include "pc98/cg.h"

namespace {

using namespace hardcopy;

class Binding : public OwnMachine {
 protected:
  void SetUp() override {
    OwnMachine::SetUp();
    ginit();
  }
  uint16_t vector_off(int n) { return pc98::mem().rw(0, uint16_t(4 * n)); }
  uint16_t vector_seg(int n) { return pc98::mem().rw(0, uint16_t(4 * n + 2)); }
};

TEST_F(Binding, GinitPointsTheVectorsAtTheFirmwareAndC5hAtAnInterruptReturn) {
  for (int k = 0; k < 17; ++k) {
    const int n = k < 16 ? 0xA0 + k : 0xCE;
    EXPECT_EQ(vector_seg(n), pc98::kFirmwareSeg) << std::hex << n;
    EXPECT_EQ(vector_off(n), pc98::mem().rw(pc98::kFirmwareSeg, uint16_t(6 + 4 * k))) << std::hex << n;
  }
  EXPECT_EQ(vector_seg(0xC5), pc98::kIretSeg);
  EXPECT_EQ(vector_off(0xC5), pc98::kIretOff);
  EXPECT_EQ(pc98::mem().rb(pc98::kIretSeg, pc98::kIretOff), 0xCF);
  // The work area: its own block of the program's memory, past the data
  // segment, whole below video memory.
  EXPECT_EQ(DSEG, pc98::dos::data_segment());
  EXPECT_GT(GSEG, DSEG);
  EXPECT_LE(uint32_t(GSEG) * 16 + kWorkAreaBytes, 0xA0000u);
  // A second allocation does not overlap it.
  const uint16_t next = pc98::dos::alloc(1, nullptr);
  EXPECT_GE(uint32_t(next) * 16, uint32_t(GSEG) * 16 + kWorkAreaBytes);
  pc98::dos::free(next);
}

TEST_F(Binding, ScreenSetsWindowAndViewportAndKeepsThePlanes) {
  pc98::gfx::pset(st(), 300, 300, 2);
  screen(3, 0, 0, 1);
  EXPECT_EQ(dot(300, 300), 2);
  EXPECT_EQ(WY2, 399);
  EXPECT_EQ(VY2, 399);
  EXPECT_EQ(FACTX, 1);
  EXPECT_EQ(FACTY, 1);
  EXPECT_EQ(pc98::mem().rb(GSEG, 8), 0xFF);  // the viewport block's two colours
  EXPECT_EQ(pc98::mem().rb(GSEG, 9), 0xFF);
  pset(10, 20, 4);
  EXPECT_EQ(dot(10, 20), 4);
  EXPECT_EQ(LPX, 10);
  EXPECT_EQ(LPY, 20);

  screen(0, 0, 0, 1);  // the upper 200 lines only
  EXPECT_EQ(WY2, 199);
  EXPECT_EQ(VY2, 199);
  pset(10, 250, 1);
  EXPECT_EQ(dot(10, 250), 0);
  pset(10, 199, 1);
  EXPECT_EQ(dot(10, 199), 1);
}

TEST_F(Binding, PsetTransformsInDoublesAndTruncatesTowardZero) {
  screen(3, 0, 0, 1);
  window(0, 0, 319.5, 199.5);  // two dots a unit
  EXPECT_DOUBLE_EQ(FACTX, 2);
  EXPECT_DOUBLE_EQ(FACTY, 2);
  pset(10.3, 20.2, 1);  // 20.6, 40.4
  EXPECT_EQ(dot(20, 40), 1);
  pset(-0.4, 3, 2);  // -0.8 goes to 0, not to -1
  EXPECT_EQ(dot(0, 6), 2);
  EXPECT_EQ(LPX, -0.4);
  window(0, 0, 319, 199);
  view(100, 100, 419, 299);  // one dot a unit again, moved by 100, 100
  EXPECT_DOUBLE_EQ(FACTX, 1);
  pset(5, 5, 3);
  EXPECT_EQ(dot(105, 105), 3);
  pset(-1, 5, 3);  // left of the viewport: clipped
  EXPECT_EQ(dot(99, 105), 0);
  pset(1e300, -1e300, 3);  // far off the screen: nothing, and no fault
  EXPECT_EQ(lit_dots(), 3);
}

class BindingCharacters : public Binding {
 protected:
  // Checks the dots of an 8 x 16 pattern as ank draws it (bit j of row i at
  // (x - j, y + i), bit 7 the leftmost) and returns how many are on the
  // screen.
  int expect_ank(int x, int y, uint8_t ch) {
    uint8_t rows[16];
    pc98::cg::ank(ch, rows);
    int set = 0;
    for (int i = 0; i < 16; ++i)
      for (int j = 0; j < 8; ++j) {
        const int px = x - j, py = y + i;
        if (px < 0 || px >= 640 || py >= 400) continue;
        const bool bit = rows[i] >> j & 1;
        set += bit;
        EXPECT_EQ(dot(px, py), bit ? 4 : 0) << px << "," << py;
      }
    return set;
  }
};

TEST_F(BindingCharacters, AnkDrawsTheCharacterGeneratorPatternLeftOfX) {
  screen(3, 0, 0, 1);
  // A glyph whose leftmost column is used, to see that column clipped at
  // the left edge without wrapping onto the line above.
  int wide = 0;
  for (int ch = 0x21; ch <= 0xFF && !wide; ++ch) {
    uint8_t rows[16];
    pc98::cg::ank(uint8_t(ch), rows);
    for (uint8_t r : rows)
      if (r & 0x80) wide = ch;
  }
  ASSERT_NE(wide, 0);
  struct Case {
    int x, y;
    uint8_t ch;
  } cases[] = {{6, 2, 'A'}, {300, 200, 'g'}, {6, 40, uint8_t(wide)}, {639, 384, 'W'}, {645, 100, 'M'}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.ch);
    pc98::gfx::clear(st());
    ank(c.x, c.y, c.ch, 4);
    const int set = expect_ank(c.x, c.y, c.ch);
    EXPECT_EQ(lit_dots(), set);  // nothing clipped wraps onto another line
  }
}

TEST_F(BindingCharacters, KanjiDrawsItsSetDotsFromTheTopLeftCorner) {
  screen(3, 0, 0, 1);
  palete(4, 0);
  EXPECT_EQ(st().gfx.palette[4], 0);
  for (const auto& [x, y] : {std::pair{79, 102}, std::pair{-9, 0}, std::pair{630, 390}}) {
    pc98::gfx::clear(st());
    const uint16_t jis = 0x3075;  // 印
    kanji(x, y, jis, 4, 1, 2, 0);
    uint8_t rows[32];
    pc98::cg::kanji(jis, rows);
    int set = 0;
    for (int i = 0; i < 16; ++i)
      for (int j = 0; j < 16; ++j) {
        const int px = x + j, py = y + i;
        if (px < 0 || px >= 640 || py >= 400) continue;
        const bool bit = rows[2 * i + j / 8] & (0x80 >> (j % 8));
        set += bit;
        ASSERT_EQ(dot(px, py), bit ? 4 : 0) << px << "," << py;
      }
    EXPECT_GT(set, 0);
    EXPECT_EQ(lit_dots(), set);
  }
}

}  // namespace
