// Screenshots of the composite screen and the printer viewer.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <png.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "pc98/cg.h"
#include "pc98/gfx.h"
#include "pc98/machine.h"
#include "pc98/picture.h"
#include "scratch_fixture.h"

namespace pc98 {
namespace {

// Decoded pixels, row after row without padding, with the channels of a pixel side by side. In a
// 640-wide RGB image the pixel (2, 1) starts at byte (640 + 2) * 3 = 1926.
struct Image {
  int width = 0, height = 0, channels = 0;
  std::vector<uint8_t> px;
  const uint8_t* at(int x, int y) const { return &px[(size_t(y) * size_t(width) + size_t(x)) * size_t(channels)]; }
};

// Reads through libpng's simplified interface. A colour file becomes three bytes a pixel and any
// other one grey byte, so channels also tells a test which kind was written.
bool read_png(const std::string& path, Image* img) {
  png_image pi;
  std::memset(&pi, 0, sizeof pi);
  pi.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&pi, path.c_str())) return false;
  img->channels = (pi.format & PNG_FORMAT_FLAG_COLOR) ? 3 : 1;
  pi.format = img->channels == 3 ? PNG_FORMAT_RGB : PNG_FORMAT_GRAY;
  img->width = int(pi.width);
  img->height = int(pi.height);
  // The size macro works from pi.format, so the output format has to be chosen before this line.
  img->px.resize(PNG_IMAGE_SIZE(pi));
  return png_image_finish_read(&pi, nullptr, img->px.data(), 0, nullptr) != 0;
}

// A file that cannot be opened gives an empty string, just as an empty file does.
std::string slurp(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  std::stringstream ss;
  ss << f.rdbuf();
  return ss.str();
}

class Pictures : public ScratchTest {
 protected:
  MachineState& s() { return m_->state(); }
  // Puts one character in the text planes: code and attribute sit at the same offset in two
  // segments, two bytes a cell. The attribute's top three bits are the colour, bit 2 is reverse
  // and bit 0 makes the cell visible: 45h is colour 2, reversed and visible.
  void cell(int col, int row, uint16_t code, uint8_t attr) {
    mem().ww(kTextCharSeg, uint16_t((row * 80 + col) * 2), code);
    mem().ww(kTextAttrSeg, uint16_t((row * 80 + col) * 2), attr);
  }
};

TEST_F(Pictures, ScreenshotOfAKnownScreen) {
  s().con.lines = 25;
  s().con.fkey_line_shown = 0;
  s().gfx.shown = 1;
  for (int y = 0; y < 40; ++y)
    for (int x = 0; x < 64; ++x) gfx::pset(s(), x, y, 1);  // blue beneath the first cells
  // Lies outside the blue area, and palette entry 4 turns it black, so the expected picture has no
  // dot here.
  gfx::pset(s(), 600, 390, 4);
  s().gfx.palette[4] = 0;                                   // green shown as black
  s().gfx.palette[1] = 2;                                   // blue shown as red
  cell(0, 0, 'A', 0xE1);     // white
  cell(1, 0, 'B', 0x45);     // red, reverse
  cell(2, 0, 'C', 0xE0);     // hidden
  // The low byte is the first JIS byte less 20h and the high byte is the second: 3021h gives
  // 2110h. Adding 80h marks the right half.
  cell(3, 0, 0x2110, 0x81);  // 亜 (JIS 3021h), green, left half
  cell(4, 0, 0x2190, 0x81);  // its right half
  cell(0, 24, 0x5C, 0xC1);   // yen sign, yellow, on the last row
  cell(5, 0, 0x2190, 0xE1);  // a right half standing alone: blank
  ASSERT_TRUE(write_screenshot(s(), dir_ + "/shot.png", nullptr));
  Image img;
  ASSERT_TRUE(read_png(dir_ + "/shot.png", &img));
  ASSERT_EQ(img.width, 640);
  ASSERT_EQ(img.height, 400);
  ASSERT_EQ(img.channels, 3);

  // The expected picture, built dot by dot.
  std::vector<uint8_t> want(640 * 400 * 3, 0);
  // Takes the colour as finally seen, after the palette. Text is not remapped: the kanji is
  // expected in green 4 although palette entry 4 is black.
  auto put = [&](int x, int y, int c) { std::memcpy(&want[(size_t(y) * 640 + size_t(x)) * 3], gfx::kRgb[c], 3); };
  for (int y = 0; y < 40; ++y)
    for (int x = 0; x < 64; ++x) put(x, y, 2);
  // Sized for a kanji, 16 rows of two bytes. A single-byte character uses the first 16 bytes.
  uint8_t g[32];
  cg::ank('A', g);
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 8; ++x)
      if (g[y] >> (7 - x) & 1) put(x, y, 7);
  cg::ank('B', g);
  // A reversed cell covers the graphics, its glyph dots being black; in a normal cell the graphics
  // show between the dots.
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 8; ++x) put(8 + x, y, (g[y] >> (7 - x) & 1) ? 0 : 2);
  cg::kanji(0x3021, g);
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16; ++x)
      if (g[2 * y + x / 8] >> (7 - x % 8) & 1) put(24 + x, y, 4);
  cg::ank(0x5C, g);
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 8; ++x)
      if (g[y] >> (7 - x) & 1) put(x, 384 + y, 6);
  for (int y = 0; y < 400; ++y)
    for (int x = 0; x < 640; ++x)
      ASSERT_EQ(0, std::memcmp(img.at(x, y), &want[(size_t(y) * 640 + size_t(x)) * 3], 3)) << x << "," << y;
}

