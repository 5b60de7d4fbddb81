/*
 * Draws into the three bit planes held in the machine's memory. Bit p of a colour goes to plane p,
 * at the same byte offset and bit in each. The drawing primitives first intersect the caller's
 * clip with kScreen, and put() relies on that because it checks nothing itself. Lines go dot by
 * dot through put(), fills go byte by byte with masks at the edges, and an outline is four lines.
 */
#include "pc98/gfx.h"

#include <algorithm>
#include <cstring>

namespace pc98::gfx {

namespace {
// A segment times 16 is its linear address, used as an index into s.mem.
constexpr uint32_t kPlaneBase[3] = {uint32_t(kGraphBlueSeg) << 4, uint32_t(kGraphRedSeg) << 4,
                                    uint32_t(kGraphGreenSeg) << 4};
// These checks keep the planes inside memory and apart from each other, so a write to one can't
// spill into the next.
static_assert(kPlaneBase[2] + kPlaneBytes <= kMemSize);
static_assert(kPlaneBase[0] + kPlaneBytes <= kPlaneBase[1]);
static_assert(kPlaneBase[1] + kPlaneBytes <= kPlaneBase[2]);

using Wide = __int128;

// The result may be empty. Further intersection can't make it non-empty again, since the low edges
// only grow and the high edges only shrink.
Clip intersect(const Clip& a, const Clip& b) {
  return Clip{std::max(a.x1, b.x1), std::max(a.y1, b.y1), std::min(a.x2, b.x2),
              std::min(a.y2, b.y2)};
}

// x and y must be on the screen. Bits are cleared as well as set, so the old colour is fully
// replaced. Dot (10, 2) is mask 20h at offset 161.
inline void put(MachineState& s, int x, int y, int color) {
  const uint32_t off = uint32_t(y) * 80 + uint32_t(x >> 3);
  const uint8_t bit = uint8_t(0x80 >> (x & 7));
  for (int p = 0; p < 3; ++p) {
    uint8_t& b = s.mem[kPlaneBase[p] + off];
    b = (color >> p & 1) ? uint8_t(b | bit) : uint8_t(b & ~bit);
  }
}

// Index range [lo, hi] of the steps i in [0, n] whose major coordinate
// a + step * i lies within [c1, c2].
bool visible_steps(Wide a, int step, Wide n, int c1, int c2, Wide* lo, Wide* hi) {
  Wide l, h;
  if (step > 0) {
    l = c1 - a;
    h = c2 - a;
  } else {
    // With step -1 the coordinate is a - i, so the bounds swap: from a = 700 with a clip of 0 to
    // 639, the first visible step is 61.
    l = a - c2;
    h = a - c1;
  }
  *lo = std::max<Wide>(l, 0);
  *hi = std::min<Wide>(h, n);
  return *lo <= *hi;
}
}  // namespace

uint8_t* plane(MachineState& s, int p) { return s.mem + kPlaneBase[p % 3]; }
const uint8_t* plane(const MachineState& s, int p) { return s.mem + kPlaneBase[p % 3]; }

int dot(const MachineState& s, int x, int y) {
  if (x < 0 || y < 0 || x >= kGraphWidth || y >= kGraphHeight) return 0;
  const uint32_t off = uint32_t(y) * 80 + uint32_t(x >> 3);
  const int sh = 7 - (x & 7);
  return (s.mem[kPlaneBase[0] + off] >> sh & 1) | (s.mem[kPlaneBase[1] + off] >> sh & 1) << 1 |
         (s.mem[kPlaneBase[2] + off] >> sh & 1) << 2;
}

Clip viewport(const MachineState& s) {
  return intersect(Clip{s.gfx.view_x1, s.gfx.view_y1, s.gfx.view_x2, s.gfx.view_y2}, kScreen);
}

void reset_palette(MachineState& s) {
  for (int i = 0; i < 8; ++i) s.gfx.palette[i] = uint8_t(i);
}

void init_state(MachineState& s) {
  reset_palette(s);
  s.gfx.shown = 0;
  s.gfx.view_x1 = 0;
  s.gfx.view_y1 = 0;
  s.gfx.view_x2 = kGraphWidth - 1;
  s.gfx.view_y2 = kGraphHeight - 1;
}

void clear(MachineState& s) {
  for (int p = 0; p < 3; ++p) std::memset(plane(s, p), 0, kPlaneBytes);
}

void pset(MachineState& s, int x, int y, int color, const Clip& clip) {
  const Clip c = intersect(clip, kScreen);
  if (x < c.x1 || x > c.x2 || y < c.y1 || y > c.y2) return;
  put(s, x, y, color);
}

void line(MachineState& s, int x0, int y0, int x1, int y1, int color, uint16_t mask,
          const Clip& clip) {
  const Clip c = intersect(clip, kScreen);
  if (c.empty()) return;
  // Differences of two ints can come close to 2^32, and 2 * i * m below close to 2^65, which is
  // too large for 64 bits.
  const Wide dx = x1 >= x0 ? Wide(x1) - x0 : Wide(x0) - x1;
  const Wide dy = y1 >= y0 ? Wide(y1) - y0 : Wide(y0) - y1;
  const int sx = x1 >= x0 ? 1 : -1;
  const int sy = y1 >= y0 ? 1 : -1;
  const bool flat = dx >= dy;
  const Wide n = flat ? dx : dy;   // steps along the major axis
  const Wide m = flat ? dy : dx;   // total travel along the minor axis
  const Wide a = flat ? x0 : y0;   // major start
  const Wide b = flat ? y0 : x0;   // minor start
  const int sa = flat ? sx : sy, sb = flat ? sy : sx;
  Wide lo, hi;
  // Clipping narrows the range of i but keeps counting from the true start, so the mask phase and
  // the slope don't shift when the start is off the screen.
  if (!visible_steps(a, sa, n, flat ? c.x1 : c.y1, flat ? c.x2 : c.y2, &lo, &hi)) return;
  for (Wide i = lo; i <= hi; ++i) {
    if (!(mask >> (15 - int(i % 16)) & 1)) continue;
    // Adding n before dividing by 2n rounds to the nearest dot, with halves going up. From (0, 0)
    // to (4, 2), y runs 0, 1, 1, 2, 2. When n is 0 the line is one dot and the division must be
    // skipped.
    const Wide minor = n == 0 ? b : b + sb * ((2 * i * m + n) / (2 * n));
    const Wide major = a + sa * i;
    const Wide x = flat ? major : minor, y = flat ? minor : major;
    // Only the major axis was clipped in advance, so the minor one still needs this test.
    if (x < c.x1 || x > c.x2 || y < c.y1 || y > c.y2) continue;
    put(s, int(x), int(y), color);
  }
}

void fill(MachineState& s, int x1, int y1, int x2, int y2, RowPattern row, const void* ctx,
          const Clip& clip) {
  if (x1 > x2) std::swap(x1, x2);
  if (y1 > y2) std::swap(y1, y2);
  Clip c = intersect(clip, kScreen);
  c.x1 = int(std::max(c.x1, x1));
  c.x2 = int(std::min(c.x2, x2));
  c.y1 = int(std::max(c.y1, y1));
  c.y2 = int(std::min(c.y2, y2));
  if (c.empty()) return;
  const int b1 = c.x1 >> 3, b2 = c.x2 >> 3;
  // Edge masks keep the dots beside the box in its first and last bytes. For x = 10 to 13 they are
  // 3Fh and FCh; both fall on byte 1, and together they leave 3Ch.
  const uint8_t left = uint8_t(0xFF >> (c.x1 & 7));
  const uint8_t right = uint8_t(0xFF << (7 - (c.x2 & 7)));
  for (int y = c.y1; y <= c.y2; ++y) {
    uint8_t value[3] = {0, 0, 0};
    uint8_t write = 0;
    row(y, ctx, value, &write);
    if (!write) continue;
    for (int p = 0; p < 3; ++p) {
      uint8_t* ln = plane(s, p) + y * 80;
      for (int bx = b1; bx <= b2; ++bx) {
        uint8_t w = write;
        if (bx == b1) w &= left;
        if (bx == b2) w &= right;
        ln[bx] = uint8_t((ln[bx] & ~w) | (value[p] & w));
      }
    }
  }
}

void outline(MachineState& s, int x1, int y1, int x2, int y2, int color, uint16_t mask,
             const Clip& clip) {
  // Ordering the corners first makes the mask phase start at the left or top end, whichever way
  // they were given.
  if (x1 > x2) std::swap(x1, x2);
  if (y1 > y2) std::swap(y1, y2);
  line(s, x1, y1, x2, y1, color, mask, clip);
  line(s, x1, y2, x2, y2, color, mask, clip);
  line(s, x1, y1, x1, y2, color, mask, clip);
  line(s, x2, y1, x2, y2, color, mask, clip);
}

}  // namespace pc98::gfx
