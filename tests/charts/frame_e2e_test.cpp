// The chart program frame as the operator meets it: started from the menu,
// back to it with f-5, the patient choice, and a start without memory.
#include "chart_run.h"

namespace {

using namespace charts_test;

class Frame : public ChartRun {
 protected:
  std::string waiting() const {
    std::string name = run_->waiting_program();
    for (char& c : name) c = char(std::toupper(static_cast<unsigned char>(c)));
    return name;
  }
};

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