TEST_F(Pictures, TwentyLineRowsAndHiddenGraphics) {
  s().con.lines = 20;
  s().con.fkey_line_shown = 0;
  s().gfx.shown = 0;
  gfx::pset(s(), 100, 100, 7);
  cell(0, 1, 0x20, 0xE5);  // a reverse blank: a white block 8 x 20 at y 20
  cell(1, 19, 'A', 0xE1);
  std::vector<uint8_t> rgb(640 * 400 * 3);
  render_screen(s(), rgb.data());
  // Looks at the red byte alone, which is enough to tell white from black.
  auto px = [&](int x, int y) { return rgb[(size_t(y) * 640 + size_t(x)) * 3]; };
  EXPECT_EQ(px(100, 100), 0) << "graphics not shown";
  EXPECT_EQ(px(0, 19), 0);
  EXPECT_EQ(px(0, 20), 255);
  EXPECT_EQ(px(7, 39), 255);
  EXPECT_EQ(px(0, 40), 0);
  // 'A' on row 19: its top row of dots (row 4 of the glyph) at 380 + 2 + 4.
  EXPECT_EQ(px(8 + 3, 386), 255);
  // Would be lit if the glyph stood one dot too high.
  EXPECT_EQ(px(8 + 3, 385), 0);
}

TEST_F(Pictures, ShownFunctionKeyLineTakesTheLastRow) {
  s().con.lines = 20;
  s().con.fkey_line_shown = 1;
  // Eight characters, of which six fit: the key's field is columns 1 to 6, so F is the last one
  // shown.
  std::memcpy(s().keydefs[1], "ABCDEFGH", 9);
  std::memcpy(s().keydefs[6], "x\x88\x9f\x88\x9f\x88\x9f", 8);  // x and three 亜: two fit
  cell(1, 19, 'Q', 0xE1);  // the text plane's row is not shown
  std::vector<uint8_t> rgb(640 * 400 * 3);
  render_screen(s(), rgb.data());
  // Reads the green byte. The line is reversed, so glyph dots are 0 and the ground is 255.
  auto px = [&](int x, int y) { return rgb[(size_t(y) * 640 + size_t(x)) * 3 + 1]; };
  uint8_t g[32];
  cg::ank('F', g);
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 8; ++x) ASSERT_EQ(px(6 * 8 + x, 382 + y), (g[y] >> (7 - x) & 1) ? 0 : 255);
  EXPECT_EQ(px(7 * 8 + 3, 390), 0) << "column 7 lies between the keys";
  // f-6 stands at column 40: x, then two 亜, the third cut.
  cg::kanji(0x3021, g);
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16; ++x)
      ASSERT_EQ(px(41 * 8 + x, 382 + y), (g[2 * y + x / 8] >> (7 - x % 8) & 1) ? 0 : 255);
  // x and two kanji fill columns 40 to 44. The third would need 45 and 46, and half a character is
  // not drawn.
  EXPECT_EQ(px(45 * 8 + 7, 390), 255) << "the sixth column is a reverse blank";
}

