// The measurement entry as the operator uses it: choosing a patient, the
// grid of a fresh record, typing values and the cell checks, the moves and
// the scrolling, and the save.
#include <algorithm>
#include <optional>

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

// f-3 takes another patient under the same field, with its highlight, and
// shows the new patient from its first joint row and date; f-4 does nothing.
TEST_F(EntryTest, AnotherPatientKeepsTheFieldAndF4DoesNothing) {
  write_joint_master(group_by_thirty);
  register_standard();
  start();
  open_entry();
  choose("A001");
  press(Key::RollUp);
  press(Key::Tab, 3);  // the third date, then the dates scroll by one
  press(Key::Down, 3);
  ASSERT_EQ(cursor_field(), 51);
  ASSERT_EQ(motion(0), "M012");
  const uint32_t bells = run_->bells();
  type("7");
  press(Key::F4);
  EXPECT_EQ(cursor_field(), 51);
  EXPECT_EQ(shown(51), "7   ");  // normalised, and edited again
  EXPECT_EQ(motion(0), "M012");
  EXPECT_EQ(run_->bells(), bells);

  press(Key::F3);
  choose("B002");
  EXPECT_EQ(text(7, 1, 4), "B002");
  EXPECT_EQ(cursor_field(), 51);
  EXPECT_EQ(motion(0), "M000");
  EXPECT_EQ(shown(60), "   *");
  // The highlight: the header of the third left date and the motion text
  // of grid row 3, nothing else.
  for (int col = 0; col < 80; ++col) EXPECT_EQ(reverse(col, 3), col >= 22 && col <= 29) << col;
  for (int r = 0; r < 12; ++r)
    for (int col = 32; col <= 47; ++col) EXPECT_EQ(reverse(col, 4 + r), r == 3) << r << "," << col;
}

// When the menu cannot be started, f-5 in the code entry goes on to the
// lookup, and f-5 in the grid is a key without function: the cell is
// checked, then the next field in table order.
TEST_F(EntryTest, F5WhenTheMenuCannotBeStarted) {
  write_joint_master(group_by_thirty);
  register_standard();
  pc98host::Options options = quiet();
  options.faults = {"exec:VESKO000:2+"};  // the first start of the menu is the loader's
  start(options);
  open_entry();
  type("B002");
  press(Key::F5);
  EXPECT_EQ(waiting(), "VESKO080");
  EXPECT_EQ(text(17, 1, 6), "SUZUKI");
  EXPECT_EQ(cursor_field(), 0);

  press(Key::Down, 11);
  type("361");
  press(Key::F5);
  EXPECT_EQ(message(), "数値が異常です");
  EXPECT_EQ(cursor_field(), 11);
  press(Key::HomeClr);
  type("12");
  press(Key::F5);  // RETURN here would scroll the rows instead
  EXPECT_EQ(cursor_field(), 12);
  EXPECT_EQ(motion(0), "M000");
  EXPECT_EQ(shown(11), "  12");
}

// Bells rung since the mark, and the mark moved on.
class Bells {
 public:
  explicit Bells(const Session& run) : run_(run), mark_(run.bells()) {}
  uint32_t since() {
    uint32_t n = run_.bells() - mark_;
    mark_ = run_.bells();
    return n;
  }

 private:
  const Session& run_;
  uint32_t mark_;
};

bool empty_slot(const records::DateSlot& d) { return std::memcmp(d.text, "        \0\0", 10) == 0; }

