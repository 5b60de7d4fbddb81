#include "pc98/cg.h"

#include <cstdio>
#include <cstring>
#include <mutex>
#include <vector>

#include "pc98/charset.h"

namespace pc98::cg {

namespace {
// Debian's unifont: the Japanese glyph file first (its kanji have the shapes
// of JIS X 0208), the general file for whatever it lacks.
constexpr const char* kGlyphFiles[] = {"/usr/share/unifont/unifont_jp.hex",
                                       "/usr/share/unifont/unifont.hex"};

struct Glyph {
  uint8_t width = 0;  // 0 none, 8 or 16
  uint8_t bits[32] = {};  // 8 wide: 16 row bytes; 16 wide: 16 rows of 2 bytes
};

std::vector<Glyph>* g_glyphs = nullptr;
std::once_flag g_once;

int hexval(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

void load_file(const char* path, std::vector<Glyph>& table) {
  FILE* f = std::fopen(path, "r");
  if (!f) return;
  char line[160];
  while (std::fgets(line, sizeof line, f)) {
    char* colon = std::strchr(line, ':');
    if (!colon) continue;
    unsigned long cp = 0;
    bool ok = colon > line;
    for (char* p = line; p < colon && ok; ++p) {
      const int v = hexval(*p);
      ok = v >= 0;
      cp = cp * 16 + unsigned(v);
    }
    if (!ok || cp >= table.size() || table[cp].width) continue;
    const char* hex = colon + 1;
    size_t n = 0;
    while (hexval(hex[n]) >= 0) ++n;
    if (n != 32 && n != 64) continue;
    Glyph& g = table[cp];
    for (size_t i = 0; i < n / 2; ++i)
      g.bits[i] = uint8_t(hexval(hex[2 * i]) << 4 | hexval(hex[2 * i + 1]));
    g.width = n == 32 ? 8 : 16;
  }
  std::fclose(f);
}

const Glyph* glyph(char32_t cp) {
  std::call_once(g_once, [] {
    g_glyphs = new std::vector<Glyph>(0x10000);
    for (const char* path : kGlyphFiles) load_file(path, *g_glyphs);
  });
  if (cp == 0 || cp >= g_glyphs->size() || !(*g_glyphs)[cp].width) return nullptr;
  return &(*g_glyphs)[cp];
}

// The outlined box of a character that has no glyph.
void box(uint8_t* rows, int bytes) {
  std::memset(rows, 0, size_t(16 * bytes));
  for (int y = 1; y <= 14; ++y) {
    const bool edge = y == 1 || y == 14;
    if (bytes == 1) {
      rows[y] = edge ? 0x7E : 0x42;
    } else {
      rows[2 * y] = edge ? 0x7F : 0x40;
      rows[2 * y + 1] = edge ? 0xFE : 0x02;
    }
  }
}

// The one-byte characters as the terminal shows them, but for the two that
// the PC-98's own character set had in place of ASCII.
char32_t byte_unicode(uint8_t b) {
  if (b == 0x5C) return 0x00A5;  // yen sign
  if (b == 0x7E) return 0x203E;  // overline
  return byte_to_unicode(b);
}

char32_t jis_unicode(uint16_t jis) { return sjis_to_unicode(jis_to_sjis(jis)); }
}  // namespace

void ank(uint8_t ch, uint8_t rows[16]) {
  std::memset(rows, 0, 16);
  const char32_t uc = byte_unicode(ch);
  if (uc == U' ') return;
  const Glyph* g = glyph(uc);
  if (!g) return box(rows, 1);
  if (g->width == 8) {
    std::memcpy(rows, g->bits, 16);
    return;
  }
  // A wide glyph in a narrow cell: neighbouring dot pairs merged.
  for (int y = 0; y < 16; ++y) {
    const unsigned w = unsigned(g->bits[2 * y]) << 8 | g->bits[2 * y + 1];
    uint8_t b = 0;
    for (int i = 0; i < 8; ++i)
      if (w >> (14 - 2 * i) & 3) b |= uint8_t(0x80 >> i);
    rows[y] = b;
  }
}

void kanji(uint16_t jis, uint8_t rows[32]) {
  std::memset(rows, 0, 32);
  const int j1 = jis >> 8, j2 = jis & 0xFF;
  if (j1 < 0x21 || j1 > 0x7E || j2 < 0x21 || j2 > 0x7E) return box(rows, 2);
  const char32_t uc = jis_unicode(jis);
  if (uc == 0x3000) return;  // the ideographic space
  const Glyph* g = glyph(uc);
  if (!g) return box(rows, 2);
  if (g->width == 16) {
    std::memcpy(rows, g->bits, 32);
    return;
  }
  // Ruled lines and blocks are stretched across the wide cell, so that a row
  // of them joins up as on the PC-98; any other narrow glyph stands in the
  // middle of the cell.
  const bool stretch = uc >= 0x2500 && uc <= 0x259F;
  for (int y = 0; y < 16; ++y) {
    if (stretch) {
      unsigned w = 0;
      for (int i = 0; i < 8; ++i)
        if (g->bits[y] & (0x80 >> i)) w |= 0xC000u >> (2 * i);
      rows[2 * y] = uint8_t(w >> 8);
      rows[2 * y + 1] = uint8_t(w);
    } else {
      rows[2 * y] = uint8_t(g->bits[y] >> 4);
      rows[2 * y + 1] = uint8_t(g->bits[y] << 4);
    }
  }
}

}  // namespace pc98::cg