TEST_F(Pictures, ScreenshotToAnUnwritablePathFails) {
  std::string err;
  EXPECT_FALSE(write_screenshot(s(), dir_ + "/no/such/shot.png", &err));
  EXPECT_NE(err.find("no/such"), std::string::npos);
}

// The hard copy's byte stream for a screen with two known dots, then a text
// page, then a corrupt tail.
TEST_F(Pictures, PrintViewerOnBitImagesTextAndJunk) {
  // A screen of 640 x 400 dots is sent as 25 bands of 40 blocks, each block 16 dots square.
  std::string f = "\x1bT16\x1b" "D";
  for (int band = 0; band < 25; ++band) {
    for (int block = 0; block < 40; ++block) {
      // Two bytes a column, top eight dots first, with bit 0 uppermost. In block 1, byte 2 is
      // column 1, so x = 16 + 1, and 08h is bit 3, so y = 3.
      std::string data(32, '\0');
      if (band == 0 && block == 1) data[2] = '\x08';  // x = 17, y = 3
      if (band == 0 && block == 0) data[1] = '\x80';  // x = 0, y = 15
      if (band == 24 && block == 39) data[31] = '\x80';  // x = 639, y = 399
      f += "\x1bI0016" + data;
    }
    f += "\r\n";
  }
  f += "\x1b" "A\x1bM\r\n\r\n\f";
  f += "AB\x88\x9f\x01\x1bZ\r\nline 2\r\n\f";  // 亜 is 889Fh
  // The explicit length keeps the NUL inside the data. Four columns need eight bytes and three are
  // there.
  f += std::string("\x1bI0004\x01\x00\x01", 9);  // cut short
  const std::string path = dir_ + "/printer.out";
  // The temporary stream closes at the end of the statement, so the file is complete before it is
  // viewed.
  std::ofstream(path, std::ios::binary) << f;
  std::string summary;
  ASSERT_TRUE(print_view(path, dir_ + "/out", &summary)) << summary;

  Image img;
  ASSERT_TRUE(read_png(dir_ + "/out/page-001.png", &img));
  ASSERT_EQ(img.channels, 1);
  EXPECT_EQ(img.width, 640);
  EXPECT_EQ(img.height, 400);
  // Counting the black dots proves that nothing was marked besides the three checked next.
  int black = 0;
  for (int y = 0; y < img.height; ++y)
    for (int x = 0; x < img.width; ++x) black += img.at(x, y)[0] == 0;
  EXPECT_EQ(black, 3);
  EXPECT_EQ(img.at(17, 3)[0], 0);
  EXPECT_EQ(img.at(0, 15)[0], 0);
  EXPECT_EQ(img.at(639, 399)[0], 0);
  EXPECT_EQ(slurp(dir_ + "/out/page-001.txt"), "");

  EXPECT_EQ(slurp(dir_ + "/out/page-002.txt"), "AB亜\nline 2\n");
  ASSERT_TRUE(read_png(dir_ + "/out/page-002.png", &img));
  EXPECT_EQ(img.width, 6 * 8);
  // One line advance of 24 dots, then the 16 dots of the last line's glyphs.
  EXPECT_EQ(img.height, 24 + 16);
  uint8_t g[16];
  cg::ank('A', g);
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 8; ++x) ASSERT_EQ(img.at(x, y)[0] == 0, bool(g[y] >> (7 - x) & 1));

  ASSERT_TRUE(read_png(dir_ + "/out/page-003.png", &img));
  EXPECT_EQ(img.at(0, 0)[0], 0) << "the part of a cut-short image that is there";
  EXPECT_NE(summary.find("page-003"), std::string::npos);
  EXPECT_NE(summary.find("skipped: 2 unknown control bytes"), std::string::npos) << summary;
  EXPECT_NE(summary.find("01h x1"), std::string::npos) << summary;
  EXPECT_NE(summary.find("ESC \"Z\" x1"), std::string::npos) << summary;
  EXPECT_NE(summary.find("cut short: 1"), std::string::npos) << summary;
}

