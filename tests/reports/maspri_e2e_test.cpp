// VESKO070 end to end: the six lists against a fixture of masters and
// patients, byte for byte as the printer receives them.
#include "tests/reports/reports_fixture.h"

namespace reports_e2e {
namespace {

std::string rule(int n) { return std::string(size_t(n), '-') + "\r\n"; }

class MasterPrinterTest : public ReportTest {
 protected:
  void SetUp() override {
    ReportTest::SetUp();
    write_basic("東京リハビリ病院", "鈴木一郎", '1');
    write_joints({{0, {"肩屈曲", '1', '1', "180"}},
                  {1, {"肩伸展", '1', '2', " 50"}},
                  {2, {"股関節伸展", '3', '2', " 15"}},
                  {3, {"股関節外旋外転角", '3', '5', " 45"}},
                  {4, {"A足趾屈曲伸展外B", '4', '1', " 60"}},
                  {5, {"範囲外", '8', '9', "90  "}}});
    write_codes("VESKO030.dat", {{"S002", "会社員", "1"}, {"    ", "", " "}, {"S001", "教員", "2"}});
    write_codes("VESKO040.dat", {{"D001", "骨折", "3"}});
    // No department table: its list prints 20 empty rows.
    Patient a = patient("P001", "C-100   ", "山田太郎", 0);
    a.reading = "ﾔﾏﾀﾞﾀﾛｳ    ";
    a.sex = "1";
    a.birth = "50/01/02";
    a.occupation = "S001";
    a.disease = "D999";
    a.department = "K001";
    a.doctor = "田中";
    a.onset = "93/12/01";
    a.inout = "1";
    a.admission = "94/01/05";
    a.comment = sjis_padded("右肩の可動域訓練", 60);
    Patient b = patient("P002", "C-200   ", "長谷川由美子花子", 1);
    b.occupation = "S002";
    b.disease = "D001";
    b.department = "K002";
    b.doctor = "A佐藤鈴木高橋田B";
    b.inout = "2";
    patients_ = {a, b};
    write_patients(patients_);
    write("VESKO080.dat", std::string(2 * records::kMeasurementBytes, '\0'));
  }
  // A comment as the registry stores it: 60 bytes (the fixture writes the
  // comment through sjis(), which leaves ASCII blanks as they are).
  static std::string sjis_padded(const std::string& utf8, size_t n) {
    return pc98::sjis_to_utf8(padded(utf8, n));
  }

  void open() {
    start();
    menu(7, "VESKO070");
  }

  static std::string kihon() {
    return printed("[ D.U.Z.of Morvantis ] 【基本マスター】\n\n病院・施設名 【") + padded("東京リハビリ病院", 40) +
           printed("】\n\n　　　個人名 【") + padded("鈴木一郎", 24) +
           printed("】\n\n　　使用漢字 【ＡＴＯＫ】\n\f");
  }

  static std::string kansetu() {
    std::string s = printed("[ D.U.Z.of Morvantis ] 【関節マスター】\n\n") +
                    printed(" №     関節運動名      肢別分類　 運動種    [正常値]\n") + rule(53);
    // Names right-aligned in 18 bytes, at most 14 of them; labels left in 8.
    s += printed("  1 " + std::string(4, ' ') + "肩屈曲        " + " 1 上肢　   1 屈曲系   [  180]\n");
    s += printed("  2 " + std::string(4, ' ') + "肩伸展        " + " 1 上肢　   2 伸展系   [   50]\n");
    // The third record: 3 and 下肢 with its ideographic space, 2 and 伸展系,
    // the three-character normal value right-aligned in 4.
    s += printed("  3 " + std::string(4, ' ') + "股関節伸展    " + " 3 下肢　   2 伸展系   [   15]\n");
    // 16 bytes of name: the first 14.
    s += printed("  4     股関節外旋外転 3 下肢　   5 外旋系   [   45]\n");
    // A cut through a double-byte character leaves that character out.
    s += printed("  5      A足趾屈曲伸展 4 足趾　   1 屈曲系   [   60]\n");
    // Codes outside the label tables: their number and blanks; the normal
    // value as stored, not right-justified.
    s += printed("  6 " + std::string(4, ' ') + "範囲外        " + " 8          9          [ 90  ]\n");
    for (int i = 7; i <= 130; ++i) {
      char n[8];
      std::snprintf(n, sizeof n, "%3d", i);
      s += std::string(n) + " " + std::string(18, ' ') + " 0 " + std::string(8, ' ') + " 0 " + std::string(8, ' ') +
           " [     ]\r\n";
    }
    return s + rule(53) + "\f";
  }

