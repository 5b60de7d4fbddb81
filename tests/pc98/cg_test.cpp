// The character generator as interrupt 18h, AH = 14h, gives it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pc98/cg.h"
#include "pc98/charset.h"
#include "pc98/firmware.h"
#include "pc98/machine.h"
#include "support/machine_fixture.h"

namespace pc98 {
namespace {

class Cg : public test_support::MachineTest {
 protected:
  // Reads code into a buffer of 40 bytes at 3000h:0010h, pre-filled with EEh.
  std::vector<uint8_t> read(uint16_t code) {
    for (int i = 0; i < 40; ++i) mem().wb(0x3000, uint16_t(0x10 + i), 0xEE);
    Regs r;
    r.ax = 0x1400;
    r.dx = code;
    r.bx = 0x3000;
    r.cx = 0x0010;
    fw::cg_read(r);
    std::vector<uint8_t> v;
    for (int i = 0; i < 40; ++i) v.push_back(mem().rb(0x3000, uint16_t(0x10 + i)));
    return v;
  }
  static std::vector<uint8_t> hex(const std::string& h) {
    std::vector<uint8_t> v;
    for (size_t i = 0; i + 1 < h.size(); i += 2) v.push_back(uint8_t(std::stoi(h.substr(i, 2), nullptr, 16)));
    return v;
  }
};

TEST_F(Cg, OneBytePatternOfA) {
  const auto v = read(0x8041);
  EXPECT_EQ(v[0], 0x01);
  EXPECT_EQ(v[1], 0x02);
  EXPECT_EQ(std::vector<uint8_t>(v.begin() + 2, v.begin() + 18), hex("0000000018242442427E424242420000"));
  EXPECT_EQ(v[18], 0xEE) << "nothing beyond the 18 bytes";
}

TEST_F(Cg, KanjiPatternByJisCode) {
  const auto v = read(0x3021);  // 亜
  EXPECT_EQ(v[0], 0x02);
  EXPECT_EQ(v[1], 0x02);
  EXPECT_EQ(std::vector<uint8_t>(v.begin() + 2, v.begin() + 34),
            hex("00003FFE0220022002201FFC12241224122412241FFC0220022002207FFF0000"));
  EXPECT_EQ(v[34], 0xEE);
}

TEST_F(Cg, PcNineEightShapesAndFallbacks) {
  uint8_t rows[32];
  cg::ank(0x5C, rows);
  EXPECT_EQ(std::vector<uint8_t>(rows, rows + 16), hex("00000000412214087F087F0808080000")) << "yen sign";
  cg::ank(0x7E, rows);
  EXPECT_EQ(rows[0], 0x7E) << "overline";
  EXPECT_EQ(rows[8], 0x00);
  cg::ank(0x20, rows);
  EXPECT_EQ(std::vector<uint8_t>(rows, rows + 16), std::vector<uint8_t>(16, 0));
  cg::ank(0x86, rows);  // a graphic character: the lower block, 7 eighths
  EXPECT_EQ(rows[15], 0xFF);
  EXPECT_EQ(rows[1], 0x00);
  // The RETURN-key symbol that CP932 lacks has a glyph.
  cg::kanji(sjis_to_jis(0x86BA), rows);
  int set = 0;
  for (uint8_t b : rows) set += __builtin_popcount(b);
  EXPECT_GT(set, 8);
  // A code without a character: the outlined box.
  cg::kanji(0x2F21, rows);
  EXPECT_EQ(rows[2], 0x7F);
  EXPECT_EQ(rows[3], 0xFE);
  EXPECT_EQ(rows[10], 0x40);
  EXPECT_EQ(rows[11], 0x02);
  EXPECT_EQ(rows[0], 0x00);
}

// The ruled lines of JIS row 8 join up from one character to the next, as
// the start program's banner frame needs.
TEST_F(Cg, RuledLinesReachBothEdgesOfTheirCell) {
  uint8_t rows[32];
  cg::kanji(0x2821, rows);  // ─
  bool across = false;
  for (int y = 0; y < 16; ++y) across = across || (rows[2 * y] == 0xFF && rows[2 * y + 1] == 0xFF);
  EXPECT_TRUE(across) << "no row of ─ runs from the left edge to the right edge";
}

TEST_F(Cg, OtherCodesWriteNothing) {
  for (uint16_t code : {0x0041, 0x2000, 0x217F, 0x7F21, 0xFFFF}) {
    const auto v = read(code);
    EXPECT_EQ(v, std::vector<uint8_t>(40, 0xEE)) << std::hex << code;
  }
}

}  // namespace
}  // namespace pc98
