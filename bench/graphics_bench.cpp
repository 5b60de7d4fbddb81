// Figures of the graphics layer, one "name: value unit" line each.
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench/figures.h"
#include "host/terminal.h"
#include "pc98/gfx.h"
#include "pc98/glib.h"
#include "pc98/machine.h"
#include "pc98/picture.h"

namespace {

using bench::median_us;

}  // namespace

int main() {
  std::string err;
  auto m = pc98::Machine::create_anonymous(&err);
  if (!m) {
    std::fprintf(stderr, "graphics_bench: %s\n", err.c_str());
    return 1;
  }
  // The glib calls below take no machine argument, so the machine has to be made current before
  // the first of them.
  pc98::set_current(m.get());
  namespace glib = pc98::glib;
  glib::set_video_mode(-3);
  const uint8_t checker[8] = {0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55};
  glib::set_fill_mask(checker);
  glib::set_color(6);
  const double rect = median_us(200, [] { glib::rectangle(0, 0, 639, 399, true); });
  std::printf("glib_fill_full_screen: %.1f us\n", rect);

  std::vector<int> pts;
  // The fixed seed repeats the same points on every run. The 2002 numbers make 1001 points, one
  // start and 1000 line ends; coordinates run from -80 to 719, so ends can fall outside the 640 by
  // 400 screen.
  std::srand(98);
  for (int i = 0; i < 2002; ++i) pts.push_back(std::rand() % 800 - 80);
  glib::set_line_style(0xCCCC);
  const double lines = median_us(20, [&] {
    glib::move_to(pts[0], pts[1]);
    for (int i = 1; i <= 1000; ++i) glib::line_to(pts[2 * i], pts[2 * i + 1]);
  });
  // The division turns microseconds into milliseconds; it is not a figure per line.
  std::printf("glib_1000_lines: %.2f ms\n", lines / 1000);

  // A full screen: graphics everywhere and a character in every cell.
  pc98::MachineState& s = m->state();
  // Each cell is a 16-bit word, hence i * 2. The codes run from 0x21 to 0x7A, so no cell holds a
  // space.
  for (int i = 0; i < pc98::kCells; ++i) {
    m->mem().ww(pc98::kTextCharSeg, uint16_t(i * 2), uint16_t(0x21 + i % 90));
    m->mem().ww(pc98::kTextAttrSeg, uint16_t(i * 2), uint16_t(i % 3 ? 0xE1 : 0x45));
  }
  char path[] = "/tmp/graphics_bench.XXXXXX";
  const int fd = mkstemp(path);
  if (fd < 0) return 1;
  close(fd);
  const double shot = median_us(20, [&] { pc98::write_screenshot(s, path, &err); });
  unlink(path);
  std::printf("screenshot_full_screen: %.2f ms\n", shot / 1000);

  // The terminal frame of a full graphics screen beneath blank text: filled
  // boxes in every colour and a mesh of lines over them.
  for (int i = 0; i < pc98::kCells; ++i) {
    m->mem().ww(pc98::kTextCharSeg, uint16_t(i * 2), 0x20);
    m->mem().ww(pc98::kTextAttrSeg, uint16_t(i * 2), 0xE1);
  }
  s.con.fkey_line_shown = 0;
  glib::clear_screen(3);
  const uint8_t solid[8] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
  glib::set_fill_mask(solid);
  // Eight boxes to a row, 80 dots apart: box 39 covers x 560 to 599 and y 320 to 359 in colour 5.
  for (int b = 0; b < 40; ++b) {
    glib::set_color(1 + b % 7);
    glib::rectangle(b % 8 * 80, b / 8 * 80, b % 8 * 80 + 39, b / 8 * 80 + 39, true);
  }
  glib::set_line_style(0xFFFF);
  // The ends mirror each other, so all the lines cross near the middle of the screen.
  for (int x = 0; x < 640; x += 12) {
    glib::set_color(x / 12 % 7 + 1);
    glib::move_to(x, 0);
    glib::line_to(639 - x, 399);
  }
  pc98host::TerminalScreen term;
  size_t bytes = 0;
  const double frame = median_us(20, [&] {
    // Invalidated before each frame so that every run starts alike; bytes keeps the size of the
    // last one.
    term.invalidate();
    bytes = term.frame(s).size();
  });
  std::printf("terminal_frame_full_graphics: %.2f ms\n", frame / 1000);
  std::printf("terminal_frame_full_graphics_bytes: %zu bytes\n", bytes);
  return 0;
}