  static std::string code_list(const std::string& title, const std::string& header,
                               const std::vector<std::string>& used_rows) {
    std::string s = printed(title + "\n\n" + header + "\n") + rule(31);
    for (size_t i = used_rows.size(); i < 20; ++i) s += std::string(36, ' ') + "\r\n";
    for (const std::string& r : used_rows) s += printed(r + "\n");
    return s + rule(31) + "\f";
  }
  static std::string syokusyu() {
    // Sorted: the rows never filled, the blank code, then S001 and S002.
    return code_list("[ D.U.Z.of Morvantis ] 【職種マスター】", " CODE     職種名          分類",
                     {std::string(36, ' '), " S001   教員                2       ",
                      " S002   会社員              1       "});
  }
  static std::string byoumei() {
    return code_list("[ D.U.Z.of Morvantis ] 【病名マスター】", " CODE     病　名          分類",
                     {" D001   骨折                3       "});
  }
  static std::string jusinka() {
    return code_list("[ D.U.Z.of Morvantis ] 【受診科マスター】", " CODE    受診科名         分類", {});
  }

  static std::string kanja_header() { return printed("[ D.U.Z.of Morvantis ] 【患者マスター】\n\n") + rule(73); }
  static std::string kanja() {
    const std::string other = "  その他　　　　　";
    std::string s = kanja_header();
    s += printed("CODE:P001    ｶﾙﾃ№:C-100      ﾌﾘｶﾞﾅ: ﾔﾏﾀﾞﾀﾛｳ      \n");
    s += printed("【山田太郎      】 男性   生年月日:50/01/02 \n");
    s += printed("職種:  教員             病名:" + other + " 受診科:" + other + "\n");
    s += printed("主治医: 田中            発病月日:93/12/01  入院 入院月日:94/01/05\n");
    s += printed("［") + padded("右肩の可動域訓練", 60) + printed("］\n\n");
    // The name of 16 bytes cut to 14; an empty sex, reading and dates as
    // blanks; the doctor cut before the character that 14 bytes would divide.
    s += printed("CODE:P002    ｶﾙﾃ№:C-200      ﾌﾘｶﾞﾅ:              \n");
    s += printed("【長谷川由美子花】        生年月日:         \n");
    s += printed("職種:  会社員           病名:  骨折             受診科:" + other + "\n");
    s += printed("主治医:  A佐藤鈴木高橋  発病月日:          外来 入院月日:        \n");
    s += printed("［" + std::string(60, ' ') + "］\n\n");
    return s + rule(73) + "\f";
  }

  // The patient list printed after `damage` has changed the first record
  // of the patient file.
  std::string damaged_list(void (*damage)(records::PatientRecord&)) {
    std::string file = read("VESKO060.dat");
    records::PatientRecord r{};
    std::memcpy(&r, file.data(), sizeof r);
    damage(r);
    file.replace(0, sizeof r, bytes_of(r));
    write("VESKO060.dat", file);
    open();
    play("{DOWN}{DOWN}{DOWN}{DOWN}{DOWN}1{F1}{idle}");
    return printer();
  }

