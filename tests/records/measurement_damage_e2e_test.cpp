// The measurement entry on damaged files, with the test data of five
// patients A001-A005: what the grid shows and what f-1 leaves. A save is
// refused only where it would write over something stored that was not
// read; otherwise it goes through and leaves the file whole.
#include <filesystem>
#include <optional>

#include "measurement_e2e_fixture.h"

namespace {

using namespace measurement_e2e;

constexpr size_t kRec = sizeof(MeasurementRecord);

class DamageTest : public EntryTest {
 protected:
  void SetUp() override {
    EntryTest::SetUp();
    store_five();
  }
};

// A record whose code alone was zeroed still holds its dates and values: it
// is shown as stored, and f-1 keeps all it holds.
TEST_F(DamageTest, AZeroedCodeIsShownAsStoredAndKeptBySave) {
  std::string file = read("VESKO080.dat");
  file.replace(0, 4, 4, '\0');
  write("VESKO080.dat", file);
  start();
  play("{idle}8{RET}{idle}A001{RET}{idle}");
  EXPECT_EQ(message(), "");
  EXPECT_EQ(header(2), "94/04/01");
  EXPECT_EQ(shown(1), " 100");
  play("{HOME}{idle}111{idle}{F1}{idle}");
  const MeasurementRecord m = measurement(0);
  EXPECT_EQ(std::memcmp(m.patient_code, "A001\0\0", 6), 0);
  EXPECT_EQ(std::memcmp(m.dates[0].text, "94/04/01\0", 9), 0);
  EXPECT_EQ(m.left[0][0], 111);
  EXPECT_EQ(m.left[0][1], 100);
  EXPECT_EQ(m.right[9][129], 10);
  EXPECT_EQ(read("VESKO080.dat").substr(kRec), file.substr(kRec));
}

// The last record cut short: the message, the cells stored shown as stored
// and those past the end as no value; f-1 writes the record whole.
TEST_F(DamageTest, ALastRecordCutShortIsShownAndSavedWhole) {
  std::string file = read("VESKO080.dat");
  file.resize(file.size() - 100);  // the last 50 right values of slot 9
  write("VESKO080.dat", file);
  start();
  play("{idle}8{RET}{idle}A005{RET}{idle}");
  EXPECT_EQ(message(), "ＤＵＺファイルが異常です");
  EXPECT_EQ(header(2), "94/04/01");
  EXPECT_EQ(shown(1), " 100");
  play("{HOME}{idle}111{idle}{F1}{idle}");
  EXPECT_EQ(message(), "");
  const std::string after = read("VESKO080.dat");
  ASSERT_EQ(after.size(), 5 * kRec);
  EXPECT_EQ(after.substr(0, 4 * kRec), file.substr(0, 4 * kRec));
  const MeasurementRecord m = measurement(4);
  EXPECT_EQ(std::memcmp(m.patient_code, "A005\0\0", 6), 0);
  EXPECT_EQ(m.left[0][0], 111);
  EXPECT_EQ(m.left[0][1], 100);
  for (int j = 0; j < 130; ++j) ASSERT_EQ(m.right[9][j], j < 80 ? 14 : 999) << j;
  // The file is whole again: the next load shows no message.
  play("A005{RET}{idle}");
  EXPECT_EQ(message(), "");
  EXPECT_EQ(shown(0), "111 ");
}

// After the cut, a registration writes its fresh record beyond the end: the
// cut record is completed first as the entry shows it, so no 0 appears
// where nothing was measured.
TEST_F(DamageTest, ARegistrationAfterACutCompletesTheCutRecord) {
  std::string file = read("VESKO080.dat");
  file.resize(file.size() - 100);
  write("VESKO080.dat", file);
  start();
  play("{idle}6{RET}{idle}A006{RET}{idle}{ESC}{idle}{F1}{idle}{F5}{idle}");
  const std::string after = read("VESKO080.dat");
  ASSERT_EQ(after.size(), 6 * kRec);
  EXPECT_EQ(after.substr(0, file.size()), file);
  EXPECT_EQ(after.substr(5 * kRec, 6), std::string("A006\0\0", 6));
  const MeasurementRecord m = measurement(4);
  for (int j = 0; j < 130; ++j) ASSERT_EQ(m.right[9][j], j < 80 ? 14 : 999) << j;
  play("8{RET}{idle}A005{RET}{idle}");
  EXPECT_EQ(waiting(), "VESKO080");
  EXPECT_EQ(message(), "");
  EXPECT_EQ(shown(1), " 100");
}

// No measurement file while patients exist: nothing stored can be written
// over, so f-1 creates the file (private to the user) with the record at
// its place; the gap before it reads as fresh.
TEST_F(DamageTest, AMissingFileIsCreatedBySave) {
  std::filesystem::remove(dir_.file(file_name("VESKO080.dat")));
  start();
  play("{idle}8{RET}{idle}A003{RET}{idle}");
  EXPECT_EQ(message(), "ＤＵＺファイルのopen異常");
  for (int f = 1; f < 72; ++f) ASSERT_EQ(shown(f), "   *") << f;
  play("45{F1}{idle}");
  EXPECT_EQ(message(), "");
  const auto path = dir_.file("VESKO080.DAT");
  ASSERT_TRUE(std::filesystem::exists(path));
  EXPECT_EQ(std::filesystem::status(path).permissions() & std::filesystem::perms::all,
            std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
  const std::string after = read("VESKO080.dat");
  ASSERT_EQ(after.size(), 3 * kRec);
  EXPECT_EQ(after.substr(0, 2 * kRec), std::string(2 * kRec, '\0'));
  MeasurementRecord m = measurement(2);
  EXPECT_EQ(std::memcmp(m.patient_code, "A003\0\0", 6), 0);
  EXPECT_EQ(m.left[0][0], 45);
  EXPECT_EQ(m.left[0][1], 999);
  // The gap before it is fresh: no message, no value, and it is saved.
  play("A001{RET}{idle}");
  EXPECT_EQ(message(), "");
  for (int f = 0; f < 72; ++f) ASSERT_EQ(shown(f), f == 0 ? "*   " : "   *") << f;
  play("7{F1}{idle}");
  m = measurement(0);
  EXPECT_EQ(std::memcmp(m.patient_code, "A001\0\0", 6), 0);
  EXPECT_EQ(m.left[0][0], 7);
  EXPECT_EQ(measurement(2).left[0][0], 45);
}

// A count file that is no number: the registry's index message, and no
// patient is found.
TEST_F(DamageTest, ACountThatIsNoNumberShowsTheIndexMessage) {
  for (const char* count : {"abc", "-1"}) {
    SCOPED_TRACE(count);
    write("VESKO061.dat", count);
    start();
    play("{idle}8{RET}{idle}");
    EXPECT_EQ(message(), "患者インデックスファイルが異常です");
    play("A001{RET}{idle}");
    EXPECT_EQ(text(7, 1, 4), "A001");
    EXPECT_EQ(text(17, 1, 5), "     ");
    EXPECT_EQ(text(51, 3, 4), "    ");  // no list
  }
}

}  // namespace
