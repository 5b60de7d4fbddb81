// The routines with sharp edges: the date check, the comb sort, the code
// normaliser and the searches, the pick list's key table and the loading of
// the code tables.
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "console/mjinl.h"
#include "pc98/charset.h"
#include "records/code_tables.h"
#include "records/comsort.h"
#include "records/date_check.h"
#include "records/pick_list.h"
#include "records/search.h"
#include "support/machine_fixture.h"

namespace {

namespace fs = std::filesystem;
using records::PatientRecord;

// --- Date check ---------------------------------------------------------------

struct DateCase {
  const char* date;
  bool form_ok;
  int check;  // hiduke_check, for dates that pass the form test
};

TEST(DateCheck, FormAndPlausibility) {
  // The form test wants two digits, a separator, two digits, a separator, two digits, with a month
  // below 20 and a day below 40. hiduke_check then returns 1 for a day the month does not have.
  // Day 00 passes with any month, so 94/13/00 gives 0 while 94/13/01 gives 1. Year 00 counts as a
  // leap year.
  const DateCase cases[] = {
      {"94/04/01", true, 0},  {"94-04-01", true, 0},  {"94.04.01", true, 0},
      {"94 04 01", true, 0},  {"94/04-01", true, 0},  {"94.4.01 ", false, 0},
      {"94/02/29", true, 1},  {"96/02/29", true, 0},  {"00/02/29", true, 0},
      {"94/02/30", true, 1},  {"96/02/30", true, 1},  {"00/02/30", true, 1},
      {"94/04/31", true, 1},  {"94/05/31", true, 0},  {"94/04/00", true, 0},
      {"94/00/00", true, 0},  {"00/00/00", true, 0},  {"94/13/00", true, 0},
      {"94/13/01", true, 1},  {"94/19/00", true, 0},  {"94/20/01", false, 0},
      {"94/12/40", false, 0}, {"94/12/39", true, 1},  {"94/12/31", true, 0},
      {"9a/04/01", false, 0}, {"94:04:01", false, 0}, {"94/04/0x", false, 0},
  };
  for (const DateCase& c : cases) {
    SCOPED_TRACE(c.date);
    EXPECT_EQ(records::date_form_ok(c.date), c.form_ok);
    if (c.form_ok) {
      EXPECT_EQ(records::hiduke_check(c.date), c.check);
    }
  }
}

// --- Comb sort ------------------------------------------------------------------

struct Rec34 {
  // Only four bytes are ever filled, so the zeros behind them terminate the code for strcmp.
  char code[6];
  char rest[28];
};

// A byte behind the code that tells each record apart.
char& tag(Rec34& r) { return r.rest[0]; }
char& tag(PatientRecord& r) { return r.chart_no[0]; }

template <class R>
std::vector<R> table_of(const std::vector<std::string>& codes) {
  std::vector<R> t(codes.size());
  // Clearing the records first terminates each code, and an empty string leaves its code all zero,
  // like a slot never filled.
  std::memset(t.data(), 0, sizeof(R) * t.size());
  for (size_t i = 0; i < codes.size(); ++i) {
    std::memcpy(t[i].code, codes[i].data(), std::min<size_t>(codes[i].size(), 4));
    // The original index is the tag. It fits in a char because the largest table here has 101
    // records.
    tag(t[i]) = char(i);  // the whole record moves with its code
  }
  return t;
}

// Padding to four digits makes byte order agree with numeric order, which the sorted tables and
// expected positions rely on.
std::string num(int i) {
  char b[16];
  std::snprintf(b, sizeof b, "%04d", i);
  return b;
}

// Equal neighbours count as in order, so repeated blank codes are accepted.
template <class R>
bool in_order(const std::vector<R>& t) {
  for (size_t i = 1; i < t.size(); ++i)
    if (std::strcmp(t[i - 1].code, t[i].code) > 0) return false;
  return true;
}

TEST(CombSort, GapSequences) {
  struct Case {
    int n;
    std::vector<int32_t> gaps;
  };
  // Each gap is the previous one times 10/13, rounded down, starting from n. 14 would give 10 and
  // is raised to 11, so every sequence ends 11, 8, 6, 4, 3, 2, 1. The row for 101 also passes
  // through 26, a multiple of 13, which gives 19 instead of 20.
  const Case cases[] = {
      {13, {11, 8, 6, 4, 3, 2, 1}},
      {20, {15, 11, 8, 6, 4, 3, 2, 1}},
      {100, {76, 58, 44, 33, 25, 19, 14, 11, 8, 6, 4, 3, 2, 1}},
      {101, {77, 59, 45, 34, 26, 19, 14, 11, 8, 6, 4, 3, 2, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.n);
    std::vector<std::string> codes;
    // Codes run downwards from n to 1, the reverse of the wanted order.
    for (int i = c.n; i > 0; --i) codes.push_back(num(i));
    auto t = table_of<PatientRecord>(codes);
    // comsort notes the gap of each pass here. Entries it does not reach stay 0, which the check
    // on the tail allows for.
    std::vector<int32_t> gaps(size_t(c.n), 0);
    records::comsort(t.data(), c.n, sizeof(PatientRecord), gaps.data());
    EXPECT_TRUE(in_order(t));
    std::vector<int32_t> head(gaps.begin(), gaps.begin() + long(c.gaps.size()));
    EXPECT_EQ(head, c.gaps);
    // Once at 1 the gap stays 1 until a pass exchanges nothing.
    for (size_t i = c.gaps.size(); i < gaps.size(); ++i) EXPECT_TRUE(gaps[i] == 1 || gaps[i] == 0);
  }
  // A multiple of 13 loses one more than 10/13 of it.
  EXPECT_EQ(records::comb_next_gap(26), 19);
  // 39 * 10 / 13 is 30, less one for the multiple of 13.
  EXPECT_EQ(records::comb_next_gap(39), 29);
  EXPECT_EQ(records::comb_next_gap(14), 11);  // 10 raised to 11
  EXPECT_EQ(records::comb_next_gap(1), 1);
}

TEST(CombSort, PutsOneRecordInPlace) {
  for (int n : {2, 7, 20, 100, 101}) {
    for (int k = 0; k < n; ++k) {
      // Sorted but for the last record, which belongs at k.
      std::vector<std::string> codes;
      // The even codes without 2k are already sorted; 2k is then appended, as a newly added record
      // would be.
      for (int i = 0; i < n; ++i)
        if (i != k) codes.push_back(num(2 * i));
      codes.push_back(num(2 * k));
      auto t = table_of<PatientRecord>(codes);
      records::comsort(t.data(), n, sizeof(PatientRecord));
      ASSERT_TRUE(in_order(t)) << n << " " << k;
      // The appended record had index n - 1, so finding that tag at k shows that the bytes behind
      // the code travelled with it.
      EXPECT_EQ(tag(t[size_t(k)]), char(n - 1));  // the record moved whole
      // One record's code changed.
      std::vector<std::string> changed;
      for (int i = 0; i < n; ++i) changed.push_back(num(2 * i));
      // An odd code cannot tie with the even ones and belongs directly after 2k. With n = 7 and k
      // = 0, record 3 changes from 0006 to 0001 and has to move forward to slot 1. Rec34 also
      // tries a second record size.
      changed[size_t(n / 2)] = num(2 * k + 1);
      auto u = table_of<Rec34>(changed);
      records::comsort(u.data(), n, sizeof(Rec34));
      ASSERT_TRUE(in_order(u)) << n << " " << k;
    }
  }
}

TEST(CombSort, SmallTablesAndUnsignedBytes) {
  auto one = table_of<Rec34>({"B"});
  // With one record or none there is nothing to compare, and the table must come back unchanged.
  records::comsort(one.data(), 1, sizeof(Rec34));
  records::comsort(one.data(), 0, sizeof(Rec34));
  EXPECT_STREQ(one[0].code, "B");
  // A blank sorts before digits and letters, a never-filled code before
  // both, a kana byte (above 7Fh) after all of them.
  auto t = table_of<Rec34>({"\xb1" "A", "A1  ", "    ", "", "0001"});
  records::comsort(t.data(), 5, sizeof(Rec34));
  EXPECT_STREQ(t[0].code, "");
  EXPECT_STREQ(t[1].code, "    ");
  EXPECT_STREQ(t[2].code, "0001");
  EXPECT_STREQ(t[3].code, "A1  ");
  // The literal is in two pieces because an A directly after \xb1 would be taken as another hex
  // digit.
  EXPECT_STREQ(t[4].code, "\xb1" "A");
}

// --- Codes and searches -------------------------------------------------------------

class MachineTest : public test_support::MachineTest {
 protected:
  // The base class sets up the machine first, and a fatal failure there ends the setup. The old
  // directory is noted before the change, so that TearDown can return to it; from then on relative
  // file names land in the test's own directory.
  void SetUp() override {
    test_support::MachineTest::SetUp();
    if (HasFatalFailure()) return;
    mjinl::text_attr = 0xE1;
    dir_ = fs::temp_directory_path() / ("records-test-" + std::to_string(getpid()));
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    old_ = fs::current_path();
    fs::current_path(dir_);
  }
  void TearDown() override {
    // Leave the directory before it is deleted, or the process would be left with a current
    // directory that no longer exists.
    fs::current_path(old_);
    fs::remove_all(dir_);
    test_support::MachineTest::TearDown();
  }
  static std::string code_of(const char* typed) {
    char buf[16] = {};
    // At most eight bytes are taken, enough for four full-width characters of two bytes each. The
    // rest of the buffer stays zero.
    std::memcpy(buf, typed, strnlen(typed, 8));
    records::normalize_code(buf);
    // Five bytes are returned, so the comparisons also cover the NUL behind the four characters.
    return std::string(buf, 5);
  }

  fs::path dir_, old_;
};

TEST_F(MachineTest, CodesTypedFullWidthOrShortBecomeFourHalfWidthCharacters) {
  using std::string;
  EXPECT_EQ(code_of(pc98::sj("０１２３")), string("0123\0", 5));
  EXPECT_EQ(code_of(pc98::sj("Ａ１")), string("A1  \0", 5));
  EXPECT_EQ(code_of("A1"), string("A1  \0", 5));
  EXPECT_EQ(code_of(""), string("    \0", 5));
  EXPECT_EQ(code_of("ABCDEFGH"), string("ABCD\0", 5));
  // The half-width kana is already one byte and is kept; only the full-width digit is converted,
  // and two blanks fill the code up.
  EXPECT_EQ(code_of(pc98::sj("ｱ２")), string("\xb1" "2  \0", 5));
}

TEST_F(MachineTest, KensaIsTheLowerBound) {
  auto t = table_of<PatientRecord>({"A   ", "C   ", "E   "});
  int32_t found = -1;
  // The return value is the first position whose code is not below the key, and found is that
  // position plus one on a match, else 0. "B   " also returns 1, so only found tells a hit from a
  // miss.
  EXPECT_EQ(records::kensa(t.data(), 3, "C   ", &found), 1);
  EXPECT_EQ(found, 2);
  EXPECT_EQ(records::kensa(t.data(), 3, "B   ", &found), 1);
  EXPECT_EQ(found, 0);
  EXPECT_EQ(records::kensa(t.data(), 3, "F   ", &found), 2);  // stops at the last record
  EXPECT_EQ(found, 0);
  EXPECT_EQ(records::kensa(t.data(), 3, "    ", &found), 0);
  EXPECT_EQ(found, 0);
  EXPECT_EQ(records::kensa(t.data(), 0, "A   ", &found), 0);  // an empty table compares nothing
  EXPECT_EQ(found, 0);
  // Typed full width or short, a code is found as its normalised form.
  for (const char* typed : {"C", pc98::sj("Ｃ"), pc98::sj("Ｃ　")}) {
    std::string key = code_of(typed);
    records::kensa(t.data(), 3, key.c_str(), &found);
    EXPECT_EQ(found, 2) << typed;
  }
  // Every position of a full table.
  std::vector<std::string> codes;
  for (int i = 0; i < 100; ++i) codes.push_back(num(10 * i));
  auto big = table_of<PatientRecord>(codes);
  for (int i = 0; i < 100; ++i) {
    ASSERT_EQ(records::kensa(big.data(), 100, num(10 * i).c_str(), &found), i);
    ASSERT_EQ(found, i + 1);
    // A key ending in 5 falls between two codes, so the next position is expected. Behind the last
    // code, 0995 would give 100 and is held at 99.
    ASSERT_EQ(records::kensa(big.data(), 100, num(10 * i + 5).c_str(), &found), std::min(i + 1, 99));
    ASSERT_EQ(found, 0);
  }
}

TEST_F(MachineTest, SearchKeyIsShownOverTheField) {
  char field[62] = {};
  std::strcpy(field, pc98::sj("Ａ１"));
  char s[6] = {};
  // Fill columns 15 to 39 of row 2 with x, so that cleared cells can be told from untouched ones.
  // A row has 80 cells of two bytes, which puts column 15 at offset 350.
  for (int c = 15; c < 40; ++c) pc98::mem().ww(pc98::kTextCharSeg, uint16_t((2 * 80 + c) * 2), 'x');
  records::show_search_key(field, s, 15, 2, 8);
  EXPECT_STREQ(field, "A1  ");
  EXPECT_STREQ(s, "A1  ");
  std::string row = pc98::row_to_utf8(machine_->state(), 2);
  // The key's two visible characters and 18 blanks cover columns 15 to 34; the x in column 35
  // shows that clearing stopped there.
  EXPECT_EQ(row.substr(15, 21), "A1" + std::string(18, ' ') + "x");  // 20 cells cleared
}

// The code tables: written by the editor in screen order, with rows not in
// use between used ones.
class CodeTables : public MachineTest {
 protected:
  // All 20 records are written however few rows are given; the remaining ones are zero, with empty
  // codes. Longer codes and names are cut to 4 and 16 bytes.
  static void write_table(const char* name, const std::vector<std::pair<std::string, std::string>>& rows) {
    std::vector<masters::CodeMasterRecord> t(20);
    std::memset(t.data(), 0, sizeof(masters::CodeMasterRecord) * 20);
    for (size_t i = 0; i < rows.size(); ++i) {
      std::memcpy(t[i].code, rows[i].first.data(), std::min<size_t>(rows[i].first.size(), 4));
      std::memcpy(t[i].name, rows[i].second.data(), std::min<size_t>(rows[i].second.size(), 16));
    }
    std::ofstream(name, std::ios::binary)
        .write(reinterpret_cast<const char*>(t.data()), std::streamsize(sizeof(masters::CodeMasterRecord) * 20));
  }
};

TEST_F(CodeTables, LoadedSortedWithTheFallbackSlot) {
  // Rows 1, 4, 7 and so on to 19 are blank, seven in all. The other 13 hold falling codes from
  // 0100 to 0082, so loading has to sort them. 0090 would belong to row 10, a blank one, and is
  // therefore absent.
  std::vector<std::pair<std::string, std::string>> rows;
  for (int i = 0; i < 20; ++i)
    rows.push_back(i % 3 == 1 ? std::pair<std::string, std::string>{"    ", ""}
                              : std::pair<std::string, std::string>{num(100 - i), "N" + num(i)});
  write_table("VESKO040.dat", rows);
  write_table("VESKO030.dat", {{"S1  ", pc98::sj("会社員")}});
  // No department table at all.
  records::mas_yomi();
  // Three characters and five full-width spaces make 16 bytes. Slot 20, behind the 20 loaded
  // records, gets this name even for KA, whose file does not exist.
  const char* other = pc98::sj("その他　　　　　");
  EXPECT_EQ(std::string(records::BYO[20].name), other);
  EXPECT_EQ(std::string(records::SYO[20].name), other);
  EXPECT_EQ(std::string(records::KA[20].name), other);
  // The seven rows not in use come first, then the codes in order.
  for (int i = 0; i < 7; ++i) EXPECT_STREQ(records::BYO[i].code, "    ");
  // Start at 8, so that the first pair is slots 7 and 8, both real codes. The blank rows are equal
  // to each other and would fail the strict comparison.
  for (int i = 8; i < 20; ++i) EXPECT_LT(std::strcmp(records::BYO[i - 1].code, records::BYO[i].code), 0);
  std::string msg = pc98::row_to_utf8(machine_->state(), 18);
  // Column 0 is skipped. The index of the last non-blank byte equals the number of bytes from 1 up
  // to it, so it serves as the length.
  EXPECT_EQ(msg.substr(1, msg.find_last_not_of(' ')), "受診科マスターファイルのopen異常");

  // Present: its slot, found value slot + 1.
  int32_t slot = records::byo_kensa("0089");
  EXPECT_STREQ(records::BYO[slot].code, "0089");
  EXPECT_EQ(records::found_byo, slot + 1);
  // Absent: the next higher code, or 19; the fallback slot while it is on.
  slot = records::byo_kensa("0090");
  EXPECT_STREQ(records::BYO[slot].code, "0091");
  EXPECT_EQ(records::found_byo, 0);
  EXPECT_EQ(records::byo_kensa("9999"), 19);
  records::use_other_slot = 1;
  EXPECT_EQ(records::byo_kensa("0090"), records::OTHER_SLOT);
  EXPECT_EQ(records::byo_kensa(""), records::OTHER_SLOT);  // a code field never filled
  EXPECT_EQ(records::found_byo, 0);
  // A code that is present returns its own slot even while the fallback is on.
  EXPECT_EQ(records::syo_kensa("S1  "), 19);  // 19 empty codes sort first
  EXPECT_EQ(records::found_syo, 20);
  // The switch is global, so it is put back for whatever test runs next in this process.
  records::use_other_slot = 0;
}

// --- Pick-list keys -------------------------------------------------------------------

TEST(PickList, KeyTable) {
  using namespace mjinl;
  struct Case {
    int32_t n, top;
    int row;
    int key;
    int32_t want_top;
    int want_row;
  };
  // The window shows six records. Down and up move the row first and scroll only at the window's
  // edge. Paging moves top by six and keeps the row; going back stops at 0, so top 4 becomes 0.
  // Going forward from top 12, row 0 reaches record 18, which exists, but row 3 would reach 21, so
  // top becomes 14, the last full window. A list shorter than the window keeps top at 0.
  const Case cases[] = {
      {20, 0, 0, kExitDown, 0, 1},       {20, 0, 5, kExitDown, 1, 5},
      {20, 14, 5, kExitDown, 14, 5},     {3, 0, 2, kExitDown, 0, 2},  // the last record: nothing
      {20, 0, 0, kExitUp, 0, 0},         {20, 4, 0, kExitUp, 3, 0},
      {20, 4, 3, kExitUp, 4, 2},         {20, 4, 2, kExitRollUp, 0, 2},
      {20, 6, 2, kExitLeft, 0, 2},       {20, 9, 2, kExitRollUp, 3, 2},
      {20, 0, 0, kExitRollDown, 6, 0},   {20, 12, 0, kExitRollDown, 18, 0},  // rows 18, 19 only
      {20, 12, 3, kExitRight, 14, 3},    {20, 14, 0, kExitRollDown, 14, 0},
      {6, 0, 3, kExitRollDown, 0, 3},    {1, 0, 0, kExitRollDown, 0, 0},
  };
  for (const Case& c : cases) {
    records::PickState s{c.top, c.row};
    // True means that the key belongs to the list, even when it moved nothing.
    EXPECT_TRUE(records::list_key(s, c.key, c.n));
    EXPECT_EQ(s.top, c.want_top) << c.n << " " << c.top << " " << c.row << " " << char(c.key);
    EXPECT_EQ(s.row, c.want_row) << c.n << " " << c.top << " " << c.row << " " << char(c.key);
    EXPECT_LT(s.top + s.row, c.n);  // the highlighted record exists
  }
  records::PickState s{0, 0};
  // Return and Esc are not list movements; false leaves them to the caller.
  EXPECT_FALSE(records::list_key(s, kExitReturn, 5));
  EXPECT_FALSE(records::list_key(s, kExitEsc, 5));
}

TEST(PickList, HeaderTextsAreTwentyFourBytes) {
  // strlen counts bytes, so a double-byte character in a header takes two of the 24.
  for (const char* h : {records::patient_header1(), records::patient_header2(), records::code_header1(),
                        records::code_header2()})
    EXPECT_EQ(std::strlen(h), 24u) << h;
  EXPECT_EQ(std::string(records::patient_header2(), 4), " <\x86\xba");
}

}  // namespace