// The printer file only grows: the viewer never holds more than the page
// it draws. Fed through a pipe, each page is on disk as soon as its form
// feed has come, while the rest of the file is still to come.
TEST_F(Pictures, PrintViewerWritesEachPageAsItEnds) {
  const std::string path = dir_ + "/printer.pipe";
  ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
  std::string summary;
  bool ok = false;
  std::thread viewer([&] { ok = print_view(path, dir_ + "/out", &summary); });
  const int w = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
  ASSERT_GE(w, 0);
  auto send = [w](const std::string& bytes) { return ::write(w, bytes.data(), bytes.size()) == ssize_t(bytes.size()); };
  EXPECT_TRUE(send("page one\r\n\f" + std::string("\x1bI0002") + "\xff"));  // the next page has begun
  std::string first;
  for (int i = 0; i < 1000 && first != "page one\n"; ++i) {
    usleep(10000);
    first = slurp(dir_ + "/out/page-001.txt");
  }
  EXPECT_EQ(first, "page one\n");
  EXPECT_FALSE(std::ifstream(dir_ + "/out/page-002.txt").good());
  EXPECT_TRUE(send(std::string("\xff\x01\x80", 3) + "\r\npage two\r\n\f"));
  ::close(w);
  viewer.join();
  EXPECT_TRUE(ok) << summary;
  EXPECT_EQ(slurp(dir_ + "/out/page-002.txt"), "\npage two\n");
  Image img;
  ASSERT_TRUE(read_png(dir_ + "/out/page-002.png", &img));
  EXPECT_EQ(img.at(0, 0)[0], 0);   // the bit image split over two writes
  EXPECT_EQ(img.at(1, 15)[0], 0);
  EXPECT_NE(summary.find("page-002: 2 text lines, 2 bit-image columns"), std::string::npos) << summary;
}

TEST_F(Pictures, PrintViewerSurvivesCorruptFiles) {
  // The fixed seed gives the same junk on each run. About one byte in five is forced to ESC so
  // that many sequences begin.
  std::mt19937 rng(98);
  std::string junk(50000, '\0');
  for (char& c : junk) c = char(rng() % 5 == 0 ? 0x1B : rng() & 0xFF);
  // Announces 9999 columns, then the file ends.
  junk += "\x1bI9999";
  const std::string path = dir_ + "/junk.out";
  std::ofstream(path, std::ios::binary) << junk;
  std::string summary;
  EXPECT_TRUE(print_view(path, dir_ + "/junk", &summary));
  EXPECT_NE(summary.find("skipped:"), std::string::npos);
  // Far too wide a line of bit images: dots beyond the page are dropped.
  std::string wide;
  // Three images of 9999 columns on one line ask for 29997 dots, while the page is expected to
  // stop at 4096.
  for (int i = 0; i < 3; ++i) wide += "\x1bI9999" + std::string(9999 * 2, '\xff');
  std::ofstream(path, std::ios::binary) << wide;
  EXPECT_TRUE(print_view(path, dir_ + "/wide", &summary));
  EXPECT_NE(summary.find("dropped:"), std::string::npos) << summary;
  Image img;
  ASSERT_TRUE(read_png(dir_ + "/wide/page-001.png", &img));
  EXPECT_EQ(img.width, 4096);
  EXPECT_FALSE(print_view(dir_ + "/missing.out", dir_ + "/none", &summary));
  EXPECT_NE(summary.find("missing.out"), std::string::npos);
}

}  // namespace
}  // namespace pc98

