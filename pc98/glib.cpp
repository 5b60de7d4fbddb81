// Pixel rules of the library (the caller relies only on the coordinates,
// colours, masks and patterns it gives):
// - Everything is clipped dot by dot to the 640 x 400 screen; coordinates
//   far off the screen cost nothing and write nothing.
// - Rectangles take their corners in either order; corners are inclusive, so
//   a rectangle of zero width or height is a one-dot-wide line (and one with
//   both, a single dot).
// - Lines are exact Bresenham lines including both ends. The line style's
//   phase starts afresh at the first dot of every line: bit 15 of the mask
//   is that dot. A rectangle outline is four such lines: top and bottom from
//   left to right, left and right from top to bottom.
// - A filled rectangle sets the dots where the fill mask has a bit and
//   leaves the others as they were; the mask is aligned to the screen (dot
//   (x, y) takes bit 7 - x mod 8 of row y mod 8). The outline is not part of
//   it (the charts draw it separately).
// - Colours are taken modulo 8. Start values: colour 7, line style FFFFh,
//   a solid fill mask, current point (0, 0).
// - Set video mode -3 shows the graphics screen, puts the palette back to the
//   eight colours and clears the screen; clear screen 3 clears all three
//   planes. Other mode and area codes do nothing.
#include "pc98/glib.h"

#include <cstring>

#include "pc98/gfx.h"
#include "pc98/machine.h"

namespace pc98::glib {

namespace {
struct DrawState {
  int color = 7;
  uint16_t style = 0xFFFF;
  uint8_t fill[8] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
  int x = 0, y = 0;
};
DrawState g;

void mask_row(int y, const void*, uint8_t value[3], uint8_t* write) {
  const uint8_t m = g.fill[y & 7];
  for (int p = 0; p < 3; ++p) value[p] = (g.color >> p & 1) ? m : 0;
  *write = m;
}
}  // namespace

void set_video_mode(int mode) {
  if (mode != -3) return;
  MachineState& s = st();
  gfx::reset_palette(s);
  gfx::clear(s);
  s.gfx.shown = 1;
  touch();
}

void clear_screen(int area) {
  if (area != 3) return;
  gfx::clear(st());
  touch();
}

void set_color(int color) { g.color = color & 7; }
void set_line_style(uint16_t mask) { g.style = mask; }
void set_fill_mask(const uint8_t rows[8]) { std::memcpy(g.fill, rows, 8); }

void rectangle(int x1, int y1, int x2, int y2, bool filled) {
  MachineState& s = st();
  if (filled)
    gfx::fill(s, x1, y1, x2, y2, mask_row, nullptr);
  else
    gfx::outline(s, x1, y1, x2, y2, g.color, g.style);
  touch();
}

void move_to(int x, int y) {
  g.x = x;
  g.y = y;
}

void line_to(int x, int y) {
  gfx::line(st(), g.x, g.y, x, y, g.color, g.style);
  g.x = x;
  g.y = y;
  touch();
}

}  // namespace pc98::glib
