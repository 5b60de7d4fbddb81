// The graphics planes and the drawing primitives that the firmware routines,
// the graphics library and the pictures share. Every primitive clips to a
// rectangle that always lies inside the 640 x 400 planes, so nothing outside
// them is ever written, whatever the coordinates.
#pragma once

#include <cstdint>

#include "pc98/state.h"

namespace pc98::gfx {

// Plane p (0 blue, 1 red, 2 green): 80 bytes a scan line, bit 7 leftmost.
uint8_t* plane(MachineState& s, int p);
const uint8_t* plane(const MachineState& s, int p);

// The digital colour (0-7: bit 0 blue, bit 1 red, bit 2 green) of a dot;
// 0 outside the screen.
int dot(const MachineState& s, int x, int y);

// Inclusive clipping rectangle; empty when x1 > x2 or y1 > y2.
struct Clip {
  int x1 = 0, y1 = 0, x2 = kGraphWidth - 1, y2 = kGraphHeight - 1;
  bool empty() const { return x1 > x2 || y1 > y2; }
};
inline constexpr Clip kScreen{};
// The firmware viewport of the state, as a clip (always inside the screen).
Clip viewport(const MachineState& s);

// Power-on graphics state: palette as the colours are, viewport the whole
// screen, graphics hidden until a program sets a screen up.
void init_state(MachineState& s);
void reset_palette(MachineState& s);
void clear(MachineState& s);

void pset(MachineState& s, int x, int y, int color, const Clip& clip = kScreen);

// A line from (x0, y0) to (x1, y1), both ends included: in each column of a
// flat line (each row of a steep one) the dot nearest the ideal line, a tie
// going away from the start. Dot i from the start is drawn when bit
// 15 - i mod 16 of mask is set. Only the dots inside clip are visited, so a
// line may run arbitrarily far off the screen at no cost.
void line(MachineState& s, int x0, int y0, int x1, int y1, int color, uint16_t mask,
          const Clip& clip = kScreen);

// Fills the rectangle (corners inclusive, any order) clipped to clip. For
// each scan line y, row(y, ctx, value, write) gives the three plane bytes
// and the write mask that repeat every 8 dots from x = 0 of the screen.
using RowPattern = void (*)(int y, const void* ctx, uint8_t value[3], uint8_t* write);
void fill(MachineState& s, int x1, int y1, int x2, int y2, RowPattern row, const void* ctx,
          const Clip& clip = kScreen);

// Rectangle outline: top and bottom edges left to right, left and right
// edges top to bottom, each edge a line of its own with the mask's phase
// starting at its first dot.
void outline(MachineState& s, int x1, int y1, int x2, int y2, int color, uint16_t mask,
             const Clip& clip = kScreen);

// The eight digital colours as RGB.
inline constexpr uint8_t kRgb[8][3] = {{0, 0, 0},   {0, 0, 255},   {255, 0, 0},   {255, 0, 255},
                                       {0, 255, 0}, {0, 255, 255}, {255, 255, 0}, {255, 255, 255}};

}  // namespace pc98::gfx
