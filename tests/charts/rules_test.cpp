// The rules that turn one date's measured values into chart rows.
#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "chart_data.h"
#include "charts/balance.h"
#include "charts/draw.h"
#include "charts/kaifuku.h"
#include "charts/rules.h"
#include "records/loaders.h"
#include "records/measurement_file.h"

namespace {

using namespace charts;
using namespace charts_test;
using records::DUZ;
using records::MISSING_VALUE;
using records::SETU;

void load_master(const std::vector<JointMotionRecord>& m) {
  std::memcpy(SETU, m.data(), sizeof SETU);
}

TEST(RelativeStep, TheExamples) {
  struct Case {
    int16_t na, nb, x, y, rx, ry;
  } cases[] = {
      {145, 0, 120, -10, 148, -12}, {145, 0, 120, 0, 148, 180}, {90, 30, 45, 30, 90, 180},
      {90, 30, -20, -10, -120, -20}, {0, 0, 30, 0, 210, 180},    {0, 0, 0, 0, 0, 0},
      // 200 against a normal of 30 is not limited afterwards.
      {30, 30, 200, 0, 1200, 0},
      // A negative normal is used like any other: the sign turns.
      {-90, 90, 45, 0, -90, 0},
      // Beyond 16 bits the value is held at the largest 16-bit value.
      {1, 1, 200, 200, 32767, 32767},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.na << "," << c.nb << "," << c.x << "," << c.y);
    RelativePair r = relative_step(c.na, c.nb, c.x, c.y);
    EXPECT_EQ(r.x, c.rx);
    EXPECT_EQ(r.y, c.ry);
  }
}

TEST(NormalValue, Texts) {
  struct Case {
    const char text[4];
    int16_t value;
  } cases[] = {
      {{' ', ' ', ' ', ' '}, 30}, {{' ', ' ', ' ', '0'}, 0}, {{' ', ' ', '0', 0}, 30},
      {{' ', '9', '0', 0}, 90},   {{' ', ' ', '9', '0'}, 90}, {{'1', '5', '0', 0}, 150},
      {{'-', '1', '0', 0}, -10},  {{0, 0, 0, 0}, 30},
  };
  for (const Case& c : cases) {
    JointMotionRecord r{};
    std::memcpy(r.normal_value, c.text, 4);
    // Bytes after the field never count.
    r.reserved4[0] = '7';
    EXPECT_EQ(normal_value(r), c.value) << std::string(c.text, 4);
  }
}

TEST(LimitValue, HoldsMeasuredValuesWithin200) {
  const int16_t cases[][2] = {{250, 200}, {-300, -200}, {200, 200}, {-200, -200}, {0, 0},
                              {999, 999}, {998, 200},   {-999, -200}};
  for (auto& c : cases) EXPECT_EQ(limit_value(c[0]), c[1]) << c[0];
}

TEST(Categories, IndexAndLabels) {
  const int cases[][3] = {{1, 1, 0},  {1, 2, 0},  {1, 3, 1},  {1, 6, 2},  {2, 1, 3},  {5, 5, 14},
                          {5, 6, 14}, {1, 7, -1}, {6, 1, -1}, {0, 1, -1}, {3, 0, -1}};
  for (auto& c : cases) EXPECT_EQ(category_index(c[0], c[1]), c[2]) << c[0] << "," << c[1];
  EXPECT_STREQ(category_label(0), pc98::sj("上肢屈曲系"));
  EXPECT_STREQ(category_label(13), pc98::sj("下肢伸展系"));
  EXPECT_STREQ(category_label(7), pc98::sj("手指伸展系"));
  EXPECT_STREQ(category_label(29), pc98::sj("体幹内旋系"));
  EXPECT_STREQ(category_label(30), "");
  EXPECT_STREQ(category_label(-1), "");
}

class ScanTest : public ::testing::Test {
 protected:
  void SetUp() override {
    master_ = empty_master();
    fresh(DUZ, "0001");
  }
  void put(int j, const JointMotionRecord& r) { master_[size_t(j)] = r; }
  // Pairs of group g from row j on, each a flexion and an extension.
  void pairs(int j, int n, char g) {
    for (int i = 0; i < n; ++i) {
      put(j + 2 * i, joint("屈曲", g, '1', 100 + i));
      put(j + 2 * i + 1, joint("伸展", g, '2', 10));
    }
  }
  int16_t scan(int g, bool relative, int page) {
    load_master(master_);
    return group_scan(g, 0, relative, page, rows_);
  }
  std::vector<JointMotionRecord> master_;
  BalanceRow rows_[kPageRows];
};