  std::vector<Patient> patients_;
};

// Every list chosen: the six lists in their order, each ending with its
// form feed; the cursor stays on the last field.
TEST_F(MasterPrinterTest, SixListsByteForByte) {
  open();
  // The last loader message stays: the department table has no file.
  EXPECT_EQ(message(), "受診科マスターファイルのopen異常");
  play("1{RET}1{RET}1{RET}1{RET}1{RET}1{F1}{idle}");
  std::string got = printer();
  EXPECT_EQ(got, kihon() + kansetu() + syokusyu() + byoumei() + jusinka() + kanja());
  // Each list on its own, for a readable failure.
  size_t at = 0;
  for (const std::string& list : {kihon(), kansetu(), syokusyu(), byoumei(), jusinka(), kanja()}) {
    EXPECT_EQ(got.substr(at, list.size()), list);
    at += list.size();
  }
  EXPECT_EQ(message(), "印刷は終了しました　　");
  EXPECT_EQ(run_->cursor_col(), 33);
  EXPECT_EQ(run_->cursor_row(), 13);
  render("vesko070-six-lists");
}

// A name whose last byte is a lead byte without its trail (41 42 83 00):
// it prints without that byte, at the width of the field, so the closing
// 】 stays whole.
TEST_F(MasterPrinterTest, NameEndingInALoneLeadByte) {
  const std::string list = damaged_list([](records::PatientRecord& r) { std::memcpy(r.name, "AB\x83\0", 4); });
  EXPECT_NE(list.find(printed("【            AB】 男性")), std::string::npos) << list;
}

// An in/outpatient field that starts with a line feed (0A 31): only blanks
// lead in a number, so the field reads 0 and prints four blanks.
TEST_F(MasterPrinterTest, InOutStartingWithALineFeed) {
  const std::string list = damaged_list([](records::PatientRecord& r) { std::memcpy(r.inout, "\n1", 2); });
  EXPECT_NE(list.find(printed("発病月日:93/12/01       入院月日:94/01/05\n")), std::string::npos) << list;
}

// The first start: no count file and no measurement file. The message, an
// empty VESKO080.dat afterwards, and a patient list without patients.
TEST_F(MasterPrinterTest, FirstStartCreatesTheEmptyMeasurementFile) {
  std::filesystem::remove(dir_.file(file_name("VESKO061.dat")));
  std::filesystem::remove(dir_.file(file_name("VESKO080.dat")));
  open();
  EXPECT_EQ(message(), "患者インデックスを新規作成します");
  ASSERT_TRUE(exists("VESKO080.dat"));
  EXPECT_EQ(read("VESKO080.dat"), "");
  EXPECT_FALSE(exists("VESKO061.dat"));
  play("{UP}{UP}{DOWN}{DOWN}{DOWN}{DOWN}{DOWN}1{F1}{idle}");
  EXPECT_EQ(printer(), kanja_header() + rule(73) + "\f");
  render("vesko070-no-patients");
}

// Without the count file an existing measurement file keeps its records.
TEST_F(MasterPrinterTest, ExistingMeasurementFileIsKept) {
  std::filesystem::remove(dir_.file(file_name("VESKO061.dat")));
  std::string before = read("VESKO080.dat");
  open();
  EXPECT_EQ(message(), "患者インデックスを新規作成します");
  EXPECT_EQ(read("VESKO080.dat"), before);
}

// No list chosen: the printer is opened and closed, nothing printed, both
// messages shown; f-1 on field 2 goes on to field 3.
TEST_F(MasterPrinterTest, NoChoicePrintsNothing) {
  open();
  play("{DOWN}{DOWN}{F1}{idle}");
  EXPECT_TRUE(std::filesystem::exists(dir_.file(pc98host::kDefaultPrinterName)));
  EXPECT_EQ(printer(), "");
  EXPECT_EQ(message(), "印刷は終了しました　　");
  EXPECT_EQ(run_->cursor_row(), 9);
}

// A '2' is refused: the message with three bells, the cursor stays, and
// f-1 does nothing while the field holds it.
TEST_F(MasterPrinterTest, TwoIsRefused) {
  open();
  uint32_t bells = run_->bells();
  play("2{RET}{idle}");
  EXPECT_EQ(message(), "0 1 を入力して下さい");
  EXPECT_EQ(run_->bells(), bells + 3);
  EXPECT_EQ(run_->cursor_row(), 3);
  play("{F1}{idle}");
  EXPECT_EQ(run_->cursor_row(), 3);
  EXPECT_FALSE(std::filesystem::exists(dir_.file(pc98host::kDefaultPrinterName)));
  // ↑ on field 0 stays; f-5 goes back to the menu once the field is mended.
  play("0{UP}{idle}");
  EXPECT_EQ(run_->cursor_row(), 3);
  play("{F5}{idle}");
  EXPECT_EQ(waiting(), "VESKO000");
}

// The moves over the six fields in one column: ↑ and ← to the previous
// field, ↓, →, RETURN, TAB and ESC to the next; never beyond the first or
// the last field.
TEST_F(MasterPrinterTest, MovesOverTheSixFields) {
  open();
  auto field = [&] { return (run_->cursor_row() - 3) / 2; };
  struct Step {
    const char* keys;
    int field;
  } steps[] = {
      {"{UP}", 0},   {"{LEFT}", 0}, {"{DOWN}", 1}, {"{RIGHT}", 2}, {"{RET}", 3}, {"{TAB}", 4},
      {"{ESC}", 5},  {"{DOWN}", 5}, {"{RET}", 5},  {"{UP}", 4},    {"{LEFT}", 3}, {"1{RIGHT}", 4},
      {"1{LEFT}", 3},
  };
  for (const Step& s : steps) {
    play(std::string(s.keys) + "{idle}");
    EXPECT_EQ(field(), s.field) << s.keys;
  }
}

// f-5 when the menu cannot be started: the loop goes on with the next field.
TEST_F(MasterPrinterTest, MenuKeyWithoutTheMenu) {
  pc98host::Options o = quiet();
  o.faults = {"exec:VESKO000:2+"};
  start(o);
  menu(7, "VESKO070");
  play("{F5}{idle}");
  EXPECT_EQ(waiting(), "VESKO070");
  EXPECT_EQ(run_->cursor_row(), 5);
}

// A count above the table's 101 slots: only the records that exist are
// stored and printed; the short file is reported.
TEST_F(MasterPrinterTest, CountAboveTheTable) {
  write_patients(patients_, "150");
  open();
  // The message covers the earlier one only as far as its own bytes go.
  EXPECT_EQ(message().rfind("患者マスターファイルが異常です", 0), 0u) << message();
  play("{DOWN}{DOWN}{DOWN}{DOWN}{DOWN}1{F1}{idle}");
  std::string list = printer();
  EXPECT_EQ(list.substr(0, kanja_header().size()), kanja_header());
  size_t codes = 0;
  for (size_t at = list.find("CODE:"); at != std::string::npos; at = list.find("CODE:", at + 1)) ++codes;
  EXPECT_EQ(codes, 2u);
}

// A count that is no number: the index message, as the other programs
// show it, and no patient in the list.
TEST_F(MasterPrinterTest, CountThatIsNoNumber) {
  write_patients(patients_, "abc");
  open();
  EXPECT_EQ(message(), "患者インデックスファイルが異常です");
  play("{DOWN}{DOWN}{DOWN}{DOWN}{DOWN}1{F1}{idle}");
  EXPECT_EQ(printer().find("CODE:"), std::string::npos);
}

// A printer file that cannot be written: the device error on the bottom
// row while the run waits; RETURN is the operator's answer to it, not a key
// of the program, whose print run then ends as usual and the cursor goes on
// to the next field.
TEST_F(MasterPrinterTest, PrinterDeviceErrorIsShownUntilAKey) {
  pc98host::Options o = quiet();
  o.printer_path = "/dev/full";
  start(o);
  menu(7, "VESKO070");
  play("1");
  print_into_device_error("VESKO070", "マスターファイル印刷中", "{RET}");
  EXPECT_EQ(message(), "印刷は終了しました　　");
  EXPECT_EQ(run_->cursor_row(), 5);
  EXPECT_EQ(waiting(), "VESKO070");
}

// The printer cannot be opened: three bells, the message on row 23,
// RETURN, the menu.
TEST_F(MasterPrinterTest, PrinterThatCannotBeOpened) {
  pc98host::Options o = quiet();
  o.faults = {"open:PRN"};
  start(o);
  menu(7, "VESKO070");
  play("1");
  uint32_t bells = run_->bells();
  play("{F1}{idle}");
  EXPECT_EQ(run_->bells(), bells + 3);
  EXPECT_EQ(run_->row(23), " プリンターの異常");
  EXPECT_EQ(message(), "マスターファイル印刷中");
  play("{RET}{idle}");
  EXPECT_EQ(waiting(), "VESKO000");
  EXPECT_EQ(printer(), "");
}

// The default printer file is a file of the data directory: a link there
// is not followed, the printer counts as one that cannot be opened.
TEST_F(MasterPrinterTest, APrinterFileThatIsALinkIsNotFollowed) {
  TempDataDir elsewhere;
  ASSERT_TRUE(elsewhere.write("printout", "kept"));
  std::filesystem::create_symlink(elsewhere.file("printout"), dir_.file("printer.out"));
  open();
  play("1{F1}{idle}");
  EXPECT_EQ(run_->row(23), " プリンターの異常");
  play("{RET}{idle}");
  EXPECT_EQ(waiting(), "VESKO000");
  EXPECT_EQ(elsewhere.read("printout"), "kept");
}

}  // namespace
}  // namespace reports_e2e
