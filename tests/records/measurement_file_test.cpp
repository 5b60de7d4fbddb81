// The value text and its way back, and reading and writing one record of
// VESKO080.dat.
#include <cstring>
#include <string>

#include "measurement_fixture.h"
#include "records/measurement_file.h"

namespace {

using namespace records;
using measurement_test::DataDirTest;
namespace fs = std::filesystem;

std::string text_of(int16_t v) {
  char cell[kCellBytes];
  value_text(v, cell);
  return cell;
}

TEST(ValueText, RightAlignedInFourCharacters) {
  const struct {
    int16_t v;
    const char* text;
  } cases[] = {
      {MISSING_VALUE, "   *"}, {0, "   0"}, {5, "   5"}, {45, "  45"}, {-5, "  -5"},
      {-20, " -20"},  {360, " 360"}, {-360, "-360"}, {998, " 998"}, {1000, "1000"},
  };
  for (const auto& c : cases) EXPECT_EQ(text_of(c.v), c.text) << c.v;
}

TEST(ValueText, BackToAValue) {
  const struct {
    const char* text;
    int16_t v;
  } cases[] = {
      {"   *", MISSING_VALUE}, {"*   ", 0},    {"  *5", 0},   {"   0", 0},  {"  -0", 0},
      {"    ", 0},             {"", 0},       {"  45", 45},  {"  -5", -5}, {"  +7", 7},
      {"-360", -360},          {" 500", 500}, {" 999", 999}, {"12ab", 12}, {"- 5", 0},
  };
  for (const auto& c : cases) {
    char cell[kCellBytes] = {};
    std::memcpy(cell, c.text, std::strlen(c.text));
    EXPECT_EQ(text_value(cell), c.v) << '"' << c.text << '"';
  }
  // Every value a cell can show comes back as itself.
  for (int v = -360; v <= 360; ++v) {
    char cell[kCellBytes];
    value_text(int16_t(v), cell);
    ASSERT_EQ(text_value(cell), v);
  }
}

class MeasurementFileTest : public DataDirTest {
 protected:
  // n records, record r with code "R<r>" and value r + 1 everywhere.
  std::string records_file(int n) {
    std::string out;
    for (int r = 0; r < n; ++r) {
      MeasurementRecord m;
      fresh_measurement(m, ("R" + std::to_string(r)).c_str());
      for (auto& row : m.left)
        for (auto& v : row) v = int16_t(r + 1);
      out.append(reinterpret_cast<const char*>(&m), sizeof m);
    }
    return out;
  }
};

TEST_F(MeasurementFileTest, ReadsTheRecordAtItsNumberTimes5306) {
  put("VESKO080.dat", records_file(4));
  ASSERT_TRUE(yomikomi(0));
  EXPECT_STREQ(DUZ.patient_code, "R0");
  EXPECT_EQ(DUZ.left[9][129], 1);
  ASSERT_TRUE(yomikomi(3));
  EXPECT_STREQ(DUZ.patient_code, "R3");
  EXPECT_EQ(DUZ.left[0][0], 4);
  EXPECT_EQ(DUZ.right[0][0], MISSING_VALUE);
  EXPECT_EQ(message(), "");
}

TEST_F(MeasurementFileTest, ARecordThatCannotBeReadLeavesAFreshRecordNotTheOneBefore) {
  put("VESKO080.dat", records_file(2) + std::string(100, 'x'));  // record 2 only in part
  ASSERT_TRUE(yomikomi(1));
  for (int32_t bad : {2, -1, INT32_MAX}) {
    SCOPED_TRACE(bad);
    ASSERT_TRUE(yomikomi(1));
    EXPECT_FALSE(yomikomi(bad));
    EXPECT_EQ(message(), "ＤＵＺファイルが異常です");
    EXPECT_EQ(DUZ.patient_code[0], 0);
    EXPECT_EQ(DUZ.left[0][0], MISSING_VALUE);
    EXPECT_EQ(DUZ.dates[0].text[0], 0);
    mjinl::cmt_cls();
  }
  fault("read:VESKO080.dat");
  EXPECT_FALSE(yomikomi(0));
  EXPECT_EQ(DUZ.left[0][0], MISSING_VALUE);
  fs::remove(dir_ / "VESKO080.dat");
  EXPECT_FALSE(yomikomi(0));
  EXPECT_EQ(message(), "ＤＵＺファイルのopen異常");
}

// A record past the end of the file, or one whose patient code is all zero
// bytes (a gap that a record written beyond the end left), is no one's yet:
// it reads as a fresh record, with no message, and writing it loses nothing.
TEST_F(MeasurementFileTest, ARecordNotOnFileYetReadsFresh) {
  std::string file = records_file(3);
  file.replace(5306, 5306, 5306, '\0');
  put("VESKO080.dat", file);
  for (int32_t none : {1, 3, 7}) {
    SCOPED_TRACE(none);
    ASSERT_TRUE(yomikomi(2));
    EXPECT_TRUE(yomikomi(none));
    EXPECT_EQ(message(), "");
    EXPECT_EQ(DUZ.patient_code[0], 0);
    EXPECT_EQ(DUZ.left[0][0], MISSING_VALUE);
    EXPECT_EQ(DUZ.right[9][129], MISSING_VALUE);
    EXPECT_EQ(DUZ.dates[0].text[0], 0);
  }
  // A code is all it takes to own a record.
  file.replace(5306, 1, "Z");
  put("VESKO080.dat", file);
  ASSERT_TRUE(yomikomi(1));
  EXPECT_EQ(DUZ.left[0][0], 0);
}

TEST_F(MeasurementFileTest, WritesInPlaceAndExtendsPastTheEnd) {
  put("VESKO080.dat", records_file(3));
  const std::string before = get("VESKO080.dat");
  fresh_measurement(DUZ, "NEW1");
  DUZ.right[9][129] = -360;
  ASSERT_TRUE(kakikomi(1));
  std::string after = get("VESKO080.dat");
  ASSERT_EQ(after.size(), before.size());
  EXPECT_EQ(after.substr(0, 5306), before.substr(0, 5306));
  EXPECT_EQ(after.substr(2 * 5306), before.substr(2 * 5306));
  EXPECT_EQ(std::memcmp(after.data() + 5306, &DUZ, 5306), 0);
  ASSERT_TRUE(kakikomi(4));
  EXPECT_EQ(get("VESKO080.dat").size(), 5u * 5306);
}

TEST_F(MeasurementFileTest, WritingWithoutTheFileCreatesNone) {
  fresh_measurement(DUZ, "A001");
  EXPECT_FALSE(kakikomi(0));
  EXPECT_EQ(message(), "ＤＵＺファイルのopen異常");
  EXPECT_FALSE(exists("VESKO080.dat"));
  EXPECT_FALSE(exists("VESKO080.DAT"));
}

TEST_F(MeasurementFileTest, AFailedWriteIsReported) {
  put("VESKO080.dat", records_file(1));
  fault("write:VESKO080.dat");
  EXPECT_FALSE(kakikomi(0));
  EXPECT_EQ(message(), "ＤＵＺファイルが異常です");
}

}  // namespace