TEST_F(EntryTest, TypedValuesTheCellChecksAndTheSave) {
  write_joint_master(group_by_thirty);
  register_standard();
  const std::string before = read("VESKO080.dat");
  start();
  open_entry();
  choose("A001");
  Bells bells(*run_);
  press(Key::Return);  // nothing typed: "   *" stays
  EXPECT_EQ(shown(0), "   *");
  EXPECT_EQ(cursor_field(), 1);
  const struct {
    const char* typed;  // nullptr: HOME/CLR
    const char* shown;
  } cases[] = {{"45", "  45"}, {"-5", "  -5"}, {"+7", "   7"}, {nullptr, "   0"}};
  for (int i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    if (cases[i].typed) type(cases[i].typed); else press(Key::HomeClr);
    press(Key::Return);
    EXPECT_EQ(shown(1 + i), cases[i].shown);
    EXPECT_EQ(cursor_field(), 2 + i);
  }
  EXPECT_EQ(bells.since(), 0u);

  // Out of range: refused on every key that checks; the cursor stays, the
  // grid does not move.
  for (const char* bad : {"361", "-361"}) {
    SCOPED_TRACE(bad);
    press(Key::HomeClr);
    type(bad);
    for (Key k : {Key::Return, Key::Down, Key::Tab, Key::Up, Key::Left, Key::Esc, Key::RollUp, Key::RollDown}) {
      SCOPED_TRACE(int(k));
      press(k);
      EXPECT_EQ(message(), "数値が異常です");
      EXPECT_EQ(bells.since(), 3u);
      EXPECT_EQ(cursor_field(), 5);
      EXPECT_EQ(motion(0), "M000");
    }
    press(Key::Right, 3);  // to the last cell; the fourth leaves it
    EXPECT_EQ(bells.since(), 0u);
    press(Key::Right);
    EXPECT_EQ(message(), "数値が異常です");
    EXPECT_EQ(bells.since(), 3u);
    EXPECT_EQ(cursor_field(), 5);
  }
  // A text kept as typed behind '*': one message for each bad character.
  press(Key::HomeClr);
  type("*xy");
  press(Key::Return);
  EXPECT_EQ(message(), "数値を入力して下さい");
  EXPECT_EQ(bells.since(), 6u);
  EXPECT_EQ(cursor_field(), 5);
  press(Key::HomeClr);
  type("12");
  press(Key::Return);
  EXPECT_EQ(shown(5), "  12");
  EXPECT_EQ(message(), "");
  EXPECT_EQ(cursor_field(), 6);

  // Function keys do not check: 999 leaves with f-7, 500 is saved by f-1.
  type("999");
  press(Key::F7);
  EXPECT_EQ(cursor_field(), 18);
  EXPECT_EQ(shown(6), " 999");
  type("500");
  press(Key::F1);
  // The form back at the code entry, empty.
  EXPECT_EQ(run_->cursor_col(), 7);
  EXPECT_EQ(run_->cursor_row(), 1);
  EXPECT_EQ(text(7, 1, 4), "    ");
  EXPECT_EQ(shown(1), "    ");
  EXPECT_FALSE(reverse(2, 3));

  const int32_t n = record_no("A001");
  const std::string after = read("VESKO080.dat");
  ASSERT_EQ(after.size(), before.size());
  // Only the patient's own record changed.
  EXPECT_EQ(after.substr(0, size_t(n) * 5306), before.substr(0, size_t(n) * 5306));
  EXPECT_EQ(after.substr(size_t(n + 1) * 5306), before.substr(size_t(n + 1) * 5306));
  const MeasurementRecord m = measurement(n);
  EXPECT_EQ(std::memcmp(m.patient_code, "A001\0\0", 6), 0);
  for (const auto& d : m.dates) EXPECT_TRUE(empty_slot(d));
  const int16_t left0[7] = {999, 45, -5, 7, 0, 12, 999};
  for (int k = 0; k < 10; ++k)
    for (int j = 0; j < 130; ++j) {
      int16_t want = k == 0 && j < 7 ? left0[j] : 999;
      ASSERT_EQ(m.left[k][j], want) << k << "," << j;
      ASSERT_EQ(m.right[k][j], k == 0 && j == 6 ? 500 : 999) << k << "," << j;
    }

  // Loaded again: 999 shows as "   *".
  choose("A001");
  EXPECT_EQ(shown(6), "   *");
  EXPECT_EQ(shown(18), " 500");
  EXPECT_EQ(shown(1), "  45");
}

