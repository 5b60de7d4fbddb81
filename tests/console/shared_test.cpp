// The shared routines: code normaliser, screen save and restore, window and
// message-row clears, messages.
#include <cstring>
#include <ostream>
#include <string>
#include <vector>

#include "fixture.h"

namespace console_test {
namespace {

// One henkan call. The input may hold at most 8 bytes, since its NUL must still land inside the
// first 9 bytes of the test's buffer.
struct HenkanCase {
  const char* name;
  std::string in;
  std::string out;  // the four bytes before the NUL at index 4
};

// Some literals are split, as in "\xbf" "A", because a hex escape takes in every hex digit that
// follows it. A character without a one-byte form leaves only its second byte: 83h 4Bh comes out
// as 4Bh and three blanks.
const HenkanCase kHenkan[] = {
    {"FullWidthLetters", "\x82\x60\x82\x61", "AB  "},
    {"HalfWidthWithBlanks", "12  ", "12  "},
    {"Empty", "", "    "},
    {"FullWidthDigits", "\x82\x4f\x82\x58\x82\x50\x82\x51", "0912"},
    {"FullWidthLowerCase", "\x82\x81\x82\x9a", "az  "},
    {"MixedWidths", "A\x82\x62" "1", "AC1 "},
    {"FullWidthSpaceAndSymbol", "\x81\x40\x81\x7c", " -  "},
    {"Katakana", "\x83\x41\x83\x93\x83\x5c", "\xb1\xdd\xbf "},
    {"VoicedKatakanaUnchanged", "\x83\x4b", "\x4b   "},
    {"KanjiGivesSecondByte", "\x8a\xbf" "A", "\xbf" "A  "},
    {"HiraganaUnchanged", "\x82\xa0", "\xa0   "},
    {"HalfWidthKatakanaKept", "\xb1\xb2", "\xb1\xb2  "},
    {"Byte80hKept", "\x80" "A", "\x80" "A  "},
    {"LongerThanFourCut", "ABCDEFGH", "ABCD"},
    {"LoneLeadAtEndDropped", "AB\x82", "AB  "},
    // A kanji whose second byte is itself a lead byte (字 8E 9Ah): that byte
    // with no trail byte after it inside the four becomes a blank, and what
    // was typed around it stays.
    {"LeadFromKanjiInLastPlaceBlank", "ABC\x8e\x9a", "ABC "},
    {"LeadFromKanjiBeforeBlanksBlank", "A\x8e\x9a", "A   "},
    {"LeadFromKanjiKeepsTheRest", "A\x8e\x9a" ".B", "A .B"},
    {"LeadFromKanjiAlone", "\x8e\x9a", "    "},
    {"LeadFromKanjiBeforeADigit", "\x8e\x9a" "1", " 1  "},
    {"LeadFromKanjiBeforeDigits", "\x8e\x9a" "12", " 12 "},
    {"LeadFromKanjiBeforeFullWidthDigits", "\x8e\x9a\x82\x50\x82\x51\x82\x52", " 123"},
    // Followed by a byte that can be its trail, it is a whole character.
    {"LeadFromKanjiWithTrailKept", "\x8e\x9a" "AB", "\x9a" "AB "},
    {"TwoLeadsFromKanjiAreOneCharacter", "\x8e\x9a\x8e\x9a", "\x9a\x9a  "},
    {"LeadFromKanjiAfterWholeCharacterCut", "\x8e\x9a" "A\x8e\x9a", "\x9a" "A  "},
};

// googletest finds this overload by argument-dependent lookup and prints the case's name instead
// of a dump of the struct.
void PrintTo(const HenkanCase& c, std::ostream* os) { *os << c.name; }

class Henkan : public ::testing::TestWithParam<HenkanCase> {};

TEST_P(Henkan, Normalises) {
  const HenkanCase& c = GetParam();
  char buf[12];
  // The filler makes stray writes visible: the longest input covers indexes 0 to 8 with its NUL,
  // so index 9 keeps its 'z' unless henkan writes there.
  std::memset(buf, 'z', sizeof buf);
  std::memcpy(buf, c.in.c_str(), c.in.size() + 1);
  mjinl::henkan(buf);
  // Takes exactly four bytes, so a NUL put in place of a padding blank fails the comparison
  // instead of ending the string early.
  EXPECT_EQ(std::string(buf, 4), c.out);
  EXPECT_EQ(buf[4], 0);
  EXPECT_EQ(buf[9], 'z');  // nothing past the 9-byte buffer
}

INSTANTIATE_TEST_SUITE_P(Table, Henkan, ::testing::ValuesIn(kHenkan),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ZenToHan, DigitsLettersKanaEnds) {
  EXPECT_EQ(mjinl::zen_to_han(0x824F), '0');
  EXPECT_EQ(mjinl::zen_to_han(0x8279), 'Z');
  // Shift-JIS has no trail byte 7Fh, so the katakana on either side of the gap need different
  // offsets: 837Eh gives D0h and 8380h gives D1h, next to each other.
  EXPECT_EQ(mjinl::zen_to_han(0x829A), 'z');
  EXPECT_EQ(mjinl::zen_to_han(0x8340), 0xA7);  // ァ
  EXPECT_EQ(mjinl::zen_to_han(0x837E), 0xD0);  // ミ
  EXPECT_EQ(mjinl::zen_to_han(0x8380), 0xD1);  // ム
  EXPECT_EQ(mjinl::zen_to_han(0x8392), 0xA6);  // ヲ
  EXPECT_EQ(mjinl::zen_to_han(0x8393), 0xDD);  // ン
  EXPECT_EQ(mjinl::zen_to_han(0x8396), 0x8396);  // ヶ has no one-byte form
  EXPECT_EQ(mjinl::zen_to_han(0x815B), 0xB0);  // ー
  EXPECT_EQ(mjinl::zen_to_han(0x818F), 0x5C);  // ￥
}

class SharedTest : public MachineTest {};

TEST_F(SharedTest, TaihiFukkiRestoreScreenExactly) {
  // 80 x 25 cells at two bytes each make 4000 bytes for each plane.
  std::vector<uint8_t> chars(4000), attrs(4000);
  mjinl::p = chars.data();
  mjinl::p2 = attrs.data();
  // Each cell gets its own character code, and the attributes repeat only every 256 cells, so a
  // shifted or partial restore shows up.
  for (int i = 0; i < 2000; ++i) set_cell(i % 80, i / 80, uint16_t(0x2100 + i), uint8_t(i * 7));
  // Cells 250 and 251 (3 * 80 + 10 and the next) hold the two halves of one double-byte character,
  // which must come back as a pair.
  set_cell(10, 3, 0x2204, 0xC1);
  set_cell(11, 3, 0x2284, 0xC1);
  std::vector<uint8_t> before(pc98::mem().span(pc98::kTextCharSeg, 0, 0x4000),
                              pc98::mem().span(pc98::kTextCharSeg, 0, 0x4000) + 0x4000);
  mjinl::taihi();
  for (int r = 0; r < 25; ++r) mjinl::print(0, r, "scribbled over", 20);
  mjinl::win_cls2();
  mjinl::fukki();
  for (int i = 0; i < 2000; ++i) {
    ASSERT_EQ(cell(i % 80, i / 80), uint16_t(i == 250 ? 0x2204 : i == 251 ? 0x2284 : 0x2100 + i)) << i;
    // The attribute plane begins 2000h bytes into the snapshot, with one word per cell and the
    // attribute in its low byte.
    ASSERT_EQ(attr(i % 80, i / 80), before[0x2000 + i * 2]) << i;
  }
  // The globals point into this test's vectors and must be cleared before those are destroyed, or
  // a later taihi would write to freed memory.
  mjinl::p = mjinl::p2 = nullptr;
}

TEST_F(SharedTest, ScreenBuffersFromMachineMemory) {
  pc98::st().faults.fail_alloc = 1;
  EXPECT_FALSE(mjinl::alloc_screen_buffers());
  mjinl::taihi();  // without buffers nothing is saved or restored
  mjinl::fukki();
  pc98::st().faults.fail_alloc = 0;
  ASSERT_TRUE(mjinl::alloc_screen_buffers());
  set_cell(3, 3, 0x2204, 0xC1);
  mjinl::taihi();
  set_cell(3, 3, 'x', 0xE1);
  mjinl::fukki();
  EXPECT_EQ(cell(3, 3), 0x2204);
  EXPECT_EQ(attr(3, 3), 0xC1);
  mjinl::p = mjinl::p2 = nullptr;
}

TEST_F(SharedTest, WindowClears) {
  for (int r = 0; r < 25; ++r)
    for (int c = 0; c < 80; ++c) set_cell(c, r, 'x', 0x41);
  mjinl::win_cls();
  for (int r = 0; r < 25; ++r)
    for (int c = 0; c < 80; ++c) {
      bool in = r >= 3 && r <= 8 && c >= 51 && c <= 78;
      ASSERT_EQ(cell(c, r), in ? 0x0020 : 'x') << c << "," << r;
      ASSERT_EQ(attr(c, r), 0x41);
    }
  // Runs on the screen win_cls left, without a refill. That works because rows 3-8 lie inside the
  // rows 1-8 cleared here.
  mjinl::win_cls2();
  for (int r = 0; r < 25; ++r)
    for (int c = 0; c < 80; ++c) {
      bool in = r >= 1 && r <= 8 && c >= 51 && c <= 78;
      ASSERT_EQ(cell(c, r), in ? 0x0020 : 'x') << c << "," << r;
      ASSERT_EQ(attr(c, r), in ? 0xE1 : 0x41) << c << "," << r;
    }
}

TEST_F(SharedTest, CmtClsBlanksColumns0To59) {
  for (int c = 0; c < 80; ++c) set_cell(c, 18, 'x', 0x41);
  mjinl::cmt_cls();
  for (int c = 0; c < 80; ++c) {
    EXPECT_EQ(cell(c, 18), c < 60 ? 0x0020 : 'x') << c;
    EXPECT_EQ(attr(c, 18), 0x41);
  }
}

TEST_F(SharedTest, CmtShowsAtMost60Bytes) {
  for (int c = 0; c < 80; ++c) set_cell(c, 18, '.', 0x05);
  // Ten bytes over the limit: the text starts at column 1, so byte 60 lands in column 60 and
  // column 61 keeps its dot.
  std::string seventy(70, 'm');
  mjinl::cmt(seventy.c_str());
  EXPECT_EQ(cell(0, 18), '.');
  EXPECT_EQ(cell(1, 18), 'm');
  EXPECT_EQ(cell(60, 18), 'm');
  EXPECT_EQ(cell(61, 18), '.');
  EXPECT_EQ(attr(60, 18), 0xE1);
}

TEST_F(SharedTest, ErrMsgRedThenWhite) {
  // Starts from a colour that is neither red nor white, so the final E1h must come from err_msg
  // itself.
  mjinl::color("7", "36");
  mjinl::err_msg("bad");
  EXPECT_EQ(cell(1, 18), 'b');
  EXPECT_EQ(attr(1, 18), 0x41);
  EXPECT_EQ(attr(3, 18), 0x41);
  EXPECT_EQ(mjinl::text_attr, 0xE1);
  EXPECT_EQ(pc98::st().con.attr, 0xE1);
}

}  // namespace
}  // namespace console_test