TEST_F(ScanTest, AbsoluteRowsKeepMissingValuesAndLimit) {
  put(4, joint("肩関節屈曲ABCDEFGH", '1', '1', 180));
  put(5, joint("肩関節伸展", '3', '7', 50));  // the second record's group does not count
  DUZ.left[0][4] = 250;
  DUZ.right[0][4] = -300;
  DUZ.left[0][5] = 20;
  EXPECT_EQ(scan(1, false, 0), 1);
  const BalanceRow& r = rows_[0];
  EXPECT_EQ(std::string(r.first_name), std::string(pc98::sj("肩関節屈曲AB")));
  EXPECT_EQ(r.first_normal, 180);
  EXPECT_EQ(r.second_normal, 50);
  EXPECT_EQ(r.left_first, 200);
  EXPECT_EQ(r.right_first, -200);
  EXPECT_EQ(r.left_second, 20);
  EXPECT_EQ(r.right_second, MISSING_VALUE);
  EXPECT_EQ(DUZ.right[0][5], MISSING_VALUE);
}

TEST_F(ScanTest, RelativeRowsCountMissingAsZeroInTheRecordItself) {
  put(0, joint("a", '1', '1', 145));
  put(1, joint("b", '1', '2', 0));
  std::memcpy(master_[1].normal_value, "   0", 4);  // "  0" and a NUL would read 30
  DUZ.left[0][0] = 120;
  DUZ.right[0][0] = 120;
  DUZ.right[0][1] = -10;
  EXPECT_EQ(scan(1, true, 0), 1);
  EXPECT_EQ(rows_[0].left_first, 148);
  EXPECT_EQ(rows_[0].left_second, 180);  // missing: 0, shifted by the normal
  EXPECT_EQ(rows_[0].right_first, 148);
  EXPECT_EQ(rows_[0].right_second, -12);
  EXPECT_EQ(rows_[0].first_normal, 180);
  EXPECT_EQ(rows_[0].second_normal, 180);
  EXPECT_EQ(DUZ.left[0][1], 0);
}

TEST_F(ScanTest, AnUnpairedRecordShiftsThePairing) {
  put(0, joint("x", '2', '1', 10));
  put(1, joint("y", '2', '2', 10));
  put(3, joint("p", '2', '1', 20));  // row 2 belongs to no group
  put(4, joint("q", '4', '2', 30));
  put(129, joint("last", '2', '1', 40));  // no row after it: no pair
  EXPECT_EQ(scan(2, false, 0), 2);
  EXPECT_EQ(rows_[1].first_normal, 20);
  EXPECT_EQ(rows_[1].second_normal, 30);
}

TEST_F(ScanTest, TheSecondPageOfALargeGroup) {
  struct Case {
    int pairs;
    int16_t page0, page1;
    int first_on_page1;  // the pair (1-based) in row 0 of the second page
  } cases[] = {{10, 10, 10, 1}, {15, 15, 0, 0}, {16, 15, 1, 16}, {29, 15, 14, 16},
               {30, 15, 15, 16}, {32, 15, 15, 16}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pairs);
    master_ = empty_master();
    pairs(0, c.pairs, '2');
    EXPECT_EQ(scan(2, false, 0), c.page0);
    EXPECT_EQ(rows_[0].first_normal, 100);
    EXPECT_EQ(scan(2, false, 1), c.page1);
    if (c.first_on_page1 > 0) {
      EXPECT_EQ(rows_[0].first_normal, 100 + c.first_on_page1 - 1);
    }
    if (c.page1 == 15) {
      EXPECT_EQ(rows_[14].first_normal, 100 + 29);  // pairs 16-30
    }
  }
}

