// VESKO110 on the headless machine: the form, the pair and category graphs
// on the planes and the text screen, the hard copy and the way back.
#include "chart_run.h"

namespace {

using namespace charts_test;

class Kaifuku : public ChartRun {
 protected:
  // The patient chosen, group 1 accepted, the cursor on the item field.
  void choose(const Clinic& clinic = Clinic()) {
    start("VESKO110", clinic);
    keys("0001" + RET);
    keys(RET);
  }
};

TEST_F(Kaifuku, TheWorkedExampleOnTheScreenAndThePlanes) {
  choose();
  EXPECT_TRUE(has(4, "0001    佐藤花子"));
  EXPECT_TRUE(has(10, "肩関節屈曲"));  // the chosen item's name and item 1
  EXPECT_TRUE(has(10, "肩関節外転"));  // item 2
  keys(F(1));
  EXPECT_EQ(run_->waiting_program(), "VESKO110");
  screenshot("recovery_pair");

  // Text layer: heading, labels, scale texts, dates, prompt.
  EXPECT_TRUE(has(0, "【C-123    佐藤花子"));
  EXPECT_TRUE(has(2, "［肩関節屈曲"));
  EXPECT_TRUE(has(3, "［肩関節伸展"));
  EXPECT_TRUE(has(3, "左") && has(3, "右") && has(3, "欠損値"));
  EXPECT_EQ(row(4).substr(0, 5), "(度)");
  EXPECT_EQ(ascii(0, 5, 4), " 150");
  EXPECT_EQ(ascii(0, 9, 4), "  75");
  EXPECT_EQ(ascii(0, 12, 4), "   0");
  EXPECT_EQ(ascii(0, 14, 4), "  25");
  EXPECT_EQ(ascii(0, 15, 4), "  50");
  EXPECT_EQ(run_->attr(2, 9), 0xA1);   // cyan
  EXPECT_EQ(run_->attr(3, 12), 0x61);  // magenta
  EXPECT_EQ(ascii(6, 17, 8), "25/01/10");  // slot 0
  EXPECT_EQ(ascii(13, 18, 8), "25/02/10");  // slot 2: slot 1 holds no date
  EXPECT_EQ(ascii(20, 17, 8), "25/03/10");
  EXPECT_EQ(ascii(3, 19, 1), "1");
  EXPECT_TRUE(has(19, "1印刷") && has(19, "Hit Return Key"));

  // Scale: axes, zero line, 50 %, 25 % and 75 % lines, limit lines.
  EXPECT_EQ(dot(32, 200), 2);
  EXPECT_EQ(dot(300, 330), 2);
  EXPECT_EQ(dot(33, 260), 3);
  EXPECT_EQ(dot(33, 185), 5);
  EXPECT_EQ(dot(33, 285), 5);
  for (int y : {222, 147, 273, 298}) {
    EXPECT_EQ(dot(41, y), 1) << y;
    EXPECT_EQ(dot(41, y + 1), 0) << y;
  }
  EXPECT_EQ(dot(33, 110), 5);
  EXPECT_EQ(dot(33, 310), 5);

  // Date 0, left: a filled bar from y 140 to y 270 (x 73-81).
  EXPECT_EQ(dot(77, 140), 6);
  EXPECT_EQ(dot(77, 139), 0);
  EXPECT_EQ(dot(77, 270), 6);
  EXPECT_EQ(dot(77, 271), 0);
  // Date 2, left first 250: drawn as 200, above the upper limit line.
  EXPECT_EQ(dot(189, 60), 6);
  EXPECT_EQ(dot(189, 59), 0);
  EXPECT_EQ(dot(76, 200), 6);  // the left pattern
  // Date 0, right (x 85-93): first value 100 at y 160, filled.
  EXPECT_EQ(dot(89, 160), 7);
  EXPECT_EQ(dot(88, 267), 7);
  // Date 1 (slot 2), right first missing: an outline from the zero line
  // down to the second value (y 290), nothing inside.
  EXPECT_EQ(dot(145, 260), 7);
  EXPECT_EQ(dot(145, 290), 7);
  EXPECT_EQ(dot(144, 275), 0);
  EXPECT_EQ(dot(132, 274), 6);  // date 1's left bar is filled
  // The right upper line skips date 1: from (93, 160) straight to date 2's
  // top (197, 110); nothing ends at date 1's bar top.
  int on_line = 0;
  for (int x = 94; x < 197; ++x) {
    int y = 160 - (x - 93) * 50 / 104;
    for (int dy = -1; dy <= 1; ++dy) on_line += dot(x, y + dy) == 7;
  }
  EXPECT_GT(on_line, 30);
  // The legend boxes.
  EXPECT_EQ(dot(344, 60), 6);
  EXPECT_EQ(dot(424, 70), 7);
  EXPECT_EQ(dot(550, 60), 7);
  EXPECT_EQ(dot(550, 70), 0);
}

TEST_F(Kaifuku, HardCopyStartsVesko101AndPutsThePromptBack) {
  pc98host::Options opt;
  opt.faults = {"exec:VESKO101:1+"};
  start("VESKO110", Clinic(), opt);
  keys("0001" + RET);
  keys(RET);
  keys(F(1));
  keys(F(1));
  EXPECT_EQ(exec_seen("VESKO101"), 1u);
  EXPECT_TRUE(has(19, "1印刷"));
  EXPECT_TRUE(has(19, "Hit Return Key"));
  EXPECT_FALSE(has(19, "中央病院"));
  keys(F(1));
  EXPECT_EQ(exec_seen("VESKO101"), 2u);
  EXPECT_EQ(dot(77, 140), 6);  // the graph stays
}

// The real VESKO101 prints the graph with the caption of the basic master;
// the printed page lands in the test output folder as a picture.
TEST_F(Kaifuku, HardCopyPrintsTheGraphWithItsCaption) {
  choose();
  keys(F(1));
  keys(F(1));
  const std::string printed = dir_.read("printer.out").value_or("");
  EXPECT_EQ(printed.size(), 6u + 25 * 1522 + 4 + 5);  // the whole screen as a bit image
  EXPECT_TRUE(has(19, "1印刷") && has(19, "Hit Return Key"));
  EXPECT_FALSE(has(19, "中央病院"));
  EXPECT_EQ(dot(77, 140), 6);
  const std::filesystem::path out = VESKO_TEST_OUTPUT_DIR;
  std::filesystem::create_directories(out);
  std::string summary;
  EXPECT_TRUE(pc98::print_view(dir_.file("printer.out"), (out / "recovery_hardcopy").string(), &summary))
      << summary;
}

// A printer that fails during the hard copy: VESKO101 meets the machine's
// device error, which names the printer (the image goes out through the
// port) on the prompt line while the run waits. RETURN answers it and does
// not leave the graph: the hard copy ends and the prompt line is back.
TEST_F(Kaifuku, HardCopyOnAPrinterThatFailsShowsTheDeviceErrorUntilAKey) {
  pc98host::Options opt;
  opt.printer_path = "/dev/full";
  start("VESKO110", Clinic(), opt);
  keys("0001" + RET);
  keys(RET);
  keys(F(1));
  keys(F(1));
  EXPECT_EQ(run_->waiting_program(), "VESKO101");
  EXPECT_EQ(row(19), pc98::printer::kPortWriteFault);
  keys(RET);
  EXPECT_EQ(run_->waiting_program(), "VESKO110");
  EXPECT_EQ(row(19), "   1印刷     Hit Return Key ･･･");
  EXPECT_EQ(dot(77, 140), 6);  // still the graph
  EXPECT_TRUE(has(0, "【C-123    佐藤花子"));
}

TEST_F(Kaifuku, ReturnGivesTheFormBackWithThePatientReloaded) {
  choose();
  keys(F(1));
  keys(RET);
  EXPECT_TRUE(has(0, "回復経過グラフ"));
  EXPECT_TRUE(has(4, "0001    佐藤花子"));
  EXPECT_TRUE(has(10, "肩関節屈曲"));
  EXPECT_EQ(dot(77, 200), 0);
  // The cursor is back on the item field, where f-1 was pressed.
  EXPECT_EQ(run_->cursor_row(), 10);
}

TEST_F(Kaifuku, TheCategoryGraph) {
  choose();
  keys("\xff\x3a");  // up to the group field
  keys("6" + RET);
  EXPECT_TRUE(has(10, "上肢屈曲系"));
  EXPECT_TRUE(has(14, "体幹外旋系"));  // item 15, the last one listed
  keys(F(1));
  screenshot("recovery_category");
  EXPECT_EQ(row(4).substr(0, 6), "(％)");
  EXPECT_EQ(ascii(0, 5, 4), " 100");
  EXPECT_EQ(ascii(0, 15, 4), " 100");
  EXPECT_EQ(ascii(0, 7, 4), "  50");
  EXPECT_EQ(ascii(0, 12, 4), "  50");
  EXPECT_EQ(ascii(0, 10, 4), "   0");
  EXPECT_TRUE(has(2, "上肢屈曲系"));
  EXPECT_TRUE(has(3, "上肢伸展系"));
  EXPECT_EQ(dot(33, 210), 3);
  EXPECT_EQ(dot(33, 160), 5);
  EXPECT_EQ(dot(33, 260), 5);
  for (int y : {185, 135, 235, 285}) EXPECT_EQ(dot(41, y), 1) << y;
  // Date 0, left: relative 144 and 36 give a bar from y 130 to y 230.
  EXPECT_EQ(dot(77, 130), 6);
  EXPECT_EQ(dot(77, 129), 0);
  EXPECT_EQ(dot(77, 230), 6);
  // The dated slots are plotted in order, as in the pair graph.
  EXPECT_EQ(ascii(6, 17, 8), "25/01/10");
  EXPECT_EQ(ascii(13, 18, 8), "25/02/10");
  EXPECT_EQ(ascii(20, 17, 8), "25/03/10");
  // Missing values count as 0 here: the right bar of date 1 is filled.
  EXPECT_EQ(dot(144, 267), 7);
  keys(RET);
  EXPECT_TRUE(has(10, "上肢屈曲系"));
  EXPECT_EQ(ascii(16, 8, 1), "1");  // the kind field is left as it was
}

TEST_F(Kaifuku, AnEmptyCategoryDrawsNoBars) {
  choose();
  keys("\xff\x3a");
  keys("6" + RET);
  keys("3" + RET);  // upper limb rotation: no pair
  keys(F(1));
  EXPECT_EQ(dot(33, 210), 3);  // the scale is there
  EXPECT_EQ(dot(344, 60), 6);  // and the legend
  int bar_dots = 0;
  for (int x = 33; x < 624; ++x)
    for (int y = 90; y < 330; ++y) bar_dots += dot(x, y) == 6 || dot(x, y) == 7;
  EXPECT_EQ(bar_dots, 0);
}

TEST_F(Kaifuku, FieldChecksAndTheGraphsRefusals) {
  choose();
  keys("0" + RET);  // item 0
  EXPECT_TRUE(has(18, "1 ～ 22 を入力して下さい"));
  keys("3" + RET);  // group 1 lists two items
  EXPECT_TRUE(has(18, "データが有りません"));
  keys("2" + RET);
  EXPECT_TRUE(has(10, "肩関節外転"));
  // An item typed but not accepted beyond the list: f-1 refuses it.
  keys("9" + F(1));
  EXPECT_TRUE(has(18, "データが有りません"));
  EXPECT_TRUE(has(0, "回復経過グラフ"));
  // A field that fails its check keeps the cursor, also for the arrows.
  keys("\xff\x3a");
  EXPECT_TRUE(has(18, "データが有りません"));
  keys("2\xff\x3a");
  keys("7" + RET);
  EXPECT_TRUE(has(18, "1 ～ 6 を入力して下さい"));
  // f-3 empties the code: the graph is refused.
  keys(F(3));
  keys(F(1));
  EXPECT_TRUE(has(18, "患者コードを入力して下さい"));
  EXPECT_EQ(dot(32, 200), 0);
}

TEST_F(Kaifuku, TheItemListAndItsNumbers) {
  choose();
  keys("\xff\x3a");
  keys("6" + RET);
  keys("16" + RET);  // 15 categories
  EXPECT_TRUE(has(18, "データが有りません"));
  for (const char* typed : {" 5", "5 ", "05"}) {
    keys(std::string(typed) + RET);
    EXPECT_EQ(row(18), "") << typed;
    EXPECT_TRUE(has(10, "5  手指外転系")) << typed;  // item 5 and its name
    keys("\xff\x3a");  // up to the group, then back: the item shows right-aligned
    keys("6" + RET);
    EXPECT_EQ(ascii(15, 10, 2), "5 ") << typed;  // edited left-aligned
  }
  keys("\xff\x3a");
  EXPECT_EQ(ascii(15, 10, 2), " 5");
  keys("6" + RET);  // the same group again keeps the item
  EXPECT_EQ(ascii(15, 10, 2), "5 ");
  keys("\xff\x3a");
  keys("3" + RET);  // another group, without pairs: the item is 1, the list empty
  EXPECT_EQ(ascii(15, 10, 2), "1 ");
  EXPECT_FALSE(has(10, "肩関節"));
  EXPECT_FALSE(has(12, "系"));
  keys(RET);
  EXPECT_TRUE(has(18, "データが有りません"));
}

TEST_F(Kaifuku, WithoutDatesTheScaleIsThePairs) {
  Clinic clinic;
  for (int d = 0; d < 10; ++d) std::memset(clinic.rec.dates[d].text, ' ', 8);
  choose(clinic);
  keys(F(1));
  EXPECT_EQ(ascii(0, 5, 4), " 150");
  EXPECT_EQ(ascii(0, 9, 4), "  75");
  EXPECT_EQ(dot(33, 260), 3);
  EXPECT_EQ(row(17), "");
  EXPECT_EQ(dot(77, 200), 0);
}

TEST_F(Kaifuku, ABarFarAboveTheScreenIsClippedAtItsEdge) {
  Clinic clinic;
  clinic.master[2] = joint("肩関節外転", '1', '3', 30);
  clinic.master[3] = joint("肩関節内転", '1', '4', 30);
  choose(clinic);
  keys("2" + RET);
  keys(F(1));
  // 90 against normals of 30 and 30 tops at y -90: the outline (the
  // second value is missing) runs off the top of the screen.
  EXPECT_EQ(dot(73, 0), 6);
  EXPECT_EQ(dot(81, 0), 6);
  EXPECT_EQ(dot(77, 0), 0);
  EXPECT_EQ(dot(77, 210), 6);  // its bottom on the zero line
}

}  // namespace
