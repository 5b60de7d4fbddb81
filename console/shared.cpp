// Routines every program shares: the code normaliser, the number a text
// begins with, the bell, the screen save and restore, the window and
// message-row clears and the messages.
#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "console/mjinl.h"
#include "pc98/charset.h"
#include "pc98/dos.h"
#include "pc98/machine.h"

namespace mjinl {

uint8_t* p = nullptr;
uint8_t* p2 = nullptr;

namespace {

constexpr uint16_t kCharSeg = pc98::kTextCharSeg;
constexpr uint16_t kAttrSeg = pc98::kTextAttrSeg;
constexpr uint32_t kPlaneBytes = 2000 * 2;

void blank_cells(int row_from, int row_to, int col_from, int col_to, bool white) {
  auto& m = pc98::mem();
  for (int r = row_from; r <= row_to; ++r)
    for (int c = col_from; c <= col_to; ++c) {
      uint16_t off = uint16_t((r * 80 + c) * 2);
      m.ww(kCharSeg, off, 0x0020);
      if (white) m.wb(kAttrSeg, off, 0xE1);
    }
  pc98::touch();
}

bool henkan_lead(uint8_t b) { return (b >= 0x81 && b <= 0x9F) || b >= 0xE0; }

}  // namespace

void henkan(char* text) {
  // At most 8 bytes of the code count; the rest of the buffer is not read.
  uint8_t copy[9] = {};
  std::memcpy(copy, text, strnlen(text, 8));
  std::memset(text, ' ', 8);
  text[8] = 0;
  int out = 0;
  for (int i = 0; i < 8 && copy[i] != 0; ++out) {
    uint8_t b = copy[i];
    if (henkan_lead(b)) {
      // A lead byte without its trail ends the code.
      if (copy[i + 1] == 0) break;
      text[out] = char(zen_to_han(uint16_t(b << 8 | copy[i + 1])) & 0xFF);
      i += 2;
    } else {
      text[out] = char(b);
      ++i;
    }
  }
  // A character without a half-width form leaves its second byte, which
  // may be a lead byte itself (字 gives 9Ah). Without a trail byte after it
  // in the code, the screen and the printer would pair it with whatever
  // comes next: that byte alone becomes a blank, and the rest of what was
  // typed stays (four blanks would be an empty code).
  for (int i = 0; i < 4; ++i) {
    const uint8_t b = uint8_t(text[i]);
    if (!henkan_lead(b)) continue;
    if (i + 1 < 4 && pc98::sjis_trail(uint8_t(text[i + 1])))
      ++i;
    else
      text[i] = ' ';
  }
  text[4] = 0;
}

int leading_number(const char* text, size_t n) {
  size_t i = 0;
  while (i < n && text[i] == ' ') ++i;
  bool negative = false;
  if (i < n && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  int64_t v = 0;
  for (; i < n && text[i] >= '0' && text[i] <= '9'; ++i)
    v = std::min<int64_t>(v * 10 + (text[i] - '0'), int64_t(INT_MAX) + 1);
  return int(std::clamp<int64_t>(negative ? -v : v, INT_MIN, INT_MAX));
}

void beep(int n) {
  for (int i = 0; i < n; ++i) std::fputc('\a', stdout);
  std::fflush(stdout);
}

bool alloc_screen_buffers() {
  if (p == nullptr) p = pc98::dos::farmalloc(kPlaneBytes);
  if (p2 == nullptr) p2 = pc98::dos::farmalloc(kPlaneBytes);
  return p != nullptr && p2 != nullptr;
}

void taihi() {
  if (p == nullptr || p2 == nullptr) return;
  auto& m = pc98::mem();
  std::memcpy(p, m.span(kCharSeg, 0, kPlaneBytes), kPlaneBytes);
  std::memcpy(p2, m.span(kAttrSeg, 0, kPlaneBytes), kPlaneBytes);
}

void fukki() {
  if (p == nullptr || p2 == nullptr) return;
  auto& m = pc98::mem();
  std::memcpy(m.span(kCharSeg, 0, kPlaneBytes), p, kPlaneBytes);
  std::memcpy(m.span(kAttrSeg, 0, kPlaneBytes), p2, kPlaneBytes);
  pc98::touch();
}

void win_cls2() { blank_cells(1, 8, 51, 78, true); }
void win_cls() { blank_cells(3, 8, 51, 78, false); }
void cmt_cls() { blank_cells(kMessageRow, kMessageRow, 0, 59, false); }

void cmt(const char* text) { print(1, kMessageRow, text, 60); }

void err_msg(const char* text) {
  beep(3);
  color("0", "31");
  cmt(text);
  color("0", "00");
}

}  // namespace mjinl
