// The graphics library over the graphics planes, as the menu and the chart
// programs use it. Its drawing state (colour, line style, fill mask, current
// point) belongs to the calling program.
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