TEST_F(EntryTest, EveryValueOfAllTenSlotsIsSavedAsShown) {
  write_joint_master(group_by_thirty);
  register_standard();
  const int32_t n = record_no("C003");
  MeasurementRecord m = measurement(n);
  for (int k = 0; k < 10; ++k)
    for (int j = 0; j < 130; ++j) {
      m.left[k][j] = int16_t((k * 130 + j) % 722 - 360);
      m.right[k][j] = (j + k) % 7 == 0 ? int16_t(999) : int16_t(360 - (k * 130 + j) % 721);
    }
  std::memcpy(m.dates[4].text, "96/02/29", 9);
  put_measurement(n, m);
  start();
  open_entry();
  choose("C003");
  EXPECT_EQ(header(2), "        ");
  press(Key::F1);
  const MeasurementRecord saved = measurement(n);
  EXPECT_EQ(std::memcmp(saved.left, m.left, sizeof m.left), 0);
  EXPECT_EQ(std::memcmp(saved.right, m.right, sizeof m.right), 0);
  EXPECT_EQ(std::memcmp(saved.dates[4].text, "96/02/29\0\0", 10), 0);
  for (int k : {0, 1, 2, 3, 5, 6, 7, 8, 9}) EXPECT_TRUE(empty_slot(saved.dates[k])) << k;
}

TEST_F(EntryTest, MovesScrollAtAllFourEdges) {
  write_joint_master(group_by_thirty);
  register_standard();
  const int32_t n = record_no("A001");
  MeasurementRecord m = measurement(n);
  // Left values tell their slot and row: 30 x slot + row mod 30.
  for (int k = 0; k < 10; ++k)
    for (int j = 0; j < 130; ++j) m.left[k][j] = int16_t(30 * k + j % 30);
  put_measurement(n, m);
  start();
  open_entry();
  choose("A001");

  // Down the first column: at the bottom row the rows scroll by one.
  press(Key::Down, 11);
  EXPECT_EQ(cursor_field(), 11);
  EXPECT_EQ(motion(0), "M000");
  press(Key::Down);
  EXPECT_EQ(cursor_field(), 11);
  EXPECT_EQ(motion(0), "M001");
  EXPECT_EQ(shown(10), "  11");
  EXPECT_TRUE(reverse(32, 15));
  // Up to the top row, then one more scrolls back; at row 0 nothing moves.
  press(Key::Up, 11);
  EXPECT_EQ(cursor_field(), 0);
  EXPECT_EQ(motion(0), "M001");
  press(Key::Up);
  EXPECT_EQ(motion(0), "M000");
  press(Key::Up);
  EXPECT_EQ(motion(0), "M000");
  EXPECT_EQ(cursor_field(), 0);

  // ROLL keys: twelve rows at a time within 0 to 118, the cursor stays.
  const struct {
    Key key;
    int times;
    const char* top;
  } rolls[] = {{Key::RollUp, 1, "M012"}, {Key::RollUp, 8, "M108"}, {Key::RollUp, 1, "M118"},
               {Key::RollUp, 1, "M118"}, {Key::RollDown, 1, "M106"}, {Key::RollDown, 9, "M000"}};
  for (const auto& r : rolls) {
    press(r.key, r.times);
    EXPECT_EQ(motion(0), r.top);
    EXPECT_EQ(cursor_field(), 0);
  }
  press(Key::Down, 11);
  press(Key::Down, 5);
  EXPECT_EQ(motion(0), "M005");
  press(Key::RollDown);
  EXPECT_EQ(motion(0), "M000");
  press(Key::RollUp, 10);
  EXPECT_EQ(motion(0), "M118");
  press(Key::Down);  // the last joint row is already shown
  EXPECT_EQ(motion(11), "M129");
  EXPECT_EQ(cursor_field(), 11);
  press(Key::RollDown, 10);

  // Across the left side with TAB; at the third date the dates scroll.
  press(Key::Tab);
  EXPECT_EQ(cursor_field(), 35);
  press(Key::Tab);
  EXPECT_EQ(cursor_field(), 59);
  EXPECT_EQ(shown(11), "  11");
  press(Key::Tab);
  EXPECT_EQ(cursor_field(), 59);
  EXPECT_EQ(shown(11), "  41");  // slots 1 to 3 now, both sides
  press(Key::Tab, 7);
  EXPECT_EQ(shown(11), " 221");  // first_col stops at 7
  EXPECT_EQ(cursor_field(), 59);
  // Back with ←: at the first date the dates scroll back.
  press(Key::Left);
  EXPECT_EQ(cursor_field(), 35);
  press(Key::Left);
  EXPECT_EQ(cursor_field(), 11);
  press(Key::Left);
  EXPECT_EQ(shown(35), " 221");
  EXPECT_EQ(cursor_field(), 11);
  press(Key::Left, 6);
  press(Key::Left);
  EXPECT_EQ(shown(35), "  41");
  EXPECT_EQ(cursor_field(), 11);

  // → through a cell: at its last cell to the next date of the same side.
  press(Key::Right, 4);
  EXPECT_EQ(cursor_field(), 35);

  // f-7 to the other side and back; ESC on the bottom of a block goes on
  // to the top of the next.
  press(Key::Up, 6);
  EXPECT_EQ(cursor_field(), 29);
  press(Key::F7);
  EXPECT_EQ(cursor_field(), 41);
  for (int col = 60; col <= 67; ++col) EXPECT_TRUE(reverse(col, 3)) << col;
  EXPECT_FALSE(reverse(12, 3));
  press(Key::F7);
  EXPECT_EQ(cursor_field(), 29);
  press(Key::Left);
  press(Key::Up, 5);
  EXPECT_EQ(cursor_field(), 0);
  press(Key::Down, 5);
  press(Key::F7);
  EXPECT_EQ(cursor_field(), 17);
  press(Key::F7);
  EXPECT_EQ(cursor_field(), 5);
  press(Key::Down, 6);
  EXPECT_EQ(cursor_field(), 11);
  press(Key::Esc);
  EXPECT_EQ(cursor_field(), 12);
  // The cursor keys never cross to the other side: ← at the right side's
  // first date scrolls the dates.
  press(Key::Left);
  EXPECT_EQ(cursor_field(), 12);
}

