#include "pc98/charset.h"

#include <gtest/gtest.h>

#include <string>

#include "pc98/machine.h"
#include "support/machine_fixture.h"

namespace {

std::string utf8(char32_t c) {
  std::string s;
  pc98::append_utf8(s, c);
  return s;
}

TEST(Charset, JisAndShiftJisBothWays) {
  struct Case {
    uint16_t sjis, jis;
  } cases[] = {
      {0x82A0, 0x2422},  // あ
      {0x8ABF, 0x3441},  // 漢
      {0x8140, 0x2121},  // ideographic space, first of all
      {0x819E, 0x217E},
      {0x819F, 0x2221},
      {0x879A, 0x2D7A},  // NEC row 13
      {0x86BA, 0x2C3C},  // RETURN key symbol
      {0x9FFC, 0x5E7E},  // last code below A0h
      {0xE040, 0x5F21},  // first code above DFh
      {0xEAA4, 0x7426},  // 熙, last JIS level 2
  };
  for (const auto& c : cases) {
    EXPECT_EQ(pc98::sjis_to_jis(c.sjis), c.jis) << std::hex << c.sjis;
    EXPECT_EQ(pc98::jis_to_sjis(c.jis), c.sjis) << std::hex << c.jis;
  }
  // Every double-byte code survives the round trip.
  for (int s1 = 0x81; s1 <= 0xEF; ++s1) {
    if (s1 >= 0xA0 && s1 < 0xE0) continue;
    for (int s2 = 0x40; s2 <= 0xFC; ++s2) {
      if (s2 == 0x7F) continue;
      uint16_t s = uint16_t(s1 << 8 | s2);
      ASSERT_EQ(pc98::jis_to_sjis(pc98::sjis_to_jis(s)), s) << std::hex << s;
    }
  }
}

TEST(Charset, UnicodeOfDoubleByteCharacters) {
  EXPECT_EQ(pc98::sjis_to_unicode(0x82A0), U'あ');
  EXPECT_EQ(pc98::sjis_to_unicode(0x8782), U'№');     // NEC row through CP932
  EXPECT_EQ(pc98::sjis_to_unicode(0x8160), U'～');
  EXPECT_EQ(pc98::sjis_to_unicode(0x86BA), U'\u21B5');  // the machine's own table
  EXPECT_EQ(pc98::sjis_to_unicode(0xF040), 0u);        // user-defined area
  EXPECT_EQ(pc98::sjis_to_unicode(0x8541), 0u);        // no such character
  EXPECT_EQ(pc98::sjis_to_unicode(0x41A0), 0u);        // not a lead byte
}

TEST(Charset, OneByteCodesAsThePc98ShowedThem) {
  EXPECT_EQ(pc98::byte_to_unicode('A'), U'A');
  EXPECT_EQ(pc98::byte_to_unicode(0x00), U' ');
  EXPECT_EQ(pc98::byte_to_unicode(0xB1), U'ｱ');
  EXPECT_EQ(pc98::byte_to_unicode(0xDF), U'ﾟ');
  EXPECT_EQ(pc98::byte_to_unicode(0x95), U'─');
  EXPECT_EQ(pc98::byte_to_unicode(0x98), U'┌');
  EXPECT_EQ(pc98::byte_to_unicode(0x87), U'█');
  EXPECT_EQ(pc98::byte_to_unicode(0xF1), U'円');
  // Every byte shows as something printable.
  for (int b = 0; b < 256; ++b) EXPECT_GE(pc98::byte_to_unicode(uint8_t(b)), 0x20u) << b;
}

TEST(Charset, TypedTextBecomesShiftJis) {
  std::string out;
  ASSERT_TRUE(pc98::utf8_to_sjis("Aｱあ№～〜↵", &out));
  EXPECT_EQ(out, "A\xB1\x82\xA0\x87\x82\x81\x60\x81\x60\x86\xBA");
  // A character without a Shift-JIS form, and malformed UTF-8.
  size_t bad = 99;
  EXPECT_FALSE(pc98::utf8_to_sjis("ab\xF0\x9F\x98\x80", &out, &bad));  // an emoji
  EXPECT_EQ(bad, 2u);
  EXPECT_FALSE(pc98::utf8_to_sjis("a\xE3\x81", &out, &bad));           // cut short
  EXPECT_EQ(bad, 1u);
  EXPECT_FALSE(pc98::utf8_to_sjis("\xC0\x80", &out, &bad));            // overlong
  EXPECT_EQ(pc98::unicode_to_sjis(U'◢'), 0xE4);  // only the one-byte graphic has it
}

TEST(Charset, ShiftJisToUtf8KeepsLineEnds) {
  EXPECT_EQ(pc98::sjis_to_utf8("\x8A\xBF\r\n\f\xB1\x86\xBA"), "漢\r\n\fｱ↵");
  EXPECT_EQ(pc98::sjis_to_utf8("\xF0\x40"), "〓");
  EXPECT_EQ(pc98::sjis_to_utf8("\x82"), utf8(pc98::byte_to_unicode(0x82)));  // lone lead byte
}

TEST(Charset, SjCachesPerLiteral) {
  const char* lit = "患者";
  const char* a = pc98::sj(lit);
  EXPECT_STREQ(a, "\x8A\xB3\x8E\xD2");
  EXPECT_EQ(pc98::sj(lit), a);
  EXPECT_DEATH(pc98::sj("\xF0\x9F\x98\x80"), "no Shift-JIS form");
}

class RowDecode : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(test_support::start_machine(m));
    for (int c = 0; c < pc98::kCols; ++c) put(c, 0x0020);
  }
  void put(int col, uint16_t v) { m->mem().ww(pc98::kTextCharSeg, uint16_t(col * 2), v); }
  std::unique_ptr<pc98::Machine> m;
};

TEST_F(RowDecode, CellsOfOneAndTwoBytes) {
  put(0, 0x2204);  // あ
  put(1, 0x2284);
  put(2, 'A');
  put(3, 0x00B1);  // ｱ
  put(4, 0x3C0C);  // RETURN symbol
  put(5, 0x3C8C);
  put(6, 0x2284);  // a right half standing alone
  put(7, 0x4114);  // a left half standing alone (漢 without its right half)
  put(8, 0x0000);
  put(78, 0x4114);  // a left half in the last-but-one column, whole
  put(79, 0x4194);
  std::string row = pc98::row_to_utf8(m->state(), 0);
  EXPECT_EQ(row.substr(0, 13), "あAｱ↵   ");
  EXPECT_EQ(row.substr(row.size() - 3), "漢");
  EXPECT_EQ(pc98::decode_cell(m->state(), 0, 0).cells, 2);
  EXPECT_EQ(pc98::decode_cell(m->state(), 2, 0).cells, 1);
}

TEST_F(RowDecode, LeftHalfInTheLastColumnShowsBlank) {
  put(79, 0x4114);
  EXPECT_EQ(pc98::decode_cell(m->state(), 79, 0).uc, U' ');
  EXPECT_EQ(pc98::row_to_utf8(m->state(), 25), "");
}

}  // namespace
