// The code-table editor, as its three builds VESKO050, VESKO030, VESKO040.
#include "run_fixture.h"

namespace masters_test {
namespace {

class CodeTable : public RunTest {
 protected:
  static std::string record(const std::string& code, const std::string& name, char cls) {
    std::string rec(34, '\0');
    rec.replace(0, code.size(), code);
    rec.replace(6, name.size(), name);
    rec[24] = cls;
    return rec;
  }
  // A table whose record r has the code "C<r>" and the name "Name<r>".
  static std::string table() {
    std::string all;
    for (int r = 0; r < 20; ++r) {
      std::string code = "C" + std::to_string(r);
      code.resize(4, ' ');
      std::string name = "Name" + std::to_string(r);
      name.resize(16, ' ');
      all += record(code, name, char('0' + r % 10));
    }
    return all;
  }
  void open_editor(bool with_table = true, const std::string& program = "VESKO050") {
    put("VESKOkan.dat", "0");
    if (with_table) put(program + ".dat", table());
    start(program);
    ASSERT_TRUE(idle());
  }
  std::string saved(int r) { return get("VESKO050.dat").substr(size_t(r) * 34, 34); }
  std::string code_at(int r) { return cells(r < 10 ? 5 : 43, r < 10 ? 5 + r : r - 5, 8); }
};

TEST_F(CodeTable, FullWidthCodesAreStoredHalfWidth) {
  open_editor(false);
  EXPECT_EQ(message(), sj("受診科マスターファイルのopen異常"));
  ASSERT_TRUE(keys(sj("１２３４") + DOWN));
  EXPECT_EQ(code_at(0), "1234    ");
  ASSERT_TRUE(keys(sj("Ａ") + "1" + F(1)));
  EXPECT_EQ(code_at(1), "A1      ");
  std::string file = get("VESKO050.dat");
  ASSERT_EQ(file.size(), 680u);
  EXPECT_EQ(file.substr(0, 6), std::string("1234\0\0", 6));
  EXPECT_EQ(file.substr(34, 6), std::string("A1  \0\0", 6));
  EXPECT_EQ(file.substr(6, 28), std::string(28, '\0'));
  EXPECT_EQ(file.find_first_not_of('\0', 40), std::string::npos);
}

// A kanji has no half-width form; 字 (8E 9Ah) leaves its second byte, a lead
// byte, which a code never ends in: that byte alone becomes a blank and what
// was typed beside it stays, so the entry is never dropped as an empty one.
TEST_F(CodeTable, CodeNeverEndsInHalfACharacter) {
  open_editor(false, "VESKO030");
  ASSERT_TRUE(keys("ABC" + sj("字") + DOWN));
  EXPECT_EQ(code_at(0), "ABC     ");
  ASSERT_TRUE(keys(sj("字") + "1" + F(1)));
  EXPECT_EQ(code_at(1), " 1      ");
  const std::string file = get("VESKO030.dat");
  EXPECT_EQ(file.substr(0, 6), std::string("ABC \0\0", 6));
  EXPECT_EQ(file.substr(34, 6), std::string(" 1  \0\0", 6));
}

TEST_F(CodeTable, StoredCodesCannotBeTypedTwice) {
  open_editor();
  EXPECT_EQ(code_at(0), "C0      ");
  EXPECT_EQ(cells(15, 5, 16), "Name0           ");
  // Record 1 takes record 0's code: refused on RETURN, f-1 and f-5 alike.
  ASSERT_TRUE(keys(DOWN + "C0" + RET));
  EXPECT_EQ(message(), sj("その CODE は存在します"));
  EXPECT_EQ(attr(1, 18), 0x41);
  ASSERT_TRUE(keys(F(1)));
  EXPECT_EQ(message(), sj("その CODE は存在します"));
  EXPECT_EQ(get("VESKO050.dat"), table());
  ASSERT_TRUE(keys(F(5)));
  EXPECT_EQ(waiting(), "VESKO050");
  // Its own stored code is accepted again; blanks may stand anywhere.
  ASSERT_TRUE(keys("C1" + RET));
  EXPECT_EQ(message(), "");
  ASSERT_TRUE(keys(LEFT + DOWN + HOME + DOWN + HOME + DOWN));
  EXPECT_EQ(message(), "");
  ASSERT_TRUE(keys(F(1)));
  EXPECT_EQ(saved(1).substr(0, 5), std::string("C1  \0", 5));
  EXPECT_EQ(saved(2).substr(0, 5), std::string("    \0", 5));
  EXPECT_EQ(saved(3).substr(0, 5), std::string("    \0", 5));
}

TEST_F(CodeTable, DuplicatesAreTestedAgainstTheStoredTable) {
  open_editor();
  // Two entries given the same new code before a save: both accepted.
  ASSERT_TRUE(keys("NEW" + DOWN + "NEW" + DOWN));
  EXPECT_EQ(message(), "");
  // A code moved to another entry is refused until its old entry is saved.
  ASSERT_TRUE(keys("C0" + RET));
  EXPECT_EQ(message(), sj("その CODE は存在します"));
  ASSERT_TRUE(keys("X2" + F(1)));
  EXPECT_EQ(saved(0).substr(0, 4), "NEW ");
  EXPECT_EQ(saved(1).substr(0, 4), "NEW ");
  EXPECT_EQ(saved(2).substr(0, 4), "X2  ");
  ASSERT_TRUE(keys(TAB + DOWN + DOWN + LEFT + "C0" + RET));  // by the names to record 2
  EXPECT_EQ(message(), "");
  ASSERT_TRUE(keys(F(1)));
  EXPECT_EQ(saved(2).substr(0, 4), "C0  ");
  // Saved twice, a code now meets its first holder when the second is left.
  ASSERT_TRUE(keys(DOWN + RET));
  EXPECT_EQ(message(), sj("その CODE は存在します"));
}

TEST_F(CodeTable, Classification) {
  open_editor();
  ASSERT_TRUE(keys(TAB + TAB + "x" + RET));
  EXPECT_EQ(message(), sj("0～9 を入力して下さい"));
  ASSERT_TRUE(keys(F(1)));
  EXPECT_EQ(get("VESKO050.dat"), table());
  ASSERT_TRUE(keys(" " + F(1)));
  EXPECT_EQ(message(), "");
  EXPECT_EQ(saved(0).substr(24, 2), std::string(" \0", 2));
}

TEST_F(CodeTable, MovesAcrossTheTwoBlocks) {
  open_editor();
  // Down to record 9, then RETURN from its classification: record 10's code
  // at the top of the right block.
  for (int n = 0; n < 9; ++n) ASSERT_TRUE(keys(DOWN));
  ASSERT_TRUE(keys(TAB + TAB + "5" + RET + "R10" + RET));
  EXPECT_EQ(cells(35, 14, 1), "5");
  EXPECT_EQ(code_at(10), "R10     ");
  // → at the last cell of record 9's classification: record 19's code.
  ASSERT_TRUE(keys(ESC + ESC));  // on record 11's code, fields 31-32 as they were
  for (int n = 0; n < 8; ++n) ASSERT_TRUE(keys(DOWN));
  // ← from record 19's code to record 9's class, → from there back to 19.
  ASSERT_TRUE(keys(LEFT + RIGHT + "R19" + RET));
  EXPECT_EQ(code_at(19), "R19     ");
  // ← at the first cell of record 19's name, then of its code: record 9's
  // classification.
  ASSERT_TRUE(keys(LEFT + LEFT + "7" + RET));
  EXPECT_EQ(cells(35, 14, 1), "7");
  // RETURN on the last field keeps the cursor there.
  for (int n = 0; n < 30; ++n) ASSERT_TRUE(keys(RET));
  ASSERT_TRUE(keys("4" + RET + F(1)));
  EXPECT_EQ(saved(19).substr(24, 1), "4");
  // After f-1 the cursor is on the code of record 0.
  ASSERT_TRUE(keys("Z" + F(1)));
  EXPECT_EQ(saved(0).substr(0, 4), "Z0  ");
  EXPECT_EQ(get("VESKO050.dat").size(), 680u);
}

TEST_F(CodeTable, WithoutTheFrontEndChoiceTheStoredTableIsKept) {
  put("VESKO050.dat", table());
  start("VESKO050");
  ASSERT_TRUE(idle());
  EXPECT_EQ(message(), sj("基本マスターを先に登録して下さい"));
  EXPECT_EQ(code_at(5), "C5      ");
  ASSERT_TRUE(keys("K" + F(1)));
  std::string file = get("VESKO050.dat");
  ASSERT_EQ(file.size(), 680u);
  EXPECT_EQ(file.substr(0, 4), "K0  ");
  EXPECT_EQ(file.substr(34), table().substr(34));
}

// On a new installation started before the basic master: the message says
// what to do first, not that the table does not exist yet.
TEST_F(CodeTable, WithoutTheFrontEndChoiceOrATableTheChoiceIsAskedFor) {
  start("VESKO030");
  ASSERT_TRUE(idle());
  EXPECT_EQ(message(), sj("基本マスターを先に登録して下さい"));
  EXPECT_EQ(bells(), 3u);
  EXPECT_EQ(code_at(0), "        ");
}

// A broken table is reported all the same, and nothing of the longer
// message before it stays on the row.
TEST_F(CodeTable, WithoutTheFrontEndChoiceABrokenTableIsReported) {
  put("VESKO030.dat", table().substr(0, 34 * 3 + 5));
  start("VESKO030");
  ASSERT_TRUE(idle());
  EXPECT_EQ(message(), sj("職種マスターファイルが異常です"));
  EXPECT_EQ(bells(), 6u);
  EXPECT_EQ(code_at(2), "C2      ");
}

class CodeTableFrontEnd : public CodeTable, public ::testing::WithParamInterface<char> {};

// The code and name fields edit with the choice of VESKOkan.dat: ATOK (1) is
// called for them, no front end (0) never.
TEST_P(CodeTableFrontEnd, CodesAndNamesTakeTheChoice) {
  put("VESKOkan.dat", std::string(1, GetParam()));
  put("VESKO050.dat", table());
  front_end(pc98host::Fep::Atok5);
  start("VESKO050");
  ASSERT_TRUE(idle());
  ASSERT_TRUE(keys(TAB + TAB + RET));
  if (GetParam() == '1')
    EXPECT_GT(front_end_calls(), 0u);
  else
    EXPECT_EQ(front_end_calls(), 0u);
}

INSTANTIATE_TEST_SUITE_P(Choices, CodeTableFrontEnd, ::testing::Values('0', '1'));

// The three builds differ only in their strings and files, and the menu
// starts each by its number.
TEST_F(CodeTable, EachBuildFromTheMenu) {
  put("VESKOkan.dat", "0");
  start("VESKO000");
  ASSERT_TRUE(idle());
  const struct {
    const char* number;
    const char* program;
    const char* message;
  } builds[] = {{"3", "VESKO030", "職種マスターファイルのopen異常"},
                {"4", "VESKO040", "病名マスターファイルのopen異常"},
                {"5", "VESKO050", "受診科マスターファイルのopen異常"}};
  for (const auto& b : builds) {
    ASSERT_TRUE(keys(std::string(b.number) + RET));
    EXPECT_EQ(waiting(), b.program);
    EXPECT_EQ(message(), sj(b.message));
    ASSERT_TRUE(keys("Q" + F(1) + F(5)));
    EXPECT_EQ(waiting(), "VESKO000");
    EXPECT_EQ(get(std::string(b.program) + ".dat").size(), 680u) << b.program;
  }
}

struct Fault {
  const char* rule;
  const char* message;
};
void PrintTo(const Fault& f, std::ostream* os) { *os << f.rule; }
class CodeTableReadFault : public CodeTable, public ::testing::WithParamInterface<Fault> {};

TEST_P(CodeTableReadFault, Message) {
  fault(GetParam().rule);
  open_editor();
  EXPECT_EQ(message(), sj(GetParam().message));
  EXPECT_EQ(code_at(1), "C1      ");  // the records before the failing one
  EXPECT_EQ(code_at(2), "        ");
}

INSTANTIATE_TEST_SUITE_P(Faults, CodeTableReadFault,
                         ::testing::Values(Fault{"seek:VESKO050.dat:3", "受診科マスターファイルが異常です"},
                                           Fault{"read:VESKO050.dat:3", "受診科マスターファイルが異常です"}));

// The bytes behind each text's NUL keep what the file held.
TEST_F(CodeTable, BytesASaveNeverWritesKeepWhatWasRead) {
  std::string t = table();
  for (int r = 0; r < 20; ++r)
    for (int b : {5, 23, 26, 27, 30, 33}) t[size_t(r) * 34 + size_t(b)] = char(0xB0 + b);
  put("VESKOkan.dat", "0");
  put("VESKO050.dat", t);
  start("VESKO050");
  ASSERT_TRUE(idle());
  ASSERT_TRUE(keys("K" + TAB + HOME + "Name" + TAB + "9" + F(1)));
  std::string file = get("VESKO050.dat");
  std::string expect = t;
  expect.replace(0, 5, std::string("K0  \0", 5));
  expect.replace(6, 17, "Name            " + std::string(1, '\0'));
  expect.replace(24, 2, std::string("9\0", 2));
  EXPECT_EQ(file, expect);
}

// f-5 when the menu cannot be started: the editor stays and goes on to the
// next field.
TEST_F(CodeTable, WithoutTheMenuF5StaysInTheEditor) {
  fault("exec:VESKO000");
  open_editor();
  ASSERT_TRUE(keys("K" + F(5)));
  EXPECT_EQ(waiting(), "VESKO050");
  ASSERT_TRUE(keys(HOME + "Ward" + RET));
  EXPECT_EQ(cells(15, 5, 16), "Ward            ");
  EXPECT_EQ(get("VESKO050.dat"), table());
}

TEST_F(CodeTable, ShortFile) {
  put("VESKOkan.dat", "0");
  put("VESKO050.dat", table().substr(0, 34 * 2 + 20));
  start("VESKO050");
  ASSERT_TRUE(idle());
  EXPECT_EQ(message(), sj("受診科マスターファイルが異常です"));
  EXPECT_EQ(code_at(1), "C1      ");
  EXPECT_EQ(code_at(2), "        ");
}

TEST_F(CodeTable, OpenFault) {
  fault("open:VESKO050.dat");
  open_editor();
  EXPECT_EQ(message(), sj("受診科マスターファイルのopen異常"));
}

// A stored table that the load could not open or read (an I/O error) is
// never overwritten by a save of what was shown instead: f-1 repeats the
// load's message, and the next start that reads the table saves again. A
// table that merely ends early, or does not exist yet, is put right by the
// save.
class CodeTableUnread : public CodeTable, public ::testing::WithParamInterface<UnreadLoad> {};

TEST_P(CodeTableUnread, TheSaveNeverWritesOverEntriesItDidNotRead) {
  put("VESKOkan.dat", "0");
  // "K" over record 0's code.
  save_after_load(GetParam(), "VESKO040", "VESKO040.dat", table(), 34, "K" + F(1), [](std::string& t) {
    t.replace(0, 5, t[0] == 0 ? std::string("K   \0", 5) : std::string("K0  \0", 5));
  });
}

INSTANTIATE_TEST_SUITE_P(
    Loads, CodeTableUnread,
    ::testing::Values(UnreadLoad{"OpenRefused", "open:VESKO040.dat:1", 680, "病名マスターファイルのopen異常", true},
                      UnreadLoad{"SeekFails", "seek:VESKO040.dat:3", 680, "病名マスターファイルが異常です", true},
                      UnreadLoad{"ReadFails", "read:VESKO040.dat:3", 680, "病名マスターファイルが異常です", true},
                      UnreadLoad{"EndsEarly", "", 34 * 2 + 20, "病名マスターファイルが異常です", false},
                      UnreadLoad{"NotThere", "", -1, "病名マスターファイルのopen異常", false}),
    [](const auto& info) { return std::string(info.param.name); });

class CodeTableSaveFault : public CodeTable, public ::testing::WithParamInterface<Fault> {};

TEST_P(CodeTableSaveFault, OldFileStays) {
  fault(GetParam().rule);
  open_editor();
  ASSERT_TRUE(keys("K" + F(1)));
  EXPECT_EQ(message(), sj(GetParam().message));
  EXPECT_EQ(bells(), 3u);
  EXPECT_EQ(get("VESKO050.dat"), table());
  // The texts stay, and f-1 may be pressed again.
  ASSERT_TRUE(keys(F(1)));
  EXPECT_EQ(saved(0).substr(0, 4), "K0  ");
  EXPECT_EQ(get("VESKO050.dat").substr(34), table().substr(34));
}

INSTANTIATE_TEST_SUITE_P(
    Faults, CodeTableSaveFault,
    ::testing::Values(Fault{"open:VESKO050.dat:2", "受診科マスターファイルがopen異常です"},
                      Fault{"seek:VESKO050.dat:25", "受診科マスターファイルが異常です"},
                      Fault{"write:VESKO050.dat:4", "受診科マスターファイルが異常です"},
                      Fault{"close:VESKO050.dat:2", "受診科マスターファイルが異常です"}));

}  // namespace
}  // namespace masters_test