// A record that cannot be read never shows the values of the patient
// before, and the save writes nothing over it.
TEST_F(EntryTest, AnUnreadableRecordShowsNoOtherPatientsValuesAndIsNotWritten) {
  write_joint_master(group_by_thirty);
  register_standard();
  MeasurementRecord m = measurement(record_no("A001"));
  for (auto& row : m.left)
    for (auto& v : row) v = 77;
  put_measurement(record_no("A001"), m);
  const std::string before = read("VESKO080.dat");
  pc98host::Options options = quiet();
  options.faults = {"read:VESKO080.dat:2"};  // the second patient's record
  start(options);
  open_entry();
  choose("A001");
  EXPECT_EQ(shown(1), "  77");
  press(Key::F3);
  Bells bells(*run_);
  choose("B002");
  EXPECT_EQ(bells.since(), 3u);
  EXPECT_EQ(message(), "ＤＵＺファイルが異常です");
  EXPECT_EQ(text(7, 1, 4), "B002");
  for (int f = 1; f < 72; ++f) ASSERT_EQ(shown(f), "   *") << f;
  type("45");
  press(Key::F1);
  EXPECT_EQ(read("VESKO080.dat"), before);
  EXPECT_EQ(message(), "ＤＵＺファイルが異常です");
  EXPECT_EQ(bells.since(), 3u);
  EXPECT_EQ(text(7, 1, 4), "    ");  // back at the code entry
  // The next patient that reads well is saved again.
  choose("C003");
  EXPECT_EQ(message(), "");
  type("12");
  press(Key::F1);
  EXPECT_EQ(measurement(record_no("C003")).left[0][0], 12);
  EXPECT_EQ(measurement(record_no("B002")).left[0][0], 999);
}

