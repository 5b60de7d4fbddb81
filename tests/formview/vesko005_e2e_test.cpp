// VESKO005 as the suite runs it: a program of its own on the headless
// machine, finding its form in the installation folder.
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "formview/screen_form.h"
#include "host/session.h"
#include "pc98/keyboard.h"
#include "pc98/picture.h"

namespace {

namespace fs = std::filesystem;

formview::ScreenForm installed(const std::string& name) {
  std::ifstream in(std::string(VESKO_SHARE_DIR) + "/" + name + ".scr", std::ios::binary);
  const std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(in), {}};
  formview::ScreenForm f = formview::ScreenForm::initial();
  f.read(bytes);
  return f;
}

// A failed start is reported here but still returns a null pointer, so each caller has to assert
// the result before using it.
std::unique_ptr<pc98host::Session> start(const pc98host::TempDataDir& dir, const std::string& arg) {
  std::string err;
  auto run = pc98host::Session::start("VESKO005", {arg}, dir.path(), pc98host::Options{}, &err);
  EXPECT_TRUE(run) << err;
  return run;
}

TEST(Vesko005EndToEnd, DrawsTheInstalledFormInAnEmptyDataDirectory) {
  // The directory is declared before the session, so it is destroyed after it and outlives the
  // program that runs in it.
  pc98host::TempDataDir dir;
  auto run = start(dir, "vesko060.scr");
  ASSERT_TRUE(run);
  // No key has been typed, so a program stopped at a message could not end normally. Waiting for
  // the end also means that the screen below is the finished one.
  ASSERT_EQ(run->wait_end(), 0);
  const auto f = installed("VESKO060");
  EXPECT_EQ(run->line_mode(), 25);
  EXPECT_EQ(run->cursor_col(), 0);
  EXPECT_EQ(run->cursor_row(), 0);
  for (int r = 0; r < 23; ++r)
    for (int c = 0; c < 80; ++c) {
      ASSERT_EQ(run->cell(c, r), f.code(c, r)) << c << "," << r;
      ASSERT_EQ(run->attr(c, r), f.attr(c, r)) << c << "," << r;
    }
  EXPECT_EQ(run->bells(), 0u);
  // The form was read where it is installed; no copy of it was left in the data directory.
  EXPECT_FALSE(fs::exists(dir.file("VESKO060.scr")));
}

TEST(Vesko005EndToEnd, AMissingFormIsReportedAndAKeyContinues) {
  pc98host::TempDataDir dir;
  auto run = start(dir, "nosuch.scr");
  ASSERT_TRUE(run);
  // The program must be waiting for its key before the rows are read; once the key is taken, the
  // message is gone from row 8.
  ASSERT_EQ(run->wait_idle(), pc98host::Wait::Idle);
  EXPECT_EQ(run->row(0), "nosuch.scr");
  EXPECT_EQ(run->row(8), std::string(24, ' ') + "  ファイル関係のエラーです。何かキーを押して下さい");
  run->key(pc98::Key::F1);  // two bytes, ESC "S": both are taken
  ASSERT_EQ(run->wait_end(), 0);
  // A second byte left in the buffer would be taken as a key by whatever reads the keyboard next.
  EXPECT_TRUE(pc98::kbd_empty(run->state()));
  EXPECT_EQ(run->row(8), "");
  // With no file read, the form keeps its initial line mode, 0016h, which is 25 lines.
  EXPECT_EQ(run->line_mode(), 25);
}

// Each form as the operator sees it, for a person to look at.
TEST(Vesko005EndToEnd, ScreenshotsOfTheTwelveForms) {
  const fs::path out = VESKO_TEST_OUTPUT_DIR;
  fs::create_directories(out);
  for (const char* name : {"VESKO000", "VESKO010", "VESKO020", "VESKO030", "VESKO040",
                           "VESKO050", "VESKO060", "VESKO070", "VESKO080", "VESKO090",
                           "VESKO100", "VESKO110"}) {
    SCOPED_TRACE(name);
    // A new directory and session for each form keep the screen and files of one run out of the
    // next.
    pc98host::TempDataDir dir;
    std::string lower = name;
    for (auto& c : lower) c = char(std::tolower(c));
    auto run = start(dir, lower + ".scr");
    ASSERT_TRUE(run);
    ASSERT_EQ(run->wait_end(), 0) << "a message waits for a key";
    // The expected mode comes from the installed file itself, so the list needs no second column
    // to keep in step.
    EXPECT_EQ(run->line_mode(), installed(name).is_25_line() ? 25 : 20);
    // In the suite the start program has hidden the function-key line.
    run->state().con.fkey_line_shown = 0;
    std::string err;
    EXPECT_TRUE(pc98::write_screenshot(run->state(), (out / (std::string(name) + ".png")).string(),
                                       &err))
        << err;
  }
}

}  // namespace
