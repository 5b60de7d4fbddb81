// Text-screen output: direct writes into the text planes, and the colour,
// cursor and clear sequences sent to the console driver.
#include "console/build.h"
#include "console/mjinl.h"

#include <string>

#include "pc98/console.h"
#include "pc98/machine.h"

namespace mjinl {

uint8_t text_attr = 0xE1;

namespace {

constexpr uint16_t kCharSeg = pc98::kTextCharSeg;
constexpr uint16_t kAttrSeg = pc98::kTextAttrSeg;

bool is_lead(uint8_t b) { return (b >= 0x80 && b <= 0x9F) || b >= 0xE0; }

// Shift-JIS (s1, s2) to the JIS pair, by the rule the text planes use.
void sjis_to_jis_pair(uint8_t s1, uint8_t s2, uint8_t* j1, uint8_t* j2) {
  int a = s1 < 0xA0 ? 2 * (s1 - 0x71) + 1 : 2 * (s1 - 0xB1) + 1;
  int b = s2;
  if (b > 0x7F) --b;
  if (b >= 0x9E) {
    *j2 = uint8_t(b - 0x7D);
    ++a;
  } else {
    *j2 = uint8_t(b - 0x1F);
  }
  *j1 = uint8_t(a);
}

void put_cell(uint32_t cell, uint16_t code, uint8_t attr) {
  auto& m = pc98::mem();
  m.ww(kCharSeg, uint16_t(cell * 2), code);
  m.wb(kAttrSeg, uint16_t(cell * 2), attr);
}

}  // namespace

void print(int column, int row, const char* text, int n) {
  auto& m = pc98::mem();
  uint32_t cell = uint32_t(uint8_t(row)) * 80 + uint8_t(column);
  // A text written over the right half of a double-byte character must not
  // leave its left half standing alone.
  if (cell > 0) {
    uint16_t before = m.rw(kCharSeg, uint16_t((cell - 1) * 2));
    if ((before >> 8) != 0 && (before & 0xFF) <= 0x7F) m.ww(kCharSeg, uint16_t((cell - 1) * 2), 0x0020);
  }
  const auto* s = reinterpret_cast<const uint8_t*>(text);
  int i = 0;
  while (i < n && s[i] != 0) {
    uint8_t b = s[i];
    if (!is_lead(b)) {
      put_cell(cell++, b, text_attr);
      ++i;
      continue;
    }
    // A lead byte right before the NUL has no character: it shows as nothing.
    if (s[i + 1] == 0) break;
    uint8_t j1 = 0, j2 = 0;
    sjis_to_jis_pair(b, s[i + 1], &j1, &j2);
    uint8_t left = uint8_t(j1 - 0x20);
    put_cell(cell++, uint16_t(j2 << 8 | left), text_attr);
    put_cell(cell++, uint16_t(j2 << 8 | uint8_t(left + 0x80)), text_attr);
    i += 2;
  }
  pc98::touch();
}

void print_field(int column, int row, const char* text, int n) {
  if (n < 1) return;
  const std::string blanks(size_t(n), ' ');
  print(column, row, blanks.c_str(), n);
  print(column, row, text, n);
}

uint8_t color_attr(char digit) {
  static constexpr uint8_t kAttr[8] = {0x01, 0x41, 0x81, 0xC1, 0x21, 0x61, 0xA1, 0xE1};
  return (digit >= '0' && digit <= '7') ? kAttr[digit - '0'] : 0x00;
}

void color(const char* a, const char* cc) {
  uint8_t attr = color_attr(cc[1]);
  if (a[0] == '5' && cc[1] >= '0' && cc[1] <= '7') attr |= 0x02;  // blink
  if (a[0] == '7') attr |= 0x04;                                    // reverse
  if (cc[0] == '4') attr |= 0x04;  // a background colour shows as reverse
  if (cc[0] == '0') attr = 0xE1;   // "00" is always plain white
  text_attr = attr;
  const char seq[] = {0x1B, '[', a[0], ';', cc[0], cc[1], 'm'};
  for (char c : seq) pc98::con_out(uint8_t(c));
}

void locate(int column, int row) {
  pc98::con_out(0x1B);
  pc98::con_out('=');
  pc98::con_out(uint8_t(row + 0x20));
  pc98::con_out(uint8_t(column + 0x20));
}

void cls() {
  if constexpr (kStartBuild) {
    // The start program's clear: rows 0-23 straight in the planes; row 24
    // and the console cursor stay as they are.
    auto& m = pc98::mem();
    for (uint32_t cell = 0; cell < 24 * 80; ++cell) {
      m.ww(kCharSeg, uint16_t(cell * 2), 0x0000);
      m.ww(kAttrSeg, uint16_t(cell * 2), 0xFFE1);
    }
    pc98::touch();
  } else {
    pc98::con_out(0x1B);
    pc98::con_out('*');
  }
}

void con_send(const char* bytes) {
  for (const char* c = bytes; *c != 0; ++c) pc98::con_out(uint8_t(*c));
}

}  // namespace mjinl