namespace pc98 {
namespace {

// A folder viewed into before holds exactly the print shown now: the
// viewer's own page files of the earlier view go first, nothing else does.
TEST_F(Pictures, PrintViewerIntoAFolderUsedBeforeHoldsOnlyThisPrint) {
  const std::string path = dir_ + "/printer.out", out = dir_ + "/out";
  std::string ten;
  for (int i = 1; i <= 10; ++i) ten += "page " + std::to_string(i) + "\r\n\f";
  std::ofstream(path, std::ios::binary) << ten;
  std::string summary;
  ASSERT_TRUE(print_view(path, out, &summary)) << summary;
  ASSERT_TRUE(std::ifstream(out + "/page-010.png").good());
  const std::vector<std::string> others = {"notes.txt", "page-1.txt", "page-001.txt.bak", "page-abc.png",
                                           "Page-002.txt"};
  for (const auto& name : others) std::ofstream(out + "/" + name) << "mine";
  ASSERT_EQ(::mkdir((out + "/page-011.txt").c_str(), 0700), 0);  // not a page file of the viewer's

  std::ofstream(path, std::ios::binary | std::ios::trunc) << "only page\r\n\f";
  ASSERT_TRUE(print_view(path, out, &summary)) << summary;
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(out)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  std::vector<std::string> want = others;
  want.insert(want.end(), {"page-001.png", "page-001.txt", "page-011.txt"});
  std::sort(want.begin(), want.end());
  EXPECT_EQ(names, want);
  EXPECT_EQ(slurp(out + "/page-001.txt"), "only page\n");
  EXPECT_EQ(slurp(out + "/notes.txt"), "mine");
}

// A terminal cell covers 8 x 16 dots and has index row * 80 + column, so 81 is (1, 1) and 162 is
// (2, 2). A background of -1 means none, and a pattern of 0 means no braille character.
TEST_F(Pictures, GraphicsBeneathTerminalCells) {
  s().con.lines = 25;
  s().gfx.shown = 1;
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 8; ++x)
      if ((x + y) % 2 == 0) gfx::pset(s(), x, y, 5);  // a checker fill: background
  gfx::line(s(), 8, 20, 15, 20, 2, 0xFFFF);            // a red line across cell (1, 1)
  for (int y = 32; y < 48; ++y)
    for (int x = 16; x < 24; ++x) gfx::pset(s(), x, y, 6);
  // One odd dot in the bottom right corner of a solid cell: it becomes the lower right braille
  // dot, 80h, over background 6.
  gfx::pset(s(), 23, 47, 4);
  s().gfx.palette[4] = 1;  // shown as blue
  std::vector<CellGraphics> cells(kCells);
  graphics_cells(s(), cells.data());
  EXPECT_EQ(cells[0].background, 5);
  EXPECT_EQ(cells[0].pattern, 0u);
  EXPECT_EQ(cells[81].background, -1);
  EXPECT_EQ(cells[81].foreground, 2);
  // A braille dot stands for 4 x 4 screen dots. The line is at y = 20, row 4 of its cell, so both
  // dots of the second braille row are set.
  EXPECT_EQ(cells[81].pattern, char32_t(0x2800 + 0x02 + 0x10)) << "the second row of braille dots";
  EXPECT_EQ(cells[162].background, 6);
  EXPECT_EQ(cells[162].foreground, 1);
  EXPECT_EQ(cells[162].pattern, char32_t(0x2880));
  EXPECT_EQ(cells[3].background, -1);
  EXPECT_EQ(cells[3].pattern, 0u);
  s().gfx.shown = 0;
  graphics_cells(s(), cells.data());
  EXPECT_EQ(cells[0].background, -1);
}

}  // namespace
}  // namespace pc98
