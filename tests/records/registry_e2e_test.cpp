// The patient registry VESKO060 as the operator uses it: started from the
// menu on the headless machine, driven by keys, its screen and files read.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "registry_fixture.h"

namespace {

using namespace registry_test;
using pc98::Key;
using records::PatientRecord;

constexpr int kMsg = 18;

std::string nul_padded(const std::string& sjis, size_t width) {
  std::string s = sjis;
  s.resize(width, '\0');
  return s;
}
std::string field_bytes(const char* f, size_t width) { return std::string(f, width); }

class RegistryTest : public ::testing::Test, public Registry {};

// The road of one request: the first start, a first patient typed with a
// full-width code, its code-table names looked up, f-1, and every byte of
// what it stored.
TEST_F(RegistryTest, FirstPatientOnAFirstStart) {
  masters();
  ASSERT_TRUE(start());
  EXPECT_EQ(message(), " 患者インデックスを新規作成します");
  ASSERT_TRUE(file("VESKO080.dat"));
  EXPECT_EQ(*file("VESKO080.dat"), "");
  EXPECT_FALSE(file("VESKO061.dat"));
  const uint32_t bells = run->bells();
  EXPECT_EQ(bells, 3u);

  // No patient exists: the typed code begins a new patient at once.
  ASSERT_TRUE(code("Ａ００１"));
  EXPECT_EQ(field(2, 20), "A001");
  EXPECT_EQ(text(51, 1, 24), "                        ");  // no pick list
  EXPECT_EQ(message(), "");
  ASSERT_TRUE(enter("K-12"));
  ASSERT_TRUE(enter("ﾔﾏﾀﾞ ﾀﾛｳ"));
  ASSERT_TRUE(enter("山田　太郎"));
  ASSERT_TRUE(enter("1"));
  EXPECT_EQ(text(17, 6, 4), "男性");
  ASSERT_TRUE(enter("40/05/12"));
  ASSERT_TRUE(enter("S1"));
  EXPECT_EQ(text(24, 8, 16), "会社員          ");
  // An unknown disease code opens the table's pick list at the nearest code.
  ASSERT_TRUE(enter("D15"));
  EXPECT_EQ(text(51, 1, 24), " ↑,↓,ROLL-UP,ROLL-DOWN");
  EXPECT_EQ(text(51, 2, 24), " <\u21b5で選択              ");
  EXPECT_EQ(text(51, 3, 24), " [D2  ] 腰痛症          ");
  EXPECT_EQ(text(51, 4, 24), " [D3  ] 脳梗塞          ");
  EXPECT_EQ(text(51, 5, 24), "                        ");
  EXPECT_EQ(run->attr(16, 9), 0xC7);  // the marker: yellow, blinking, reverse
  ASSERT_TRUE(key(Key::Down));
  ASSERT_TRUE(key(Key::Esc));  // ESC takes the highlighted entry here
  EXPECT_EQ(text(51, 1, 24), "                        ");
  EXPECT_EQ(field(9, 8), "D3");
  EXPECT_EQ(text(24, 9, 16), "脳梗塞          ");
  ASSERT_TRUE(enter("Ｋ１"));
  EXPECT_EQ(field(10, 8), "K1");
  EXPECT_EQ(text(24, 10, 16), "整形外科        ");
  ASSERT_TRUE(enter("佐藤"));
  ASSERT_TRUE(enter("94/04/01"));
  ASSERT_TRUE(enter("2"));
  EXPECT_EQ(text(17, 13, 4), "外来");
  ASSERT_TRUE(enter(" "));  // no admission date
  ASSERT_TRUE(type("右肩関節周囲炎"));
  ASSERT_TRUE(key(Key::F1));
  EXPECT_EQ(run->bells(), bells);
  EXPECT_EQ(field(2, 20), "");  // the form is empty again
  EXPECT_EQ(text(24, 8, 16), "                ");

  EXPECT_EQ(file("VESKO081.dat"), "1");
  EXPECT_EQ(file("VESKO061.dat"), "1");
  const std::string duz = file("VESKO080.dat").value_or("");
  ASSERT_EQ(duz.size(), 5306u);
  EXPECT_EQ(duz.substr(0, 6), std::string("A001\0\0", 6));
  EXPECT_EQ(duz.substr(6, 100), std::string(100, '\0'));
  for (int i = 0; i < 2600; ++i) {
    int16_t v;
    std::memcpy(&v, duz.data() + 106 + 2 * i, 2);
    ASSERT_EQ(v, 999) << i;
  }
  const std::string rec = file("VESKO060.dat").value_or("");
  ASSERT_EQ(rec.size(), 178u);
  PatientRecord r;
  std::memcpy(&r, rec.data(), sizeof r);
  using pc98::sj;
  EXPECT_EQ(field_bytes(r.code, 6), std::string("A001\0\0", 6));
  EXPECT_EQ(field_bytes(r.chart_no, 10), nul_padded("K-12    ", 10));
  EXPECT_EQ(field_bytes(r.reading, 12), nul_padded(std::string(sj("ﾔﾏﾀﾞ ﾀﾛｳ")) + "   ", 12));
  EXPECT_EQ(field_bytes(r.name, 16), std::string(sj("山田　太郎")) + "      ");  // no terminator
  EXPECT_EQ(field_bytes(r.sex, 2), std::string("1\0", 2));
  EXPECT_EQ(field_bytes(r.birth_date, 10), nul_padded("40/05/12", 10));
  EXPECT_EQ(field_bytes(r.occupation_code, 6), nul_padded("S1  ", 6));
  EXPECT_EQ(field_bytes(r.disease_code, 6), nul_padded("D3  ", 6));
  EXPECT_EQ(field_bytes(r.department_code, 6), nul_padded("K1  ", 6));
  EXPECT_EQ(field_bytes(r.doctor, 16), std::string(sj("佐藤")) + std::string(12, ' '));
  EXPECT_EQ(field_bytes(r.onset_date, 10), nul_padded("94/04/01", 10));
  EXPECT_EQ(field_bytes(r.inout, 2), std::string("2\0", 2));
  EXPECT_EQ(field_bytes(r.admission_date, 10), nul_padded("        ", 10));
  EXPECT_EQ(field_bytes(r.comment, 62), nul_padded(std::string(sj("右肩関節周囲炎")) + std::string(46, ' '), 62));
  EXPECT_EQ(r.record_no(), 0);

  // The patient is found again by its code typed short and half width.
  ASSERT_TRUE(code("A001"));
  EXPECT_EQ(field(5, 16), "山田　太郎");
  EXPECT_EQ(text(24, 9, 16), "脳梗塞          ");
  ASSERT_TRUE(key(Key::F5));
  EXPECT_EQ(run->waiting_program(), "VESKO000");
}

// More patients: one that sorts before all others, a lookup through the
// patient pick list with its paging, ESC for a new patient.
TEST_F(RegistryTest, PickListPagesAndEscBeginsANewPatient) {
  masters();
  std::vector<Patient> ps;
  for (int i = 0; i < 14; ++i) {
    char code[16];
    std::snprintf(code, sizeof code, "B%03d", 10 * i);
    ps.push_back({.code = code, .name = "患者" + std::to_string(i), .record_no = i});
  }
  store(ps, 14);
  ASSERT_TRUE(start());
  EXPECT_EQ(message(), "");

  ASSERT_TRUE(code("B055"));
  EXPECT_EQ(text(15, 2, 8), " 選択中 ");
  EXPECT_EQ(text(51, 1, 24), " ↑,↓, ROLL-UP, DOWN   ");
  EXPECT_EQ(text(51, 2, 24), " <\u21b5で選択， ESCでｷｬﾝｾﾙ ");
  EXPECT_EQ(text(51, 3, 24), " [B060] 患者6           ");
  EXPECT_EQ(text(51, 8, 24), " [B110] 患者11          ");
  EXPECT_EQ(run->attr(16, 2), 0xC7);  // the marker blinks, the header does not
  EXPECT_EQ(run->attr(51, 1), 0xA5);
  EXPECT_EQ(run->attr(74, 2), 0xA5);
  EXPECT_EQ(run->attr(51, 3), 0xC5);  // highlight: yellow reverse
  EXPECT_EQ(run->attr(51, 4), 0x65);  // the other rows magenta reverse
  // Function keys and TAB do not close the list; typing does nothing.
  ASSERT_TRUE(key(Key::F1));
  ASSERT_TRUE(key(Key::Tab));
  ASSERT_TRUE(type("x"));
  EXPECT_EQ(text(51, 3, 24), " [B060] 患者6           ");
  ASSERT_TRUE(key(Key::Right));  // pages at once, also after typing
  EXPECT_EQ(text(51, 3, 24), " [B120] 患者12          ");
  EXPECT_EQ(text(51, 4, 24), " [B130] 患者13          ");
  EXPECT_EQ(text(51, 5, 24), "                        ");
  ASSERT_TRUE(key(Key::RollDown));  // nothing more forward
  EXPECT_EQ(text(51, 3, 24), " [B120] 患者12          ");
  ASSERT_TRUE(key(Key::Down));
  ASSERT_TRUE(key(Key::Down));  // the last record: nothing
  EXPECT_EQ(run->attr(51, 4), 0xC5);
  ASSERT_TRUE(key(Key::RollUp));
  EXPECT_EQ(text(51, 3, 24), " [B060] 患者6           ");
  ASSERT_TRUE(key(Key::Left));
  EXPECT_EQ(text(51, 3, 24), " [B000] 患者0           ");
  ASSERT_TRUE(key(Key::Up));
  ASSERT_TRUE(key(Key::Up));  // top row, first record: nothing
  EXPECT_EQ(run->attr(51, 3), 0xC5);
  ASSERT_TRUE(key(Key::Return));
  EXPECT_EQ(field(2), "B000");
  EXPECT_EQ(field(5), "患者0");
  EXPECT_EQ(text(51, 1, 24), "                        ");

  // ESC: a new patient with the typed code; the form empty but for it.
  ASSERT_TRUE(key(Key::Up));
  ASSERT_TRUE(run->key(Key::HomeClr));
  ASSERT_TRUE(code("A9"));
  EXPECT_EQ(text(51, 3, 24), " [B000] 患者0           ");
  ASSERT_TRUE(key(Key::Esc));
  EXPECT_EQ(field(2), "A9");
  EXPECT_EQ(field(5), "");
  EXPECT_EQ(text(51, 1, 24), "                        ");
  ASSERT_TRUE(enter("X"));
  ASSERT_TRUE(key(Key::Down));
  ASSERT_TRUE(type("新患者"));
  ASSERT_TRUE(key(Key::F1));
  auto stored = patients();
  ASSERT_EQ(stored.size(), 15u);
  EXPECT_STREQ(stored[0].code, "A9  ");  // sorted before all others
  EXPECT_EQ(stored[0].record_no(), 14);
  EXPECT_STREQ(stored[1].code, "B000");
  EXPECT_EQ(file("VESKO061.dat"), "15");
  EXPECT_EQ(file("VESKO081.dat"), "15");
  EXPECT_EQ(file("VESKO080.dat")->size(), 15u * 5306);
  // A code greater than every code: the last record alone.
  ASSERT_TRUE(code("Z"));
  EXPECT_EQ(text(51, 3, 24), " [B130] 患者13          ");
  EXPECT_EQ(text(51, 4, 24), "                        ");
}

// An update keeps the record number and writes no measurement record;
// f-1 right after typing a stored code registers nothing twice.
TEST_F(RegistryTest, UpdateAndCodesStayUnique) {
  masters();
  store({{.code = "C001", .name = "一郎", .disease = "Q7", .record_no = 4},
         {.code = "C002", .name = "二郎", .record_no = 2}},
        7);
  dir.write("VESKO080.dat", std::string(7 * 5306, 'm'));
  ASSERT_TRUE(start());
  ASSERT_TRUE(code("c001"));  // not found: list
  ASSERT_TRUE(key(Key::Esc));
  ASSERT_TRUE(key(Key::Up));
  ASSERT_TRUE(run->key(Key::HomeClr));
  ASSERT_TRUE(code("C001"));
  EXPECT_EQ(field(5), "一郎");
  EXPECT_EQ(text(24, 9, 16), "その他　　　　　");  // a disease code not in the table
  ASSERT_TRUE(key(Key::Down));
  ASSERT_TRUE(key(Key::Down));
  ASSERT_TRUE(run->key(Key::HomeClr));
  ASSERT_TRUE(type("一郎太"));
  ASSERT_TRUE(key(Key::F1));
  auto stored = patients();
  ASSERT_EQ(stored.size(), 2u);
  EXPECT_EQ(std::string(stored[0].name, 6), pc98::sj("一郎太"));
  EXPECT_EQ(stored[0].record_no(), 4);
  EXPECT_STREQ(stored[0].disease_code, "Q7  ");  // as a lookup leaves a code
  EXPECT_EQ(file("VESKO081.dat"), "7");
  EXPECT_EQ(*file("VESKO080.dat"), std::string(7 * 5306, 'm'));

  // A stored code typed and saved at once, without its lookup: refused.
  const std::string before = *file("VESKO060.dat");
  ASSERT_TRUE(type("C002"));
  ASSERT_TRUE(key(Key::F1));
  EXPECT_EQ(message(), " その CODE は存在します");
  EXPECT_EQ(run->attr(1, kMsg), 0x41);  // red
  // Nor may a patient chosen by a lookup take another's code.
  ASSERT_TRUE(run->key(Key::HomeClr));
  ASSERT_TRUE(code("C001"));
  ASSERT_TRUE(key(Key::Up));
  ASSERT_TRUE(run->key(Key::HomeClr));
  ASSERT_TRUE(type("Ｃ００２"));
  ASSERT_TRUE(key(Key::F1));
  EXPECT_EQ(message(), " その CODE は存在します");
  EXPECT_EQ(*file("VESKO060.dat"), before);
  // An empty code or one that starts with a blank cannot be saved.
  ASSERT_TRUE(run->key(Key::HomeClr));
  ASSERT_TRUE(key(Key::F1));
  EXPECT_EQ(message(), " そのコードでは登録できません");
  ASSERT_TRUE(type(" X"));
  ASSERT_TRUE(key(Key::F1));
  EXPECT_EQ(message(), " そのコードでは登録できません");
  EXPECT_EQ(*file("VESKO060.dat"), before);

  // A patient shown after another shows nothing of the other's.
  ASSERT_TRUE(run->key(Key::HomeClr));
  ASSERT_TRUE(code("C001"));
  EXPECT_EQ(field(9, 8), "Q7");
  ASSERT_TRUE(key(Key::Up));
  ASSERT_TRUE(run->key(Key::HomeClr));
  ASSERT_TRUE(code("C002"));
  EXPECT_EQ(field(5), "二郎");
  EXPECT_EQ(field(9, 8), "");
}

// Stored texts that fill their whole record field, with no terminator
// (a file damaged or written elsewhere), are shown within the form's
// fields and saved back no longer than the fields take.
TEST_F(RegistryTest, RecordFieldsWithoutTerminators) {
  masters();
  PatientRecord r;
  std::memset(&r, 'x', sizeof r);
  std::memcpy(r.code, "T001\0", 6);
  r.set_record_no(0);
  dir.write("VESKO060.dat", std::string(reinterpret_cast<const char*>(&r), sizeof r));
  dir.write("VESKO061.dat", "1");
  dir.write("VESKO081.dat", "1");
  dir.write("VESKO080.dat", std::string(5306, 'm'));
  ASSERT_TRUE(start());
  ASSERT_TRUE(code("T001"));
  EXPECT_EQ(text(15, 15, 62), std::string(60, 'x') + "  ");
  for (int row = 2; row <= 15; ++row) EXPECT_EQ(text(15, row, 1), row == 2 ? "T" : "x") << row;
  // The form still works: back to field 0, the code shown where it was.
  ASSERT_TRUE(key(Key::F1));
  EXPECT_EQ(run->cursor_col(), 15);
  EXPECT_EQ(run->cursor_row(), 2);
  auto stored = patients();
  ASSERT_EQ(stored.size(), 1u);
  EXPECT_STREQ(stored[0].code, "T001");
  EXPECT_LE(strnlen(stored[0].comment, sizeof stored[0].comment), 61u);
}

// Deleting: f-3 with nobody chosen clears the form; N keeps the patient,
// Y deletes it; the last patient leaves empty files behind.
TEST_F(RegistryTest, DeletionAskedNThenY) {
  masters();
  store({{.code = "D001", .name = "甲", .record_no = 0}, {.code = "D002", .name = "乙", .record_no = 1}}, 2);
  ASSERT_TRUE(start());
  ASSERT_TRUE(enter("ZZ"));  // list at the last record
  ASSERT_TRUE(key(Key::Esc));
  ASSERT_TRUE(enter("K9"));
  ASSERT_TRUE(key(Key::F3));  // nobody chosen: fields cleared
  EXPECT_EQ(field(2), "");
  EXPECT_EQ(field(3), "");
  EXPECT_EQ(patients().size(), 2u);

  ASSERT_TRUE(code("D001"));
  ASSERT_TRUE(key(Key::F3));
  EXPECT_EQ(text(1, kMsg, 52), "甲" + std::string(14, ' ') + "さんのデータを削除します (Y/N)     N");
  ASSERT_TRUE(enter("x"));  // asked again
  EXPECT_EQ(text(17, kMsg, 30), "さんのデータを削除します (Y/N)");
  ASSERT_TRUE(enter("n"));
  EXPECT_EQ(message(), "");
  EXPECT_EQ(field(5), "甲");  // still chosen
  EXPECT_EQ(patients().size(), 2u);
  ASSERT_TRUE(key(Key::F3));
  ASSERT_TRUE(enter("Y"));
  EXPECT_EQ(field(2), "");
  auto stored = patients();
  ASSERT_EQ(stored.size(), 1u);
  EXPECT_STREQ(stored[0].code, "D002");
  EXPECT_EQ(file("VESKO061.dat"), "1");
  EXPECT_EQ(file("VESKO081.dat"), "2");
  EXPECT_EQ(file("VESKO080.dat")->size(), 2u * 5306);  // its record stays

  ASSERT_TRUE(code("D002"));
  ASSERT_TRUE(key(Key::F3));
  ASSERT_TRUE(enter("ﾝ"));
  EXPECT_EQ(file("VESKO060.dat"), "");
  EXPECT_EQ(file("VESKO061.dat"), "0");
  // With the table empty a typed code begins a new patient at once.
  ASSERT_TRUE(code("D001"));
  EXPECT_EQ(text(51, 1, 24), "                        ");
  EXPECT_EQ(field(2), "D001");
}

// Every answer the question takes, the kana-mode keys included, and what
// each does.
TEST_F(RegistryTest, DeletionAnswers) {
  struct Case {
    const char* answer;
    bool deleted;
  } cases[] = {{"y", true}, {"Y", true}, {"ﾝ", true}, {"N", false}, {"n", false}, {"ﾐ", false}, {"", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.answer);
    Registry r;
    r.masters();
    r.store({{.code = "D001", .name = "甲", .record_no = 0}, {.code = "D002", .name = "乙", .record_no = 1}}, 2);
    ASSERT_TRUE(r.start());
    ASSERT_TRUE(r.code("D002") && r.key(Key::F3));
    ASSERT_TRUE(r.enter(c.answer));
    EXPECT_EQ(r.message(), "");  // answered: not asked again
    EXPECT_EQ(r.patients().size(), c.deleted ? 1u : 2u);
    EXPECT_EQ(r.field(5), c.deleted ? "" : "乙");
  }
}

// 100 patients: the standing message, the refused 101st, a changed one saved.
TEST_F(RegistryTest, HundredPatientLimit) {
  masters();
  std::vector<Patient> ps;
  for (int i = 0; i < 100; ++i) {
    char code[16];
    std::snprintf(code, sizeof code, "%04d", i);
    ps.push_back({.code = code, .name = "N" + std::to_string(i), .record_no = i});
  }
  store(ps, 100);
  ASSERT_TRUE(start());
  EXPECT_EQ(message(), " これ以上の新規登録は出来ません");
  EXPECT_EQ(run->attr(1, kMsg), 0xE1);
  ASSERT_TRUE(code("A000"));
  ASSERT_TRUE(key(Key::Esc));
  EXPECT_EQ(message(), " これ以上の新規登録は出来ません");  // shown again before the edit
  const uint32_t bells = run->bells();
  ASSERT_TRUE(key(Key::F1));
  EXPECT_EQ(message(), " いらないデータを削除して下さい");
  EXPECT_EQ(run->attr(1, kMsg), 0x41);
  EXPECT_EQ(run->bells(), bells + 3);
  EXPECT_EQ(patients().size(), 100u);
  EXPECT_EQ(file("VESKO081.dat"), "100");
  ASSERT_TRUE(run->key(Key::HomeClr));
  ASSERT_TRUE(code("0042"));
  EXPECT_EQ(message(), " これ以上の新規登録は出来ません");
  ASSERT_TRUE(type("K42"));
  ASSERT_TRUE(key(Key::F1));
  auto stored = patients();
  ASSERT_EQ(stored.size(), 100u);
  EXPECT_STREQ(stored[42].chart_no, "K42     ");
  EXPECT_EQ(stored[42].record_no(), 42);
}

// The field checks: the '1'/'2' fields before any key, the date tests after
// f-1, f-3 and f-5.
TEST_F(RegistryTest, FieldChecks) {
  masters();
  ASSERT_TRUE(start());
  ASSERT_TRUE(code("E1"));
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(key(Key::Return));
  ASSERT_TRUE(enter("3"));
  EXPECT_EQ(message(), " 1 2 を入力して下さい");
  EXPECT_EQ(run->cursor_row(), 6);
  ASSERT_TRUE(key(Key::F1));  // the check comes first: nothing saved
  EXPECT_EQ(message(), " 1 2 を入力して下さい");
  EXPECT_FALSE(file("VESKO060.dat"));
  ASSERT_TRUE(enter("2"));
  EXPECT_EQ(text(17, 6, 4), "女性");
  struct Case {
    const char* typed;
    const char* msg;
  } cases[] = {
      {"94.4.01", " YY/MM/DD の形で入力して下さい  例： 94/04/01"},
      {"94/02/29", " 日付がおかしいようです"},
      {"94/13/01", " 日付がおかしいようです"},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(run->key(Key::HomeClr));
    ASSERT_TRUE(enter(c.typed));
    EXPECT_EQ(message(), c.msg) << c.typed;
    EXPECT_EQ(run->cursor_row(), 7) << c.typed;
  }
  ASSERT_TRUE(run->key(Key::HomeClr));
  ASSERT_TRUE(enter("94.4.01"));
  EXPECT_EQ(run->attr(37, kMsg), 0xE1);  // the example in white
  EXPECT_EQ(run->attr(1, kMsg), 0x41);
  ASSERT_TRUE(run->key(Key::HomeClr));
  ASSERT_TRUE(enter("96/02/29"));
  EXPECT_EQ(message(), "");
  ASSERT_TRUE(key(Key::F1));

  // A first blank: no date, whatever follows.
  ASSERT_TRUE(code("E2"));
  ASSERT_TRUE(key(Key::Esc));  // the list: a new patient
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(key(Key::Return));
  ASSERT_TRUE(enter("1"));
  ASSERT_TRUE(enter(" 1/2"));
  EXPECT_EQ(message(), "");
  EXPECT_EQ(field(7, 8), "");
  ASSERT_TRUE(key(Key::F1));
  // f-1 inside a date field stores the date unchecked.
  ASSERT_TRUE(code("E3"));
  ASSERT_TRUE(key(Key::Esc));
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(key(Key::Return));
  ASSERT_TRUE(enter("1"));
  ASSERT_TRUE(type("99/99/99"));
  ASSERT_TRUE(key(Key::F1));

  auto stored = patients();
  ASSERT_EQ(stored.size(), 3u);
  EXPECT_EQ(std::string(stored[0].birth_date, 9), std::string("96/02/29\0", 9));
  EXPECT_EQ(std::string(stored[0].sex, 2), std::string("2\0", 2));
  EXPECT_EQ(std::string(stored[1].birth_date, 9), std::string("        \0", 9));
  EXPECT_EQ(std::string(stored[2].birth_date, 9), std::string("99/99/99\0", 9));
  EXPECT_EQ(std::string(stored[2].chart_no, 9), std::string("        \0", 9));  // visited: blanks
  EXPECT_EQ(stored[2].occupation_code[0], 0);  // never visited: empty
}

// The text fields take the front end chosen in the basic master; the
// others none.
TEST_F(RegistryTest, FrontEndChoiceReachesTheTextFields) {
  masters();
  dir.write("VESKOkan.dat", "1");
  pc98host::Options o = quiet();
  o.fep = pc98host::Fep::Atok5;
  ASSERT_TRUE(start(o));
  const auto& fep = run->state().fep;
  ASSERT_EQ(fep.call_count, 1u);  // field 0: ATOK on
  EXPECT_EQ(fep.calls[0].intno, 0x6F);
  EXPECT_EQ(fep.calls[0].ax >> 8, 0x01);
  ASSERT_TRUE(code("F1"));  // off, then field 1 without a front end
  EXPECT_EQ(fep.call_count, 2u);
  ASSERT_TRUE(key(Key::Return));  // field 2, the reading: on again
  EXPECT_EQ(fep.call_count, 3u);
}

}  // namespace
