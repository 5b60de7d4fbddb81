// The measurement entry as the operator uses it: choosing a patient, the
// grid of a fresh record, typing values and the cell checks, the moves and
// the scrolling, and the save.
#include "measurement_e2e_fixture.h"

namespace {

using namespace measurement_e2e;

int group_by_thirty(int row) { return row >= 125 ? 5 : row / 30 + 1; }

TEST_F(EntryTest, AFoundCodeShowsTheFreshGridWithTheHighlightOnFieldZero) {
  write_joint_master(group_by_thirty);
  register_standard();
  start();
  open_entry();
  EXPECT_EQ(run_->cursor_col(), 7);
  EXPECT_EQ(run_->cursor_row(), 1);
  choose("B002");
  EXPECT_EQ(text(7, 1, 4), "B002");
  EXPECT_EQ(text(17, 1, 6), "SUZUKI");
  EXPECT_EQ(message(), "");
  // Field 0 is being edited: its "   *" left-aligned; every other cell "   *".
  EXPECT_EQ(shown(0), "*   ");
  for (int f = 1; f < 72; ++f) EXPECT_EQ(shown(f), "   *") << f;
  for (int col : {2, 12, 22, 50, 60, 70}) EXPECT_EQ(header(col), "        ") << col;
  for (int r = 0; r < 12; ++r) EXPECT_EQ(motion(r), "M" + std::string(r < 10 ? "00" : "0") + std::to_string(r));
  EXPECT_EQ(text(32, 4, 16), "M000        180 ");  // name bytes 0-11, the normal value
  EXPECT_EQ(cursor_field(), 0);
  for (int col = 2; col <= 9; ++col) EXPECT_TRUE(reverse(col, 3)) << col;
  for (int col = 32; col <= 47; ++col) EXPECT_TRUE(reverse(col, 4)) << col;
  EXPECT_FALSE(reverse(12, 3));
  EXPECT_FALSE(reverse(32, 5));
}

TEST_F(EntryTest, PickListOpensAtTheNearestCodeAndEscTakesTheHighlightedPatient) {
  write_joint_master(group_by_thirty);
  register_standard();
  start();
  open_entry();
  choose("B001");
  EXPECT_EQ(text(7, 1, 1), " ");
  EXPECT_NE(run_->row(1).find(" 選択中"), std::string::npos);
  EXPECT_NE(run_->row(1).find(" ↑,↓, ROLL-UP, DOWN"), std::string::npos);
  EXPECT_EQ(run_->row(2).substr(run_->row(2).find('<')), "<↵で選択");  // the code-table lists' text
  EXPECT_EQ(text(51, 3, 14), " [B002] SUZUKI");
  EXPECT_EQ(text(51, 4, 14), " [C003] TANAKA");
  EXPECT_EQ(text(51, 5, 14), std::string(14, ' '));
  const uint8_t highlighted = run_->attr(52, 3), plain = run_->attr(52, 4);
  EXPECT_NE(highlighted, plain);
  press(Key::Down);
  EXPECT_EQ(run_->attr(52, 4), highlighted);
  press(Key::Esc);  // takes the highlighted patient, as RETURN would
  EXPECT_EQ(text(7, 1, 4), "C003");
  EXPECT_EQ(text(17, 1, 6), "TANAKA");
  EXPECT_EQ(text(51, 3, 14), std::string(14, ' '));  // the window is gone
  EXPECT_EQ(shown(1), "   *");
  EXPECT_EQ(cursor_field(), 0);

  // f-3: another code over the shown grid; one that sorts after every code
  // lists the last patient alone, and RETURN takes it.
  press(Key::F3);
  choose("ZZZZ");
  EXPECT_EQ(text(51, 3, 14), " [C003] TANAKA");
  EXPECT_EQ(text(51, 4, 14), std::string(14, ' '));
  press(Key::Return);
  EXPECT_EQ(text(7, 1, 4), "C003");
  // A code typed in full width is found like its half-width form.
  press(Key::F3);
  choose("Ａ００１");
  EXPECT_EQ(text(7, 1, 4), "A001");
  EXPECT_EQ(text(17, 1, 6), "YAMADA");
  EXPECT_EQ(text(51, 3, 14), std::string(14, ' '));
}

}  // namespace
