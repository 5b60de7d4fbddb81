// The date columns of the measurement entry: entering and clearing a date,
// inserting and deleting a column with the Y/N question, and the
// body-part group paging over a joint master made by VESKO020 itself.
#include "measurement_e2e_fixture.h"

namespace {

using namespace measurement_e2e;

int group_by_thirty(int row) { return row >= 125 ? 5 : row / 30 + 1; }

std::string slot_text(const MeasurementRecord& m, int k) { return std::string(m.dates[k].text, 10); }
const std::string kEmptySlot("        \0\0", 10);
std::string dated(const char* d) { return std::string(d, 8) + std::string("\0\0", 2); }

TEST_F(EntryTest, DatesAreCheckedStoredAsTypedAndClearedByABlank) {
  write_joint_master(group_by_thirty);
  register_standard();
  start();
  open_entry();
  choose("A001");
  uint32_t bells = run_->bells();

  press(Key::F2);  // field 0: slot 0, edited at the left header
  EXPECT_EQ(run_->cursor_col(), 2);
  EXPECT_EQ(run_->cursor_row(), 3);
  type("94/04/01");
  press(Key::Return);
  EXPECT_EQ(header(2), "94/04/01");
  EXPECT_EQ(header(50), "94/04/01");
  EXPECT_EQ(cursor_field(), 0);

  press(Key::Tab);
  press(Key::F7);
  ASSERT_EQ(cursor_field(), 36);  // the right side's second date
  const struct {
    const char* typed;
    const char* message;  // "" when the date is taken
    const char* stored;   // slot 1 afterwards
  } cases[] = {
      {"94.04.01", "", "94.04.01"},
      {"94/4/01 ", "YY/MM/DD の形で入力して下さい  例： 94/04/01", "94.04.01"},
      {"94/02/29", "日付がおかしいようです", "94.04.01"},
      {"94/02/30", "日付がおかしいようです", "94.04.01"},
      {"96/02/29", "", "96/02/29"},
      {"94 04-01", "", "94 04-01"},
      {" 4/04/01", "", "        "},
      {"00/02/29", "", "00/02/29"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    bells = run_->bells();
    press(Key::F2);
    EXPECT_EQ(run_->cursor_col(), 12);  // the left header also for the right side
    EXPECT_EQ(run_->cursor_row(), 3);
    type(c.typed);
    press(Key::Return);
    EXPECT_EQ(message(), c.message);
    EXPECT_EQ(run_->bells() - bells, c.message[0] ? 3u : 0u);
    EXPECT_EQ(cursor_field(), 36);
    press(Key::RollUp);  // a redraw shows what the slot holds
    press(Key::RollDown);
    EXPECT_EQ(header(12), c.stored);
    EXPECT_EQ(header(60), c.stored);
  }
  press(Key::F1);
  const MeasurementRecord m = measurement(record_no("A001"));
  EXPECT_EQ(slot_text(m, 0), dated("94/04/01"));
  EXPECT_EQ(slot_text(m, 1), dated("00/02/29"));
  for (int k = 2; k < 10; ++k) EXPECT_EQ(slot_text(m, k), kEmptySlot) << k;
}

class ColumnsTest : public EntryTest {
 protected:
  // Patient A001 with `slots` dates (slot k "94/05/0k") and values that
  // tell their slot: left 10 k + 1, right -(10 k + 1).
  void SetUp() override {
    EntryTest::SetUp();
    write_joint_master(group_by_thirty);
    register_standard();
    n_ = record_no("A001");
  }
  void prepare(int slots) {
    MeasurementRecord m = measurement(n_);
    for (int k = 0; k < 10; ++k) {
      if (k < slots) std::snprintf(m.dates[k].text, 10, "94/05/0%d", k);
      for (int j = 0; j < 130; ++j) {
        m.left[k][j] = int16_t(10 * k + 1);
        m.right[k][j] = int16_t(-(10 * k + 1));
      }
    }
    put_measurement(n_, m);
    start();
    open_entry();
    choose("A001");
  }
  // The slot whose values date column k of the saved record holds (the
  // left and right values must agree), -1 for "   *" everywhere.
  int origin(const MeasurementRecord& m, int k) {
    int16_t l = m.left[k][0];
    for (int j = 0; j < 130; ++j) {
      EXPECT_EQ(m.left[k][j], l);
      EXPECT_EQ(m.right[k][j], l == 999 ? 999 : -l);
    }
    return l == 999 ? -1 : (l - 1) / 10;
  }
  std::vector<int> origins() {
    MeasurementRecord m = measurement(n_);
    std::vector<int> v;
    for (int k = 0; k < 10; ++k) v.push_back(origin(m, k));
    return v;
  }
  std::string date(int k) { return slot_text(measurement(n_), k); }
  // The question on the message row, as the operator reads it; the answer
  // field stands at column 52.
  std::string question() { return run_->row(18); }
  void expect_question(const std::string& q, char answer) {
    EXPECT_EQ(question().substr(0, q.size()), q);
    EXPECT_EQ(text(52, 18, 1), std::string(1, answer));
  }

  int32_t n_ = 0;
};

TEST_F(ColumnsTest, InsertingMovesTheLaterColumnsOnWithoutAQuestionWhileSlot9IsEmpty) {
  prepare(6);
  press(Key::Tab, 3);  // third date position, then the dates scroll: slot 3
  ASSERT_EQ(cursor_field(), 48);
  const uint32_t bells = run_->bells();
  press(Key::F10);
  EXPECT_EQ(question(), "");
  EXPECT_EQ(run_->bells(), bells);
  EXPECT_EQ(header(22), "        ");
  EXPECT_EQ(header(12), "94/05/02");
  EXPECT_EQ(shown(60), "   *");
  EXPECT_EQ(cursor_field(), 48);
  press(Key::F1);
  EXPECT_EQ(origins(), (std::vector<int>{0, 1, 2, -1, 3, 4, 5, 6, 7, 8}));
  EXPECT_EQ(date(3), kEmptySlot);
  EXPECT_EQ(date(4), dated("94/05/03"));
  EXPECT_EQ(date(6), dated("94/05/05"));
  EXPECT_EQ(date(7), kEmptySlot);
}

TEST_F(ColumnsTest, InsertingWithSlot9DatedAsksAndNoLeavesEverythingAsItWas) {
  prepare(10);
  press(Key::F10);
  expect_question("第10列 94/05/09  のデータが消えます (Y/N)", 'N');
  for (const char* no : {"n", "ﾐ"}) {
    SCOPED_TRACE(no);
    type(no);
    press(Key::Return);
    EXPECT_EQ(question(), "");
    EXPECT_EQ(header(2), "94/05/00");
    press(Key::F10);
  }
  // Only the six answers end the question; N as preset is a no.
  type("x");
  press(Key::Return);
  expect_question("第10列 94/05/09  のデータが消えます (Y/N)", 'x');
  type("N");
  press(Key::Return);
  EXPECT_EQ(header(2), "94/05/00");
  press(Key::F10);
  type("Y");
  press(Key::Return);
  EXPECT_EQ(header(2), "        ");
  EXPECT_EQ(header(12), "94/05/00");
  EXPECT_EQ(cursor_field(), 0);
  press(Key::F1);
  EXPECT_EQ(origins(), (std::vector<int>{-1, 0, 1, 2, 3, 4, 5, 6, 7, 8}));
  EXPECT_EQ(date(9), dated("94/05/08"));
}

TEST_F(ColumnsTest, InsertingAtSlot9ItselfEmptiesOnlySlot9AfterTheQuestion) {
  prepare(10);
  press(Key::Tab, 9);  // first_col 7: the third position is slot 9
  ASSERT_EQ(cursor_field(), 48);
  ASSERT_EQ(header(22), "94/05/09");
  press(Key::F10);
  expect_question("第10列 94/05/09  のデータが消えます (Y/N)", 'N');
  type("Y");
  press(Key::Return);
  EXPECT_EQ(question(), "");
  EXPECT_EQ(header(22), "        ");
  EXPECT_EQ(header(12), "94/05/08");
  EXPECT_EQ(shown(48), "*   ");  // being edited
  EXPECT_EQ(shown(60), "   *");
  EXPECT_EQ(cursor_field(), 48);
  press(Key::F1);
  EXPECT_EQ(origins(), (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, -1}));
  EXPECT_EQ(date(8), dated("94/05/08"));
  EXPECT_EQ(date(9), kEmptySlot);
}

TEST_F(ColumnsTest, DeletingAlwaysAsksAndMovesTheLaterColumnsBack) {
  prepare(4);
  press(Key::Tab);
  ASSERT_EQ(cursor_field(), 24);
  press(Key::F6);
  expect_question("第 2列 94/05/01  のデータを削除します (Y/N)", 'N');
  press(Key::Return);  // the preset N
  EXPECT_EQ(header(12), "94/05/01");
  press(Key::F6);
  type("y");
  press(Key::Return);
  EXPECT_EQ(header(12), "94/05/02");
  EXPECT_EQ(cursor_field(), 24);
  // An empty slot is asked about too, with its 8 blanks.
  press(Key::Tab, 8);  // first_col 7: the third position is slot 9
  press(Key::F6);
  expect_question("第10列           のデータを削除します (Y/N)", 'N');
  type("ﾝ");
  press(Key::Return);
  press(Key::F1);
  EXPECT_EQ(origins(), (std::vector<int>{0, 2, 3, 4, 5, 6, 7, 8, 9, -1}));
  EXPECT_EQ(date(1), dated("94/05/02"));
  EXPECT_EQ(date(2), dated("94/05/03"));
  EXPECT_EQ(date(3), kEmptySlot);
  EXPECT_EQ(date(9), kEmptySlot);
}

// The joint master made by its own editor: groups 1 on rows 0-4, 2 on rows
// 5-9, 3 on rows 10-12, every later row without a group.
TEST_F(EntryTest, BodyPartGroupsPageToTheNeighbouringGroup) {
  start();
  menu(2);
  ASSERT_EQ(waiting(), "VESKO020");
  for (int r = 0; r < 13; ++r) {
    type("ROW" + std::string(r < 10 ? "0" : "") + std::to_string(r));
    press(Key::Return);
    type(std::to_string(r < 5 ? 1 : r < 10 ? 2 : 3));
    press(Key::Return, 3);
  }
  press(Key::F1);
  press(Key::F5);
  ASSERT_EQ(waiting(), "VESKO000");
  register_patients({{"A001", "YAMADA"}});
  open_entry();
  choose("A001");
  EXPECT_EQ(motion(0), "ROW0");

  press(Key::F9);
  EXPECT_EQ(text(32, 4, 5), "ROW05");
  EXPECT_EQ(cursor_field(), 0);
  press(Key::F9);
  EXPECT_EQ(text(32, 4, 5), "ROW10");
  press(Key::F9);  // no row of group 4
  EXPECT_EQ(text(32, 4, 5), "ROW10");
  press(Key::F8);  // group 2 begins at row 5
  EXPECT_EQ(text(32, 4, 5), "ROW05");
  // From the middle of a block: the group of the cursor's row counts, and
  // the cursor goes to the top of its block.
  press(Key::Down, 3);
  press(Key::F7);
  ASSERT_EQ(cursor_field(), 15);  // row 8, group 2
  press(Key::F8);
  EXPECT_EQ(text(32, 4, 5), "ROW00");
  EXPECT_EQ(cursor_field(), 12);
  press(Key::F8);  // group 1: nothing before it
  EXPECT_EQ(text(32, 4, 5), "ROW00");
  press(Key::Down, 11);
  press(Key::Down, 2);  // top_row 2: the cursor's row 13 has no group
  ASSERT_EQ(cursor_field(), 23);
  press(Key::F9);  // group 0 + 1 = 1: no row of group 1 after row 13
  EXPECT_EQ(text(32, 4, 5), "ROW02");
  EXPECT_EQ(cursor_field(), 12);
}

TEST_F(EntryTest, TheNextGroupNearTheEndShowsTheLastTwelveRows) {
  write_joint_master(group_by_thirty);  // group 5 from row 125
  register_standard();
  start();
  open_entry();
  choose("A001");
  press(Key::F9, 3);
  EXPECT_EQ(motion(0), "M090");
  press(Key::F9);
  EXPECT_EQ(motion(0), "M118");
  press(Key::F9);
  EXPECT_EQ(motion(0), "M118");
}

}  // namespace
