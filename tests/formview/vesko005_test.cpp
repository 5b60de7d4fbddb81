// VESKO005 on a machine of the test's own: the form it draws, its messages
// and key waits, and damaged files.
#include "formview/vesko005.h"

#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "pc98/bios.h"
#include "pc98/charset.h"
#include "pc98/dos.h"
#include "pc98/firmware.h"
#include "pc98/gfx.h"
#include "pc98/keyboard.h"
#include "pc98/machine.h"
#include "support/machine_fixture.h"

namespace {

namespace fs = std::filesystem;
using formview::FormBox;
using formview::ScreenForm;
namespace v5 = formview::vesko005;

const char* kMessage = "  ファイル関係のエラーです。何かキーを押して下さい";

struct Outcome {
  bool waited = false;
  std::string rows[25];  // the text screen while the program waited for a key
  uint8_t attrs[25][80] = {};
};

class Vesko005 : public ::testing::Test {
 protected:
  void SetUp() override {
    static int n = 0;
    root_ = fs::temp_directory_path() /
            ("vesko005-test-" + std::to_string(getpid()) + "-" + std::to_string(n++));
    fs::create_directories(root_ / "data");
    fs::create_directories(root_ / "share");
    old_cwd_ = fs::current_path();
    fs::current_path(root_ / "data");
    ASSERT_NO_FATAL_FAILURE(test_support::start_machine(m_));
    pc98::install_firmware();
    const std::string share = (root_ / "share").string();
    std::strncpy(s().paths.share_dir, share.c_str(), sizeof s().paths.share_dir - 1);
  }
  void TearDown() override {
    fs::current_path(old_cwd_);
    fs::remove_all(root_);
  }

