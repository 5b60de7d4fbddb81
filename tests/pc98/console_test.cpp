/*
 * Feeds byte strings to console_write and compares the cursor, the console attribute and the cells
 * of the character and attribute planes with expected values. Parser state, cursor and colour live
 * in the machine state's con and outlast a call, so a test may send its input in pieces. The two
 * tests that loop over independent set-ups call SetUp again before each one, because their numbers
 * count from a fresh screen. Elsewhere the steps of a test build on one another and their order
 * matters.
 */
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "pc98/console.h"
#include "pc98/machine.h"
#include "support/machine_fixture.h"

namespace {

using pc98::MachineState;

class Console : public test_support::MachineTest {
 protected:
  MachineState& s() { return machine_->state(); }
  // The length goes along with the pointer, so a zero byte inside the string reaches the console
  // instead of ending the text.
  void put(const std::string& bytes) { pc98::console_write(s(), bytes.data(), bytes.size()); }
  // Writes the character words straight to memory, past the console, so cursor and attributes stay
  // as they are. A cell is a 16-bit word: row 24, column 79 lies at (24 * 80 + 79) * 2 = 3998, the
  // last word of the plane. The cast to uint8_t keeps a char above 7Fh from being sign-extended
  // into the high byte.
  void fill_row(int r, char ch) {
    for (int c = 0; c < 80; ++c) machine_->mem().ww(pc98::kTextCharSeg, uint16_t((r * 80 + c) * 2), uint8_t(ch));
  }
};

// One expected cell, addressed from 0. attr is an int so that -1 can't collide with a real
// attribute byte.
struct Cell {
  int col, row;
  uint16_t code;
  int attr;  // -1: not checked
};

struct Case {
  const char* what;
  std::string input;
  int col, row;            // cursor afterwards
  // Checked apart from the cells, since it applies to the next character: after yellow A, ESC [m
  // and B, cell 0 keeps C1h while the console is back at E1h.
  uint8_t con_attr;        // console attribute afterwards
  std::vector<Cell> cells;
};

TEST_F(Console, SequencesAndBytes) {
  // ESC = takes row, then column, each plus 20h: 32h 21h is row 18, column 1. ESC [5;10H counts
  // from 1: row 4, column 9. In the attributes, blink adds 02h and reverse or a background colour
  // adds 04h, so 5;43 gives C1h + 02h + 04h = C7h. A double-byte character takes two cells, the
  // right one with 80h added: 2204h, 2284h.
  const std::vector<Case> cases = {
      {"PC-98 cursor address", "\x1b=\x32\x21X", 2, 18, 0xE1, {{1, 18, 'X', 0xE1}}},
      {"ANSI address is 1-based", "\x1b[5;10HX", 10, 4, 0xE1, {{9, 4, 'X', -1}}},
      {"0;0 is the top-left corner", "\x1b[9;9H\x1b[0;0HA", 1, 0, 0xE1, {{0, 0, 'A', -1}}},
      {"omitted numbers count as 1", "\x1b[9;9H\x1b[HA", 1, 0, 0xE1, {{0, 0, 'A', -1}}},
      {"only the row given", "\x1b[3H", 0, 2, 0xE1, {}},
      {"address clamped to the rows in use", "\x1b[99;99H", 79, 23, 0xE1, {}},
      {"PC-98 address clamped", "\x1b=\x7f\x7f", 79, 23, 0xE1, {}},
      {"cursor left n", "\x1b[1;6H\x1b[3D", 2, 0, 0xE1, {}},
      {"cursor left, n omitted", "\x1b[1;6H\x1b[D", 4, 0, 0xE1, {}},
      {"cursor left stops at column 0", "\x1b[2;3H\x1b[10D", 0, 1, 0xE1, {}},
      {"blink reverse yellow", "\x1b[5;43mA", 1, 0, 0xC7, {{0, 0, 'A', 0xC7}}},
      {"red", "\x1b[0;31mA", 1, 0, 0x41, {{0, 0, 'A', 0x41}}},
      {"black", "\x1b[0;30mA", 1, 0, 0x01, {{0, 0, 'A', 0x01}}},
      {"blinking red", "\x1b[5;31mA", 1, 0, 0x43, {{0, 0, 'A', 0x43}}},
      {"blinking reverse white", "\x1b[5;47mA", 1, 0, 0xE7, {{0, 0, 'A', 0xE7}}},
      {"00 cancels the reverse", "\x1b[7;00mA", 1, 0, 0xE1, {{0, 0, 'A', 0xE1}}},
      {"reverse magenta", "\x1b[7;35mA", 1, 0, 0x65, {{0, 0, 'A', 0x65}}},
      {"yellow then ESC [m", "\x1b[33mA\x1b[mB", 2, 0, 0xE1, {{0, 0, 'A', 0xC1}, {1, 0, 'B', 0xE1}}},
      {"reverse alone", "\x1b[7mA", 1, 0, 0xE5, {{0, 0, 'A', 0xE5}}},
      // Each colour sequence sets the whole attribute, as `color` sets
      // text_attr: nothing of the sequence before it stays.
      {"reverse cyan after blinking reverse yellow", "\x1b[5;43m\x1b[7;36mA", 1, 0, 0xA5,
       {{0, 0, 'A', 0xA5}}},
      {"blinking red after reverse cyan", "\x1b[7;36m\x1b[5;31mA", 1, 0, 0x43, {{0, 0, 'A', 0x43}}},
      {"the editor's yellow after reverse magenta", "\x1b[7;35m\x1b[33mA", 1, 0, 0xC1,
       {{0, 0, 'A', 0xC1}}},
      {"blue after a blink alone", "\x1b[5m\x1b[34mA", 1, 0, 0x21, {{0, 0, 'A', 0x21}}},
      {"blink after the colour in one sequence", "\x1b[34;5mA", 1, 0, 0x23, {{0, 0, 'A', 0x23}}},
      {"save and restore", "\x1b[5;5H\x1b[s\x1b[1;1HA\x1b[u", 4, 4, 0xE1, {}},
      {"CR", "ABC\rD", 1, 0, 0xE1, {{0, 0, 'D', -1}, {1, 0, 'B', -1}}},
      {"LF keeps the column", "AB\nC", 3, 1, 0xE1, {{2, 1, 'C', -1}}},
      {"BS does not erase", "AB\bC\b\b\b", 0, 0, 0xE1, {{0, 0, 'A', -1}, {1, 0, 'C', -1}}},
      {"NUL is a blank cell", std::string("A\0B", 3), 3, 0, 0xE1, {{1, 0, 0x0020, 0xE1}}},
      {"other control bytes are cells", "\x01\x1f\x09\x7f", 4, 0, 0xE1,
       {{0, 0, 0x01, -1}, {1, 0, 0x1F, -1}, {2, 0, 0x09, -1}, {3, 0, 0x7F, -1}}},
      {"half-width katakana", "\xb1\xdf", 2, 0, 0xE1, {{0, 0, 0x00B1, -1}, {1, 0, 0x00DF, -1}}},
      {"double-byte characters", "\x82\xa0\x8a\xbf", 4, 0, 0xE1,
       {{0, 0, 0x2204, -1}, {1, 0, 0x2284, -1}, {2, 0, 0x4114, -1}, {3, 0, 0x4194, -1}}},
      {"lone lead byte is a blank", "\x82\x07Z", 2, 0, 0xE1, {{0, 0, 0x0020, -1}, {1, 0, 'Z', -1}}},
      {"wrap at column 80", "\x1b[1;80HAB", 1, 1, 0xE1, {{79, 0, 'A', -1}, {0, 1, 'B', -1}}},
      {"last cell leaves the cursor on it", "\x1b[1;80HA", 79, 0, 0xE1, {{79, 0, 'A', -1}}},
      {"ESC [D after the last cell", "\x1b[1;80HA\x1b[DZ", 79, 0, 0xE1, {{79, 0, 'Z', -1}, {0, 1, 0x0000, -1}}},
      {"double-byte character does not split", "\x1b[1;80H\x82\xa0", 2, 1, 0xE1,
       {{79, 0, 0x0000, -1}, {0, 1, 0x2204, -1}, {1, 1, 0x2284, -1}}},
      {"unknown private sequence swallowed", "\x1b[?25lA", 1, 0, 0xE1, {{0, 0, 'A', -1}}},
      {"unknown final swallowed", "\x1b[1;2;3xA", 1, 0, 0xE1, {{0, 0, 'A', -1}}},
      {"unknown two-byte sequence", "\x1b" "cA", 1, 0, 0xE1, {{0, 0, 'A', -1}}},
      {"character-set designation", "\x1b(BA", 1, 0, 0xE1, {{0, 0, 'A', -1}}},
      {"overlong sequence swallowed, not applied",
       "\x1b[" + std::string(40, '1') + ";31mA", 1, 0, 0xE1, {{0, 0, 'A', 0xE1}}},
      {"control byte ends a sequence and acts", "X\x1b[1\rA", 1, 0, 0xE1, {{0, 0, 'A', -1}}},
      {"ESC restarts a sequence", "\x1b[1\x1b[31mA", 1, 0, 0x41, {{0, 0, 'A', 0x41}}},
      {"eight-bit byte ends a sequence, swallowed", "\x1b[1\x82" "A", 1, 0, 0xE1, {{0, 0, 'A', -1}}},
      {"bad parameter ignored", "\x1b[3;<31mA", 1, 0, 0xE1, {{0, 0, 'A', 0xE1}}},
  };
  for (const Case& c : cases) {
    SetUp();
    put(c.input);
    SCOPED_TRACE(c.what);
    EXPECT_EQ(s().con.col, c.col);
    EXPECT_EQ(s().con.row, c.row);
    EXPECT_EQ(s().con.attr, c.con_attr);
    // No input may leave a sequence half collected, or the next text would be taken for its
    // parameters.
    EXPECT_EQ(s().con.esc_len, 0);
    for (const Cell& e : c.cells) {
      EXPECT_EQ(cell(e.col, e.row), e.code) << "cell " << e.col << "," << e.row;
      if (e.attr >= 0) {
        EXPECT_EQ(attr(e.col, e.row), e.attr) << "attr " << e.col << "," << e.row;
      }
    }
  }
}

TEST_F(Console, SequenceAndDoubleByteSplitAcrossCalls) {
  // One byte per call: the sequence has to be collected across eight calls before X is drawn with
  // its colour.
  for (char b : std::string("\x1b[5;43mX")) put(std::string(1, b));
  EXPECT_EQ(attr(0, 0), 0xC7);
  put("\x1b=");
  // 25h - 20h is row 5, and 30h in the next call is column 16.
  put("\x25");
  put("\x30");
  put("\x82");
  EXPECT_EQ(cell(16, 5), 0x0000);  // nothing shown for half a character
  put("\xa0");
  EXPECT_EQ(cell(16, 5), 0x2204);
  EXPECT_EQ(cell(17, 5), 0x2284);
  EXPECT_EQ(s().con.col, 18);
}

TEST_F(Console, ClearScreen) {
  for (const char* clear : {"\x1b[2J", "\x1b*"}) {
    put("\x1b[7;31m\x1b[10;10HABC");
    // Read after the text was written, so that a rise can come only from the clear.
    uint32_t gen = s().generation.load();
    put(clear);
    EXPECT_GT(s().generation.load(), gen);
    EXPECT_EQ(s().con.col, 0);
    EXPECT_EQ(s().con.row, 0);
    for (int r = 0; r < 25; ++r)
      for (int c = 0; c < 80; ++c) {
        ASSERT_EQ(cell(c, r), 0x0020) << clear;
        ASSERT_EQ(attr(c, r), 0xE1) << clear;
      }
    // 41h for red plus 04h for reverse. The cleared cells got E1h all the same, so the fill
    // doesn't use the current colour.
    EXPECT_EQ(s().con.attr, 0x45);  // the console's colour stays
  }
}

TEST_F(Console, ScrollAtTheLastRowInUse) {
  struct Mode {
    const char* setup;
    int last;  // last row that scrolls
  } modes[] = {
      {"\x1b[>3l\x1b[>1l", 23},  // 25 lines, function-key line shown on row 24
      {"\x1b[>3l\x1b[>1h", 24},  // hidden: row 24 is text
      {"\x1b[>3h\x1b[>1h", 19},  // 20 lines
      {"\x1b[>3h\x1b[>1l", 18},  // 20 lines with the function-key line
  };
  for (const Mode& md : modes) {
    SetUp();
    put(md.setup);
    for (int r = 0; r < 25; ++r) fill_row(r, char('a' + r));
    // The count of scrolls below holds only if the line feeds start at row 0.
    put("\x1b[1;1H");
    // Sixty is more than the rows of any mode, so the cursor reaches the last row in use and
    // scrolling begins.
    for (int i = 0; i < 60; ++i) put("\n");
    EXPECT_EQ(s().con.row, md.last) << md.setup;
    put("\r\n");  // one scroll more than rows: every row in use moved up by one
    // After 61 line feeds from row 0 the screen scrolled 61 - last times.
    int scrolled = 61 - md.last;
    // With last = 23, scrolled is 38: row 0 would come from row 38, beyond the rows in use, so a
    // blank is expected.
    for (int r = 0; r <= md.last; ++r) {
      int from = r + scrolled;
      uint16_t want = from <= md.last ? uint16_t('a' + from) : 0x0020;
      EXPECT_EQ(cell(5, r), want) << md.setup << " row " << r;
    }
    // Rows below the scrolling part keep their letters: with last = 23, row 24 still holds y.
    for (int r = md.last + 1; r < 25; ++r) EXPECT_EQ(cell(5, r), uint16_t('a' + r)) << md.setup;
  }
}

TEST_F(Console, WrapOnTheLastRowScrolls) {
  // The function-key line is hidden first, since otherwise row 25 would be clamped to row index
  // 23. A fills the last cell without scrolling; B then wraps, which moves A up to row 23 and puts
  // B at the start of row 24.
  put("\x1b[>1h\x1b[25;80HAB");
  EXPECT_EQ(cell(79, 23), 'A');
  EXPECT_EQ(cell(0, 24), 'B');
  EXPECT_EQ(s().con.row, 24);
  EXPECT_EQ(s().con.col, 1);
}

TEST_F(Console, LineModeAndFunctionKeyLine) {
  put("HELLO\x1b[24;1H");
  put("\x1b[>3h");
  EXPECT_EQ(s().con.lines, 20);
  // The cursor was on row 23. The function-key line is still shown here, so 20 lines leave rows 0
  // to 18.
  EXPECT_EQ(s().con.row, 18);  // pulled into the rows in use
  EXPECT_EQ(cell(0, 0), 'H');  // no clear on a switch
  put("\x1b[>1h");
  EXPECT_EQ(s().con.fkey_line_shown, 0);
  put("\x1b[>3l\x1b[>1l");
  EXPECT_EQ(s().con.lines, 25);
  EXPECT_EQ(s().con.fkey_line_shown, 1);
  EXPECT_EQ(cell(4, 0), 'O');
}

TEST_F(Console, BellsCountedNothingShown) {
  put("\x1b[3;3H\a\a\a");
  EXPECT_EQ(s().bells.load(), 3u);
  EXPECT_EQ(s().con.col, 2);
  EXPECT_EQ(cell(2, 2), 0x0000);
}

TEST_F(Console, DollarPrintAndCurrentMachine) {
  // The dollar sign ends the text and isn't printed, so E lands in column 2. Neither call is given
  // a state; the output must still reach this test's machine.
  pc98::con_print_dollar("AB$CD");
  pc98::con_out('E');
  EXPECT_EQ(cell(0, 0), 'A');
  EXPECT_EQ(cell(1, 0), 'B');
  EXPECT_EQ(cell(2, 0), 'E');
}

// Whatever arrives, nothing outside the two planes changes and the cursor
// stays on the screen.
TEST_F(Console, RandomBytesStayInsideThePlanes) {
  auto* mem = s().mem;
  // 80 * 25 cells of 2 bytes make 4000 bytes a plane. The snapshot also covers 4096 bytes before
  // the first plane and the gap between the two.
  const uint32_t chars = 0xA0000, attrs = 0xA2000, plane = 4000;
  std::vector<uint8_t> before(mem + 0x9F000, mem + 0xA4000);
  // The fixed seed gives the same bytes on every run, so a failure can be repeated.
  std::mt19937 rng(98);
  std::string alphabet = "\x1b[=;>*0123456789HDJmhlsu\r\n\b\a\x82\xa0 A";
  for (int round = 0; round < 200; ++round) {
    std::string chunk;
    for (int i = 0; i < 500; ++i) {
      // About one byte in three is arbitrary; the rest come from characters that form sequences,
      // so the parser gets beyond its first states.
      chunk += (rng() % 3 == 0) ? char(rng() % 256) : alphabet[rng() % alphabet.size()];
    }
    put(chunk);
    ASSERT_LT(s().con.col, 80);
    ASSERT_LT(s().con.row, 25);
    // A length equal to the buffer size is still allowed; only a larger one would mean a write
    // past its end.
    ASSERT_LE(s().con.esc_len, sizeof s().con.esc_buf);
  }
  for (uint32_t a = 0x9F000; a < 0xA4000; ++a) {
    bool in_chars = a >= chars && a < chars + plane;
    bool in_attrs = a >= attrs && a < attrs + plane;
    if (!in_chars && !in_attrs) {
      ASSERT_EQ(mem[a], before[a - 0x9F000]) << std::hex << a;
    }
  }
}

}  // namespace
