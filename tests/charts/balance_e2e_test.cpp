// VESKO100 on the headless machine: the form and its checks, the balance
// chart on the planes and the text screen, the two pages of the hand and
// fingers, the category chart, and the way back.
#include "chart_run.h"

namespace {

using namespace charts_test;

const std::string UP = "\xff\x3a";

class Balance : public ChartRun {
 protected:
  // Patient chosen; group, kind and date accepted; the cursor on the date.
  void choose(const std::string& group = "1", const std::string& kind = "1") {
    start("VESKO100");
    keys("0001" + RET);
    keys(group + RET);
    keys(kind + RET);
    keys("0" + RET);
  }
};

TEST_F(Balance, TheAbsoluteChartOfGroupOne) {
  choose();
  EXPECT_TRUE(has(10, "25/01/10"));
  EXPECT_TRUE(has(12, "25/01/10") && has(12, "25/02/10"));
  keys(F(1));
  screenshot("balance_absolute");
  EXPECT_TRUE(has(0, "【C-123    佐藤花子"));
  EXPECT_TRUE(has(0, "検査日:25/01/10"));
  EXPECT_TRUE(has(2, "［上肢］"));
  EXPECT_TRUE(has(2, "＜絶対値 (度)＞"));
  EXPECT_TRUE(has(2, "（左）") && has(2, "（右）"));
  EXPECT_EQ(ascii(0, 3, 27), " 180   90    0    90    180");
  EXPECT_EQ(ascii(52, 3, 27), " 180   90    0    90    180");
  EXPECT_TRUE(has(4, "肩関節屈曲  肩関節伸展"));
  EXPECT_TRUE(has(5, "肩関節外転  肩関節内転"));
  EXPECT_EQ(row(6), "");

  // The grid: the +-90 and +-180 lines of both charts, the zero lines and
  // the middle line, down to y 20 x (2 + 4).
  for (int x : {10, 58, 153, 201, 426, 474, 569, 617}) {
    EXPECT_EQ(dot(x, 81), 1) << x;
    EXPECT_EQ(dot(x, 121), 0) << x;
  }
  for (int x : {106, 522, 318}) EXPECT_EQ(dot(x, 81), 7) << x;
  EXPECT_EQ(dot(1, 90), 1);  // the row's dotted line
  // Row 0's normal box: 150 and 50 give x 26 to 132 (right chart 442 to 548).
  EXPECT_EQ(dot(26, 90), 5);
  EXPECT_EQ(dot(132, 90), 5);
  EXPECT_EQ(dot(442, 90), 5);
  EXPECT_EQ(dot(548, 90), 5);
  EXPECT_EQ(dot(60, 80), 5);
  EXPECT_EQ(dot(60, 100), 5);
  // Row 0's bars: left 120 and 10 from x 42 to 111; right 100 and 20 from
  // x 469 to 532; filled, y 84 to 96.
  EXPECT_EQ(dot(42, 84), 6);
  EXPECT_EQ(dot(111, 96), 6);
  EXPECT_EQ(dot(80, 90), 6);
  EXPECT_EQ(dot(41, 88), 0);
  EXPECT_EQ(dot(112, 88), 0);
  EXPECT_EQ(dot(469, 90), 6);
  EXPECT_EQ(dot(532, 90), 6);
  EXPECT_EQ(dot(500, 88), 6);
  // Row 1: left abduction 90, adduction missing: an outline from x 58 to
  // the zero line, nothing inside; the right side, both missing, a line on
  // the zero line.
  EXPECT_EQ(dot(80, 104), 6);
  EXPECT_EQ(dot(80, 116), 6);
  EXPECT_EQ(dot(80, 108), 0);
  EXPECT_EQ(dot(106, 108), 6);
  EXPECT_EQ(dot(522, 108), 6);
  EXPECT_EQ(dot(523, 108), 0);
  EXPECT_TRUE(has(19, "1印刷") && has(19, "Hit Return Key"));
}

TEST_F(Balance, HandAndFingersHaveTwoPages) {
  choose("2");
  keys(F(1));
  EXPECT_TRUE(has(2, "［手指］"));
  EXPECT_TRUE(has(4, "指屈曲01"));
  EXPECT_TRUE(has(18, "指屈曲15"));
  EXPECT_EQ(dot(10, 377), 1);  // the grid runs down to y 20 x 19
  screenshot("balance_fingers_page1");
  keys(RET);
  screenshot("balance_fingers_page2");
  EXPECT_TRUE(has(4, "指屈曲16    指伸展16"));
  EXPECT_TRUE(has(5, "指屈曲17"));
  EXPECT_EQ(row(6), "");
  EXPECT_EQ(dot(10, 121), 0);  // two rows: the grid ends at y 120
  keys(RET);
  EXPECT_TRUE(has(0, "左右バランスチャート"));
  EXPECT_TRUE(has(4, "0001    佐藤花子"));
}

TEST_F(Balance, TheCategoryChartIsRelativeAndLeavesTheKindAtTwo) {
  choose("6");
  keys(F(1));
  screenshot("balance_category");
  EXPECT_TRUE(has(2, "［総合］"));
  EXPECT_TRUE(has(2, "＜相対値 (％)＞"));
  EXPECT_EQ(ascii(0, 3, 27), " 100   50    0    50    100");
  EXPECT_TRUE(has(4, "上肢屈曲系  上肢伸展系"));
  EXPECT_TRUE(has(18, "体幹外旋系  体幹内旋系"));
  // Relative rows: the normal box from the -180 line to the 180 line.
  EXPECT_EQ(dot(10, 90), 5);
  EXPECT_EQ(dot(201, 90), 5);
  // Left, relative 144 and 36: x 29 to 125.
  EXPECT_EQ(dot(29, 90), 6);
  EXPECT_EQ(dot(125, 90), 6);
  EXPECT_EQ(dot(28, 88), 0);
  // An empty category: a box of no width and a sliver on the zero line.
  EXPECT_EQ(dot(106, 130), 6);  // row 2 (upper limb rotation), bar y 124-136
  keys(RET);
  EXPECT_EQ(ascii(16, 8, 1), "2");
  EXPECT_TRUE(has(8, "相対値"));
  // The record was read again: back in degrees, row 1's missing value is
  // missing again (its bar hollow), not the 0 the category chart made of it.
  keys(UP + UP);
  keys("1" + RET);
  keys("0" + RET);
  keys(F(1));
  EXPECT_TRUE(has(2, "［上肢］"));
  EXPECT_TRUE(has(2, "＜絶対値 (度)＞"));
  EXPECT_EQ(dot(80, 108), 0);
}

TEST_F(Balance, FieldChecksAndMoves) {
  start("VESKO100");
  keys("0001" + RET);
  keys("7" + RET);
  EXPECT_TRUE(has(18, "1 ～ 6 を入力して下さい"));
  keys("3" + RET);
  EXPECT_TRUE(has(8 - 2, "下肢"));
  EXPECT_EQ(run_->cursor_row(), 8);  // RETURN in the group goes to the kind
  keys("3" + RET);
  EXPECT_TRUE(has(18, "1 2 を入力して下さい"));
  keys("2" + RET);
  EXPECT_TRUE(has(8, "相対値"));
  keys("1" + RET);  // slot 1 holds no date
  EXPECT_TRUE(has(18, "データが有りません"));
  keys("x" + RET);  // a non-digit reads 0, which holds a date
  EXPECT_TRUE(has(10, "25/01/10"));
  keys(UP);
  EXPECT_EQ(run_->cursor_row(), 8);  // up from the date: the kind
  keys(UP);
  keys(UP);
  EXPECT_EQ(run_->cursor_row(), 4);
  EXPECT_EQ(ascii(16, 10, 1), "0");
}

// f-1 acts before the field check: a group or kind the form has not
// accepted is drawn from the number typed.
TEST_F(Balance, AnUnacceptedGroupOrKindIsDrawnFromTheNumberTyped) {
  choose();
  keys(UP + UP);
  keys("8" + F(1));  // a group without joint rows: no rows, a blank label
  EXPECT_TRUE(has(2, "［    ］"));
  EXPECT_EQ(row(4), "");
  EXPECT_EQ(dot(26, 90), 0);
  EXPECT_EQ(dot(10, 81), 0);  // the vertical lines shrink to y 80 alone
  keys(RET);
  EXPECT_EQ(ascii(16, 6, 1), "8");
  EXPECT_EQ(ascii(18, 6, 4), "    ");
  keys("1" + RET);
  keys("5" + F(1));  // a kind other than 2: degrees
  EXPECT_TRUE(has(2, "＜絶対値 (度)＞"));
  EXPECT_TRUE(has(4, "肩関節屈曲"));
  keys(RET);
  EXPECT_EQ(ascii(18, 8, 6), "      ");  // no label for kind 5
}

// A date typed but not yet accepted is drawn, and the heading names it: the
// values of one date never stand under another date.
TEST_F(Balance, AnUnacceptedDateIsDrawnAndNamedInTheHeading) {
  choose();
  keys("2" + F(1));  // slot 2: left 130 and 20, right first missing
  EXPECT_TRUE(has(0, "検査日:25/02/10"));
  EXPECT_EQ(dot(37, 90), 6);
  EXPECT_EQ(dot(36, 88), 0);
  EXPECT_EQ(dot(116, 90), 6);
  EXPECT_EQ(dot(500, 88), 0);  // the right bar is hollow
  keys(RET);
  EXPECT_EQ(ascii(16, 10, 1), "2");
  EXPECT_TRUE(has(10, "25/02/10"));
}

TEST_F(Balance, AnUnreadableRecordIsNeverChartedUnderThePatient) {
  pc98host::Options opt;
  opt.faults = {"read:VESKO080.dat:1+"};
  start("VESKO100", Clinic(), opt);
  keys("0001" + RET);
  EXPECT_TRUE(has(18, "ＤＵＺファイルが異常です"));
  EXPECT_FALSE(has(12, "25/01/10"));
  keys(RET);
  keys(RET);
  keys(F(1));  // the date field unchecked: slot 0 of an empty record
  EXPECT_TRUE(has(0, "佐藤花子"));
  EXPECT_FALSE(has(0, "25/01/10"));
  // No measured value: hollow bars on the zero lines only.
  EXPECT_EQ(dot(80, 88), 0);
  EXPECT_EQ(dot(500, 88), 0);
}

}  // namespace

namespace {

// The real VESKO101 prints the balance chart with its caption; the printed
// page lands in the test output folder as a picture.
TEST_F(Balance, HardCopyPrintsTheChartWithItsCaption) {
  choose();
  keys(F(1));
  keys(F(1));
  const std::string printed = dir_.read("printer.out").value_or("");
  EXPECT_EQ(printed.size(), 6u + 25 * 1522 + 4 + 5);  // the whole screen as a bit image
  EXPECT_TRUE(has(19, "1印刷") && has(19, "Hit Return Key"));
  EXPECT_FALSE(has(19, "中央病院"));
  const std::filesystem::path out = VESKO_TEST_OUTPUT_DIR;
  std::filesystem::create_directories(out);
  std::string summary;
  EXPECT_TRUE(pc98::print_view(dir_.file("printer.out"), (out / "balance_hardcopy").string(), &summary))
      << summary;
}

}  // namespace
