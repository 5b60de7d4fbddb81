/*
 * Keeps a drawing state between calls and passes it to the gfx primitives, clipped to the whole
 * screen rather than the firmware viewport. The setters change only what later rectangles and
 * lines use.
 */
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
// A single state for the process; mask_row reads it directly, so fill gets no context pointer.
DrawState g;

void mask_row(int y, const void*, uint8_t value[3], uint8_t* write) {
  // The mask byte is also the write mask, so its clear bits leave dots untouched.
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
  // Must run before the current point moves, as that point is the line's start.
  gfx::line(st(), g.x, g.y, x, y, g.color, g.style);
  g.x = x;
  g.y = y;
  touch();
}

}  // namespace pc98::glib
