// VESKO101 as the chart programs run it: a program of its own on the
// headless machine, printing into the run's printer file. A screen that the
// test sets up first is printed through a stand-in for the chart program
// (hardcopy_stage), which waits for a key before it starts VESKO101.
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "hardcopy/gcopy.h"
#include "host/session.h"
#include "pc98/cg.h"
#include "pc98/charset.h"
#include "pc98/console.h"
#include "pc98/gfx.h"
#include "pc98/keyboard.h"
#include "pc98/picture.h"
#include "pc98/printer.h"
#include "pc98/state.h"
#include "support/printer_pipe.h"

namespace {

namespace fs = std::filesystem;
using pc98::MachineState;

constexpr uint16_t kPlaneSegs[3] = {pc98::kGraphBlueSeg, pc98::kGraphRedSeg, pc98::kGraphGreenSeg};

// The three graphics planes at one moment.
struct Planes {
  std::vector<uint8_t> p[3];
  explicit Planes(const MachineState& s) {
    for (int k = 0; k < 3; ++k) {
      const uint8_t* base = s.mem + (uint32_t(kPlaneSegs[k]) << 4);
      p[k].assign(base, base + pc98::kPlaneBytes);
    }
  }
  bool dot(int plane, int x, int y) const {
    return p[plane][size_t(y * 80 + x / 8)] & (0x80 >> (x % 8));
  }
  bool any(int x, int y) const { return dot(0, x, y) || dot(1, x, y) || dot(2, x, y); }
};

void set_dot(MachineState& s, int plane, int x, int y) {
  s.mem[(uint32_t(kPlaneSegs[plane]) << 4) + uint32_t(y * 80 + x / 8)] |= uint8_t(0x80 >> (x % 8));
}

// The printer stream of a hard copy of these planes, built dot by dot.
std::string hard_copy_of(const Planes& pl) {
  std::string out = "\x1bT16\x1b" "D";
  for (int band = 0; band < 25; ++band) {
    for (int block = 0; block < 40; ++block) {
      out += "\x1bI0016";
      for (int c = 0; c < 16; ++c) {
        uint8_t top = 0, low = 0;
        for (int r = 0; r < 8; ++r) {
          if (pl.any(16 * block + c, 16 * band + r)) top = uint8_t(top | 1 << r);
          if (pl.any(16 * block + c, 16 * band + 8 + r)) low = uint8_t(low | 1 << r);
        }
        out += char(top);
        out += char(low);
      }
    }
    out += "\r\n";
  }
  return out + "\x1b" "A\x1b" "M";
}
constexpr char kFeedOut[] = "\r\n\r\n\f";

class HardCopy : public ::testing::Test {
 protected:
  void SetUp() override {
    // The stand-in is found on PATH; VESKO101 in the suite's program folder.
    const char* path = std::getenv("PATH");
    const std::string stage = HARDCOPY_STAGE_DIR;
    if (!path || std::string(path).rfind(stage + ":", 0) != 0)
      setenv("PATH", (stage + ":" + (path ? path : "")).c_str(), 1);
  }
  std::unique_ptr<pc98host::Session> start(const std::string& program,
                                           const std::vector<std::string>& args = {},
                                           const pc98host::Options& opt = {}) {
    std::string err;
    auto run = pc98host::Session::start(program, args, dir_.path(), opt, &err);
    EXPECT_TRUE(run) << err;
    return run;
  }
  // The stand-in, waiting for its key, on a 20-line screen without the
  // function-key line (as the chart programs leave it).
  std::unique_ptr<pc98host::Session> stage(const std::vector<std::string>& args = {},
                                           const pc98host::Options& opt = {}) {
    auto run = start("hardcopy_stage", args, opt);
    if (run) {
      EXPECT_EQ(run->wait_idle(), pc98host::Wait::Idle);
      run->state().con.lines = 20;
      run->state().con.fkey_line_shown = 0;
    }
    return run;
  }
  std::string printed() const { return dir_.read("printer.out").value_or(""); }
  static bool eventually(const std::function<bool()>& cond, double seconds = 10) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (!cond()) {
      if (std::chrono::steady_clock::now() > until) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
  }
  pc98host::TempDataDir dir_;
};

TEST_F(HardCopy, ABlankScreenPrintsTheBlankImageAndFeedsOut) {
  auto run = start("VESKO101");
  ASSERT_TRUE(run);
  ASSERT_EQ(run->wait_end(), 0);
  const std::string out = printed();
  EXPECT_EQ(out.size(), 6u + 25 * 1522 + 4 + 5);
  EXPECT_EQ(out, hard_copy_of(Planes(run->state())) + kFeedOut);
  EXPECT_EQ(out.find_first_not_of('\0', 12), 44u);  // block 0's data: 32 zero bytes
  EXPECT_EQ(run->row(19), " 印刷中");
  EXPECT_EQ(run->attr(1, 19) & 0x06, 0x06);  // blinking reverse
  EXPECT_EQ(run->row(0), "");
}

TEST_F(HardCopy, TheExampleDotsGoToTheirBytes) {
  auto run = stage();
  ASSERT_TRUE(run);
  set_dot(run->state(), 1, 17, 3);  // red
  set_dot(run->state(), 0, 0, 15);  // blue
  const Planes before(run->state());
  run->key(pc98::Key::Return);
  ASSERT_EQ(run->wait_end(), 0);
  const std::string out = printed();
  ASSERT_EQ(out, hard_copy_of(before) + kFeedOut);
  // Band 0: block 1, column 1 and block 0, column 0.
  const size_t block0 = 6 + 6, block1 = 6 + 38 + 6;
  EXPECT_EQ(uint8_t(out[block1 + 2]), 0x08);
  EXPECT_EQ(uint8_t(out[block1 + 3]), 0x00);
  EXPECT_EQ(uint8_t(out[block0]), 0x00);
  EXPECT_EQ(uint8_t(out[block0 + 1]), 0x80);
}

// The text rows drawn into the green plane where they stand, the caption
// row printed and then cleared. The printer is kept off line at first, to
// look at the screen while the hard copy runs.
TEST_F(HardCopy, TextRowsArePrintedAtTheirPlacesAndTheCaptionBandCleared) {
  auto run = stage();
  ASSERT_TRUE(run);
  MachineState& s = run->state();
  auto cell = [&](int i, uint16_t code) {
    s.mem[(uint32_t(pc98::kTextCharSeg) << 4) + 2 * i] = uint8_t(code);
    s.mem[(uint32_t(pc98::kTextCharSeg) << 4) + 2 * i + 1] = uint8_t(code >> 8);
  };
  cell(0, 'A');
  cell(1, 0x07);  // a control code and a blank draw nothing
  cell(2, ' ');
  cell(5 * 80 + 10, 0x7510);  // 印 (JIS 3075h) in cells 10-11 of row 5
  cell(5 * 80 + 11, 0x7590);
  const char* caption = "[ABC]";  // row 19, as the chart program writes it
  for (int c = 0; caption[c]; ++c) cell(19 * 80 + c, uint8_t(caption[c]));
  set_dot(s, 1, 320, 200);
  set_dot(s, 0, 5, 390);  // in the caption band

  s.printer.status = 0;
  run->key(pc98::Key::Return);
  ASSERT_TRUE(eventually([&] { return run->row(19) == " 印刷中"; }));
  const Planes drawn(s);
  EXPECT_EQ(printed(), "");

  // What the green plane must hold: each glyph's set dots, 'A' from x = -1
  // (clipped) to 6 and y = 2 to 17, the kanji from (79, 102).
  std::vector<uint8_t> green(pc98::kPlaneBytes, 0);
  auto want = [&](int x, int y) {
    if (x >= 0 && x < 640 && y >= 0 && y < 400) green[size_t(y * 80 + x / 8)] |= uint8_t(0x80 >> (x % 8));
  };
  auto ank = [&](int right, int top, uint8_t ch) {
    uint8_t rows[16];
    pc98::cg::ank(ch, rows);
    for (int i = 0; i < 16; ++i)
      for (int j = 0; j < 8; ++j)
        if (rows[i] >> j & 1) want(right - j, top + i);
  };
  ank(6, 2, 'A');
  uint8_t k[32];
  pc98::cg::kanji(0x3075, k);
  for (int i = 0; i < 16; ++i)
    for (int j = 0; j < 16; ++j)
      if (k[2 * i + j / 8] & (0x80 >> (j % 8))) want(79 + j, 102 + i);
  for (int c = 0; caption[c]; ++c) ank(c * 8 + 6, 19 * 20 + 2, uint8_t(caption[c]));
  EXPECT_TRUE(drawn.p[2] == green) << "the green plane differs from the glyphs at their places";
  EXPECT_TRUE(drawn.dot(1, 320, 200));
  EXPECT_TRUE(drawn.dot(0, 5, 390));

  s.printer.status = 0x04;
  ASSERT_EQ(run->wait_end(), 0);
  EXPECT_EQ(printed(), hard_copy_of(drawn) + kFeedOut);
  const Planes after(s);
  for (int p = 0; p < 3; ++p) {
    EXPECT_TRUE(std::equal(after.p[p].begin(), after.p[p].begin() + 380 * 80, drawn.p[p].begin())) << p;
    EXPECT_TRUE(std::all_of(after.p[p].begin() + 380 * 80, after.p[p].end(), [](uint8_t b) { return b == 0; }))
        << "caption band of plane " << p;
  }
  EXPECT_EQ(run->row(19), " 印刷中");
}

TEST_F(HardCopy, APrinterThatNeverBecomesReadyEndsWithThePrinterError) {
  auto run = stage();
  ASSERT_TRUE(run);
  run->state().printer.status = 0;
  const auto t0 = std::chrono::steady_clock::now();
  run->key(pc98::Key::Return);
  ASSERT_EQ(run->wait_idle(hardcopy::kPrinterWait.count() + 20), pc98host::Wait::Idle);
  EXPECT_GE(std::chrono::steady_clock::now() - t0, hardcopy::kPrinterWait);
  EXPECT_EQ(run->row(0), "プリンター異常");
  EXPECT_EQ(run->row(19), " 印刷中");
  EXPECT_EQ(printed(), "");
  run->key(pc98::Key::Return);
  EXPECT_EQ(run->wait_end(), 0);
}

// A pipe to a spooler as the printer, VESKO101 started alone. Nobody
// reading it: a printer that is not ready from the first byte. A reader
// that stops taking bytes part way (the pipe has room for one page of the
// image): the printer stops being ready in the middle. Either way the hard
// copy gives up after the not-ready limit with its printer error, never
// hanging; what went out is the image's beginning.
TEST_F(HardCopy, APipeThatTakesNoMoreBytesEndsWithThePrinterErrorAfterTheLimit) {
  for (size_t room : {size_t(0), size_t(4096)}) {
    SCOPED_TRACE(room ? "a reader that stops taking bytes" : "no reader");
    test_support::PrinterPipe pipe;
    if (room) pipe.stall(room);
    pc98host::Options opt;
    opt.printer_path = pipe.path();
    const auto t0 = std::chrono::steady_clock::now();
    auto run = start("VESKO101", {}, opt);
    ASSERT_TRUE(run);
    ASSERT_EQ(run->wait_idle(hardcopy::kPrinterWait.count() + 30), pc98host::Wait::Idle);
    EXPECT_GE(std::chrono::steady_clock::now() - t0, hardcopy::kPrinterWait);
    EXPECT_EQ(run->waiting_program(), "VESKO101");
    EXPECT_EQ(run->row(0), "プリンター異常");
    EXPECT_EQ(run->row(19), " 印刷中");
    EXPECT_EQ(run->state().printer.error, 0u) << "no device error";
    if (room) {
      const std::string got = pipe.drain();
      EXPECT_EQ(got, hard_copy_of(Planes(run->state())).substr(0, room));
    }
    run->key(pc98::Key::Return);
    EXPECT_EQ(run->wait_end(), 0);
  }
}

// The image has gone out by then; the feed is missing and the caption band
// keeps the drawn names. A printer file that cannot be opened fails the
// image's first byte already: the machine's device error comes first and
// waits for its key.
TEST_F(HardCopy, PrnThatCannotBeOpenedIsReportedAndWaitsForReturn) {
  struct Case {
    const char* what;
    bool fault;  // else a printer file that cannot be opened
  } cases[] = {{"PRN refused", true}, {"printer file not writable", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    pc98host::Options opt;
    if (c.fault)
      opt.faults = {"open:PRN"};
    else
      opt.printer_path = dir_.path();  // a folder
    auto run = stage({}, opt);
    ASSERT_TRUE(run);
    const std::string caption = "\x1b[20;1H[ABC]";
    pc98::console_write(run->state(), caption.data(), caption.size());
    run->key(pc98::Key::Return);
    ASSERT_EQ(run->wait_idle(), pc98host::Wait::Idle);
    if (!c.fault) {
      EXPECT_EQ(run->waiting_program(), "VESKO101");
      EXPECT_EQ(run->row(19), pc98::printer::kPortWriteFault);
      run->key(pc98::Key::Return);
      ASSERT_EQ(run->wait_idle(), pc98host::Wait::Idle);
      EXPECT_EQ(run->row(19), " 印刷中");  // put back as it was
    }
    EXPECT_EQ(run->waiting_program(), "VESKO101");
    EXPECT_EQ(run->row(0).substr(0, 21), "プリンター異常");
    EXPECT_EQ(run->cursor_row(), 0);
    EXPECT_EQ(run->cursor_col(), 14);
    const Planes now(run->state());
    if (c.fault) {
      EXPECT_EQ(printed(), hard_copy_of(now));
    }
    EXPECT_TRUE(std::any_of(now.p[2].begin() + 380 * 80, now.p[2].end(), [](uint8_t b) { return b != 0; }));
    run->type("x");
    run->key(pc98::Key::Return);
    EXPECT_EQ(run->wait_end(), 0);
  }
}

TEST_F(HardCopy, NoWorkAreaEndsBeforeAnythingIsDrawnOrPrinted) {
  pc98host::Options opt;
  opt.fail_alloc = true;
  auto run = start("VESKO101", {}, opt);
  ASSERT_TRUE(run);
  ASSERT_EQ(run->wait_end(), 0);
  EXPECT_EQ(run->row(0), "memory not even");
  EXPECT_EQ(run->row(19), "");
  EXPECT_FALSE(dir_.read("printer.out").has_value());
  const Planes pl(run->state());
  for (const auto& p : pl.p) EXPECT_TRUE(std::all_of(p.begin(), p.end(), [](uint8_t b) { return b == 0; }));
}

// A chart-like screen (the recovery graph's form, a few lines of a graph and
// the caption) and its hard copy, as pictures for a person to look at.
TEST_F(HardCopy, PictureOfAHardCopy) {
  const fs::path out = VESKO_TEST_OUTPUT_DIR;
  fs::create_directories(out);
  auto run = stage({"vesko110.scr"});
  ASSERT_TRUE(run);
  MachineState& s = run->state();
  for (int i = 0; i < 10; ++i) {
    pc98::gfx::line(s, 80 + 50 * i, 300 - 20 * i, 130 + 50 * i, 280 - 20 * i, 1 + i % 7, 0xFFFF);
    pc98::gfx::line(s, 80 + 50 * i, 320 - 10 * i, 130 + 50 * i, 310 - 10 * i, 2, 0xCCCC);
  }
  const std::string caption = std::string("\x1b[20;1H") + "[ " +
                              pc98::sj("整形外科　リハビリテーション科") + "\x1b[20;51H" +
                              pc98::sj("山田　太郎") + "\x1b[20;79H]";
  pc98::console_write(s, caption.data(), caption.size());
  std::string err;
  ASSERT_TRUE(pc98::write_screenshot(s, (out / "screen-before.png").string(), &err)) << err;
  run->key(pc98::Key::Return);
  ASSERT_EQ(run->wait_end(), 0);
  ASSERT_TRUE(pc98::write_screenshot(s, (out / "screen-after.png").string(), &err)) << err;
  const std::string file = dir_.file("printer.out");
  fs::copy_file(file, out / "printer.out", fs::copy_options::overwrite_existing);
  std::string summary;
  ASSERT_TRUE(pc98::print_view(file, (out / "print").string(), &summary)) << summary;
  EXPECT_NE(summary.find("page-001: 0 text lines, 16000 bit-image columns, 640 x 400 dots"),
            std::string::npos)
      << summary;
}

}  // namespace
