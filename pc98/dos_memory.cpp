// DOS memory and interrupt vectors. Each program has conventional memory of
// its own: its data segment (64 KiB at 1000h) and an arena from 2000h to the
// video memory at A000h, handed out in paragraphs, first fit.
#include <algorithm>
#include <cstring>
#include <vector>

#include "pc98/dos.h"
#include "pc98/machine.h"
#include "pc98/state.h"

namespace pc98::dos {

namespace {

constexpr uint16_t kDataSeg = 0x1000;
constexpr uint32_t kArenaFirst = 0x2000;  // first paragraph of the arena
constexpr uint32_t kArenaEnd = 0xA000;    // one past its last

struct Block {
  uint32_t seg;
  uint32_t paragraphs;
};
std::vector<Block> g_blocks;  // in segment order

}  // namespace

uint16_t alloc(uint16_t paragraphs, int* error) {
  auto fail = [&] {
    if (error) *error = kNotEnoughMemory;
    return uint16_t(0);
  };
  Machine* m = current();
  if (!m || m->state().faults.fail_alloc) return fail();
  uint32_t want = std::max<uint32_t>(paragraphs, 1);  // a block has an address of its own
  uint32_t at = kArenaFirst;
  auto it = g_blocks.begin();
  for (; it != g_blocks.end(); ++it) {
    if (it->seg - at >= want) break;
    at = it->seg + it->paragraphs;
  }
  if (it == g_blocks.end() && kArenaEnd - at < want) return fail();
  g_blocks.insert(it, Block{at, want});
  std::memset(m->mem().base() + at * 16, 0, want * 16);
  if (error) *error = kOk;
  return uint16_t(at);
}

void free(uint16_t seg) {
  auto it = std::find_if(g_blocks.begin(), g_blocks.end(),
                         [&](const Block& b) { return b.seg == seg; });
  if (it != g_blocks.end()) g_blocks.erase(it);
}

uint16_t data_segment() { return kDataSeg; }

uint8_t* farmalloc(uint32_t bytes, uint16_t* seg) {
  uint32_t paragraphs = (uint64_t(bytes) + 15) / 16;
  if (paragraphs > 0xFFFF) return nullptr;
  int err = kOk;
  uint16_t s = alloc(uint16_t(paragraphs), &err);
  if (s == 0) return nullptr;
  if (seg) *seg = s;
  return current()->mem().base() + uint32_t(s) * 16;
}

void set_vector(uint8_t n, uint16_t seg, uint16_t off) {
  Machine* m = current();
  if (!m) return;
  m->mem().ww(0, uint16_t(4 * n), off);
  m->mem().ww(0, uint16_t(4 * n + 2), seg);
}

void get_vector(uint8_t n, uint16_t* seg, uint16_t* off) {
  Machine* m = current();
  *seg = m ? m->mem().rw(0, uint16_t(4 * n + 2)) : 0;
  *off = m ? m->mem().rw(0, uint16_t(4 * n)) : 0;
}

}  // namespace pc98::dos
