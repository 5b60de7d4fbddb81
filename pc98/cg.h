// The character generator: the 8 x 16 patterns of the one-byte characters and
// the 16 x 16 patterns of the double-byte characters by JIS code, made from
// the unifont glyphs (loaded on first use). A character without a Unicode
// form or without a glyph shows as an outlined box filling its cell.
#pragma once

#include <cstdint>

namespace pc98::cg {

// 16 row bytes, top row first, bit 7 the leftmost dot.
void ank(uint8_t ch, uint8_t rows[16]);
// 16 rows of 2 bytes (left byte first). A JIS code outside 2121h-7E7Eh
// gives the box.
void kanji(uint16_t jis, uint8_t rows[32]);

}  // namespace pc98::cg
