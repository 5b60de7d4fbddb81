// VESKO020, the joint-motion master editor.
#include <cstdio>

#include "run_fixture.h"

namespace masters_test {
namespace {

class Kansetu : public RunTest {
 protected:
  // A master of 130 motions "M000".."M129", group 1-5, kind 1-7 and a normal
  // value j % 181, right-justified.
  static std::string record(int j) {
    std::string rec(28, '\0');
    char name[8];
    std::snprintf(name, sizeof name, "M%03d", j);
    rec.replace(0, 16, std::string(name) + std::string(12, ' '));
    rec[18] = char('1' + j % 5);
    rec[20] = char('1' + j % 7);
    char value[8];
    std::snprintf(value, sizeof value, "%3d", j % 181);
    rec.replace(22, 3, value);
    return rec;
  }
  static std::string master() {
    std::string all;
    for (int j = 0; j < 130; ++j) all += record(j);
    return all;
  }
  void open_editor(bool with_master = true) {
    put("VESKOkan.dat", "0");
    if (with_master) put("VESKO020.dat", master());
    start("VESKO020");
    ASSERT_TRUE(idle());
  }
  std::string saved(int j) { return get("VESKO020.dat").substr(size_t(j) * 28, 28); }
  std::string name_on_screen(int r) { return cells(6, 3 + r, 16); }
  std::string page_line() { return cells(47, 1, 9); }
};

TEST_F(Kansetu, ShowsThePageWithLabels) {
  open_editor();
  EXPECT_EQ(page_line(), "Page [1] ");
  for (int c = 47; c < 57; ++c) EXPECT_EQ(attr(c, 1), 0xC1) << c;  // in yellow
  EXPECT_EQ(attr(6, 4), 0xE1);
  EXPECT_EQ(name_on_screen(0), "M000            ");
  EXPECT_EQ(cells(26, 3, 1), "1");
  EXPECT_EQ(cells(28, 3, 6), sj("上肢　"));
  EXPECT_EQ(cells(38, 4, 6), sj("伸展系"));
  EXPECT_EQ(attr(28, 3), 0xC1);  // labels in yellow
  EXPECT_EQ(cells(51, 12, 3), "  9");
  EXPECT_EQ(message(), "");
}

TEST_F(Kansetu, ACodeWithoutALabelShowsBlanks) {
  std::string m = master();
  m[18] = '9';
  m[28 + 20] = '0';
  put("VESKOkan.dat", "0");
  put("VESKO020.dat", m);
  start("VESKO020");
  ASSERT_TRUE(idle());
  EXPECT_EQ(cells(26, 3, 1), "9");
  EXPECT_EQ(cells(28, 3, 6), "      ");
  EXPECT_EQ(cells(38, 4, 6), "      ");
}

TEST_F(Kansetu, PagingWrapsWithItsMessages) {
  open_editor();
  ASSERT_TRUE(keys(F(8)));
  EXPECT_EQ(page_line(), "Page [10]");
  EXPECT_EQ(name_on_screen(0), "M117            ");
  EXPECT_EQ(message(), sj("最終ページです"));
  EXPECT_EQ(attr(1, 18), 0x41);
  ASSERT_TRUE(keys(ROLLDOWN));
  EXPECT_EQ(page_line(), "Page [1] ");
  EXPECT_EQ(message(), sj("第１ページです"));
  ASSERT_TRUE(keys(ROLLDOWN + F(9)));
  EXPECT_EQ(page_line(), "Page [3] ");
  EXPECT_EQ(name_on_screen(12), "M038            ");
  EXPECT_EQ(message(), "");
  ASSERT_TRUE(keys(ROLLUP));
  EXPECT_EQ(page_line(), "Page [2] ");
  // RETURN on the last field of a page never changes the page.
  ASSERT_TRUE(keys(std::string(60, '\t')));
  EXPECT_EQ(page_line(), "Page [2] ");
}

// On a new installation the rows of the next page were never entered: the
// page shows them empty, not what the page before left on the screen.
TEST_F(Kansetu, APageOfRowsNeverEnteredShowsEmpty) {
  open_editor(false);
  ASSERT_TRUE(keys("Shoulder" + TAB + "1" + TAB + "2" + TAB + "180" + RET));
  ASSERT_TRUE(keys("Elbow" + TAB + "3" + TAB + "4" + TAB + "90" + RET));
  ASSERT_TRUE(keys(F(9)));
  EXPECT_EQ(page_line(), "Page [2] ");
  for (int r = 0; r < 2; ++r) {
    EXPECT_EQ(name_on_screen(r), std::string(16, ' ')) << r;
    EXPECT_EQ(cells(26, 3 + r, 8), std::string(8, ' ')) << r;
    EXPECT_EQ(cells(36, 3 + r, 8), std::string(8, ' ')) << r;
    EXPECT_EQ(cells(51, 3 + r, 3), "   ") << r;
  }
  ASSERT_TRUE(keys(F(8)));
  EXPECT_EQ(name_on_screen(1), "Elbow           ");
  EXPECT_EQ(cells(51, 3, 3), "180");
}

TEST_F(Kansetu, DeleteOnTheFifthRowOfPageThreeRemovesJointRowThirty) {
  open_editor();
  ASSERT_TRUE(keys(F(9) + F(9) + DOWN + DOWN + DOWN + DOWN + TAB + TAB));  // kind field of row 30
  EXPECT_EQ(name_on_screen(4), "M030            ");
  ASSERT_TRUE(keys(F(3)));
  EXPECT_EQ(name_on_screen(4), "M031            ");
  EXPECT_EQ(page_line(), "Page [3] ");
  // The cursor stayed on the kind field of the same row.
  ASSERT_TRUE(keys("7" + F(1)));
  EXPECT_EQ(saved(29), record(29));
  std::string r30 = record(31);
  r30[20] = '7';
  EXPECT_EQ(saved(30), r30);
  EXPECT_EQ(saved(128), record(129));
  std::string r129 = std::string(16, ' ') + std::string(2, '\0') + " " + '\0' + " " + '\0' + "   " +
                     std::string(3, '\0');
  EXPECT_EQ(saved(129), r129);
}

TEST_F(Kansetu, InsertOnTheLastRowLosesRow129) {
  open_editor();
  ASSERT_TRUE(keys(F(8)));
  for (int n = 0; n < 12; ++n) ASSERT_TRUE(keys(DOWN));
  ASSERT_TRUE(keys(F(6)));
  EXPECT_EQ(name_on_screen(12), std::string(16, ' '));
  EXPECT_EQ(cells(28, 15, 6), "      ");
  ASSERT_TRUE(keys(F(1)));
  EXPECT_EQ(saved(128), record(128));
  EXPECT_EQ(saved(129).substr(0, 16), std::string(16, ' '));
  EXPECT_EQ(get("VESKO020.dat").size(), 3640u);
}

TEST_F(Kansetu, InsertMovesTheRowsDown) {
  open_editor();
  ASSERT_TRUE(keys(DOWN + F(6)));
  EXPECT_EQ(name_on_screen(1), std::string(16, ' '));
  EXPECT_EQ(name_on_screen(2), "M001            ");
  ASSERT_TRUE(keys("Neck" + F(1)));
  EXPECT_EQ(saved(1).substr(0, 16), "Neck            ");
  EXPECT_EQ(saved(2), record(1));
  EXPECT_EQ(saved(129), record(128));
}

TEST_F(Kansetu, LockedRowsOnceAPatientExists) {
  put("VESKO061.dat", "1\n");
  open_editor();
  // The cursor starts on the group field of the first row.
  ASSERT_TRUE(keys("5" + RET));
  EXPECT_EQ(cells(26, 3, 1), "5");
  ASSERT_TRUE(keys(F(3)));
  EXPECT_EQ(message(), sj("患者データ入力後は行の削除は出来ません"));
  ASSERT_TRUE(keys(F(6)));
  EXPECT_EQ(message(), sj("患者データ入力後は行の挿入は出来ません"));
  EXPECT_EQ(name_on_screen(1), "M001            ");
  // → at the value's last cell: the locked name of row 1 is passed over.
  ASSERT_TRUE(keys(TAB + "12" + RIGHT + "4" + RET));
  EXPECT_EQ(cells(51, 3, 3), " 12");
  EXPECT_EQ(cells(26, 4, 1), "4");
  // ← twice from the kind of row 1: its group, then, past the locked name,
  // the value of the row above.
  ASSERT_TRUE(keys(LEFT + LEFT + "9" + RET));
  EXPECT_EQ(cells(51, 3, 3), " 92");
  // ← on the group of the page's first row stays there.
  ASSERT_TRUE(keys(UP + LEFT + "3" + RET));
  EXPECT_EQ(cells(26, 3, 1), "3");
  // After a page key the cursor is on the group of the first row.
  ASSERT_TRUE(keys(F(9) + "2" + F(1)));
  EXPECT_EQ(name_on_screen(0), "M013            ");
  EXPECT_EQ(saved(0)[18], '3');
  EXPECT_EQ(saved(0).substr(22, 3), " 92");
  EXPECT_EQ(saved(1)[18], '4');
  EXPECT_EQ(saved(13)[18], '2');
  for (int j = 0; j < 130; ++j) EXPECT_EQ(saved(j).substr(0, 16), record(j).substr(0, 16)) << j;
}

TEST_F(Kansetu, ValueAndCodeChecks) {
  open_editor(false);
  ASSERT_TRUE(keys(TAB + TAB + TAB + "5" + RET));
  EXPECT_EQ(cells(51, 3, 3), "  5");
  ASSERT_TRUE(keys(LEFT + "1a" + RET));  // back from the name of row 1
  EXPECT_EQ(message(), sj("数字で入力して下さい"));
  ASSERT_TRUE(keys(HOME + "1 2" + RET));
  EXPECT_EQ(message(), "");
  EXPECT_EQ(cells(51, 3, 3), "1 2");
  // Row 1: group '0' and '6' refused, a blank accepted with a blank label.
  ASSERT_TRUE(keys(TAB + "0" + RET));
  EXPECT_EQ(message(), sj("1～5で入力して下さい"));
  ASSERT_TRUE(keys("6" + RET));
  EXPECT_EQ(message(), sj("1～5で入力して下さい"));
  ASSERT_TRUE(keys("4" + RET));
  EXPECT_EQ(cells(28, 4, 6), sj("足趾　"));
  ASSERT_TRUE(keys("8" + RET));
  EXPECT_EQ(message(), sj("1～7で入力して下さい"));
  ASSERT_TRUE(keys("7" + LEFT + " " + RET));
  EXPECT_EQ(cells(38, 4, 6), sj("その他"));
  EXPECT_EQ(cells(28, 4, 6), "      ");
  // ESC in a value never entered turns it into blanks; in an entered one it
  // leaves the value as it was.
  ASSERT_TRUE(keys(TAB + "9" + ESC));
  ASSERT_TRUE(keys(UP + LEFT + "7" + ESC));
  EXPECT_EQ(cells(51, 3, 3), "1 2");
  // '9' typed into a group and f-1 at once: saved unchecked, no message.
  ASSERT_TRUE(keys(DOWN + TAB + "9" + F(1)));
  EXPECT_EQ(message(), "");
  std::string file = get("VESKO020.dat");
  ASSERT_EQ(file.size(), 3640u);
  EXPECT_EQ(file.substr(22, 4), std::string("1 2\0", 4));
  EXPECT_EQ(file[28 + 18], ' ');
  EXPECT_EQ(file[28 + 20], '7');
  EXPECT_EQ(file.substr(28 + 22, 4), std::string("   \0", 4));
  EXPECT_EQ(file[56 + 18], '9');
  EXPECT_EQ(file.find_first_not_of('\0', 84), std::string::npos);
  // The cursor is on the page's first field after the save.
  ASSERT_TRUE(keys(HOME + "Elbow" + F(1)));
  EXPECT_EQ(get("VESKO020.dat").substr(0, 16), "Elbow           ");
}

TEST_F(Kansetu, FirstSaveOnANewInstallation) {
  open_editor(false);
  EXPECT_EQ(message(), sj("関節マスターファイルのopen異常"));
  EXPECT_EQ(bells(), 3u);
  ASSERT_TRUE(keys(F(1)));
  std::string file = get("VESKO020.dat");
  ASSERT_EQ(file.size(), 3640u);
  // Only the name just left was ever entered; every other byte is NUL.
  EXPECT_EQ(file.substr(0, 16), std::string(16, ' '));
  EXPECT_EQ(file.find_first_not_of('\0', 16), std::string::npos);
}

TEST_F(Kansetu, WithoutTheFrontEndChoiceTheFormStillWorks) {
  put("VESKO020.dat", master());
  start("VESKO020");
  ASSERT_TRUE(idle());
  EXPECT_EQ(message().substr(0, sj("基本マスターを先に登録して下さい").size()),
            sj("基本マスターを先に登録して下さい"));
  EXPECT_EQ(name_on_screen(0), "M000            ");
  ASSERT_TRUE(keys(HOME + "Hip" + F(1)));
  EXPECT_EQ(saved(0).substr(0, 16), "Hip             ");
  EXPECT_EQ(saved(1), record(1));
  ASSERT_TRUE(keys(F(5)));
  EXPECT_EQ(waiting(), "VESKO000");
}

// A file message in place of a longer one leaves nothing of the other.
TEST_F(Kansetu, WithoutTheFrontEndChoiceOrTheMaster) {
  start("VESKO020");
  ASSERT_TRUE(idle());
  EXPECT_EQ(message(), sj("関節マスターファイルのopen異常"));
  EXPECT_EQ(bells(), 6u);
}

// f-5 when the menu cannot be started: the editor stays, the cursor goes on
// to the next field, and nothing is saved.
TEST_F(Kansetu, WithoutTheMenuF5StaysInTheEditor) {
  fault("exec:VESKO000");
  open_editor();
  ASSERT_TRUE(keys(HOME + "Gone" + F(5)));
  EXPECT_EQ(waiting(), "VESKO020");
  ASSERT_TRUE(keys("3" + RET));
  EXPECT_EQ(cells(26, 3, 1), "3");
  EXPECT_EQ(get("VESKO020.dat"), master());
}

TEST_F(Kansetu, FromTheMenuAndBackWithoutSaving) {
  put("VESKOkan.dat", "0");
  put("VESKO020.dat", master());
  start("VESKO000");
  ASSERT_TRUE(idle());
  ASSERT_TRUE(keys("2" + RET));
  EXPECT_EQ(waiting(), "VESKO020");
  EXPECT_EQ(name_on_screen(0), "M000            ");
  ASSERT_TRUE(keys(HOME + "Gone" + RET + F(6) + F(5)));
  EXPECT_EQ(waiting(), "VESKO000");
  EXPECT_EQ(get("VESKO020.dat"), master());
}

// The bytes a save never writes keep what the file held, by record index:
// a row that moves takes only its four texts along.
TEST_F(Kansetu, BytesASaveNeverWritesKeepWhatWasRead) {
  std::string m = master();
  for (int j = 0; j < 130; ++j)
    for (int b : {16, 17, 19, 21, 25, 26, 27}) m[size_t(j) * 28 + size_t(b)] = char(0xA0 + j % 7 + b);
  put("VESKOkan.dat", "0");
  put("VESKO020.dat", m);
  start("VESKO020");
  ASSERT_TRUE(idle());
  ASSERT_TRUE(keys(F(3) + F(1)));
  std::string file = get("VESKO020.dat");
  ASSERT_EQ(file.size(), 3640u);
  for (int j = 0; j < 130; ++j) {
    std::string expect = j < 129 ? record(j + 1) : std::string(16, ' ') + "xx x x   xxx";
    for (int b : {16, 17, 19, 21, 25, 26, 27}) expect[size_t(b)] = m[size_t(j) * 28 + size_t(b)];
    EXPECT_EQ(file.substr(size_t(j) * 28, 28), expect) << j;
  }
}

TEST_F(Kansetu, ShortFileKeepsTheRowsBeforeIt) {
  put("VESKOkan.dat", "0");
  put("VESKO020.dat", master().substr(0, 28 * 5 + 10));
  start("VESKO020");
  ASSERT_TRUE(idle());
  EXPECT_EQ(message(), sj("関節マスターファイルが異常です"));
  EXPECT_EQ(name_on_screen(4), "M004            ");
  EXPECT_EQ(name_on_screen(5), std::string(16, ' '));
}

// The rows are locked whenever the patient count file may exist: any
// failure to open it but "not found" locks them, at every start.
struct PatientCount {
  const char* name;
  const char* rule;  // of the first start only; "" none
  int kind;          // 0 no VESKO061.dat, 1 a file, 2 a folder of that name
  bool locked;
};
void PrintTo(const PatientCount& c, std::ostream* os) { *os << c.name; }
class KansetuPatientCount : public Kansetu, public ::testing::WithParamInterface<PatientCount> {};

TEST_P(KansetuPatientCount, RowsStayLockedUnlessTheCountFileIsNotThere) {
  const PatientCount& c = GetParam();
  if (c.kind == 1) put("VESKO061.dat", "3");
  if (c.kind == 2) put_folder("VESKO061.dat");
  if (*c.rule) fault(c.rule);
  std::string deleted = master().substr(28);
  deleted += std::string(16, ' ') + std::string(2, '\0') + " " + '\0' + " " + '\0' + "   " + std::string(3, '\0');
  for (int run = 0; run < 2; ++run) {
    SCOPED_TRACE(run == 0 ? "first start" : "next start");
    if (run == 1) end_run();
    open_editor();
    EXPECT_EQ(message(), "");
    ASSERT_TRUE(keys(F(3)));
    EXPECT_EQ(message(), c.locked ? sj("患者データ入力後は行の削除は出来ません") : "");
    EXPECT_EQ(name_on_screen(0), c.locked ? "M000            " : "M001            ");
    ASSERT_TRUE(keys(F(6)));
    EXPECT_EQ(message(), c.locked ? sj("患者データ入力後は行の挿入は出来ません") : "");
    ASSERT_TRUE(keys(F(3) + F(1)));
    EXPECT_EQ(get("VESKO020.dat"), c.locked ? master() : deleted);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Files, KansetuPatientCount,
    ::testing::Values(PatientCount{"NotThere", "", 0, false}, PatientCount{"AFile", "", 1, true},
                      PatientCount{"OpenRefused", "open:VESKO061.dat", 1, true},
                      PatientCount{"AFolder", "", 2, true}),
    [](const auto& info) { return std::string(info.param.name); });

// A stored master that the load could not open or read (an I/O error) is
// never overwritten by a save of the empty rows shown instead: f-1 repeats
// the load's message, and the next start that reads the master saves again.
// A master that merely ends early, or does not exist yet, is put right by
// the save.
class KansetuUnread : public Kansetu, public ::testing::WithParamInterface<UnreadLoad> {};

TEST_P(KansetuUnread, TheSaveNeverWritesOverRowsItDidNotRead) {
  put("VESKOkan.dat", "0");
  save_after_load(GetParam(), "VESKO020", "VESKO020.dat", master(), 28, HOME + "Knee" + F(1),
                  [](std::string& m) { m.replace(0, 16, "Knee            "); });
}

INSTANTIATE_TEST_SUITE_P(
    Loads, KansetuUnread,
    ::testing::Values(UnreadLoad{"OpenRefused", "open:VESKO020.dat:1", 3640, "関節マスターファイルのopen異常", true},
                      UnreadLoad{"SeekFails", "seek:VESKO020.dat:3", 3640, "関節マスターファイルが異常です", true},
                      UnreadLoad{"ReadFails", "read:VESKO020.dat:3", 3640, "関節マスターファイルが異常です", true},
                      UnreadLoad{"EndsEarly", "", 28 * 5 + 10, "関節マスターファイルが異常です", false},
                      UnreadLoad{"NotThere", "", -1, "関節マスターファイルのopen異常", false}),
    [](const auto& info) { return std::string(info.param.name); });

struct ReadFault {
  const char* rule;
  const char* message;
};
void PrintTo(const ReadFault& f, std::ostream* os) { *os << f.rule; }
class KansetuReadFault : public Kansetu, public ::testing::WithParamInterface<ReadFault> {};

TEST_P(KansetuReadFault, Message) {
  fault(GetParam().rule);
  open_editor();
  EXPECT_EQ(message(), sj(GetParam().message));
}

INSTANTIATE_TEST_SUITE_P(Faults, KansetuReadFault,
                         ::testing::Values(ReadFault{"open:VESKO020.dat", "関節マスターファイルのopen異常"},
                                           ReadFault{"seek:VESKO020.dat:3", "関節マスターファイルが異常です"},
                                           ReadFault{"read:VESKO020.dat:3", "関節マスターファイルが異常です"}));

class KansetuSaveFault : public Kansetu, public ::testing::WithParamInterface<ReadFault> {};

TEST_P(KansetuSaveFault, OldFileStays) {
  fault(GetParam().rule);
  open_editor();
  ASSERT_TRUE(keys("Knee" + F(1)));
  EXPECT_EQ(message(), sj(GetParam().message));
  EXPECT_EQ(bells(), 3u);
  EXPECT_EQ(get("VESKO020.dat"), master());
  // The rows stay, and f-1 may be pressed again.
  ASSERT_TRUE(keys(F(1)));
  EXPECT_EQ(saved(0).substr(0, 16), "Knee            ");
  EXPECT_EQ(saved(1), record(1));
}

INSTANTIATE_TEST_SUITE_P(
    Faults, KansetuSaveFault,
    ::testing::Values(ReadFault{"open:VESKO020.dat:2", "関節マスターファイルがopen異常です"},
                      ReadFault{"seek:VESKO020.dat:131", "関節マスターファイルがseek異常です"},
                      ReadFault{"write:VESKO020.dat:7", "関節マスターファイルがwrite異常です"},
                      ReadFault{"close:VESKO020.dat:2", "関節マスターファイルがwrite異常です"}));

}  // namespace
}  // namespace masters_test
