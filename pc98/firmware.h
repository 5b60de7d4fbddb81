// The firmware graphics routines of the machine (interrupts A0h-AFh, CEh)
// and its character generator (interrupt 18h, AH = 14h).
//
// Calling convention of every graphics routine: DS = segment of the caller's
// work area (the firmware's data segment), BX = offset of the parameter block
// in it. The hard copy program keeps its block at offset 0 of its work area
// (BX = 0); the form display program keeps its screen set-up block at offset
// 0 and its box block at offset 4 of its data area (BX = 4 for A7h). Words
// are 16-bit little-endian and signed where they are coordinates; the block
// is read with the address wrapping inside the 1 MiB address space, so any
// DS:BX is safe. No routine writes anything but the three graphics planes
// and the graphics state; a dot outside the viewport (and so outside the
// 640 x 400 planes) is never written, whatever the block holds.
//
//   A0h initialise   no block. Viewport = the whole screen, palette = the
//                    eight colours as they are, graphics screen shown; the
//                    planes keep their contents.
//   A1h screen       +0 mode, +1 switch, +2 active page, +3 shown page
//                    (bytes; FFh = unchanged). Mode 1-3: the 640 x 400
//                    screen, mode 0: the upper 200 lines only (the viewport
//                    ends at line 199). Any mode resets the viewport and
//                    shows the graphics screen; planes keep their contents.
//                    Other mode values and the switch and page bytes change
//                    nothing (there is one page).
//   A2h viewport     +0 x1, +2 y1, +4 x2, +6 y2 (device dots, inclusive;
//                    corners in either order), +8 fill colour, +9 border
//                    colour (FFh = none; nothing is drawn for any value).
//                    The viewport is kept clipped to the screen; one that
//                    lies wholly off the screen clips every dot away.
//   A4h palette      +0 palette entry 0-7, +1 colour 0-7: entry is then shown
//                    as that colour (bytes; an entry above 7 is ignored, the
//                    colour's low three bits are used).
//   A5h clear        no block. The whole graphics screen becomes colour 0.
//   A6h dot          +0 x, +2 y, +4 colour (low three bits): one dot,
//                    clipped to the viewport.
//   A7h box          +0 x1, +2 y1, +4 x2, +6 y2 (corners inclusive, in either
//                    order), +8 colour, +9 draw code (1 outline in the colour,
//                    2 filled box; any other code draws nothing), +10 style
//                    (2 = fill with the tile below, anything else a solid
//                    fill in the colour), +11 and +12 unused, +13 tile length
//                    in bytes, +14 tile offset, +16 tile segment. A tile is
//                    rows of three bytes (blue, red, green plane byte, bit 7
//                    the leftmost of 8 dots): length / 3 rows, a trailing
//                    partial row ignored; a length under 3 fills solid in
//                    the colour. Tiles are aligned to the screen, not to the
//                    box: dot (x, y) takes bit 7 - x mod 8 of tile row
//                    y mod rows. A filled box is the tile up to and including
//                    its edges (no outline is added), and the tile replaces
//                    all three planes there, so a black tile blacks the box
//                    out. Clipped to the viewport.
//   ADh kanji        +0 x, +2 y (top-left dot of the 16 x 16 character),
//                    +4 JIS code (word, first byte high), +6 colour of the
//                    set dots, +7..+9 further mode bytes (the hard copy gives
//                    4, 1, 2, 0: colour 4). Only set dots are drawn; clear
//                    dots leave the planes as they were. Clipped to the
//                    viewport. The pattern is the character generator's.
//
// Character generator, interrupt 18h with AH = 14h: DX = code, BX:CX =
// segment:offset of the caller's buffer.
//   DX = 80xxh: the 8 x 16 pattern of one-byte character xx; the buffer gets
//               01h 02h (width in bytes, height in units of 8 dots), then 16
//               row bytes, top row first, bit 7 leftmost (18 bytes).
//   DX = JIS code (both bytes 21h-7Eh): the 16 x 16 pattern; the buffer gets
//               02h 02h, then 16 rows of 2 bytes, left byte first (34 bytes).
//   Any other code writes nothing.
#pragma once

#include <cstdint>

#include "pc98/bios.h"

namespace pc98 {

// Registers the routines above with the machine (firmware entries, the
// character generator, the printer port and the PRN device). Called once in
// every process, at start-up, before any program code runs.
void install_firmware();

namespace fw {
// The routines themselves, by interrupt number (tests call them directly).
void ginit(Regs& r);    // A0h
void gscreen(Regs& r);  // A1h
void gview(Regs& r);    // A2h
void gpalette(Regs& r); // A4h
void gcls(Regs& r);     // A5h
void gpset(Regs& r);    // A6h
void gbox(Regs& r);     // A7h
void gkanji(Regs& r);   // ADh
void cg_read(Regs& r);  // interrupt 18h, AH = 14h
}  // namespace fw

}  // namespace pc98
