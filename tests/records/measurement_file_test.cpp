// The value text and its way back, and reading and writing one record of
// VESKO080.dat.
#include <algorithm>
#include <cstring>
#include <string>

#include "measurement_fixture.h"
#include "records/measurement_file.h"

namespace {

using namespace records;
using measurement_test::DataDirTest;
namespace fs = std::filesystem;

// The returned string is built up to the first NUL, so value_text has to terminate the cell
// itself.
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
  // A lone star counts as missing only when it stands in the last of the four characters; "*   "
  // and "  *5" give 0. Parsing stops at the first character that does not fit, so "12ab" gives 12
  // and "- 5" gives 0.
  const struct {
    const char* text;
    int16_t v;
  } cases[] = {
      {"   *", MISSING_VALUE}, {"*   ", 0},    {"  *5", 0},   {"   0", 0},  {"  -0", 0},
      {"    ", 0},             {"", 0},       {"  45", 45},  {"  -5", -5}, {"  +7", 7},
      {"-360", -360},          {" 500", 500}, {" 999", 999}, {"12ab", 12}, {"- 5", 0},
  };
  for (const auto& c : cases) {
    // The zeroed cell supplies the terminator, because memcpy copies the text without its NUL. For
    // "" nothing is copied and the cell stays all zero.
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
  // n records, record r with code "R<r>" and value r + 1 everywhere on the
  // left; on the right no value, or with right_values a value of its own in
  // every element, and a date in slot 0.
  std::string records_file(int n, bool right_values = false) {
    std::string out;
    for (int r = 0; r < n; ++r) {
      MeasurementRecord m;
      fresh_measurement(m, ("R" + std::to_string(r)).c_str());
      for (auto& row : m.left)
        for (auto& v : row) v = int16_t(r + 1);
      if (right_values) {
        std::memcpy(m.dates[0].text, "94/04/01", 9);
        for (int k = 0; k < DATE_SLOTS; ++k)
          for (int j = 0; j < JOINT_ROWS; ++j) m.right[k][j] = int16_t((k * JOINT_ROWS + j) % 700 - 350);
      }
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

// What a record read gives, by what the file holds there. Only a record that
// is zero bytes throughout (a gap that a record written beyond the end left)
// and one past the end of the file read as fresh; any other record is taken
// as it is stored, also when its code alone was zeroed. A last record cut
// short is shown as far as it is stored, the rest as no value, with the
// message; so is a missing file (fresh). Both may be written back: nothing
// stored is lost. A record that could not be read may not.
TEST_F(MeasurementFileTest, WhatARecordReadGives) {
  enum Want { kStored, kFresh, kCut };
  const struct {
    const char* name;
    int32_t record_no;
    size_t cut;         // bytes of record 2 left in the file; 0 whole
    bool zero_code;     // bytes 0-3 of record 1 zeroed
    const char* fault;  // "" none; "missing": no file
    Want want;
    const char* message;
    bool writable;
  } cases[] = {
      {"a stored record", 2, 0, false, "", kStored, "", true},
      {"a gap of zero bytes", 1, 0, false, "gap", kFresh, "", true},
      {"a zeroed code with data", 1, 0, true, "", kStored, "", true},
      {"past the end", 7, 0, false, "", kFresh, "", true},
      {"right after the end", 3, 0, false, "", kFresh, "", true},
      {"a last record cut inside a value", 2, 3001, false, "", kCut, "ＤＵＺファイルが異常です", true},
      {"a last record cut between values", 2, 3000, false, "", kCut, "ＤＵＺファイルが異常です", true},
      {"a last record cut in its dates", 2, 50, false, "", kCut, "ＤＵＺファイルが異常です", true},
      {"a cut gap", 2, 200, false, "gap", kFresh, "ＤＵＺファイルが異常です", true},
      {"no file", 0, 0, false, "missing", kFresh, "ＤＵＺファイルのopen異常", true},
      {"an open refused", 0, 0, false, "open:VESKO080.dat", kFresh, "ＤＵＺファイルのopen異常", false},
      {"a read that fails", 2, 0, false, "read:VESKO080.dat", kFresh, "ＤＵＺファイルが異常です", false},
      {"a negative number", -1, 0, false, "", kFresh, "ＤＵＺファイルが異常です", false},
      {"a number beyond every offset", INT32_MAX, 0, false, "", kFresh, "ＤＵＺファイルが異常です", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::string file = records_file(3, true);
    if (std::string(c.fault) == "gap") file.replace(size_t(c.record_no) * 5306, 5306, 5306, '\0');
    if (c.zero_code) file.replace(5306, 4, 4, '\0');
    if (c.cut) file.resize(2 * 5306 + c.cut);
    put("VESKO080.dat", file);
    if (std::string(c.fault) == "missing") fs::remove(dir_ / "VESKO080.dat");
    if (std::strchr(c.fault, ':')) fault(c.fault);
    // What the record before held must never show through.
    fresh_measurement(DUZ, "OLD");
    DUZ.left[5][5] = 55;
    mjinl::cmt_cls();
    EXPECT_EQ(yomikomi(c.record_no), c.writable);
    EXPECT_EQ(message(), c.message);
    MeasurementRecord want;
    fresh_measurement(want, "");
    if (c.want != kFresh) std::memcpy(&want, file.data() + size_t(c.record_no) * 5306, c.cut ? c.cut : 5306);
    if (c.want == kCut) {
      // Bytes of the code and dates not stored are empty; a value not
      // stored whole is no value.
      auto* b = reinterpret_cast<uint8_t*>(&want);
      for (size_t i = c.cut; i < 106; ++i) b[i] = 0;
      for (size_t v = 0; v < 2 * 1300; ++v) {
        auto& side = v < 1300 ? want.left : want.right;
        if (106 + 2 * v + 2 > c.cut) side[v % 1300 / 130][v % 130] = MISSING_VALUE;
      }
    }
    EXPECT_EQ(std::memcmp(&DUZ, &want, sizeof want), 0);
    machine_->state().faults.count = 0;
  }
}

TEST_F(MeasurementFileTest, WritesInPlaceAndExtendsPastTheEnd) {
  put("VESKO080.dat", records_file(3));
  const std::string before = get("VESKO080.dat");
  fresh_measurement(DUZ, "NEW1");
  DUZ.right[9][129] = -360;
  ASSERT_TRUE(kakikomi(1));
  std::string after = get("VESKO080.dat");
  ASSERT_EQ(after.size(), before.size());
  // The records on both sides of the written one must keep their bytes.
  EXPECT_EQ(after.substr(0, 5306), before.substr(0, 5306));
  EXPECT_EQ(after.substr(2 * 5306), before.substr(2 * 5306));
  EXPECT_EQ(std::memcmp(after.data() + 5306, &DUZ, 5306), 0);
  // The file holds records 0 to 2, so writing record 4 also leaves room for record 3: five
  // records, 26530 bytes.
  ASSERT_TRUE(kakikomi(4));
  EXPECT_EQ(get("VESKO080.dat").size(), 5u * 5306);
}

// A write where the file ends in a record cut short first completes that
// record as a read shows it (no value where nothing whole is stored), so
// that no 0 ever appears where nothing was measured; the records between it
// and the one written are a gap. A missing file is created for the record:
// nothing stored can be lost. Any other open failure writes nothing.
TEST_F(MeasurementFileTest, WhatARecordWriteLeaves) {
  const struct {
    const char* name;
    size_t cut;         // bytes of record 2 in the file (2 whole records before it)
    bool zero;          // record 2 zero bytes (a gap cut short)
    const char* fault;  // "" none; "missing": no file
    int32_t record_no;
    bool written;
    const char* message;
  } cases[] = {
      {"beyond a record cut inside a value", 3001, false, "", 4, true, ""},
      {"beyond a record cut in its dates", 50, false, "", 3, true, ""},
      {"beyond a gap cut short", 200, true, "", 4, true, ""},
      {"over the record cut short", 3001, false, "", 2, true, ""},
      {"before the record cut short", 3001, false, "", 0, true, ""},
      {"no file", 0, false, "missing", 2, true, ""},
      {"an open refused", 0, false, "open:VESKO080.dat", 2, false, "ＤＵＺファイルのopen異常"},
      {"the cut record cannot be read", 3001, false, "read:VESKO080.dat", 4, false, "ＤＵＺファイルが異常です"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    for (const char* n : {"VESKO080.dat", "VESKO080.DAT"}) fs::remove(dir_ / n);
    std::string file = records_file(3, true);
    if (c.zero) file.replace(2 * 5306, 5306, 5306, '\0');
    if (c.cut) file.resize(2 * 5306 + c.cut);
    if (std::string(c.fault) != "missing") put("VESKO080.dat", file);
    const std::string name = std::string(c.fault) == "missing" ? "VESKO080.DAT" : "VESKO080.dat";
    // What a read of the cut record shows, before the write.
    MeasurementRecord shown{};
    if (c.cut) {
      yomikomi(2);
      shown = DUZ;
    }
    if (std::strchr(c.fault, ':')) fault(c.fault);
    mjinl::cmt_cls();
    fresh_measurement(DUZ, "NEW1");
    DUZ.right[9][129] = -360;
    EXPECT_EQ(kakikomi(c.record_no), c.written);
    EXPECT_EQ(message(), c.message);
    machine_->state().faults.count = 0;
    const std::string after = get(name);
    if (!c.written) {
      EXPECT_EQ(after, file);
      continue;
    }
    const size_t end = std::max(file.size(), size_t(c.record_no + 1) * 5306);
    ASSERT_EQ(after.size(), c.cut && c.record_no < 2 ? file.size() : end);
    EXPECT_EQ(std::memcmp(after.data() + size_t(c.record_no) * 5306, &DUZ, 5306), 0);
    if (std::string(c.fault) == "missing") {
      EXPECT_EQ(fs::status(dir_ / name).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
      EXPECT_EQ(after.substr(0, size_t(c.record_no) * 5306), std::string(size_t(c.record_no) * 5306, '\0'));
      continue;
    }
    for (int32_t r : {0, 1}) {
      if (r == c.record_no) continue;
      EXPECT_EQ(after.substr(size_t(r) * 5306, 5306), file.substr(size_t(r) * 5306, 5306)) << r;
    }
    if (c.record_no < 2) {
      EXPECT_EQ(after.substr(2 * 5306), file.substr(2 * 5306));  // still cut short
      continue;
    }
    if (c.record_no == 2) continue;
    // The cut record completed: its stored bytes as they were, and read
    // back whole it is what the read of the cut record showed.
    EXPECT_EQ(after.substr(2 * 5306, c.cut & ~size_t(1)), file.substr(2 * 5306, c.cut & ~size_t(1)));
    if (c.zero) {
      EXPECT_EQ(after.substr(2 * 5306, 5306), std::string(5306, '\0'));
    } else {
      EXPECT_EQ(std::memcmp(after.data() + 2 * 5306, &shown, 5306), 0);
    }
    EXPECT_EQ(after.substr(3 * 5306, size_t(c.record_no - 3) * 5306), std::string(size_t(c.record_no - 3) * 5306, '\0'));
    MeasurementRecord written = DUZ;
    mjinl::cmt_cls();
    EXPECT_TRUE(yomikomi(2));
    EXPECT_EQ(message(), "");
    if (!c.zero) {
      EXPECT_EQ(std::memcmp(&DUZ, &shown, 5306), 0);
    }
    DUZ = written;
  }
}

TEST_F(MeasurementFileTest, AFailedWriteIsReported) {
  // The file must exist, so that the open succeeds and the failure comes from the write, which has
  // its own message.
  put("VESKO080.dat", records_file(1));
  fault("write:VESKO080.dat");
  EXPECT_FALSE(kakikomi(0));
  EXPECT_EQ(message(), "ＤＵＺファイルが異常です");
}

}  // namespace
