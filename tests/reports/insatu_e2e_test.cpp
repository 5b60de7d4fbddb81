// VESKO090 end to end: a patient chosen, the tables chosen, f-1, and the
// printer file compared byte for byte with the tables as they must print.
#include "tests/reports/reports_fixture.h"

namespace reports_e2e {
namespace {

const std::string kRule = std::string(79, '-') + "\n";
const std::string kStars = "    *     *     *     *     *";

class TablePrinterTest : public ReportTest {
 protected:
  void SetUp() override {
    ReportTest::SetUp();
    write_basic("東京リハビリ病院", "鈴木一郎", '0');
    write_joints({{0, {"肩屈曲", '1', '1', "180"}},
                  {1, {"肩伸展", '1', '2', " 50"}},
                  {2, {"手関節背屈", '2', '2', " 70"}},
                  {3, {"股関節屈曲", '3', '1', "120"}},
                  {4, {"足背屈", '4', '1', " 20"}},
                  {5, {"頸部屈曲", '5', '1', " 60"}},
                  {6, {"外れ値", '7', '1', " 10"}},
                  {7, {"空白群", ' ', '1', " 10"}}});
    write_patients({patient("A001", "K-0001  ", "山田花子", 0), patient("B002", "K-0002  ", "佐藤一郎", 1)});
    // A001: dates in slots 0-2; row 0 left 999, 0 and -30, right 170 and 5.
    records::MeasurementRecord m = fresh("A001");
    date(m, 0, "94/04/01");
    date(m, 1, "94/05/01");
    date(m, 2, "94/06/01");
    m.left[1][0] = 0;
    m.left[2][0] = -30;
    m.right[0][0] = 170;
    m.right[1][0] = 5;
    // B002: a date in slot 1 only, which no block prints.
    records::MeasurementRecord n = fresh("B002");
    date(n, 1, "94/05/01");
    write("VESKO080.dat", bytes_of(m) + bytes_of(n));
  }

  // The table printer from the menu with the patient of `code` loaded.
  void open(const std::string& code) {
    start();
    menu(9, "VESKO090");
    play(code + "{RET}{idle}");
  }

  // One block of A001 (dates in slots 0-2) for group `label` with its rows.
  static std::string block(const std::string& label, const std::string& rows, const std::string& end,
                           const std::string& foot = footer()) {
    return printed("[ D.U.Z. of Morvantis ] " + label + " 関節可動域表  【K-0001   山田花子      】\n\n") +
           "94    94    94" + std::string(36, ' ') + "94    94    94" + std::string(12, ' ') + "\r\n" +
           printed("04/01 05/01 06/01" + std::string(13, ' ') + "関節運動名 正常値   04/01 05/01 06/01" +
                   std::string(12, ' ') + "\n") +
           printed(kRule) + printed(rows) + printed(kRule) + foot + printed(end);
  }
  static std::string footer() {
    return padded("[ 東京リハビリ病院", 42) + padded("  鈴木一郎", 26) + " ]";
  }
  static std::string row(const std::string& motion) { return kStars + " (" + motion + ")  " + kStars + "\n"; }

