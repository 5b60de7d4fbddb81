// MJINL: the text-screen layer of the suite. Direct writes into the text
// planes (print and the shared routines), console output one byte at a time
// (color, locate, cls, the field editor), the one-field editor mjin, and the
// small routines every program shares (messages, screen save, window clears).
//
// The start program links a build of its own (MJINL_START_BUILD=1): its cls
// clears the text planes directly, and its field editor also sets the cursor
// shape through the CRT service. Everything else is the same code.
#pragma once

#include <cstddef>
#include <cstdint>

namespace mjinl {

// --- Text-screen output -----------------------------------------------------

// The attribute that print gives every cell it writes: E1h (white) when a
// program starts, changed only by color.
extern uint8_t text_attr;

// Writes at most n bytes of a NUL-terminated Shift-JIS text into the text
// planes from (column, row) with text_attr; the console cursor stays.
void print(int column, int row, const char* text, int n);
// The same over a field of n cells blanked first, so that a shorter or empty
// text leaves nothing of what stood there before.
void print_field(int column, int row, const char* text, int n);
// Sets text_attr from the attribute digit a[0] and the colour pair cc[0..1]
// and sends ESC "[" a[0] ";" cc[0] cc[1] "m" to the console.
void color(const char* a, const char* cc);
// Console cursor to (column, row): ESC "=" (row + 20h) (column + 20h).
void locate(int column, int row);
// Clears the text screen (through the console: ESC "*"; the start build
// clears rows 0-23 of the planes directly and leaves the cursor).
void cls();
// Sends a NUL-terminated byte string to the console, one byte at a time
// (escape sequences such as ESC "[0m" after a field).
void con_send(const char* bytes);

// The attribute of a colour digit '0'-'7' (00h for any other character).
uint8_t color_attr(char digit);

// --- Field editor -----------------------------------------------------------

// Exit codes.
inline constexpr int kExitReturn = 0;
inline constexpr int kExitEsc = 'E';
inline constexpr int kExitTab = 'T';
inline constexpr int kExitHelp = 'H';
inline constexpr int kExitUp = 'J';
inline constexpr int kExitDown = 'G';
inline constexpr int kExitRight = '+';
inline constexpr int kExitLeft = '-';
inline constexpr int kExitRollUp = 'U';
inline constexpr int kExitRollDown = 'D';
inline constexpr int exit_fkey(int n) { return 0x64 + n; }  // f-1 'e' .. f-10 'n'

// Key-mask bits.
inline constexpr uint16_t kMaskHomeClr = 0x0001;
inline constexpr uint16_t kMaskHelp = 0x0002;
inline constexpr uint16_t kMaskArrows = 0x0004;
inline constexpr uint16_t kMaskRoll = 0x0008;
inline constexpr uint16_t kMaskTab = 0x0010;
inline constexpr uint16_t kMaskEsc = 0x0020;
inline constexpr uint16_t mask_fkey(int n) { return uint16_t(0x8000u >> (n - 1)); }

// Front-end modes.
inline constexpr int kFrontEndNone = 0;
inline constexpr int kFrontEndAtok = 1;  // interrupt 6Fh, probed first
inline constexpr int kFrontEndVje = 2;   // interrupt 70h

// Edits the field of len cells (1-255) at (column, row). text holds a
// NUL-terminated text in a buffer of at least len + 1 bytes; on every exit
// but ESC it receives exactly len bytes (NULs as blanks) and a NUL. Returns
// the exit code.
int mjin(int column, int row, char* text, int len, int front_end, uint16_t key_mask);

// Insert (true) or overwrite (false); kept from one edit to the next.
bool insert_mode();
void set_insert_mode(bool on);

// --- Shared routines --------------------------------------------------------

// The two 4000-byte screen save buffers of a program that uses taihi and
// fukki: p the character plane, p2 the attribute plane. The program
// allocates them (through the machine, so that an allocation can fail).
extern uint8_t* p;
extern uint8_t* p2;
// Allocates both buffers through the machine's memory; false (and the
// buffers that could not be had left null) when memory runs out.
bool alloc_screen_buffers();

inline constexpr int kMessageRow = 18;

// Full width to half width of one double-byte Shift-JIS character: the
// half-width byte (in the low byte) of a digit, letter, katakana or symbol
// that has one; every other character comes back unchanged.
uint16_t zen_to_han(uint16_t sjis);

// Rewrites a code (at most 8 bytes, buffer of at least 9) as 4 half-width
// characters, blank-padded, NUL at index 4. It never holds a lead byte
// without a trail byte after it: the code is cut before such a byte.
void henkan(char* text);
// The number a text begins with, read from at most n of its bytes (up to
// its NUL): blanks (20h, nothing else) skipped, a sign, digits; 0 when there
// is none; beyond the range of int, its nearest end. Every program reads a
// number from a text this way: field texts, record fields, the count files
// and the front-end choice.
int leading_number(const char* text, size_t n = SIZE_MAX);
// Rings the console bell n times (through standard output).
void beep(int n);
void taihi();    // both text planes into p and p2
void fukki();    // p and p2 back into the text planes
void win_cls2(); // pick-list window, rows 1-8 of columns 51-78: white blanks
void win_cls();  // its entry rows 3-8: blanks, attributes kept
void cmt_cls();  // message row, columns 0-59: blanks, attributes kept
void cmt(const char* text);      // message at (1, 18), at most 60 bytes
void err_msg(const char* text);  // three bells, the message in red

}  // namespace mjinl
