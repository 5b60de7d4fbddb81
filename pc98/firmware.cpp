/*
 * Carries out the firmware graphics calls on the emulated machine. A routine that takes parameters
 * reads them from the caller's block at DS:BX, then changes the graphics state or draws through
 * gfx. The viewport is the shared state: ginit, gscreen and gview set it, and later dots, boxes
 * and characters are clipped to it, while gcls ignores it. cg_read stands apart, taking its code
 * and buffer address from registers and writing to the caller's memory.
 */
#include "pc98/firmware.h"

#include <algorithm>

#include "pc98/cg.h"
#include "pc98/gfx.h"
#include "pc98/machine.h"

namespace pc98::fw {

namespace {
// The cast wraps the offset within the segment: BX = FFFFh with k = 2 reads offset 1.
uint8_t byte_at(const Regs& r, int k) { return mem().rb(r.ds, uint16_t(r.bx + k)); }
int16_t word_at(const Regs& r, int k) {
  return int16_t(mem().rw(r.ds, uint16_t(r.bx + k)));
}

void full_view(MachineState& s, int last_line) {
  s.gfx.view_x1 = 0;
  s.gfx.view_y1 = 0;
  s.gfx.view_x2 = kGraphWidth - 1;
  s.gfx.view_y2 = int16_t(last_line);
}

struct Tile {
  // The tile length is a single byte, so at most 255 / 3 = 85 rows can occur.
  uint8_t rows[85][3];
  int count;
};

void tile_row(int y, const void* ctx, uint8_t value[3], uint8_t* write) {
  // count must be at least 1 for the modulo; gbox ensures this by using a tile only when its
  // length is 3 or more.
  const Tile& t = *static_cast<const Tile*>(ctx);
  for (int p = 0; p < 3; ++p) value[p] = t.rows[y % t.count][p];
  *write = 0xFF;
}

void solid_row(int, const void* ctx, uint8_t value[3], uint8_t* write) {
  const int color = *static_cast<const int*>(ctx);
  // Colour 5 gives FFh, 00h, FFh for the blue, red and green planes.
  for (int p = 0; p < 3; ++p) value[p] = (color >> p & 1) ? 0xFF : 0x00;
  *write = 0xFF;
}
}  // namespace

void ginit(Regs&) {
  MachineState& s = st();
  full_view(s, kGraphHeight - 1);
  gfx::reset_palette(s);
  s.gfx.shown = 1;
  touch();
}

void gscreen(Regs& r) {
  MachineState& s = st();
  const uint8_t mode = byte_at(r, 0);
  if (mode > 3) return;  // FFh (unchanged) and unknown modes
  full_view(s, mode == 0 ? 199 : kGraphHeight - 1);
  s.gfx.shown = 1;
  touch();
}

void gview(Regs& r) {
  MachineState& s = st();
  int x1 = word_at(r, 0), y1 = word_at(r, 2), x2 = word_at(r, 4), y2 = word_at(r, 6);
  if (x1 > x2) std::swap(x1, x2);
  if (y1 > y2) std::swap(y1, y2);
  // Kept inside the screen; a viewport wholly off it stays empty (x1 > x2).
  s.gfx.view_x1 = int16_t(std::max(x1, 0));
  s.gfx.view_y1 = int16_t(std::max(y1, 0));
  // A viewport from x = 700 to 800 is stored as 700 to 639, which Clip::empty() reports as empty.
  s.gfx.view_x2 = int16_t(std::min(x2, kGraphWidth - 1));
  s.gfx.view_y2 = int16_t(std::min(y2, kGraphHeight - 1));
}

void gpalette(Regs& r) {
  MachineState& s = st();
  const uint8_t entry = byte_at(r, 0);
  if (entry > 7) return;
  s.gfx.palette[entry] = byte_at(r, 1) & 7;
  touch();
}

void gcls(Regs&) {
  gfx::clear(st());
  touch();
}

void gpset(Regs& r) {
  MachineState& s = st();
  gfx::pset(s, word_at(r, 0), word_at(r, 2), byte_at(r, 4) & 7, gfx::viewport(s));
  touch();
}

void gbox(Regs& r) {
  MachineState& s = st();
  const int x1 = word_at(r, 0), y1 = word_at(r, 2), x2 = word_at(r, 4), y2 = word_at(r, 6);
  int color = byte_at(r, 8) & 7;
  const uint8_t code = byte_at(r, 9);
  const gfx::Clip view = gfx::viewport(s);
  if (code == 1) {
    gfx::outline(s, x1, y1, x2, y2, color, 0xFFFF, view);
  } else if (code == 2) {
    const int len = byte_at(r, 13);
    if (byte_at(r, 10) == 2 && len >= 3) {
      Tile t{};
      t.count = len / 3;
      // Offset and segment are unsigned, so the sign that word_at gives is cast away.
      const uint16_t toff = uint16_t(word_at(r, 14)), tseg = uint16_t(word_at(r, 16));
      for (int i = 0; i < t.count; ++i)
        for (int p = 0; p < 3; ++p) t.rows[i][p] = mem().rb(tseg, uint16_t(toff + i * 3 + p));
      gfx::fill(s, x1, y1, x2, y2, tile_row, &t, view);
    } else {
      gfx::fill(s, x1, y1, x2, y2, solid_row, &color, view);
    }
  } else {
    // Unknown draw codes leave before touch(), as nothing was drawn.
    return;
  }
  touch();
}

void gkanji(Regs& r) {
  MachineState& s = st();
  const int x = word_at(r, 0), y = word_at(r, 2);
  const uint16_t code = uint16_t(word_at(r, 4));
  const int color = byte_at(r, 6) & 7;
  uint8_t rows[32];
  cg::kanji(code, rows);
  const gfx::Clip view = gfx::viewport(s);
  // Row i is bytes 2i and 2i + 1; column 10 tests mask 20h of the second.
  for (int i = 0; i < 16; ++i)
    for (int j = 0; j < 16; ++j)
      if (rows[2 * i + j / 8] & (0x80 >> (j & 7))) gfx::pset(s, x + j, y + i, color, view);
  touch();
}

void cg_read(Regs& r) {
  const uint16_t code = r.dx;
  const uint8_t hi = uint8_t(code >> 8), lo = uint8_t(code);
  uint8_t out[34];
  // Stays 0 for a code in neither range, so the copy loop writes nothing. Otherwise it counts the
  // two size bytes plus the pattern: 2 + 16 or 2 + 32.
  int n = 0;
  if (hi == 0x80) {
    out[0] = 1;
    out[1] = 2;
    cg::ank(lo, out + 2);
    n = 18;
  } else if (hi >= 0x21 && hi <= 0x7E && lo >= 0x21 && lo <= 0x7E) {
    out[0] = 2;
    out[1] = 2;
    cg::kanji(code, out + 2);
    n = 34;
  }
  for (int i = 0; i < n; ++i) mem().wb(r.bx, uint16_t(r.cx + i), out[i]);
}

}  // namespace pc98::fw
