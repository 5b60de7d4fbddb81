// The hard copy's binding over the firmware graphics routines (interrupts
// A0h-AFh and CEh): the work area and the vectors, the parameter block at
// the work area's start, and the drawing operations with a world-to-device
// transform in double precision.
//
// Calling order: ginit, then screen (which sets window and viewport over the
// whole screen), then any drawing.
#pragma once

#include <cstdint>

#include "pc98/bios.h"

namespace hardcopy {

// Size of the firmware's work area, allocated once by ginit.
inline constexpr uint16_t kWorkAreaBytes = 5120;
// Where the character-generator read puts its pattern (`p`): this offset of
// the program's data segment, 34 bytes (2 bytes the service fills first,
// then the rows).
inline constexpr uint16_t kPatternOff = 0x0000;
inline constexpr uint16_t kPatternBytes = 34;

struct FarAddr {
  uint16_t seg, off;
};

// Program-wide values of the binding.
extern uint16_t DSEG;  // the program's data segment
extern uint16_t GSEG;  // the work area; every parameter block lies at its offset 0
extern double WX1, WY1, WX2, WY2;  // world window: left, top, right, bottom
extern double VX1, VY1, VX2, VY2;  // viewport in device dots
extern double FACTX, FACTY;        // device dots per world unit
extern double LPX, LPY;            // world position of the last dot drawn

// The do-nothing handler that vector C5h is pointed at. The program's own
// memory is gone once it ends while the vector stays set, so this is the
// machine's ROM interrupt return, valid for the whole run.
inline constexpr FarAddr IRET{pc98::kIretSeg, pc98::kIretOff};

void lio(uint8_t n);                    // firmware routine n, block at GSEG:0
void setb(uint16_t offset, int value);  // low byte of value into the block
void setw(uint16_t offset, int value);  // 16-bit value into the block

// Allocates the work area, points the vectors at the firmware and
// initialises the graphics. When the work area cannot be allocated it prints
// "memory not even" and ends the program (status 0).
void ginit();
void screen(int a, int b, int c, int d);
void window(double wx1, double wy1, double wx2, double wy2);
void view(double vx1, double vy1, double vx2, double vy2);
void pset(double x, double y, int c);
void palete(int entry, int colour);
// One 16 x 16 character with its top-left dot at (x, y), through the firmware.
void kanji(int x, int y, uint16_t code, int m0, int m1, int m2, int m3);
// One 8 x 16 character from the character generator, dot by dot; x is its
// rightmost column, so it covers x - 7 to x and y to y + 15.
void ank(int x, int y, uint8_t ch, int c);

}  // namespace hardcopy
