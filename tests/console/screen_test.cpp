// Text-screen output: print into the planes, the colour attribute, the
// cursor and clear sequences.
#include <string>

#include "fixture.h"

namespace console_test {
namespace {

using mjinl::print;

class ScreenTest : public MachineTest {
 protected:
  // Marks the row so that untouched cells can be told.
  void fill_row(int row) {
    for (int c = 0; c < 80; ++c) set_cell(c, row, '.', 0x05);
  }
};

TEST_F(ScreenTest, PrintStopsAfterNBytes) {
  fill_row(2);
  print(0, 2, "ABC", 2);
  EXPECT_EQ(cell(0, 2), 'A');
  EXPECT_EQ(cell(1, 2), 'B');
  EXPECT_EQ(cell(2, 2), '.');
  print(10, 2, "ABC", 10);
  EXPECT_EQ(cell(12, 2), 'C');
  EXPECT_EQ(cell(13, 2), '.');
  EXPECT_EQ(attr(12, 2), 0xE1);
  EXPECT_EQ(attr(13, 2), 0x05);
}

TEST_F(ScreenTest, PrintDoubleByteCellsAndCount) {
  fill_row(3);
  const std::string ai = A_ + I_;
  print(0, 3, ai.c_str(), 3);  // the lead byte of い is the third byte: written whole
  EXPECT_EQ(cell(0, 3), 0x2204);
  EXPECT_EQ(cell(1, 3), 0x2284);
  EXPECT_EQ(cell(2, 3), 0x2404);
  EXPECT_EQ(cell(3, 3), 0x2484);
  EXPECT_EQ(cell(4, 3), '.');
  print(20, 3, ai.c_str(), 2);
  EXPECT_EQ(cell(21, 3), 0x2284);
  EXPECT_EQ(cell(22, 3), '.');
  print(30, 3, KAN.c_str(), 2);
  EXPECT_EQ(cell(30, 3), 0x4114);
  EXPECT_EQ(cell(31, 3), 0x4194);
}

// Shift-JIS to the cells of the JIS pair, over both lead-byte ranges and
// the trail bytes either side of 7Fh and 9Eh.
TEST_F(ScreenTest, PrintConvertsShiftJisToJis) {
  struct {
    const char* sjis;
    uint16_t left, right;
  } cases[] = {
      {"\x81\x40", 0x2101, 0x2181},  // full-width space, JIS 2121h
      {"\x81\x7e", 0x5F01, 0x5F81},  // JIS 215Fh
      {"\x81\x80", 0x6001, 0x6081},  // JIS 2160h
      {"\x81\x9e", 0x7E01, 0x7E81},  // JIS 217Eh
      {"\x88\x9f", 0x2110, 0x2190},  // JIS 3021h
      {"\x9f\xfc", 0x7E3E, 0x7EBE},  // JIS 5E7Eh
      {"\xe0\x40", 0x213F, 0x21BF},  // JIS 5F21h
      {"\xea\xa4", 0x2654, 0x26D4},  // JIS 7426h
  };
  for (const auto& c : cases) {
    print(0, 12, c.sjis, 2);
    EXPECT_EQ(cell(0, 12), c.left) << std::hex << int(uint8_t(c.sjis[0])) << int(uint8_t(c.sjis[1]));
    EXPECT_EQ(cell(1, 12), c.right) << std::hex << int(uint8_t(c.sjis[0])) << int(uint8_t(c.sjis[1]));
  }
}

TEST_F(ScreenTest, PrintOverRightHalfBlanksLeftHalf) {
  set_cell(9, 5, 0x2204, 0x41);
  set_cell(10, 5, 0x2284, 0x41);
  print(10, 5, "x", 1);
  EXPECT_EQ(cell(9, 5), 0x0020);
  EXPECT_EQ(attr(9, 5), 0x41);
  EXPECT_EQ(cell(10, 5), 'x');
  // Over a left half, or at column 0 after a character ending the row above.
  set_cell(79, 6, 0x2204, 0x41);
  set_cell(0, 7, 0x2284, 0x41);
  print(0, 7, "y", 1);
  EXPECT_EQ(cell(79, 6), 0x0020);
  set_cell(20, 5, 0x2284, 0x41);  // a right half before the start stays
  print(21, 5, "z", 1);
  EXPECT_EQ(cell(20, 5), 0x2284);
}

TEST_F(ScreenTest, PrintHalfWidthKatakanaOneCellEach) {
  print(0, 4, "\xb1\xb2\xdf", 10);
  EXPECT_EQ(cell(0, 4), 0x00B1);
  EXPECT_EQ(cell(1, 4), 0x00B2);
  EXPECT_EQ(cell(2, 4), 0x00DF);
}

TEST_F(ScreenTest, PrintLoneLeadBeforeNulShowsNothing) {
  fill_row(8);
  print(0, 8, "a\x82", 10);
  EXPECT_EQ(cell(0, 8), 'a');
  EXPECT_EQ(cell(1, 8), '.');
}

TEST_F(ScreenTest, PrintRunsOnIntoNextRow) {
  print(78, 9, "abc", 3);
  EXPECT_EQ(cell(79, 9), 'b');
  EXPECT_EQ(cell(0, 10), 'c');
}

TEST_F(ScreenTest, PrintUsesTextAttrNotConsoleColour) {
  mjinl::text_attr = 0x65;
  print(0, 11, "a", 1);
  EXPECT_EQ(attr(0, 11), 0x65);
}

struct ColorCase {
  const char* a;
  const char* cc;
  uint8_t attr;
};

const ColorCase kColors[] = {
    {"0", "00", 0xE1}, {"0", "30", 0x01}, {"0", "31", 0x41}, {"0", "32", 0x81},
    {"0", "33", 0xC1}, {"0", "36", 0xA1}, {"5", "31", 0x43}, {"5", "43", 0xC7},
    {"5", "47", 0xE7}, {"7", "00", 0xE1}, {"7", "33", 0xC5}, {"7", "35", 0x65},
    {"7", "36", 0xA5}, {"0", "3x", 0x00}, {"5", "3x", 0x00}, {"7", "3x", 0x04},
};

TEST_F(ScreenTest, ColorSetsTextAttr) {
  for (const ColorCase& c : kColors) {
    mjinl::text_attr = 0x55;
    mjinl::color(c.a, c.cc);
    EXPECT_EQ(mjinl::text_attr, c.attr) << c.a << " " << c.cc;
  }
}

// The console takes the same colour as text_attr, whatever colour came
// before (the pick list's header after its blinking marker).
TEST_F(ScreenTest, ColorSetsConsoleColour) {
  const size_t suite_pairs = 13;  // the rest are not well-formed sequences
  for (size_t before = 0; before < suite_pairs; ++before) {
    for (size_t now = 0; now < suite_pairs; ++now) {
      mjinl::color(kColors[before].a, kColors[before].cc);
      mjinl::color(kColors[now].a, kColors[now].cc);
      EXPECT_EQ(pc98::st().con.attr, mjinl::text_attr)
          << kColors[before].a << ";" << kColors[before].cc << " then " << kColors[now].a << ";"
          << kColors[now].cc;
    }
  }
}

TEST_F(ScreenTest, LocateMovesConsoleCursor) {
  mjinl::locate(1, 18);
  EXPECT_EQ(pc98::st().con.col, 1);
  EXPECT_EQ(pc98::st().con.row, 18);
}

TEST_F(ScreenTest, ClsThroughConsole) {
  print(5, 5, "abc", 3);
  mjinl::locate(10, 10);
  mjinl::cls();
  EXPECT_TRUE(cell(5, 5) == 0x0020 || cell(5, 5) == 0x0000) << cell(5, 5);
  EXPECT_EQ(pc98::st().con.col, 0);
  EXPECT_EQ(pc98::st().con.row, 0);
}

}  // namespace
}  // namespace console_test
