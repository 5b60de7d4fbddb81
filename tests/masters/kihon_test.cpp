// VESKO010, the basic-master editor, started from the menu.
#include "run_fixture.h"

namespace masters_test {
namespace {

class Kihon : public RunTest {
 protected:
  // From the menu to the basic-master editor.
  void open_editor() {
    start("VESKO000");
    ASSERT_TRUE(idle());
    ASSERT_TRUE(keys("1" + RET));
  }
  // A stored master: facility, person, choice.
  void stored(const std::string& facility, const std::string& person, char choice) {
    std::string rec(70, '\0');
    rec.replace(0, facility.size(), facility);
    rec.replace(42, person.size(), person);
    rec[68] = choice;
    put("VESKO010.dat", rec);
    put("VESKOkan.dat", std::string(1, choice));
  }
};

TEST_F(Kihon, FirstStartAsksForTheFrontEndUntilItIsValid) {
  open_editor();
  EXPECT_EQ(message(), sj("基本マスターファイルを新規作成します"));
  EXPECT_EQ(bells(), 3u);
  ASSERT_TRUE(keys("5" + RET));
  EXPECT_FALSE(has("VESKOkan.dat"));
  ASSERT_TRUE(keys("x" + RET));
  EXPECT_FALSE(has("VESKOkan.dat"));
  ASSERT_TRUE(keys("2" + RET));
  EXPECT_EQ(get("VESKOkan.dat"), "2");
  EXPECT_EQ(bells(), 3u);  // the prompt refuses without a message
  // Only the field being edited (the facility name) is yellow now.
  EXPECT_EQ(cells(27, 9, 1), "2");
  EXPECT_EQ(attr(27, 9), 0xE1);
  EXPECT_EQ(attr(27, 5), 0xC1);
  // The message stays until the first field is left.
  EXPECT_EQ(message(), sj("基本マスターファイルを新規作成します"));
  ASSERT_TRUE(keys(RET));
  EXPECT_EQ(message(), "");

  // f-5 goes back to the menu without the master; the next start asks again.
  ASSERT_TRUE(keys(F(5)));
  EXPECT_EQ(waiting(), "VESKO000");
  EXPECT_FALSE(has("VESKO010.dat"));
  ASSERT_TRUE(keys("1" + RET));
  EXPECT_EQ(message(), sj("基本マスターファイルを新規作成します"));
}

// ESC at the prompt keeps "0", which ends it; the field shows the "0".
TEST_F(Kihon, EscAtTheFirstStartPromptKeepsNone) {
  open_editor();
  ASSERT_TRUE(keys("7" + ESC));
  EXPECT_EQ(get("VESKOkan.dat"), "0");
  EXPECT_EQ(cells(27, 9, 1), "0");
}

// ESC keeps the text as it was, and the field shows that text, in white,
// over its whole length: nothing of what was typed stays on the screen.
TEST_F(Kihon, EscShowsTheTextAsItWas) {
  open_editor();
  ASSERT_TRUE(keys("2" + RET));
  ASSERT_TRUE(keys("Hospital" + ESC));
  EXPECT_EQ(cells(27, 5, 40), std::string(40, ' '));
  for (int c = 27; c < 67; ++c) EXPECT_EQ(attr(c, 5), 0xE1) << c;
  stored("Old", "Me", '1');
  ASSERT_TRUE(keys(F(5) + "1" + RET));
  ASSERT_TRUE(keys("Hospital" + ESC));
  EXPECT_EQ(cells(27, 5, 12), "Old         ");
  ASSERT_TRUE(keys(F(1)));
  EXPECT_EQ(get("VESKO010.dat").substr(0, 4), std::string("Old\0", 4));
}

TEST_F(Kihon, SaveWritesBothFilesAndGoesBackToTheMenu) {
  open_editor();
  ASSERT_TRUE(keys("2" + RET));
  ASSERT_TRUE(keys("Clinic" + F(1)));
  EXPECT_EQ(waiting(), "VESKO000");  // its form covers "登録しました" at once
  EXPECT_EQ(get("VESKOkan.dat"), "2");
  std::string rec = get("VESKO010.dat");
  ASSERT_EQ(rec.size(), 70u);
  EXPECT_EQ(rec.substr(0, 42), "Clinic" + std::string(34, ' ') + std::string(2, '\0'));
  // The personal name was never edited: a blank and a NUL, the rest zero.
  EXPECT_EQ(rec.substr(42, 26), " " + std::string(25, '\0'));
  EXPECT_EQ(rec.substr(68, 2), std::string("2\0", 2));

  // Read back on the next start: the texts stand in their fields.
  ASSERT_TRUE(keys("1" + RET));
  EXPECT_EQ(cells(27, 5, 40), "Clinic" + std::string(34, ' '));
  EXPECT_EQ(cells(27, 9, 1), "2");
}

// CTRL+L typed into the facility name is no character: the name is saved
// without it, so no form feed reaches the file (and from there the printer).
TEST_F(Kihon, ControlByteTypedIntoANameIsNotSaved) {
  open_editor();
  ASSERT_TRUE(keys("0" + RET));
  ASSERT_TRUE(keys("AB\x0c" "CD" + RET));
  EXPECT_EQ(cells(27, 5, 6), "ABCD  ");
  ASSERT_TRUE(keys(F(1)));
  EXPECT_EQ(waiting(), "VESKO000");
  EXPECT_EQ(get("VESKO010.dat").substr(0, 42), "ABCD" + std::string(36, ' ') + std::string(2, '\0'));
}

// A stored name that holds a bell and a line feed (a damaged file): the
// editor shows them as a cell each, rings nothing and writes nothing over
// the form's other rows, however often it redraws the field.
TEST_F(Kihon, StoredControlBytesStayInTheirCells) {
  stored("ABxyCD", "Me", '0');
  open_editor();
  const std::string form_row6 = cells(0, 6, 80), form_row4 = cells(0, 4, 80);
  ASSERT_TRUE(keys(F(5)));
  stored("AB\a\nCD", "Me", '0');
  ASSERT_TRUE(keys("1" + RET));
  EXPECT_EQ(bells(), 0u);
  ASSERT_TRUE(keys(RIGHT + RIGHT + RIGHT + LEFT));  // a redraw for every step
  EXPECT_EQ(bells(), 0u);
  EXPECT_EQ(cells(27, 5, 8), "AB\a\nCD  ");
  EXPECT_EQ(cells(0, 6, 80), form_row6);
  EXPECT_EQ(cells(0, 4, 80), form_row4);
}

TEST_F(Kihon, EditedNamesAreStoredBlankFilled) {
  stored("Old", "Me", '1');
  open_editor();
  EXPECT_EQ(cells(27, 5, 3), "Old");
  // ESC leaves the facility name as read and goes on to the personal name.
  ASSERT_TRUE(keys(ESC + "Dr. X" + RET + "3" + F(1)));
  std::string rec = get("VESKO010.dat");
  ASSERT_EQ(rec.size(), 70u);
  EXPECT_EQ(rec.substr(0, 4), std::string("Old\0", 4));  // not edited: as read
  EXPECT_EQ(rec.substr(42, 26), "Dr. X" + std::string(19, ' ') + std::string(2, '\0'));
  EXPECT_EQ(rec.substr(68, 2), std::string("3\0", 2));
  EXPECT_EQ(get("VESKOkan.dat"), "3");
}

TEST_F(Kihon, BadChoiceHoldsTheCursorAndRefusesTheKeys) {
  stored("A", "B", '0');
  open_editor();
  // RETURN on field 2 stays there; ↑ from field 2 goes to field 1.
  ASSERT_TRUE(keys(DOWN + DOWN + RET + "9" + F(1)));
  EXPECT_EQ(message(), sj("0 1 2 3 を入力して下さい"));
  EXPECT_EQ(attr(1, 18), 0x41);  // red
  EXPECT_EQ(get("VESKO010.dat").substr(68, 1), "0");
  ASSERT_TRUE(keys(UP));
  EXPECT_EQ(message(), sj("0 1 2 3 を入力して下さい"));
  ASSERT_TRUE(keys(F(5)));
  EXPECT_EQ(waiting(), "VESKO010");  // f-5 refused too
  // A valid digit, then ↑ twice reaches field 0: f-1 there saves.
  ASSERT_TRUE(keys("1" + UP + "Z" + UP));
  EXPECT_EQ(message(), "");
  ASSERT_TRUE(keys(F(1)));
  EXPECT_EQ(waiting(), "VESKO000");
  EXPECT_EQ(get("VESKO010.dat").substr(68, 1), "1");
  EXPECT_EQ(get("VESKO010.dat").substr(42, 1), "Z");
}

TEST_F(Kihon, AChangedChoiceAppliesToTheNextEditOfTheNames) {
  stored("A", "B", '0');
  front_end(pc98host::Fep::Atok5);
  open_editor();
  ASSERT_TRUE(keys(RET));  // the facility name, edited without a front end
  EXPECT_EQ(front_end_calls(), 0u);
  ASSERT_TRUE(keys(RET + "1" + UP));  // choice 1, then up to the personal name
  uint32_t before = front_end_calls();
  ASSERT_TRUE(keys(UP));  // the facility name again: ATOK on and off around it
  EXPECT_GT(front_end_calls(), before);
  EXPECT_EQ(get("VESKO010.dat")[68], '0');  // nothing saved yet
}

// f-5 when the menu cannot be started: the program ends, nothing saved.
TEST_F(Kihon, WithoutTheMenuTheProgramEnds) {
  stored("Old", "Me", '1');
  std::string old_rec = get("VESKO010.dat");
  fault("exec:VESKO000");
  start("VESKO010");
  ASSERT_TRUE(idle());
  ASSERT_TRUE(keys("New" + F(5)));
  EXPECT_EQ(waiting(), "");
  EXPECT_EQ(get("VESKO010.dat"), old_rec);
}

// Each file error of the program, once; a failed save leaves the old file
// whole and waits for a key before the menu comes back.
TEST_F(Kihon, UnreadableMaster) {
  put("VESKO010.dat", std::string(30, 'x'));
  put("VESKOkan.dat", "0");
  open_editor();
  EXPECT_EQ(message(), sj("基本マスターファイルが異常です"));
  EXPECT_EQ(bells(), 3u);
  EXPECT_EQ(cells(27, 9, 1), " ");  // nothing shown
  // A save writes the start texts over it; nothing of the short record stays.
  ASSERT_TRUE(keys(F(1)));
  std::string rec = get("VESKO010.dat");
  ASSERT_EQ(rec.size(), 70u);
  EXPECT_EQ(rec.substr(0, 42), std::string(40, ' ') + std::string(2, '\0'));
  EXPECT_EQ(rec.substr(42), " " + std::string(25, '\0') + std::string("0\0", 2));
}

// A master that is a link to a file elsewhere is neither read nor saved
// through: the editor starts as without a master, the file the link points
// to stays as it was, and the save tells its error as for any file it
// cannot open.
TEST_F(Kihon, AMasterThatIsALinkLeadsNowhere) {
  stored("Old", "Me", '1');
  pc98host::TempDataDir elsewhere;
  const fs::path rec = find("VESKO010.dat");
  fs::rename(rec, elsewhere.file("VESKO010.dat"));
  fs::create_symlink(elsewhere.file("VESKO010.dat"), rec);
  const std::string old_rec = elsewhere.read("VESKO010.dat").value_or("");
  open_editor();
  EXPECT_EQ(message(), sj("基本マスターファイルを新規作成します"));  // as for no master
  ASSERT_TRUE(keys("2" + RET));
  ASSERT_TRUE(keys("New" + F(1)));
  EXPECT_EQ(message(), sj("基本マスター新規作成"));
  EXPECT_EQ(waiting(), "VESKO010");
  EXPECT_EQ(elsewhere.read("VESKO010.dat"), old_rec);
  EXPECT_TRUE(fs::is_symlink(rec));
}

TEST_F(Kihon, ReadFault) {
  stored("A", "B", '0');
  fault("read:VESKO010.dat");
  open_editor();
  EXPECT_EQ(message(), sj("基本マスターファイルが異常です"));
}

TEST_F(Kihon, ChoiceFileCannotBeCreatedAtTheFirstStart) {
  fault("open:VESKOkan.dat");
  open_editor();
  ASSERT_TRUE(keys("1" + RET));
  // In place of the first-start message, which was longer: nothing of it stays.
  EXPECT_EQ(message(), sj("ファイルｏｐｅｎ異常"));
  EXPECT_EQ(bells(), 6u);
  EXPECT_FALSE(has("VESKOkan.dat"));
  EXPECT_EQ(waiting(), "VESKO010");  // the editor goes on
}

struct SaveFault {
  const char* rule;
  const char* message;
};
void PrintTo(const SaveFault& f, std::ostream* os) { *os << f.rule; }

class KihonSaveFault : public Kihon, public ::testing::WithParamInterface<SaveFault> {};

TEST_P(KihonSaveFault, OldFilesStayAndTheMessageWaitsForAKey) {
  stored("Old", "Me", '1');
  std::string old_rec = get("VESKO010.dat");
  fault(GetParam().rule);
  open_editor();
  ASSERT_TRUE(keys("New" + TAB + TAB + "2" + F(1)));
  EXPECT_EQ(message(), sj(GetParam().message));
  EXPECT_EQ(waiting(), "VESKO010");
  EXPECT_EQ(get("VESKO010.dat"), old_rec);
  ASSERT_TRUE(keys(F(1)));  // any key, a special key whole
  EXPECT_EQ(waiting(), "VESKO000");
  EXPECT_EQ(cells(46, 14, 2), "  ");  // nothing of the key reached the menu
}

INSTANTIATE_TEST_SUITE_P(
    Faults, KihonSaveFault,
    ::testing::Values(SaveFault{"open:VESKOkan.dat", "ファイルｏｐｅｎ異常"},
                      SaveFault{"write:VESKOkan.dat", "ファイルｏｐｅｎ異常"},
                      // the first open of VESKO010.dat is the read at start
                      SaveFault{"open:VESKO010.dat:2", "基本マスター新規作成"},
                      SaveFault{"write:VESKO010.dat", "基本マスターファイルに書けません"},
                      SaveFault{"close:VESKO010.dat:2", "基本マスターファイルに書けません"}));

}  // namespace
}  // namespace masters_test