  static std::string group(int g) {
    switch (g) {
      case 1:
        return block("上肢",
                     "    *     0   -30     *     * ( 肩屈曲      180)    170     5     *     *     *\n" +
                         row(" 肩伸展       50"),
                     "\n\n\n\n\n\f");
      case 2:
        return block("手指", row(" 手関節背屈   70"), "\n\f");
      case 3:
        return block("下肢", row(" 股関節屈曲  120"), "\n\n\n\n\n\f");
      case 4:
        return block("足趾", row(" 足背屈       20"), "\n\n\f");
      default:
        return block("体幹等", row(" 頸部屈曲     60"), "\n\n\n\n\n\f");
    }
  }
};

// Every group's table of a patient dated in slots 0-2: block A with three
// dated columns, the value texts of 999, 0 and -30, the motion text
// right-aligned in its parentheses, each member's footer, empty lines and
// form feeds; printed in group order whatever order the choices were typed.
TEST_F(TablePrinterTest, EveryGroupsTableByteForByte) {
  open("A001");
  EXPECT_EQ(text(20, 2, 4), "A001");
  // From the last field up: 体幹等 first, 上肢 last.
  play("{DOWN}{DOWN}{DOWN}{DOWN}1{UP}{idle}1{UP}{idle}1{UP}{idle}1{UP}{idle}1{F1}{idle}");
  EXPECT_EQ(printer(), group(1) + group(2) + group(3) + group(4) + group(5));
  EXPECT_EQ(message(), "印刷終了");
  // The saved form is back: no patient, no choices; the cursor in the code field.
  EXPECT_EQ(run_->row(2), "    患者コード");
  EXPECT_EQ(run_->cursor_col(), 20);
  EXPECT_EQ(run_->cursor_row(), 2);
  render("vesko090-five-groups");

  // The choices stay: the next patient prints the same five tables again.
  play("A001{RET}{idle}{F1}{idle}");
  EXPECT_EQ(printer(), group(1) + group(2) + group(3) + group(4) + group(5) + group(1) + group(2) +
                           group(3) + group(4) + group(5));
}

// Without a date in slot 0 or 5 no block prints; groups 1, 3 and 5 still
// end their page, groups 2 and 4 print nothing; the date of slot 1 is not
// printed.
TEST_F(TablePrinterTest, NoDateInSlotsZeroAndFivePrintsOnlyPageEnds) {
  open("B002");
  play("1{RET}1{RET}1{RET}1{RET}1{F1}{idle}");
  EXPECT_EQ(printer(), "\f\f\f");
  render("vesko090-no-dates");
}

// '5' stays '5', a letter and a blank become '0'; only '1' selects.
TEST_F(TablePrinterTest, OnlyAOneSelectsATable) {
  open("A001");
  play("5{RET}{idle}a{RET}{idle}{HOME}{RET}{idle}1{F1}{idle}");
  EXPECT_EQ(printer(), group(4));
  // The screen before the print run showed 5, 0, 0: check through a new
  // patient, whose load reprints the choices.
  play("A001{RET}{idle}");
  EXPECT_EQ(text(33, 6, 1), "5");
  EXPECT_EQ(text(33, 8, 1), "0");
  EXPECT_EQ(text(33, 10, 1), "0");
  EXPECT_EQ(text(33, 12, 1), "1");
}

// Dates in slots 0 and 5: groups 1, 3 and 5 print both blocks on one page,
// groups 2 and 4 each block on a page of its own.
TEST_F(TablePrinterTest, SecondBlockFromSlotFive) {
  records::MeasurementRecord m = fresh("A001");
  date(m, 0, "94/04/01");
  date(m, 5, "95/01/10");
  m.left[5][2] = 45;
  m.right[9][2] = -5;
  write("VESKO080.dat", bytes_of(m));
  open("A001");
  play("{DOWN}1{F1}{idle}");
  auto head = [&](const std::string& y, const std::string& md) {
    return printed("[ D.U.Z. of Morvantis ] 手指 関節可動域表  【K-0001   山田花子      】\n\n") + y +
           std::string(24 + 24, ' ') + y + std::string(24, ' ') + "\r\n" +
           printed(md + std::string(25, ' ') + "関節運動名 正常値   " + md + std::string(24, ' ') + "\n") + printed(kRule);
  };
  std::string a = head("94", "04/01") + printed(kStars + " ( 手関節背屈   70)  " + kStars + "\n") + printed(kRule) +
                  footer() + "\r\n\f";
  std::string b = head("95", "01/10") +
                  printed("   45     *     *     *     * ( 手関節背屈   70)      *     *     *     *    -5\n") +
                  printed(kRule) + footer() + "\r\n\f";
  EXPECT_EQ(printer(), a + b);
  render("vesko090-two-blocks");
}

// A patient whose record cannot be read prints nothing of the patient
// loaded before it: its message stays in view and no block prints. One
// whose record is not on file yet (past the end of VESKO080.dat) has no
// measurements: nothing prints, and there is no error to show.
TEST_F(TablePrinterTest, UnreadableRecordPrintsNoOtherPatientsValues) {
  const struct {
    const char* fault;
    int32_t record_no;  // of B002
    const char* message;
  } cases[] = {{"read:VESKO080.dat:2", 1, "ＤＵＺファイルが異常です"}, {"", 7, ""}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.record_no);
    write_patients({patient("A001", "K-0001  ", "山田花子", 0), patient("B002", "K-0002  ", "佐藤一郎", c.record_no)});
    write(pc98host::kDefaultPrinterName, "");
    pc98host::Options o = quiet();
    if (*c.fault) o.faults = {c.fault};
    start(o);
    menu(9, "VESKO090");
    play("A001{RET}{idle}1{F3}{idle}B002{RET}{idle}");
    EXPECT_EQ(message(), c.message);
    EXPECT_NE(run_->row(2).find("B002      佐藤一郎"), std::string::npos) << run_->row(2);
    play("{F1}{idle}");
    EXPECT_EQ(printer(), "\f");
  }
}

// The printer cannot be opened: three bells, the message on row 23, a line
// read up to RETURN, then the menu; nothing printed, no closing message.
TEST_F(TablePrinterTest, PrinterThatCannotBeOpened) {
  pc98host::Options o = quiet();
  o.faults = {"open:PRN"};
  start(o);
  menu(9, "VESKO090");
  play("A001{RET}{idle}1");
  uint32_t bells = run_->bells();
  play("{F1}{idle}");
  EXPECT_EQ(run_->bells(), bells + 3);
  EXPECT_EQ(run_->row(23), " プリンターの異常");
  EXPECT_EQ(message(), "印刷中");
  // Both in the blinking reverse white of the print run.
  EXPECT_EQ(run_->attr(1, 23), run_->attr(1, 18));
  EXPECT_NE(run_->attr(1, 23), run_->attr(12, 6));
  EXPECT_EQ(waiting(), "VESKO090");
  play("{RET}{idle}");
  EXPECT_EQ(waiting(), "VESKO000");
  EXPECT_EQ(printer(), "");
}

// A printer that fails while the tables go out: the machine's device error
// on the bottom row while the run waits, with "印刷中" still on the message
// row; one key (not given to the program, so nothing is typed into the code
// field) puts the row back, and the print run ends as after a good print.
// The rest of the print is dropped.
TEST_F(TablePrinterTest, PrinterDeviceErrorIsShownUntilAKey) {
  struct Case {
    const char* what;
    std::string printer_path;
    std::vector<std::string> faults;
  } cases[] = {
      {"printer file that cannot be written", "/dev/full", {}},
      {"fault injected on the second write", "", {"write:PRN:2"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::filesystem::remove(dir_.file(pc98host::kDefaultPrinterName));
    pc98host::Options o = quiet();
    o.printer_path = c.printer_path;
    o.faults = c.faults;
    start(o);
    menu(9, "VESKO090");
    play("A001{RET}{idle}1");
    print_into_device_error("VESKO090", "印刷中", "x");
    EXPECT_EQ(message(), "印刷終了");
    EXPECT_EQ(run_->row(2), "    患者コード");
    EXPECT_EQ(run_->cursor_col(), 20);
    EXPECT_EQ(run_->cursor_row(), 2);
    EXPECT_EQ(waiting(), "VESKO090");
    // What reached the printer: nothing, or the first write alone.
    const std::string got = printer();
    if (c.faults.empty()) {
      EXPECT_EQ(got, "");
    } else {
      EXPECT_FALSE(got.empty());
      EXPECT_LT(got.size(), group(1).size());
      EXPECT_EQ(group(1).substr(0, got.size()), got);
    }
  }
}

// When the menu cannot be started after the printer failed, the program
// writes nothing to the device and goes on with the code entry.
TEST_F(TablePrinterTest, PrinterFailureWithoutTheMenu) {
  pc98host::Options o = quiet();
  o.faults = {"open:PRN", "exec:VESKO000:2+"};
  start(o);
  menu(9, "VESKO090");
  play("A001{RET}{idle}1{F1}{idle}{RET}{idle}");
  EXPECT_EQ(waiting(), "VESKO090");
  EXPECT_EQ(message(), "");
  EXPECT_EQ(printer(), "");
  EXPECT_EQ(run_->cursor_col(), 20);
  EXPECT_EQ(run_->cursor_row(), 2);
}

// f-5 when the menu cannot be started: in a choice field the next field,
// in the code field the search of what was typed.
TEST_F(TablePrinterTest, MenuKeyWithoutTheMenu) {
  pc98host::Options o = quiet();
  o.faults = {"exec:VESKO000:2+"};
  start(o);
  menu(9, "VESKO090");
  play("A001{RET}{idle}{F5}{idle}");
  EXPECT_EQ(waiting(), "VESKO090");
  EXPECT_EQ(run_->cursor_row(), 8);
  play("{F3}{idle}B002{F5}{idle}");
  EXPECT_EQ(waiting(), "VESKO090");
  EXPECT_NE(run_->row(2).find("B002      佐藤一郎"), std::string::npos) << run_->row(2);
  EXPECT_EQ(run_->cursor_row(), 8);
}

// No memory for the screen buffers: the message, RETURN, the menu; and
// when the menu cannot be started either, the program ends without them.
TEST_F(TablePrinterTest, NoMemoryForTheScreenBuffers) {
  pc98host::Options o = quiet();
  o.fail_alloc = true;
  start(o);
  menu(9, "VESKO090");
  EXPECT_EQ(message(), "メモリーが足りません");
  play("{RET}{idle}");
  EXPECT_EQ(waiting(), "VESKO000");

  o.faults = {"exec:VESKO000"};
  run_.reset();
  std::string err;
  run_ = Session::start("vesko090", {}, dir_.path(), o, &err);
  ASSERT_TRUE(run_) << err;
  idle();
  EXPECT_EQ(message(), "メモリーが足りません");
  play("{RET}");
  EXPECT_EQ(run_->wait_end(), 1);
}

// The name is shown whole on row 2 and cut to 14 bytes in the heading,
// never through a double-byte character.
TEST_F(TablePrinterTest, NameCutInTheHeading) {
  records::MeasurementRecord m = fresh("C003");
  date(m, 0, "94/04/01");
  write("VESKO080.dat", bytes_of(m));
  write_patients({patient("C003", "K-0003  ", "長谷川由美子花子", 0), patient("D004", "K-0004  ", "A佐藤鈴木高橋田B", 0)});
  open("C003");
  EXPECT_NE(run_->row(2).find("C003      長谷川由美子花子"), std::string::npos) << run_->row(2);
  play("{DOWN}1{F1}{idle}D004{RET}{idle}{F1}{idle}");
  std::string got = printer();
  EXPECT_EQ(got.find(printed("【K-0003   長谷川由美子花】\n")), got.find("\x81y"));
  EXPECT_NE(got.find(printed("【K-0004   A佐藤鈴木高橋】\n")), std::string::npos);
}

// The motion text keeps 12 bytes of the name: a double-byte character that
// the cut would divide is left out and a blank keeps the text's width.
TEST_F(TablePrinterTest, MotionTextNeverEndsInHalfACharacter) {
  write_joints({{9, {"A肩関節屈曲外転", '1', '1', "180"}}});
  open("A001");
  play("1{F1}{idle}");
  std::string got = printer();
  EXPECT_NE(got.find(printed(kStars + " ( A肩関節屈曲 180)  " + kStars + "\n")), std::string::npos) << got;
}

// The moves over the five fields: RETURN and ↓ down, ↑ up, ← never leaves
// its field, the last field keeps the cursor; f-3 takes another patient and
// comes back to the same field with the choices as they were; f-5 in the
// code field goes back to the menu.
TEST_F(TablePrinterTest, MovesAndKeys) {
  open("A001");
  auto field = [&] { return run_->cursor_row() == 0 ? -1 : (run_->cursor_row() - 6) / 2; };
  EXPECT_EQ(field(), 0);
  play("{UP}{idle}");
  EXPECT_EQ(field(), 0);
  play("{RET}{DOWN}{TAB}{idle}");
  EXPECT_EQ(field(), 3);
  play("{LEFT}{idle}");
  EXPECT_EQ(field(), 3);
  play("{RET}{idle}{RET}{idle}");
  EXPECT_EQ(field(), 4);
  play("1{UP}{UP}{idle}");
  EXPECT_EQ(field(), 2);
  play("{F3}{idle}");
  EXPECT_EQ(run_->cursor_row(), 2);
  play("B002{RET}{idle}");
  EXPECT_EQ(field(), 2);
  EXPECT_EQ(text(33, 14, 1), "1");
  play("{F1}{idle}");
  EXPECT_EQ(printer(), "\f");  // B002 has no date in slot 0 or 5
  play("{F5}{idle}");
  EXPECT_EQ(waiting(), "VESKO000");
}

// A code that is not found opens the list at the nearest code: after every
// code at the last patient alone, and for an empty code (four blanks) at
// the first. The second header row says nothing of ESC, and ESC takes the
// highlighted patient as RETURN does.
TEST_F(TablePrinterTest, PickListTakesThePatientWithReturnOrEsc) {
  start();
  menu(9, "VESKO090");
  play("Z{RET}{idle}");
  EXPECT_NE(run_->row(2).find("患者コード       選択中"), std::string::npos) << run_->row(2);
  EXPECT_NE(run_->row(1).find(" ↑,↓, ROLL-UP, DOWN"), std::string::npos) << run_->row(1);
  EXPECT_NE(run_->row(2).find("で選択"), std::string::npos) << run_->row(2);
  EXPECT_EQ(run_->row(2).find("ESC"), std::string::npos) << run_->row(2);
  EXPECT_NE(run_->row(3).find(" [B002] 佐藤一郎"), std::string::npos) << run_->row(3);
  EXPECT_EQ(run_->row(4).find("[A001]"), std::string::npos) << run_->row(4);
  play("{ESC}{idle}");
  EXPECT_NE(run_->row(2).find("B002      佐藤一郎"), std::string::npos) << run_->row(2);
  EXPECT_EQ(run_->row(3).find("B002"), std::string::npos) << run_->row(3);
  EXPECT_EQ(run_->cursor_row(), 6);

  play("{F3}{idle}{RET}{idle}");
  EXPECT_NE(run_->row(3).find(" [A001] 山田花子"), std::string::npos) << run_->row(3);
  EXPECT_NE(run_->row(4).find(" [B002] 佐藤一郎"), std::string::npos) << run_->row(4);
  play("{RET}{idle}");
  EXPECT_NE(run_->row(2).find("A001      山田花子"), std::string::npos) << run_->row(2);
  play("1{F1}{idle}");
  EXPECT_EQ(printer(), group(1));
}

// Without the basic master the joint master is not read either: no table
// has rows and the footer holds what was read of the basic master (nothing
// here). Without the joint master alone the footer is whole.
TEST_F(TablePrinterTest, MissingMastersPrintTablesWithoutRows) {
  struct Case {
    const char* basic;  // nullptr: no file
    bool joints;
    const char* message;
    bool whole_footer;
  } cases[] = {
      {nullptr, true, "基本マスターファイルの異常です", false},
      {"", true, "基本マスターファイルが異常です", false},
      {"keep", false, "関節マスターファイルのopen異常", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    std::filesystem::remove(dir_.file(pc98host::kDefaultPrinterName));
    if (c.basic == nullptr)
      std::filesystem::remove(dir_.file(file_name("VESKO010.dat")));
    else if (std::string(c.basic) != "keep")
      write("VESKO010.dat", c.basic);
    if (!c.joints) std::filesystem::remove(dir_.file(file_name("VESKO020.dat")));
    start();
    menu(9, "VESKO090");
    EXPECT_EQ(message(), c.message);
    play("A001{RET}{idle}1{F1}{idle}");
    EXPECT_EQ(printer(), block("上肢", "", "\n\n\n\n\n\f", c.whole_footer ? footer() : "[    ]"));
    write_basic("東京リハビリ病院", "鈴木一郎", '0');
  }
}

// A count file that is no number: the registry's index message, and no
// patient is found.
TEST_F(TablePrinterTest, CountThatIsNoNumber) {
  write("VESKO061.dat", "-1");
  start();
  menu(9, "VESKO090");
  EXPECT_EQ(message(), "患者インデックスファイルが異常です");
  play("A001{RET}{idle}");
  EXPECT_EQ(run_->row(2), "    患者コード      A001");
}

// An empty patient table: any code gives the bare form with the typed
// code, and f-1 prints only the page ends of groups 1, 3 and 5.
TEST_F(TablePrinterTest, NoPatients) {
  write("VESKO061.dat", "0");
  open("zz");
  EXPECT_EQ(run_->row(2), "    患者コード      zz");
  play("1{RET}1{RET}1{RET}1{RET}1{F1}{idle}");
  EXPECT_EQ(printer(), "\f\f\f");
}

}  // namespace
}  // namespace reports_e2e
