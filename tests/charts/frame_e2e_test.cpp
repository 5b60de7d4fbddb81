// The chart program frame as the operator meets it: started from the menu,
// back to it with f-5, the patient choice, and a start without memory.
#include "chart_run.h"

namespace {

using namespace charts_test;

class Frame : public ChartRun {};

TEST_F(Frame, MenuNumbersTenAndElevenStartTheChartsAndF5GoesBack) {
  start("VESKO000");
  keys("11" + RET);
  EXPECT_EQ(waiting(), "VESKO110");
  EXPECT_TRUE(has(0, "回復経過グラフ"));
  EXPECT_EQ(run_->line_mode(), 20);
  keys(F(5));
  EXPECT_EQ(waiting(), "VESKO000");
  keys("10" + RET);
  EXPECT_EQ(waiting(), "VESKO100");
  EXPECT_TRUE(has(0, "左右バランスチャート"));
  keys(F(5));
  EXPECT_EQ(waiting(), "VESKO000");
}

TEST_F(Frame, APatientNotFoundIsChosenFromTheListAndEscTakesIt) {
  start("VESKO110");
  // With one patient the list opens on it for any other code.
  keys("0009" + RET);
  EXPECT_TRUE(has(4, "選択中"));
  EXPECT_TRUE(has(3, "[0001] 佐藤花子"));
  keys("\x1b");  // ESC takes the highlighted patient, as RETURN
  EXPECT_TRUE(has(4, "0001    佐藤花子"));
  EXPECT_FALSE(has(3, "[0001]"));
  EXPECT_EQ(run_->cursor_row(), 6);  // on to the group field
}

TEST_F(Frame, WithoutPatientsATypedCodeLoadsNothing) {
  Clinic clinic;
  clinic.patients = 0;
  start("VESKO100", clinic);
  keys("0001" + RET);
  EXPECT_EQ(ascii(16, 4, 8), "0001    ");
  EXPECT_FALSE(has(4, "佐藤花子"));
  EXPECT_FALSE(has(12, "25/01/10"));
}

// A count file that is no number: the registry's index message, and no
// patient is found.
TEST_F(Frame, ACountThatIsNoNumberShowsTheIndexMessage) {
  for (const char* program : {"VESKO100", "VESKO110"}) {
    SCOPED_TRACE(program);
    run_.reset();
    Clinic clinic;
    clinic.count_text = "abc";
    start(program, clinic);
    EXPECT_EQ(message(), "患者インデックスファイルが異常です");
    keys("0001" + RET);
    EXPECT_FALSE(has(4, "佐藤花子"));
  }
}

// While VESKO101 runs (here it waits: PRN is refused), row 19 holds the
// caption in black: "[", the facility name from column 2, the personal name
// from column 50, "]" at column 78. VESKO101's own " 印刷中 " covers
// columns 0-7. When it has ended the prompt line is back.
TEST_F(Frame, TheHardCopyCaptionOnRow19InBlack) {
  const std::string forty = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789abcd";
  const std::string twenty_four = "abcdefghijklmnopqrstuvwx";
  struct Case {
    const char* what;
    bool basic_master;
    std::string facility, person;
    std::string at8;   // columns 8-41 (the facility name's bytes 6-39)
    std::string at50;  // columns 50-73
  } cases[] = {
      {"full names", true, forty, twenty_four, forty.substr(6), twenty_four},
      {"no basic master", false, "", "", std::string(34, ' '), std::string(24, ' ')},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Clinic clinic;
    clinic.basic_master = c.basic_master;
    clinic.facility = c.facility;
    clinic.person = c.person;
    pc98host::Options opt;
    opt.faults = {"open:PRN"};
    start("VESKO100", clinic, opt);
    keys("0001" + RET);
    keys(F(1));
    keys(F(1));
    ASSERT_EQ(run_->waiting_program(), "VESKO101");
    EXPECT_EQ(ascii(8, 19, 34), c.at8);
    EXPECT_EQ(ascii(42, 19, 8), std::string(8, ' '));
    EXPECT_EQ(ascii(50, 19, 24), c.at50);
    EXPECT_EQ(ascii(74, 19, 6), "    ] ");
    for (int col = 8; col <= 78; ++col) EXPECT_EQ(run_->attr(col, 19), 0x01) << col;  // black
    // The caption was drawn into the planes with the screen: "[" at column 0.
    int dots = 0;
    for (int x = 0; x < 8; ++x)
      for (int y = 380; y < 400; ++y) dots += dot(x, y) != 0;
    EXPECT_GT(dots, 0);
    keys(RET);  // VESKO101 ends
    EXPECT_EQ(run_->waiting_program(), "VESKO100");
    EXPECT_EQ(row(19), "   1印刷     Hit Return Key ･･･");
    EXPECT_EQ(run_->attr(3, 19), 0xE1);
    EXPECT_EQ(run_->attr(40, 19), 0xE1);
    run_.reset();
  }
}

TEST_F(Frame, NoMemoryAndNoMenuEndsTheProgram) {
  pc98host::Options opt;
  opt.fail_alloc = true;
  opt.faults = {"exec:VESKO000:1+"};
  start("VESKO110", Clinic(), opt);
  EXPECT_TRUE(has(18, "メモリーが足りません"));
  keys("x");
  EXPECT_TRUE(run_->running());
  ASSERT_TRUE(run_->put_bytes(RET));
  // The menu cannot be started: the program ends rather than go on
  // without its buffers.
  EXPECT_EQ(run_->wait_end(20), 1);
  EXPECT_EQ(exec_seen("VESKO000"), 1u);
}

}  // namespace