TEST_F(ScanTest, CategoriesAverageAndPutFlexionFirst) {
  put(0, joint("a", '1', '1', 90));  // flexion, extension
  put(1, joint("b", '1', '2', 90));
  put(2, joint("c", '1', '2', 90));  // stored extension first
  put(3, joint("d", '1', '1', 90));
  put(4, joint("e", '1', '7', 90));  // kind 7: no category
  put(5, joint("f", '6', '1', 90));  // group 6: none either
  put(6, joint("g", '1', '1', 90));  // followed by an empty row
  put(8, joint("h", '1', '3', 90));  // abduction, adduction
  put(9, joint("i", '1', '4', 60));
  for (int j = 10; j < 14; ++j) put(j, joint("j", '1', j % 2 ? '4' : '3', 90));  // two more, unmeasured
  DUZ.left[0][0] = 90;  // 180
  DUZ.left[0][1] = 45;  // 90
  DUZ.left[0][2] = 9;   // 18
  DUZ.left[0][3] = 45;  // 90
  DUZ.left[0][8] = 45;  // 90
  DUZ.left[0][9] = 30;  // 90
  DUZ.right[0][8] = -9;  // -18: the average truncates toward zero
  load_master(master_);
  EXPECT_EQ(category_scan(0, rows_), 15);
  EXPECT_EQ(std::string(rows_[0].first_name), std::string(pc98::sj("上肢屈曲系")));
  EXPECT_EQ(std::string(rows_[0].second_name), std::string(pc98::sj("上肢伸展系")));
  EXPECT_EQ(rows_[0].left_first, (180 + 90) / 2);
  EXPECT_EQ(rows_[0].left_second, (90 + 18) / 2);
  EXPECT_EQ(rows_[0].first_normal, 180);
  EXPECT_EQ(rows_[0].second_normal, 180);
  EXPECT_EQ(rows_[0].right_first, 0);  // missing values count as 0
  EXPECT_EQ(DUZ.right[0][0], 0);
  EXPECT_EQ(DUZ.right[0][6], MISSING_VALUE);  // not in an accepted pair
  EXPECT_EQ(rows_[1].left_first, 90 / 3);
  EXPECT_EQ(rows_[1].left_second, 90 / 3);
  EXPECT_EQ(rows_[1].right_first, -8);  // -26 / 3
  // A category without pairs: zero in every number, normals too.
  EXPECT_EQ(rows_[2].first_normal, 0);
  EXPECT_EQ(rows_[2].left_first, 0);
  EXPECT_EQ(std::string(rows_[14].second_name), std::string(pc98::sj("体幹内旋系")));
}

// Sums of many large relative values pass 16 bits; the average does not
// wrap round.
TEST_F(ScanTest, CategorySumsBeyondSixteenBits) {
  for (int i = 0; i < 28; ++i) {
    put(2 * i, joint("a", '1', '1', 30));
    put(2 * i + 1, joint("b", '1', '2', 30));
    DUZ.left[0][2 * i] = 200;  // 1200 each: 33600 in all
    DUZ.right[0][2 * i] = -200;
  }
  load_master(master_);
  category_scan(0, rows_);
  EXPECT_EQ(rows_[0].left_first, 1200);
  EXPECT_EQ(rows_[0].right_first, -1200);
  EXPECT_EQ(rows_[0].first_normal, 180);
}

}  // namespace

namespace {

TEST(ScaleLabels, HalfTheNormalValueRightAligned) {
  const struct {
    int s;
    const char* text;
  } cases[] = {{150, "  75"}, {50, "  25"}, {45, "22.5"}, {100, "  50"}, {1, " 0.5"}, {0, "   0"}, {999, "499."}};
  for (const auto& c : cases) {
    char out[16];
    charts::kaifuku::half_label(c.s, out);
    EXPECT_EQ(std::string(out, 4), c.text) << c.s;
  }
}

TEST(Coordinates, TruncateTowardZeroAndStayInRange) {
  EXPECT_EQ(charts::coord(222.9), 222);
  EXPECT_EQ(charts::coord(-456.7), -456);
  EXPECT_EQ(charts::coord(1e300), 1000000);
  EXPECT_EQ(charts::coord(-1e300), -1000000);
  // The balance chart's scale: 0, +-90, +-180 and +-200 on both charts.
  using charts::balance::x_first;
  using charts::balance::x_second;
  const int cases[][5] = {{0, 106, 106, 522, 522},  {90, 58, 153, 474, 569},
                          {180, 10, 201, 426, 617}, {200, 0, 212, 416, 628}};
  for (const auto& c : cases) {
    EXPECT_EQ(x_first(c[0], false), c[1]) << c[0];
    EXPECT_EQ(x_second(c[0], false), c[2]) << c[0];
    EXPECT_EQ(x_first(c[0], true), c[3]) << c[0];
    EXPECT_EQ(x_second(c[0], true), c[4]) << c[0];
  }
  EXPECT_EQ(x_second(-90, false), 58);
  EXPECT_EQ(x_first(-90, false), 153);
}

}  // namespace
