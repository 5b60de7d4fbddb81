// Character codes of the machine: Shift-JIS (CP932 with the NEC rows), JIS
// as the text planes hold it, and the PC-98 characters that CP932 lacks,
// turned into Unicode for the frontends, the text dumps and the glyphs.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace pc98 {
struct MachineState;

uint16_t sjis_to_jis(uint16_t sjis);
uint16_t jis_to_sjis(uint16_t jis);
// Unicode of a double-byte Shift-JIS character (0 when it has none).
char32_t sjis_to_unicode(uint16_t sjis);
// Unicode of a one-byte character code as the PC-98 showed it (ASCII,
// half-width katakana, the one-byte graphic characters 80h-9Fh, E0h-FFh).
char32_t byte_to_unicode(uint8_t b);
// Shift-JIS of a Unicode character (0 when CP932 and the PC-98 table have none).
uint16_t unicode_to_sjis(char32_t c);
// UTF-8 text to Shift-JIS; false (and *bad set to the offending position)
// when a character has no Shift-JIS form.
bool utf8_to_sjis(std::string_view utf8, std::string* out, size_t* bad = nullptr);
std::string sjis_to_utf8(std::string_view sjis);
void append_utf8(std::string& out, char32_t c);

// The bytes of a double-byte Shift-JIS character: the lead (first) byte
// and the trail (second) byte.
inline constexpr bool sjis_lead(uint8_t b) { return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC); }
inline constexpr bool sjis_trail(uint8_t b) { return b >= 0x40 && b <= 0xFC && b != 0x7F; }

// The system's own texts are written in the sources as UTF-8 literals and
// shown, printed and stored as Shift-JIS: sj("...") gives the Shift-JIS form
// of a literal, converted once and kept for the life of the process (the
// same pointer for the same literal). A character without a Shift-JIS form
// is a programming error and aborts at once.
const char* sj(const char* utf8_literal);

// The character that the cell (col, row) of the text planes shows and how
// many cells it takes (2 for a double-byte character, from its left half).
// A half of a double-byte character standing alone shows as a blank.
struct CellChar {
  char32_t uc;
  int cells;
};
CellChar decode_cell(const MachineState& s, int col, int row);

// One text row decoded as the terminal shows it (trailing blanks kept).
// as_shown: a character whose attribute hides it (bit 0 clear) is blanks.
std::string row_to_utf8(const MachineState& s, int row, bool as_shown = false);

}  // namespace pc98
