// The field editor: exit keys and mask, typing and deleting single- and
// double-byte characters, insert mode, and the kana-kanji front-end calls.
#include <algorithm>
#include <cstring>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "fixture.h"
#include "pc98/bios.h"
#include "pc98/dos.h"

namespace console_test {
namespace {

using mjinl::mjin;

constexpr uint8_t kSentinel = 0x5A;

struct Edit {
  int code;
  std::string buf;  // the caller's buffer after the edit
};

class MjinTest : public MachineTest {
 protected:
  // Edits a field of len at (10, 5) holding `initial` with the keys given.
  Edit edit(const std::string& initial, int len, uint16_t mask, const std::string& k,
            int front_end = 0) {
    keys(k);
    std::vector<char> buf(300, char(kSentinel));
    std::memcpy(buf.data(), initial.c_str(), initial.size() + 1);
    int code = mjin(10, 5, buf.data(), len, front_end, mask);
    EXPECT_TRUE(pc98::kbd_empty(pc98::st())) << "keys left over";
    // Nothing past the field's NUL is ever written.
    size_t end = std::max(initial.size(), size_t(len)) + 1;
    for (size_t i = end; i < buf.size(); ++i)
      if (uint8_t(buf[i]) != kSentinel) {
        ADD_FAILURE() << "byte " << i << " written";
        break;
      }
    return {code, std::string(buf.data(), strnlen(buf.data(), buf.size()))};
  }
};

struct Case {
  const char* name;
  const char* initial;
  int len;
  uint16_t mask;
  bool insert;
  std::string keys;
  int code;
  std::string result;
};

// Each row: the field's text and length, the key mask, insert mode, the keys
// typed, and the exit code and text the caller gets back.
const Case kCases[] = {
    {"ReturnGivesTextBlankPadded", "AB", 4, 0, false, RET, 0, "AB  "},
    {"ReturnAlsoAsCode", "AB", 4, 0, false, "\xff\x1c", 0, "AB  "},
    {"TextLongerThanFieldIsCut", "ABCDEF", 4, 0, false, RET, 0, "ABCD"},
    {"MaskZeroOnlyReturnEnds", "AB", 4, 0, false, ESC + TAB + HELP + UP + DOWN + ROLLUP + ROLLDOWN + F(1) + F(5) + F(10) + HOME + RET, 0, "AB  "},
    {"MaskZeroArrowsStillMove", "AB", 4, 0, false, RIGHT + "X" + LEFT + LEFT + LEFT + "Y" + RET, 0, "YX  "},
    {"F5WithItsBit", "", 4, 0x0800, false, F(5), 'i', "    "},
    {"F1WithItsBit", "", 4, 0x8000, false, F(1), 'e', "    "},
    {"F10WithItsBit", "", 4, 0x0040, false, F(10), 'n', "    "},
    {"F1WithOnlyF2Bit", "", 4, 0x4000, false, F(1) + F(2), 'f', "    "},
    {"BsAsCode", "AB", 4, 0, false, RIGHT + "\xff\x0e" + RET, 0, "B   "},
    {"EscAsCodeTypesNul", "AB", 4, 0x0020, false, "\xff\x1b" + RET, 0, " B  "},
    {"TabPlainByte", "A", 2, 0x0010, false, TAB, 'T', "A "},
    {"TabAsCode", "A", 2, 0x0010, false, "\xff\x0f", 'T', "A "},
    {"Help", "A", 2, 0x0002, false, HELP, 'H', "A "},
    {"Up", "A", 2, 0x0004, false, UP, 'J', "A "},
    {"Down", "A", 2, 0x0004, false, DOWN, 'G', "A "},
    {"RollUp", "A", 2, 0x0008, false, ROLLUP, 'U', "A "},
    {"RollDown", "A", 2, 0x0008, false, ROLLDOWN, 'D', "A "},
    {"RightOnLastCellExits", "ABCD", 4, 0x0004, false, RIGHT + RIGHT + RIGHT + RIGHT, '+', "ABCD"},
    {"RightOnLastCellWithoutBit", "ABCD", 4, 0, false, RIGHT + RIGHT + RIGHT + RIGHT + "X" + RET, 0, "ABCX"},
    {"LeftOnFirstCellExits", "AB", 4, 0x0004, false, LEFT, '-', "AB  "},
    {"LeftOnFirstCellWithoutBit", "AB", 4, 0, false, LEFT + "X" + RET, 0, "XB  "},
    {"RightStepsOverDoubleByte", "a\x82\xa0", 4, 0, false, RIGHT + RIGHT + "x" + RET, 0, "a\x82\xa0x"},
    {"LeftStepsOverDoubleByte", "a\x82\xa0", 4, 0, false, RIGHT + RIGHT + LEFT + "x" + RET, 0, "ax  "},
    {"RightOnCharFillingLastCellsStays", "ab\x82\xa0", 4, 0x0004, false, RIGHT + RIGHT + RIGHT + "x" + RET, 0, "abx "},
    // Overwrite mode.
    {"FiveBytesIntoFourCells", "", 4, 0, false, "abcde" + RET, 0, "abce"},
    {"DoubleByteFillsLastTwoCells", "", 4, 0, false, "ab" + A_ + RET, 0, "ab" + A_},
    {"AfterFullFieldTypingDropped", "", 4, 0, false, "ab" + A_ + "c" + I_ + RET, 0, "ab" + A_},
    {"AfterFullFieldBsDeletesDoubleByte", "", 4, 0, false, "ab" + A_ + "c" + BS + RET, 0, "ab  "},
    {"AfterFullFieldDelDoesNothing", "", 4, 0, false, "ab" + A_ + DEL + RET, 0, "ab" + A_},
    {"AfterFullFieldLeftMovesOntoChar", "", 4, 0, false, "ab" + A_ + LEFT + "x" + RET, 0, "abx "},
    {"AfterFullFieldRightDoesNothing", "", 4, 0x0004, false, "ab" + A_ + RIGHT + RET, 0, "ab" + A_},
    {"DoubleByteOnLastCellBlanked", "", 4, 0, false, "abc" + A_ + RET, 0, "abc "},
    {"ByteAfterBlankedDoubleByteIsOwnChar", "", 4, 0, false, "abc" + A_ + "d" + RET, 0, "abcd"},
    {"SingleOverLeadBlanksTrail", "\x82\xa0\x82\xa2", 4, 0, false, "x" + RET, 0, "x " + I_},
    {"DoubleOverTwoSinglesReplacesBoth", "abcd", 4, 0, false, A_ + RET, 0, A_ + "cd"},
    {"DoubleOverLeadOfNextCharBlanksItsTrail", "a\x82\xa0" "b", 4, 0, false, A_ + RET, 0, A_ + " b"},
    // Insert mode.
    {"InsertFullFieldLastFallsOut", "abcd", 4, 0, true, "x" + RET, 0, "xabc"},
    {"InsertPushesDoubleByteHalfOut", "ab\x82\xa0", 4, 0, true, "x" + RET, 0, "xab "},
    {"InsertDoubleByte", "ab", 4, 0, true, A_ + RET, 0, A_ + "ab"},
    // After the field (a character filled the last two cells in overwrite
    // mode, then INS): no room for a byte or a double-byte character.
    {"InsertAfterFieldDropsDoubleByteWhole", "", 4, 0, false, "ab" + A_ + INS + I_ + "c" + RET, 0, "ab" + A_},
    // A character that fills the last two cells in insert mode leaves the
    // cursor on its trail byte; whatever comes there keeps it whole or
    // takes it whole.
    {"InsertCharFillingLastCellsThenBs", "", 4, 0, true, "ab" + A_ + BS + RET, 0, "ab  "},
    {"InsertCharFillingLastCellsThenDel", "", 4, 0, true, "ab" + A_ + DEL + RET, 0, "ab  "},
    {"InsertCharFillingLastCellsThenByte", "", 4, 0, true, "ab" + A_ + "c" + RET, 0, "ab c"},
    {"InsertCharFillingLastCellsThenTwoBytes", "", 4, 0, true, "ab" + A_ + "cd" + RET, 0, "ab d"},
    {"InsertCharFillingLastCellsThenDoubleByte", "", 4, 0, true, "ab" + A_ + I_ + "c" + RET, 0, "ab c"},
    {"InsertCharFillingLastCellsThenOverwrite", "", 4, 0, true, "ab" + A_ + INS + "c" + RET, 0, "ab c"},
    {"InsertCharFillingLastCellsThenLeft", "", 4, 0, true, "ab" + A_ + LEFT + "c" + RET, 0, "abc "},
    {"InsertCharFillingLastCellsThenRightExits", "", 4, 0x0004, true, "ab" + A_ + RIGHT, '+', "ab" + A_},
    {"InsertCharFillingWholeField", "", 2, 0, true, A_ + BS + "c" + RET, 0, "c "},
    {"InsertDoubleByteOnLastCellBlanked", "abc", 4, 0, true, RIGHT + RIGHT + RIGHT + A_ + "d" + RET, 0, "abcd"},
    // Deleting.
    {"DelSingle", "abcd", 4, 0, false, RIGHT + DEL + RET, 0, "acd "},
    {"DelDoubleByteAddsTwoBlanks", "\x82\xa0" "bc", 4, 0, false, DEL + RET, 0, "bc  "},
    {"BsSingle", "abcd", 4, 0, false, RIGHT + RIGHT + BS + RET, 0, "acd "},
    {"BsDoubleByte", "a\x82\xa0" "b", 4, 0, false, RIGHT + RIGHT + RIGHT + BS + RET, 0, "ab  "},
    {"BsOnFirstCellNothing", "AB", 4, 0x0004, false, BS + RET, 0, "AB  "},
    {"HomeClrEmpties", "AB", 4, 0x0001, false, HOME + RET, 0, "    "},
    {"HomeClrThenTypingAtFirstCell", "AB", 4, 0x0001, false, RIGHT + HOME + "x" + RET, 0, "x   "},
    // Keys that type a 00h, given back as a blank.
    {"ShiftF1TypesNul", "AB", 4, 0, false, SF(1) + RET, 0, " B  "},
    {"ShiftF10TypesNul", "AB", 4, 0, false, SF(10) + RET, 0, " B  "},
    {"ShiftHomeTypesNul", "AB", 4, 0, false, RIGHT + SHIFT_HOME + RET, 0, "A   "},
    {"TypedNulBetweenCharacters", "", 3, 0, false, "a" + SF(1) + "b" + RET, 0, "a b"},
    // A lead byte that no trail byte follows never stays in the field.
    {"LeadThenReturn", "", 4, 0, false, "a\x82" + RET, 0, "a   "},
    {"LeadThenCursorMove", "wxyz", 4, 0, false, "\x82" + RIGHT + RET, 0, " xyz"},
    {"LeadThenF1", "", 4, 0x8000, false, "a\x82" + F(1), 'e', "a   "},
    {"CallersTextCutInsideDoubleByte", "abc\x82\xa0", 4, 0, false, RET, 0, "abc "},
    // Control bytes typed (CTRL with a letter) are no characters: ignored,
    // in either mode, and around a double-byte character too.
    {"ControlBytesTypedIgnored", "", 6, 0, false, "AB\x0c\x07\x0a" "C\x01\x1f\x7f" "D" + RET, 0, "ABCD  "},
    {"ControlBytesIgnoredInInsertMode", "xy", 4, 0, true, "\x0c" "a\x0a" + RET, 0, "axy "},
    {"ControlByteBeforeDoubleByteIgnored", "", 4, 0, false, "\x0b" + A_ + "\x1a" "b" + RET, 0, A_ + "b "},
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

class MjinCases : public MjinTest, public ::testing::WithParamInterface<Case> {};

TEST_P(MjinCases, Edit) {
  const Case& c = GetParam();
  mjinl::set_insert_mode(c.insert);
  Edit e = edit(c.initial, c.len, c.mask, c.keys);
  EXPECT_EQ(e.code, c.code);
  EXPECT_EQ(e.buf, c.result);
}

INSTANTIATE_TEST_SUITE_P(Table, MjinCases, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The byte classes of the caller's text: → steps over a lead byte and its
// trail, one cell over a single byte.
TEST_F(MjinTest, ByteClassesOfCallersText) {
  struct {
    uint8_t first;
    bool lead;
  } cases[] = {{0x7F, false}, {0x80, true},  {0x9F, true}, {0xA0, false},
               {0xDF, false}, {0xE0, true},  {0xFE, true}, {0xFF, false}};
  for (const auto& c : cases) {
    const std::string initial = std::string(1, char(c.first)) + "AB";
    Edit e = edit(initial, 3, 0, RIGHT + "x" + RET);
    EXPECT_EQ(e.buf, c.lead ? initial.substr(0, 2) + "x" : initial.substr(0, 1) + "xB")
        << std::hex << int(c.first);
  }
}

// Whatever keys come, in either mode and at any field length, the field
// never gives back half of a double-byte character: every lead byte 82h is
// followed by its trail A0h or A2h, and no trail stands alone.
TEST_F(MjinTest, NeverHalfACharacterWhateverTheKeys) {
  const std::string pieces[] = {"a", "b", A_, I_, LEFT, RIGHT, DEL, BS, INS, HOME, SF(1)};
  std::mt19937 rng(98);
  for (int run = 0; run < 3000; ++run) {
    const int len = 1 + int(rng() % 6);
    std::string initial;
    for (int n = int(rng() % 4); n > 0; --n) initial += rng() % 2 ? A_ : "c";
    std::string k;
    for (int n = 1 + int(rng() % 12); n > 0; --n) k += pieces[rng() % std::size(pieces)];
    mjinl::set_insert_mode(rng() % 2 != 0);
    Edit e = edit(initial, len, 0x0001, k + RET);
    ASSERT_EQ(e.buf.size(), size_t(len));
    for (size_t i = 0; i < e.buf.size(); ++i) {
      const uint8_t b = uint8_t(e.buf[i]);
      if (b == 0x82) {
        ASSERT_LT(i + 1, e.buf.size()) << "lone lead byte at the end; keys " << ::testing::PrintToString(k);
        const uint8_t t = uint8_t(e.buf[++i]);
        ASSERT_TRUE(t == 0xA0 || t == 0xA2) << "lead without its trail; keys " << ::testing::PrintToString(k);
      } else {
        ASSERT_TRUE(b != 0xA0 && b != 0xA2) << "trail without its lead; keys " << ::testing::PrintToString(k);
      }
    }
  }
}

TEST_F(MjinTest, EscLeavesCallersBufferUntouched) {
  Edit e = edit("AB", 4, 0x0020, "xy" + A_ + HOME + DEL + ESC);
  EXPECT_EQ(e.code, 'E');
  EXPECT_EQ(e.buf, "AB");
}

TEST_F(MjinTest, InsertModeCarriesOverToNextField) {
  Edit first = edit("ab", 4, 0, INS + RET);
  EXPECT_EQ(first.buf, "ab  ");
  EXPECT_TRUE(mjinl::insert_mode());
  Edit second = edit("cd", 4, 0, "x" + RET);
  EXPECT_EQ(second.buf, "xcd ");
  Edit third = edit("cd", 4, 0, INS + "x" + RET);
  EXPECT_EQ(third.buf, "xd  ");
  EXPECT_FALSE(mjinl::insert_mode());
}

TEST_F(MjinTest, FieldPassingColumn79GoesOnNextRow) {
  keys("abcd" + RET);
  char buf[8] = "";
  EXPECT_EQ(mjin(78, 3, buf, 4, 0, 0), 0);
  EXPECT_STREQ(buf, "abcd");
  // The console drew the field over the row end.
  EXPECT_EQ(cell(78, 3), 'a');
  EXPECT_EQ(cell(1, 4), 'd');
}

TEST_F(MjinTest, FieldShownYellowWhileEdited) {
  keys("x" + A_ + RET);
  char buf[8] = "AB";
  mjin(10, 5, buf, 4, 0, 0);
  EXPECT_EQ(cell(10, 5), 'x');
  EXPECT_EQ(cell(11, 5), 0x2204);
  EXPECT_EQ(cell(12, 5), 0x2284);
  EXPECT_EQ(attr(10, 5), 0xC1);
  EXPECT_EQ(attr(13, 5), 0xC1);
  // The console colour is back to normal after the edit.
  EXPECT_EQ(pc98::st().con.attr, 0xE1);
}

// The field's cells as the edit leaves them (before the caller reprints):
// what the echo and the redraws put there.
TEST_F(MjinTest, FieldCellsAfterEdit) {
  struct {
    bool insert;
    std::string initial, keys;
    std::vector<uint16_t> cells;  // columns 10-13
  } cases[] = {
      {false, "", "abc" + A_, {'a', 'b', 'c', ' '}},             // the lead that cannot fit echoes a blank
      {false, "", "ab" + A_, {'a', 'b', 0x2204, 0x2284}},        // and its trail is not echoed
      {false, "", "abc" + A_ + "d", {'a', 'b', 'c', 'd'}},
      {true, "", "ab" + A_ + "c", {'a', 'b', ' ', 'c'}},         // the character taken whole
      {true, "", "ab" + A_ + DEL, {'a', 'b', ' ', ' '}},
      {true, "", "ab" + A_ + INS + "c", {'a', 'b', ' ', 'c'}},
      {true, "ab" + A_, "x", {'x', 'a', 'b', ' '}},             // pushed half out
  };
  for (const auto& c : cases) {
    mjinl::set_insert_mode(c.insert);
    edit(c.initial, 4, 0, c.keys + RET);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(cell(10 + i, 5), c.cells[size_t(i)]) << c.keys << " cell " << i;
  }
}

// Every control byte that is no key of the editor (01h-1Fh but BS, TAB,
// RETURN and ESC, and 7Fh), typed: nothing lands in the field, nothing
// reaches the console (no bell, no cursor move), the field shows as before.
TEST_F(MjinTest, TypedControlBytesLeaveNoTrace) {
  std::vector<uint8_t> controls = {0x7F};
  for (uint8_t b = 0x01; b <= 0x1F; ++b)
    if (b != 0x08 && b != 0x09 && b != 0x0D && b != 0x1B) controls.push_back(b);
  for (uint8_t b : controls) {
    set_cell(10, 6, 'Q', 0xE1);
    const uint32_t bells = pc98::st().bells;
    Edit e = edit("", 4, 0, "A" + std::string(1, char(b)) + "B" + RET);
    EXPECT_EQ(e.buf, "AB  ") << std::hex << int(b);
    EXPECT_EQ(pc98::st().bells, bells) << std::hex << int(b);
    EXPECT_EQ(cell(10, 5), 'A') << std::hex << int(b);
    EXPECT_EQ(cell(11, 5), 'B') << std::hex << int(b);
    EXPECT_EQ(cell(12, 5), ' ') << std::hex << int(b);
    EXPECT_EQ(cell(10, 6), 'Q') << std::hex << int(b);
    EXPECT_EQ(pc98::st().con.col, 12) << std::hex << int(b);
    EXPECT_EQ(pc98::st().con.row, 5) << std::hex << int(b);
  }
}

// A control byte stored in the caller's text (a damaged or foreign file):
// every redraw shows it as one cell holding the byte, as print shows it,
// and the console never acts on it (no bell, no line feed, no carriage
// return, no step back, no escape sequence eating the next bytes). The
// text comes back as it was.
TEST_F(MjinTest, StoredControlBytesShowAsOneCell) {
  const uint8_t stored[] = {0x07, 0x08, 0x0A, 0x0D, 0x1B, 0x01, 0x0C, 0x1F, 0x7F};
  for (uint8_t b : stored) {
    for (const std::string& k : {RET, RIGHT + RIGHT + LEFT + RET, INS + "x" + INS + RET}) {
      for (int c = 0; c < 80; ++c) set_cell(c, 6, 'Q', 0xE1);
      const uint32_t bells = pc98::st().bells;
      const std::string initial = std::string("A") + char(b) + "BC";
      Edit e = edit(initial, 5, 0, k);
      const bool typed = k.find('x') != std::string::npos;
      EXPECT_EQ(e.buf, (typed ? "x" : "") + initial + (typed ? "" : " ")) << std::hex << int(b);
      EXPECT_EQ(pc98::st().bells, bells) << std::hex << int(b);
      const int at = typed ? 11 : 10;
      EXPECT_EQ(cell(at, 5), 'A') << std::hex << int(b);
      EXPECT_EQ(cell(at + 1, 5), b) << std::hex << int(b);
      EXPECT_EQ(attr(at + 1, 5), 0xC1) << std::hex << int(b);
      EXPECT_EQ(cell(at + 2, 5), 'B') << std::hex << int(b);
      EXPECT_EQ(cell(at + 3, 5), 'C') << std::hex << int(b);
      for (int c = 0; c < 80; ++c) ASSERT_EQ(cell(c, 6), 'Q') << std::hex << int(b) << " column " << c;
      EXPECT_EQ(pc98::st().con.row, 5) << std::hex << int(b);
    }
  }
}

// Where the console cursor stands when the edit ends (field of 4 at column
// 10): on the cell of the edit position; after the field once a double-byte
// character has filled its last two cells in overwrite mode, on its trail
// byte in insert mode.
TEST_F(MjinTest, ConsoleCursorFollowsEditPosition) {
  struct {
    bool insert;
    std::string keys;
    int col;
  } cases[] = {
      {false, "ab", 12},          {false, "abcd", 13},       {false, "abcde", 13},
      {false, "ab" + A_, 14},     {true, "ab" + A_, 13},     {false, "abc" + A_, 13},
      {false, RIGHT + RIGHT, 12}, {false, "ab" + A_ + LEFT, 12},
  };
  for (const auto& c : cases) {
    mjinl::set_insert_mode(c.insert);
    edit("", 4, 0, c.keys + RET);
    EXPECT_EQ(pc98::st().con.col, c.col) << c.insert << " " << c.keys;
    EXPECT_EQ(pc98::st().con.row, 5);
  }
}

// --- Front ends --------------------------------------------------------------

struct FrontEndCase {
  const char* name;
  const char* handler;  // bytes 3-7 of a handler of the test's own, or
  pc98::FrontEnd installed;  // the machine's front end when handler is null
  int mode;
  std::vector<std::pair<uint8_t, uint16_t>> calls;  // (interrupt, AX; for 6Fh AH only)
};

using pc98::FrontEnd;
const FrontEndCase kFrontEnds[] = {
    {"MachineAtok5", nullptr, FrontEnd::Atok5, 1, {{0x6F, 0x0100}, {0x6F, 0x0B00}}},
    {"MachineAtokOtherUsesVje", nullptr, FrontEnd::AtokOther, 1, {{0x70, 0x0102}, {0x70, 0x0100}}},
    {"MachineNone", nullptr, FrontEnd::None, 1, {}},
    {"MachineVjeNotProbed", nullptr, FrontEnd::None, 2, {{0x70, 0x0102}, {0x70, 0x0100}}},
    {"ModeNoneNoCalls", nullptr, FrontEnd::Atok5, 0, {}},
    {"OtherModeNoCalls", nullptr, FrontEnd::Atok5, 3, {}},
    {"FourthByteDiffers", "ATOX5", FrontEnd::None, 1, {}},
    {"FirstByteDiffers", "XTOK5", FrontEnd::None, 1, {}},
};

void PrintTo(const FrontEndCase& c, std::ostream* os) { *os << c.name; }

class FrontEndProbe : public MjinTest, public ::testing::WithParamInterface<FrontEndCase> {};

TEST_P(FrontEndProbe, OnAndOffCalls) {
  const FrontEndCase& c = GetParam();
  if (c.handler != nullptr) {
    constexpr uint16_t kSeg = 0x5000, kOff = 0x0010;
    for (int i = 0; i < 5; ++i) pc98::mem().wb(kSeg, uint16_t(kOff + 3 + i), uint8_t(c.handler[i]));
    pc98::dos::set_vector(0x6F, kSeg, kOff);
  } else {
    pc98::install_frontend(pc98::st(), c.installed);
  }
  const uint32_t before = pc98::st().fep.call_count;
  for (int round = 0; round < 2; ++round) {  // the probe runs again for every edit
    Edit e = edit("", 4, 0, "a" + RET, c.mode);
    EXPECT_EQ(e.buf, "a   ");
    EXPECT_EQ(pc98::st().fep.on, 0) << "front end left on";
  }
  const auto& fep = pc98::st().fep;
  ASSERT_EQ(fep.call_count - before, 2 * c.calls.size());
  for (size_t i = 0; i < 2 * c.calls.size(); ++i) {
    const auto& got = fep.calls[before + i];
    const auto& want = c.calls[i % c.calls.size()];
    EXPECT_EQ(got.intno, want.first) << i;
    uint16_t ax = want.first == 0x6F ? uint16_t(got.ax & 0xFF00) : got.ax;
    EXPECT_EQ(ax, want.second) << i;
  }
}

INSTANTIATE_TEST_SUITE_P(Probe, FrontEndProbe, ::testing::ValuesIn(kFrontEnds),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace console_test