// A record not on file yet (past the end of VESKO080.dat, where its
// registration could not write it, or a gap of zero bytes that a later
// registration left) belongs to nobody: it is shown fresh and f-1 writes it.
// A record the load could not read is never written over: f-1 repeats the
// load's own message. The next start reads what the save left. (A missing
// file: measurement_damage_e2e_test.cpp.)
TEST_F(EntryTest, RecordsNotOnFileAreSavedAndUnreadOnesNever) {
  enum Damage { kNone, kPastTheEnd, kZeroBytes };
  const struct {
    const char* name;
    Damage damage;
    const char* code;
    const char* rule;     // of the first start only
    const char* message;  // the load's; "" none
    bool written;         // by the first save
  } cases[] = {
      {"past the end", kPastTheEnd, "C003", "", "", true},
      {"zero bytes", kZeroBytes, "B002", "", "", true},
      {"open refused", kNone, "B002", "open:VESKO080.dat:1", "ＤＵＺファイルのopen異常", false},
      {"read fails", kNone, "B002", "read:VESKO080.dat:1", "ＤＵＺファイルが異常です", false},
  };
  write_joint_master(group_by_thirty);
  register_standard();
  const std::string registered = read("VESKO080.dat");
  constexpr size_t kRec = sizeof(MeasurementRecord);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const size_t n = size_t(record_no(c.code));
    std::string stored = registered;
    if (c.damage == kPastTheEnd) stored.resize(n * kRec);
    if (c.damage == kZeroBytes) stored.replace(n * kRec, kRec, kRec, '\0');
    write("VESKO080.dat", stored);

    pc98host::Options options = quiet();
    if (*c.rule) options.faults = {c.rule};
    start(options);
    open_entry();
    Bells bells(*run_);
    choose(c.code);
    EXPECT_EQ(message(), c.message);
    EXPECT_EQ(bells.since(), *c.message ? 3u : 0u);
    for (int f = 1; f < 72; ++f) ASSERT_EQ(shown(f), "   *") << f;
    type("45");
    press(Key::F1);
    EXPECT_EQ(message(), c.written ? "" : c.message);
    EXPECT_EQ(bells.since(), c.written ? 0u : 3u);
    const auto after = dir_.read(file_name("VESKO080.dat"));
    if (!c.written) {
      EXPECT_EQ(after, stored);
    } else {
      ASSERT_TRUE(after);
      ASSERT_EQ(after->size(), std::max(stored.size(), (n + 1) * kRec));
      EXPECT_EQ(after->substr(0, n * kRec), stored.substr(0, n * kRec));
      EXPECT_EQ(after->substr((n + 1) * kRec), stored.substr(std::min(stored.size(), (n + 1) * kRec)));
    }

    // The next start, without the fault: what was saved shows; a record
    // that reads well now is saved.
    start();
    open_entry();
    choose(c.code);
    EXPECT_EQ(message(), "");
    if (c.written) {
      EXPECT_EQ(shown(0), "45  ");
      EXPECT_EQ(shown(1), "   *");
    } else {
      type("45");
      press(Key::F1);
    }
    const MeasurementRecord m = measurement(int32_t(n));
    EXPECT_EQ(std::memcmp(m.patient_code, (std::string(c.code) + std::string(2, '\0')).data(), 6), 0);
    for (const auto& d : m.dates) EXPECT_TRUE(empty_slot(d));
    for (int k = 0; k < 10; ++k)
      for (int j = 0; j < 130; ++j) {
        ASSERT_EQ(m.left[k][j], k == 0 && j == 0 ? 45 : 999) << k << "," << j;
        ASSERT_EQ(m.right[k][j], 999) << k << "," << j;
      }
  }
}

// ESC puts back the number a cell held, whole: a stored value of five or
// more characters (from a damaged file) fails the range check, again at
// every ESC, and keeps the cursor until a value in range is typed.
TEST_F(EntryTest, EscPutsBackALongStoredNumberWhole) {
  write_joint_master(group_by_thirty);
  register_standard();
  const int32_t n = record_no("A001");
  for (int16_t v : {int16_t(-32768), int16_t(-1000), int16_t(12345)}) {
    SCOPED_TRACE(v);
    MeasurementRecord m = measurement(n);
    m.left[0][0] = v;
    put_measurement(n, m);
    start();
    open_entry();
    choose("A001");
    Bells bells(*run_);
    for (int i = 0; i < 2; ++i) {
      press(Key::Esc);
      EXPECT_EQ(message(), "数値が異常です");
      EXPECT_EQ(bells.since(), 3u);
      EXPECT_EQ(cursor_field(), 0);
    }
    press(Key::HomeClr);
    type("30");
    press(Key::Return);
    EXPECT_EQ(message(), "");
    EXPECT_EQ(cursor_field(), 1);
    press(Key::F1);
    m.left[0][0] = 30;
    const MeasurementRecord saved = measurement(n);
    EXPECT_EQ(std::memcmp(saved.left, m.left, sizeof m.left), 0);
    EXPECT_EQ(std::memcmp(saved.right, m.right, sizeof m.right), 0);
  }
}

