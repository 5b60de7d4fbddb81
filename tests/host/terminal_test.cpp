/*
 * Feeds raw terminal bytes to a KeyDecoder and compares the events it emits, then writes cells
 * into a PC-98 machine's text and graphics memory and checks the escape sequences TerminalScreen
 * sends for them. The screen tests share one machine and one TerminalScreen within each test. A
 * frame holds only what changed since the one before, so the order of the frame calls matters.
 */
#include "host/terminal.h"

#include <gtest/gtest.h>

#include <cstring>

#include "pc98/machine.h"

namespace {

using pc98::Key;
using pc98host::KeyDecoder;
using pc98host::KeyEvent;

// Joins the events with single blanks so one string comparison checks kind, value and order.
// Neighbouring characters share one Text event: "ab", Ctrl+A, "z" reads "T(ab) B1 T(z)".
std::string describe(const std::vector<KeyEvent>& v) {
  std::string s;
  for (const auto& e : v) {
    if (!s.empty()) s += ' ';
    switch (e.kind) {
      case KeyEvent::Key: s += "K" + std::to_string(int(e.key)); break;
      case KeyEvent::Text: s += "T(" + e.text + ")"; break;
      case KeyEvent::Byte: s += "B" + std::to_string(e.byte); break;
      case KeyEvent::Emergency: s += "!"; break;
      case KeyEvent::Suspend: s += "Z"; break;
    }
  }
  return s;
}

TEST(KeyDecoder, TerminalSequencesBecomePc98Keys) {
  struct Case {
    const char* bytes;
    const char* events;
  } cases[] = {
      {"\x1bOP\x1bOS\x1b[15~\x1b[21~", "K1 K4 K5 K10"},
      {"\x1b[11~\x1b[17~", "K1 K6"},
      {"\x1b[1;2P\x1b[15;2~\x1b[21;2~", "K11 K15 K20"},
      {"\x1b[25~\x1b[34~", "K11 K18"},  // Linux console
      {"\x1b[[A\x1b[[E", "K1 K5"},
      {"\x1b[6~\x1b[5~\x1b[2~\x1b[3~", "K21 K22 K23 K24"},  // Page Down = ROLL UP
      {"\x1b[A\x1b[D\x1b[C\x1b[B\x1bOA", "K25 K26 K27 K28 K25"},
      {"\x1b[H\x1b[1~\x1b[1;2H\x1b[F\x1b[4~", "K29 K29 K31 K30 K30"},
      {"\r\t\x7f\x08", "K100 K101 K102 K102"},
      {"ab\x01z\x1d", "T(ab) B1 T(z) !"},
      {"a\x1a\x1b[H", "T(a) Z K29"},  // Ctrl+Z suspends; HOME/CLR is Home
      {"あ\xef\xbd\x9e", "T(あ～)"},
      {"\x1b[200~x\x1b[99X", "T(x)"},  // unknown sequences are swallowed whole
      {"\x1bx", "K103 T(x)"},
  };
  for (const auto& c : cases) {
    // A new decoder for each case keeps an unfinished sequence from leaking into the next.
    KeyDecoder d;
    std::vector<KeyEvent> ev;
    d.feed(c.bytes, &ev);
    EXPECT_FALSE(d.pending()) << c.bytes;
    EXPECT_EQ(describe(ev), c.events) << c.bytes;
  }
}

TEST(KeyDecoder, LoneEscWaitsForThePauseAndSplitInputJoins) {
  KeyDecoder d;
  std::vector<KeyEvent> ev;
  d.feed("\x1b", &ev);
  EXPECT_TRUE(ev.empty());
  EXPECT_TRUE(d.pending());
  // Stands for the pause: with no more bytes coming, the held ESC becomes a key of its own.
  d.flush(&ev);
  EXPECT_EQ(describe(ev), "K103");
  ev.clear();
  d.feed("\x1b[1", &ev);
  // The cuts fall inside both ESC [ 15~ and the three UTF-8 bytes of い (E3 81 84), so partial
  // input must survive between calls.
  d.feed("5~\xe3\x81", &ev);
  d.feed("\x84", &ev);
  EXPECT_EQ(describe(ev), "K5 T(い)");
}

class Screen : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string err;
    m = pc98::Machine::create_anonymous(&err);
    ASSERT_TRUE(m) << err;
    for (int r = 0; r < pc98::kRows; ++r)
      for (int c = 0; c < pc98::kCols; ++c) put(c, r, 0x20, 0xE1);
    m->state().con.fkey_line_shown = 0;
  }
  void put(int c, int r, uint16_t v, uint8_t a) {
    // A cell takes two bytes, at the same offset in both segments: with 80 columns, column 5 of
    // row 2 is at (2 * 80 + 5) * 2 = 330.
    uint16_t off = uint16_t((r * pc98::kCols + c) * 2);
    m->mem().ww(pc98::kTextCharSeg, off, v);
    m->mem().ww(pc98::kTextAttrSeg, off, a);
  }
  std::unique_ptr<pc98::Machine> m;
  pc98host::TerminalScreen screen;
};

