// The graphics library over the graphics planes, as the menu and the chart
// programs use it. Its drawing state (colour, line style, fill mask, current
// point) belongs to the calling program.
//
// Pixel rules:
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
//   (x, y) takes bit 7 - x mod 8 of row y mod 8). The mask covers the edge
//   dots too; no outline is added (the charts draw theirs separately).
// - Colours are taken modulo 8. Start values: colour 7, line style FFFFh,
//   a solid fill mask, current point (0, 0).
// - Set video mode -3 shows the graphics screen, puts the palette back to the
//   eight colours and clears the screen; clear screen 3 clears all three
//   planes. Other mode and area codes do nothing.
#pragma once

#include <cstdint>

namespace pc98::glib {

void set_video_mode(int mode);   // -3: the 640 x 400 eight-colour screen beneath the text
void clear_screen(int area);     // 3: the whole graphics screen
void set_color(int color);       // 0-7
void set_line_style(uint16_t mask);         // repeats along a line, set bits drawn
void set_fill_mask(const uint8_t rows[8]);  // 8 x 8 dots, bit 7 leftmost
void rectangle(int x1, int y1, int x2, int y2, bool filled);  // corners inclusive
void move_to(int x, int y);
void line_to(int x, int y);

}  // namespace pc98::glib