TEST_F(EntryTest, AFailedWriteStaysInViewAfterTheFormIsRestored) {
  write_joint_master(group_by_thirty);
  register_standard();
  const std::string before = read("VESKO080.dat");
  pc98host::Options options = quiet();
  options.faults = {"write:VESKO080.dat"};
  start(options);
  open_entry();
  choose("A001");
  type("45");
  Bells bells(*run_);
  press(Key::F1);
  EXPECT_EQ(message(), "ＤＵＺファイルが異常です");
  EXPECT_EQ(bells.since(), 3u);
  EXPECT_EQ(text(7, 1, 4), "    ");
  EXPECT_EQ(read("VESKO080.dat").substr(0, 5306), before.substr(0, 5306));
}

TEST_F(EntryTest, WithNoPatientTheGridTakesInputAndTheSaveWritesNothing) {
  write_joint_master(group_by_thirty);
  start();
  Bells bells(*run_);
  open_entry();
  EXPECT_EQ(message(), "患者インデックスを先に登録して下さい");
  EXPECT_EQ(bells.since(), 3u);
  choose("A001");
  EXPECT_EQ(text(7, 1, 4), "A001");
  EXPECT_EQ(text(51, 3, 4), "    ");  // no list
  EXPECT_EQ(cursor_field(), 0);
  type("5");
  press(Key::Return);
  EXPECT_EQ(shown(0), "   5");
  press(Key::F1);
  EXPECT_EQ(bells.since(), 0u);
  EXPECT_EQ(dir_.read(file_name("VESKO080.dat")), std::nullopt);
  EXPECT_EQ(text(7, 1, 4), "    ");
  // f-5 goes back to the menu, from the code entry as from the grid.
  press(Key::F5);
  EXPECT_EQ(waiting(), "VESKO000");
}

TEST_F(EntryTest, F5InTheGridDropsTheChangesForTheMenu) {
  write_joint_master(group_by_thirty);
  register_standard();
  const std::string before = read("VESKO080.dat");
  start();
  open_entry();
  choose("B002");
  type("45");
  press(Key::F5);
  EXPECT_EQ(waiting(), "VESKO000");
  EXPECT_EQ(read("VESKO080.dat"), before);
}

TEST_F(EntryTest, WithoutMemoryForTheScreenBuffersRETURNGoesBackToTheMenu) {
  pc98host::Options options = quiet();
  options.fail_alloc = true;
  start(options);
  Bells bells(*run_);
  open_entry();
  EXPECT_EQ(message(), "メモリーが足りません");
  EXPECT_EQ(bells.since(), 0u);
  press(Key::Tab);
  EXPECT_EQ(waiting(), "VESKO080");
  press(Key::Return);
  EXPECT_EQ(waiting(), "VESKO000");
}

}  // namespace

namespace {

// Rows of the joint master that were never entered have empty names: when the
// grid rolls onto them, no name of the rows shown before stays beside their
// values.
TEST_F(EntryTest, EmptyMotionNamesLeaveNoNameOfTheRowsBefore) {
  std::string out;
  for (int j = 0; j < masters::kJointRows; ++j) {
    masters::JointMotionRecord r{};
    if (j < 12) {
      std::string name = "M" + std::string(j < 10 ? "00" : "0") + std::to_string(j);
      name.resize(16, ' ');
      std::memcpy(r.name, name.data(), 16);
      r.group_code = '1';
      r.kind_code = '1';
      std::memcpy(r.normal_value, "180", 3);
    }
    out.append(reinterpret_cast<const char*>(&r), sizeof r);
  }
  ASSERT_TRUE(dir_.write("VESKO020.dat", out));
  register_standard();
  start();
  open_entry();
  choose("A001");
  ASSERT_EQ(motion(0), "M000");
  press(Key::RollUp);
  for (int r = 0; r < 12; ++r) EXPECT_EQ(text(32, 4 + r, 16), std::string(16, ' ')) << r;
  press(Key::RollDown);
  EXPECT_EQ(motion(0), "M000");
  EXPECT_EQ(motion(11), "M011");
}

}  // namespace