  pc98::MachineState& s() { return m_->state(); }
  void put_file(const fs::path& p, const std::vector<uint8_t>& bytes) {
    std::ofstream(p, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  }
  void put_form(const std::string& name, const std::vector<uint8_t>& bytes) {
    put_file(root_ / "data" / name, bytes);
  }

  // Runs the program with the command tail; when it waits for a key, the
  // screen is kept and the keys are typed.
  Outcome run(const std::string& tail, const std::vector<uint8_t>& keys = {0x0D}) {
    Outcome r;
    std::atomic<bool> done{false};
    std::thread t([&] {
      pc98::set_current(m_.get());
      v5::form_start(tail.c_str());
      done = true;
    });
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!done && std::chrono::steady_clock::now() < until) {
      if (!r.waited && s().run.waiting.load()) {
        r.waited = true;
        for (int row = 0; row < 25; ++row) {
          r.rows[row] = pc98::row_to_utf8(s(), row);
          for (int c = 0; c < 80; ++c) r.attrs[row][c] = uint8_t(attr(c, row));
        }
        pc98::kbd_put_bytes(s(), keys.data(), keys.size());
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    if (!done) {  // a wait the test did not expect: let the program end
      const uint8_t cr[] = {0x0D, 0x0D};
      pc98::kbd_put_bytes(s(), cr, 2);
    }
    t.join();
    EXPECT_TRUE(done.load()) << "the program did not end";
    return r;
  }

  uint16_t cell(int c, int r) { return m_->mem().rw(pc98::kTextCharSeg, uint16_t((r * 80 + c) * 2)); }
  uint16_t attr(int c, int r) { return m_->mem().rw(pc98::kTextAttrSeg, uint16_t((r * 80 + c) * 2)); }
  int dot(int x, int y) { return pc98::gfx::dot(s(), x, y); }
  bool graphics_blank() {
    for (int p = 0; p < 3; ++p)
      for (int i = 0; i < pc98::kPlaneBytes; ++i)
        if (pc98::gfx::plane(s(), p)[i]) return false;
    return true;
  }
  // Cleared graphics, no visible text, no boxes.
  void expect_empty_screen(int lines = 25) {
    EXPECT_EQ(s().con.lines, lines);
    for (int r = 0; r < (lines == 25 ? 23 : 18); ++r)
      for (int c = 0; c < 80; ++c) {
        ASSERT_EQ(cell(c, r), 0x0020) << c << "," << r;
        ASSERT_EQ(attr(c, r), 0x0020) << c << "," << r;
      }
    EXPECT_TRUE(graphics_blank());
  }
  int next_key() { return pc98::kbd_poll(); }

  fs::path root_, old_cwd_;
  std::unique_ptr<pc98::Machine> m_;
};

ScreenForm sample(uint16_t line_mode) {
  ScreenForm f = ScreenForm::initial();
  f.line_mode = line_mode;
  for (int r = 0; r < 23; ++r)
    for (int c = 0; c < 80; ++c) {
      f.code(c, r) = uint16_t('A' + (r + c) % 26);
      f.attr(c, r) = uint8_t(0xE1 - ((r + c) % 7) * 0x20);
    }
  f.code(10, 2) = 0x4114;  // 漢
  f.code(11, 2) = 0x4194;
  return f;
}

TEST(Vesko005Tiles, TheDisplayProgramsTileTable) {
  const uint8_t want[][6] = {
      {0x00, 0x00, 0x00, 0x00, 0x00, 0x00},  // kind 0 colour 0
      {0xFF, 0x00, 0x00, 0xFF, 0x00, 0x00},  // kind 0 colour 1
      {0x00, 0xFF, 0xFF, 0x00, 0xFF, 0xFF},  // kind 0 colour 6
      {0xAA, 0x00, 0xAA, 0x55, 0x00, 0x55},  // kind 1 colour 5
      {0x11, 0x11, 0x11, 0x44, 0x44, 0x44},  // kind 2 colour 7
      {0x00, 0x00, 0x00, 0x00, 0x00, 0x00},  // kind 2 colour 0
  };
  const int tiles[] = {0, 1, 6, 13, 23, 16};
  for (int i = 0; i < 6; ++i)
    for (int j = 0; j < 6; ++j) EXPECT_EQ(v5::tile_byte(tiles[i], j), want[i][j]) << tiles[i];
}

TEST_F(Vesko005, DrawsAPresentFormWithoutAMessage) {
  ScreenForm f = sample(0x0016);
  f.box_count = 2;
  f.form_box[0] = {0, 0, 79, 0, 7, 2, formview::kSolid};     // x 0-640, y 0-16: clipped at 639
  f.form_box[1] = {10, 5, 12, 6, 4, 0, formview::kOutline};  // x 80-104, y 80-112
  put_form("VESKO060.scr", f.write());
  const uint8_t q = 'Q';
  pc98::kbd_put_bytes(s(), &q, 1);
  const Outcome r = run(" vesko060.scr");
  EXPECT_FALSE(r.waited);
  EXPECT_EQ(next_key(), 'Q') << "no key is taken";
  EXPECT_EQ(s().con.lines, 25);
  EXPECT_EQ(s().con.col, 0);
  EXPECT_EQ(s().con.row, 0);
  for (int row = 0; row < 23; ++row)
    for (int c = 0; c < 80; ++c) {
      ASSERT_EQ(cell(c, row), f.code(c, row));
      ASSERT_EQ(attr(c, row), f.attr(c, row));
    }
  EXPECT_EQ(pc98::row_to_utf8(s(), 23), std::string(80, ' '));  // cleared, not the form's
  EXPECT_EQ(dot(0, 0), 2);
  EXPECT_EQ(dot(639, 16), 2);
  EXPECT_EQ(dot(639, 17), 0);
  EXPECT_EQ(dot(80, 80), 4);
  EXPECT_EQ(dot(104, 112), 4);
  EXPECT_EQ(dot(90, 90), 0);
  // The vectors point at the firmware, C5h at an interrupt return that
  // outlives the program.
  for (int k = 0; k < 16; ++k) {
    EXPECT_EQ(m_->mem().rw(0, uint16_t((0xA0 + k) * 4)), pc98::firmware_entry_offset(k));
    EXPECT_EQ(m_->mem().rw(0, uint16_t((0xA0 + k) * 4 + 2)), pc98::kFirmwareSeg);
  }
  EXPECT_EQ(m_->mem().rw(0, 0xCE * 4), pc98::firmware_entry_offset(16));
  EXPECT_EQ(m_->mem().rw(0, 0xC5 * 4), pc98::kIretOff);
  EXPECT_EQ(m_->mem().rw(0, 0xC5 * 4 + 2), pc98::kIretSeg);
  EXPECT_EQ(m_->mem().rb(pc98::kIretSeg, pc98::kIretOff), 0xCF);
  const uint16_t ds = pc98::dos::data_segment();
  EXPECT_EQ(m_->mem().rw(ds, 0), 0x0003);
  EXPECT_EQ(m_->mem().rw(ds, 2), 0xFFFF);
  EXPECT_EQ(m_->mem().rw(ds, v5::kTilePointers + 2 * 13), v5::kTileTable + 6 * 13);
  EXPECT_EQ(m_->mem().rb(ds, v5::kBoxBlock + 9), 2);   // draw code back to 2
  EXPECT_EQ(m_->mem().rb(ds, v5::kBoxBlock + 10), 2);  // style switch back to 2
}

TEST_F(Vesko005, TheFormIsFoundInTheInstallationFolder) {
  put_file(root_ / "share" / "VESKO060.scr", sample(0x0016).write());
  const Outcome r = run(" vesko060.scr");
  EXPECT_FALSE(r.waited);
  EXPECT_EQ(cell(0, 0), 'A');
  EXPECT_EQ(cell(10, 2), 0x4114);
}

// Forms of 20 lines: rows 18-22 of the file are never shown, boxes stand on
// rows of 20 dots.
TEST_F(Vesko005, TwentyLineForms) {
  for (uint16_t mode : {0x0014, 0x0000, 0xFFFF}) {
    SCOPED_TRACE(mode);
    ScreenForm f = sample(mode);
    f.box_count = 1;
    f.form_box[0] = {0, 1, 0, 1, 6, 6, formview::kSolid};  // y 20-40
    put_form("CHART.SCR", f.write());
    run(" chart.scr");
    EXPECT_EQ(s().con.lines, 20);
    for (int c = 0; c < 80; ++c) {
      ASSERT_EQ(cell(c, 17), f.code(c, 17));
      for (int row = 18; row < 23; ++row) ASSERT_EQ(cell(c, row) & 0xFF, ' ') << c << "," << row;
    }
    EXPECT_EQ(dot(0, 19), 0);
    EXPECT_EQ(dot(0, 20), 6);
    EXPECT_EQ(dot(8, 40), 6);
    EXPECT_EQ(dot(0, 41), 0);
  }
}

// A read that returns fewer bytes than asked is no error: what it does not
// reach keeps its initial value, down to the byte.
TEST_F(Vesko005, EmptyNamesAndShortFilesShowNoMessage) {
  const ScreenForm f = sample(0x0014);
  const auto full = f.write();
  put_form("EMPTY.SCR", {});
  put_form("ONE.SCR", {0x14});
  put_form("HALF.SCR", std::vector<uint8_t>(full.begin(), full.begin() + 2 + 2 * 80 * 3 + 1));
  for (const char* tail : {"", " ", " empty.scr"}) {
    SCOPED_TRACE(tail);
    EXPECT_FALSE(run(tail).waited);
    expect_empty_screen(25);
  }
  EXPECT_FALSE(run(" one.scr").waited);
  expect_empty_screen(20);  // 0014h: its low byte over the initial 0016h
  EXPECT_FALSE(run(" half.scr").waited);
  EXPECT_EQ(s().con.lines, 20);
  EXPECT_EQ(cell(79, 2), f.code(79, 2));
  EXPECT_EQ(cell(0, 3), f.code(0, 3) & 0x00FF);  // the low byte of the half-read cell
  EXPECT_EQ(cell(1, 3), 0x0020);
  EXPECT_EQ(attr(0, 0), 0x0020);  // no attribute was read
}

TEST_F(Vesko005, BoxCountZeroWithLeftoverBytesDrawsNothing) {
  auto bytes = sample(0x0016).write();
  for (int i = 0; i < 70; ++i) bytes.push_back(uint8_t(i));  // ten boxes' worth
  put_form("F.SCR", bytes);
  run(" f.scr");
  EXPECT_TRUE(graphics_blank());
  EXPECT_EQ(cell(5, 5), sample(0x0016).code(5, 5));
}

TEST_F(Vesko005, BoxesOnTheRightEdgeAndBlackFills) {
  ScreenForm f = sample(0x0016);
  f.box_count = 5;
  f.form_box[0] = {0, 2, 79, 4, 7, 7, formview::kSolid};      // white band
  f.form_box[1] = {79, 0, 79, 0, 3, 3, formview::kSolid};     // x 632-640
  f.form_box[2] = {2, 2, 3, 2, 7, 0, formview::kSolid};       // black fills of every kind
  f.form_box[3] = {6, 2, 7, 2, 7, 0, formview::kChecker};
  f.form_box[4] = {10, 2, 11, 2, 7, 0, formview::kSparseDots};
  put_form("F.SCR", f.write());
  run(" f.scr");
  EXPECT_EQ(dot(632, 0), 3);
  EXPECT_EQ(dot(639, 16), 3);
  EXPECT_EQ(dot(631, 0), 0);
  EXPECT_EQ(dot(0, 1), 0) << "a box clipped at x = 640 does not wrap";
  for (int x0 : {16, 48, 80})
    for (int y = 32; y <= 48; ++y)
      for (int x = x0; x <= x0 + 16; ++x) ASSERT_EQ(dot(x, y), 0) << x << "," << y;
  EXPECT_EQ(dot(40, 40), 7);
}

TEST_F(Vesko005, AnAbsentFileIsReportedAndBothBytesOfASpecialKeyAreTaken) {
  const Outcome r = run(" nosuch.scr", {0xFF, 0x05, 'Z'});
  ASSERT_TRUE(r.waited);
  EXPECT_EQ(r.rows[0].substr(0, 11), "nosuch.scr ");
  EXPECT_EQ(r.rows[8].substr(24, std::strlen(kMessage)), kMessage);
  EXPECT_EQ((s().con.attr >> 5) & 7, 7) << "the normal colour again";
  EXPECT_EQ(next_key(), 'Z');
  expect_empty_screen();
}

TEST_F(Vesko005, TheMessageIsRedAtRow9Column25) {
  const Outcome r = run(" nosuch.scr", {'a'});
  ASSERT_TRUE(r.waited);
  for (int c = 24; c < 74; ++c) EXPECT_EQ((r.attrs[8][c] >> 5) & 7, 2) << c;  // red
  EXPECT_EQ((r.attrs[0][0] >> 5) & 7, 7) << "the name in the normal colour";
}

TEST_F(Vesko005, ReadAndCloseFailures) {
  const ScreenForm f = sample(0x0016);
  put_form("BAD.SCR", f.write());
  std::string err;
  // The third read (the attributes) fails: the error code, the name and the
  // message; the cells read before are shown, the attributes stay unread.
  ASSERT_TRUE(pc98::dos::add_fault(s(), "read:bad.scr:3", &err)) << err;
  Outcome r = run(" bad.scr", {'x'});
  ASSERT_TRUE(r.waited);
  EXPECT_EQ(r.rows[0].substr(0, 9), std::string(1, char('0' + pc98::dos::kAccessDenied)) + "bad.scr ");
  EXPECT_EQ(r.rows[8].substr(24, std::strlen(kMessage)), kMessage);
  EXPECT_EQ(cell(3, 4), f.code(3, 4));
  EXPECT_EQ(attr(3, 4), 0x0020);

  // Closing fails: the message alone, then the whole form.
  ASSERT_TRUE(pc98::dos::add_fault(s(), "close:bad.scr", &err)) << err;
  r = run(" bad.scr", {'x'});
  ASSERT_TRUE(r.waited);
  EXPECT_EQ(r.rows[0].substr(0, 8), std::string(8, ' '));
  EXPECT_EQ(r.rows[8].substr(24, std::strlen(kMessage)), kMessage);
  EXPECT_EQ(attr(3, 4), f.attr(3, 4));
}

// The name is taken unchanged; one over 91 characters does not fit the name
// buffer and is refused, even when a file of its first 91 characters exists.
TEST_F(Vesko005, TheNameBuffer) {
  put_form("Mixed.Scr", sample(0x0016).write());
  run(" Mixed.Scr");
  EXPECT_EQ(std::string(v5::name_buffer(), 11), std::string("Mixed.Scr \0$", 12).substr(0, 11));
  EXPECT_EQ(v5::name_buffer()[10], '\0');
  EXPECT_EQ(v5::name_buffer()[11], '$');
  EXPECT_EQ(cell(0, 0), 'A');

  const std::string cut(91, 'n');
  put_form(cut, sample(0x0016).write());
  const Outcome r = run(" " + cut + "x");
  ASSERT_TRUE(r.waited);
  EXPECT_EQ(r.rows[0].substr(0, 80), cut.substr(0, 80));
  expect_empty_screen();
  EXPECT_EQ(v5::name_buffer()[91], ' ');
  EXPECT_EQ(v5::name_buffer()[93], '$');
}

// Damaged files: truncated anywhere, boxes far off the screen, absurd counts,
// kinds and colours. The program never writes outside the text planes, the
// graphics planes, the vector table and its own data area.
TEST_F(Vesko005, DamagedFilesWriteOnlyWhereTheProgramMay) {
  std::vector<std::vector<uint8_t>> files;
  ScreenForm f = sample(0x0016);
  f.box_count = 255;
  for (int i = 0; i < 255; ++i)
    f.form_box[i] = {uint8_t(200 + i % 56), uint8_t(i), 255, 255, uint8_t(i), uint8_t(255 - i),
                     uint8_t(i % 7)};
  const auto full = f.write();
  for (size_t len = 0; len <= full.size(); len += 331) files.emplace_back(full.begin(), full.begin() + len);
  uint32_t seed = 12345;
  for (int k = 0; k < 4; ++k) {
    std::vector<uint8_t> junk(8224 + 100);
    for (auto& b : junk) b = uint8_t((seed = seed * 1103515245 + 12345) >> 16);
    files.push_back(junk);
  }
  const uint16_t ds = pc98::dos::data_segment();
  struct Range {
    uint32_t from, to;
  };
  const Range allowed[] = {{0, 0x400},
                           {uint32_t(ds) * 16, uint32_t(ds) * 16 + 0x10000},
                           {0xA0000, 0xA4000},
                           {0xA8000, 0xA8000 + pc98::kPlaneBytes},
                           {0xB0000, 0xB0000 + pc98::kPlaneBytes},
                           {0xB8000, 0xB8000 + pc98::kPlaneBytes}};
  for (size_t i = 0; i < files.size(); ++i) {
    SCOPED_TRACE(i);
    put_form("D.SCR", files[i]);
    const std::vector<uint8_t> before(m_->mem().base(), m_->mem().base() + pc98::kMemSize);
    const Outcome r = run(" d.scr");
    EXPECT_FALSE(r.waited);
    const uint8_t* after = m_->mem().base();
    for (uint32_t a = 0; a < pc98::kMemSize; ++a) {
      if (after[a] == before[a]) continue;
      bool ok = false;
      for (const auto& rg : allowed) ok = ok || (a >= rg.from && a < rg.to);
      ASSERT_TRUE(ok) << "written at " << std::hex << a;
    }
  }
}

}  // namespace