TEST_F(Screen, OnlyChangesAreSent) {
  std::string first = screen.frame(m->state());
  EXPECT_NE(first.find("\x1b[2J"), std::string::npos);
  EXPECT_EQ(screen.frame(m->state()), "");  // nothing changed
  put(5, 2, 'x', 0xE1);
  m->state().con.col = 6;
  m->state().con.row = 2;
  std::string one = screen.frame(m->state());
  EXPECT_LT(one.size(), 64u);
  // Terminal positions count from 1, row first, so column 5, row 2 becomes 3;6.
  EXPECT_NE(one.find("\x1b[3;6Hx"), std::string::npos) << one;
  put(0, 0, 'R', 0x45);  // reverse red
  std::string red = screen.frame(m->state());
  EXPECT_NE(red.find("\x1b[0;31;40;7mR"), std::string::npos) << red;
  put(1, 0, 'h', 0xE0);  // hidden
  EXPECT_EQ(screen.frame(m->state()).find('h'), std::string::npos);
}

TEST_F(Screen, DoubleByteCharactersAndTheFunctionKeyLine) {
  screen.frame(m->state());
  // The low byte is the JIS lead byte less 20h, the high byte the trail byte: 2422h is stored as
  // 2204h. The right half adds 80h.
  put(10, 3, 0x2204, 0xE1);  // あ
  put(11, 3, 0x2284, 0xE1);
  EXPECT_NE(screen.frame(m->state()).find("\x1b[4;11Hあ"), std::string::npos);
  put(11, 3, 'b', 0xE1);  // its right half overwritten: both cells redrawn
  std::string f = screen.frame(m->state());
  EXPECT_NE(f.find("\x1b[4;11H b"), std::string::npos) << f;
  std::memcpy(m->state().keydefs[1], "dir\r", 5);
  m->state().con.fkey_line_shown = 1;
  std::string line = screen.frame(m->state());
  EXPECT_NE(line.find("dir   "), std::string::npos) << line;
}

#ifdef VESKO_HAVE_PICTURE
TEST_F(Screen, GraphicsBeneathTheTextShowThrough) {
  screen.frame(m->state());
  m->state().gfx.shown = 1;
  for (int y = 0; y < 16; ++y) m->mem().wb(pc98::kGraphBlueSeg, uint16_t(y * 80), 0xFF);  // cell (0, 0) blue
  m->mem().wb(pc98::kGraphRedSeg, uint16_t(5 * 80 + 2), 0x80);  // one red dot in cell (2, 0)
  std::string f = screen.frame(m->state());
  EXPECT_NE(f.find("\x1b[0;37;44m "), std::string::npos) << f;
  // Only the first two UTF-8 bytes are compared, so which dot of the braille pattern is set stays
  // open.
  EXPECT_NE(f.find("\x1b[0;31;40m\xe2\xa0"), std::string::npos) << f;  // a braille dot in red
}
#endif

}  // namespace
