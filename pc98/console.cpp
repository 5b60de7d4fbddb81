// The console driver of the machine: a parser for the escape sequences the
// suite sends, then the console state (cursor, colour, line mode) applied to
// the text planes.
//
// What a byte does:
//   ESC ...        an escape sequence (below); an unknown or malformed one is
//                  swallowed whole and never shown
//   07h BEL        counted in `bells` (the frontends ring or show it)
//   08h BS         cursor one cell left (not past column 0), nothing erased
//   0Ah LF         cursor one row down; at the last row in use the rows in use
//                  scroll up by one and the last one is blanked
//   0Dh CR         cursor to column 0
//   00h NUL        shown as a blank cell (what the field editor gives back
//                  for it), so a field holding NULs looks empty
//   other control bytes (01h-06h, 09h, 0Bh, 0Ch, 0Eh-1Ah, 1Ch-1Fh) and 7Fh
//                  one cell holding the byte itself, as the PC-98 character
//                  generator has a glyph for each; the frontends decide how
//                  it looks. The cursor advances as for any character.
//   81h-9Fh, E0h-FCh  lead byte of a Shift-JIS character: with its trail byte
//                  (40h-7Eh, 80h-FCh; it may come in a later call) the JIS
//                  pair over two cells. A character that does not fit in the
//                  row goes whole to the next one. A lead byte whose next byte
//                  cannot be a trail byte is shown as one blank cell and the
//                  next byte is taken on its own.
//   every other byte  one cell (ASCII, half-width katakana, the one-byte
//                  graphic characters 80h, A0h-DFh, FDh-FFh)
// Characters are written in the console's own attribute. Writing the last
// cell of a row leaves the cursor on it with a wrap pending: the next
// character goes to the start of the next row (scrolling if need be), while
// CR, BS, ESC [D or a cursor address cancel the wrap. So a field that ends in
// column 79 can be echoed and the cursor stepped back onto its last cell
// without the screen scrolling.
//
// Escape sequences:
//   ESC = r c      cursor to row r - 20h, column c - 20h
//   ESC [ r ; c H  cursor to row r, column c, 1-based (omitted or 0 = 1)
//   ESC [ n D      cursor n cells left (omitted or 0 = 1), not past column 0
//   ESC [ 2 J, ESC *   clear the text planes, cursor to the top-left corner
//   ESC [ p;... m  console attribute: 0 or none normal (E1h), 5 blink,
//                  7 reverse, 30-37 colour, 40-47 colour reversed. Each
//                  sequence sets the whole attribute, from normal white with
//                  its parameters in order, so that the console takes the
//                  colour `color` gives text_attr whatever came before
//   ESC [ > 1 h/l  function-key line hidden / shown
//   ESC [ > 3 h/l  20 / 25 text lines (the planes are not cleared)
//   ESC [ s, ESC [ u   save / restore the cursor
// Rows in use: 25 or 20 by the line mode, less the last one while the
// function-key line is shown (the frontends draw that line there). The cursor
// never leaves the rows in use; cursor addresses beyond them are clamped.
// Cleared and scrolled-in cells are blanks (0020h) in the normal attribute
// E1h, whatever the console's colour. The function-key line itself is not
// kept in the planes.
#include "pc98/console.h"

#include <algorithm>
#include <cstring>

#include "pc98/charset.h"
#include "pc98/machine.h"
#include "pc98/state.h"

namespace pc98 {

namespace {

constexpr uint32_t kCharBase = uint32_t(kTextCharSeg) << 4;
constexpr uint32_t kAttrBase = uint32_t(kTextAttrSeg) << 4;
constexpr uint32_t kPlaneBytes = uint32_t(kCells) * 2;
static_assert(kCharBase + kPlaneBytes <= kAttrBase, "the text planes must not overlap");
static_assert(kAttrBase + kPlaneBytes <= kMemSize);

constexpr uint8_t kNormalAttr = 0xE1;
constexpr uint8_t kEsc = 0x1B;
// Colour bits (blue 20h, red 40h, green 80h) of the colours 0-7.
constexpr uint8_t kColourBits[8] = {0x00, 0x40, 0x80, 0xC0, 0x20, 0x60, 0xA0, 0xE0};


int rows_in_use(const ConsoleState& c) {
  int rows = c.lines == 20 ? 20 : kRows;
  return c.fkey_line_shown ? rows - 1 : rows;
}
int last_row(const ConsoleState& c) { return rows_in_use(c) - 1; }

void clamp_cursor(ConsoleState& c) {
  c.col = uint8_t(std::min<int>(c.col, kCols - 1));
  c.row = uint8_t(std::min<int>(c.row, last_row(c)));
}

void move_to(ConsoleState& c, int row, int col) {
  c.row = uint8_t(std::clamp(row, 0, last_row(c)));
  c.col = uint8_t(std::clamp(col, 0, kCols - 1));
  c.wrap_pending = 0;
}

void set_cell(MachineState& s, int col, int row, uint16_t code, uint8_t attr) {
  if (col < 0 || col >= kCols || row < 0 || row >= kRows) return;
  uint32_t off = uint32_t(row * kCols + col) * 2;
  s.mem[kCharBase + off] = uint8_t(code);
  s.mem[kCharBase + off + 1] = uint8_t(code >> 8);
  s.mem[kAttrBase + off] = attr;
}

void blank_rows(MachineState& s, int first, int last) {
  for (int r = first; r <= last; ++r)
    for (int c = 0; c < kCols; ++c) set_cell(s, c, r, 0x0020, kNormalAttr);
}

void clear_screen(MachineState& s) {
  blank_rows(s, 0, kRows - 1);
  move_to(s.con, 0, 0);
}

void scroll_up(MachineState& s) {
  int last = last_row(s.con);
  if (last > 0) {
    uint32_t row_bytes = uint32_t(kCols) * 2;
    uint32_t n = uint32_t(last) * row_bytes;
    std::memmove(&s.mem[kCharBase], &s.mem[kCharBase + row_bytes], n);
    std::memmove(&s.mem[kAttrBase], &s.mem[kAttrBase + row_bytes], n);
  }
  blank_rows(s, last, last);
}

void line_feed(MachineState& s) {
  ConsoleState& c = s.con;
  c.wrap_pending = 0;
  if (c.row < last_row(c))
    ++c.row;
  else
    scroll_up(s);
}

void new_line(MachineState& s) {
  s.con.col = 0;
  line_feed(s);
}

void put_single(MachineState& s, uint8_t code) {
  ConsoleState& c = s.con;
  if (c.wrap_pending) new_line(s);
  set_cell(s, c.col, c.row, code, c.attr);
  if (c.col == kCols - 1)
    c.wrap_pending = 1;
  else
    ++c.col;
}

void put_double(MachineState& s, uint8_t s1, uint8_t s2) {
  // The JIS pair split over two cells as the planes hold it.
  uint16_t jis = sjis_to_jis(uint16_t(s1 << 8 | s2));
  uint8_t lo = uint8_t((jis >> 8) - 0x20), j2 = uint8_t(jis);
  ConsoleState& c = s.con;
  if (c.wrap_pending || c.col == kCols - 1) new_line(s);
  set_cell(s, c.col, c.row, uint16_t(lo | j2 << 8), c.attr);
  set_cell(s, c.col + 1, c.row, uint16_t(uint8_t(lo + 0x80) | j2 << 8), c.attr);
  if (c.col + 2 >= kCols) {
    c.col = kCols - 1;
    c.wrap_pending = 1;
  } else {
    c.col = uint8_t(c.col + 2);
  }
}

void cursor_left(ConsoleState& c, int n) {
  int logical = c.wrap_pending ? kCols : c.col;
  c.col = uint8_t(std::max(0, logical - n));
  c.wrap_pending = 0;
}

// Up to 8 numeric parameters of a control sequence; -1 for an omitted one.
struct Params {
  int n = 0;
  int v[8];
  bool ok = true;
};

Params parse_params(const uint8_t* p, size_t len) {
  Params out;
  int cur = -1;
  for (size_t i = 0; i <= len; ++i) {
    if (i == len || p[i] == ';') {
      if (out.n < 8) out.v[out.n++] = cur;
      cur = -1;
    } else if (p[i] >= '0' && p[i] <= '9') {
      cur = std::min((cur < 0 ? 0 : cur) * 10 + (p[i] - '0'), 9999);
    } else {
      out.ok = false;
    }
  }
  return out;
}

int param(const Params& p, int i, int dflt) {
  return (i < p.n && p.v[i] > 0) ? p.v[i] : dflt;
}

void select_graphic_rendition(ConsoleState& c, const Params& p) {
  c.attr = kNormalAttr;
  for (int i = 0; i < p.n; ++i) {
    int v = p.v[i] < 0 ? 0 : p.v[i];
    if (v == 0)
      c.attr = kNormalAttr;
    else if (v == 5)
      c.attr |= 0x02;
    else if (v == 7)
      c.attr |= 0x04;
    else if (v >= 30 && v <= 37)
      c.attr = uint8_t((c.attr & 0x1F) | kColourBits[v - 30] | 0x01);
    else if (v >= 40 && v <= 47)
      c.attr = uint8_t((c.attr & 0x1F) | kColourBits[v - 40] | 0x05);
  }
}

void set_mode(MachineState& s, const Params& p, bool set) {
  ConsoleState& c = s.con;
  for (int i = 0; i < p.n; ++i) {
    if (p.v[i] == 1) c.fkey_line_shown = set ? 0 : 1;
    if (p.v[i] == 3) c.lines = set ? 20 : 25;
  }
  clamp_cursor(c);
}

// A complete control sequence: ESC '[' body final.
void control_sequence(MachineState& s, const uint8_t* body, size_t len, uint8_t final) {
  ConsoleState& c = s.con;
  bool priv = len > 0 && body[0] == '>';
  Params p = priv ? parse_params(body + 1, len - 1) : parse_params(body, len);
  if (!p.ok) return;
  if (priv) {
    if (final == 'h' || final == 'l') set_mode(s, p, final == 'h');
    return;
  }
  switch (final) {
    case 'H':
      move_to(c, param(p, 0, 1) - 1, param(p, 1, 1) - 1);
      break;
    case 'D':
      cursor_left(c, param(p, 0, 1));
      break;
    case 'J':
      if (p.n == 1 && p.v[0] == 2) clear_screen(s);
      break;
    case 'm':
      select_graphic_rendition(c, p);
      break;
    case 's':
      if (len == 0) {
        c.saved_col = c.col;
        c.saved_row = c.row;
      }
      break;
    case 'u':
      if (len == 0) move_to(c, c.saved_row, c.saved_col);
      break;
    default:
      break;
  }
}

void plain_byte(MachineState& s, uint8_t b);

// One byte while an escape sequence is being collected. Returns true when the
// byte was used by the sequence (or swallowed with it); false when it ended a
// malformed sequence and must be taken on its own.
bool sequence_byte(MachineState& s, uint8_t b) {
  ConsoleState& c = s.con;
  constexpr size_t cap = sizeof c.esc_buf;
  auto store = [&] {
    if (c.esc_len < cap) c.esc_buf[c.esc_len] = b;
    if (c.esc_len < cap) ++c.esc_len;
  };
  if (c.esc_len >= 2 && c.esc_buf[1] == '=') {  // takes any two bytes
    store();
    if (c.esc_len == 4) {
      move_to(c, c.esc_buf[2] - 0x20, c.esc_buf[3] - 0x20);
      c.esc_len = 0;
    }
    return true;
  }
  if (b == kEsc) {  // a new sequence cuts the unfinished one off
    c.esc_len = 1;
    return true;
  }
  if (b < 0x20) {  // a control byte ends a malformed sequence and still acts
    c.esc_len = 0;
    return false;
  }
  if (c.esc_len == 1) {
    if (b == '=' || b == '[' || (b >= 0x20 && b <= 0x2F && b != '*')) {
      store();
    } else {
      c.esc_len = 0;
      if (b == '*') clear_screen(s);
    }
    return true;
  }
  bool csi = c.esc_buf[1] == '[';
  if (b >= 0x20 && b <= (csi ? 0x3F : 0x2F)) {  // parameter or intermediate bytes
    store();
    return true;
  }
  if (b <= 0x7E) {  // the final byte
    if (csi && c.esc_len < cap) control_sequence(s, c.esc_buf + 2, c.esc_len - 2u, b);
    c.esc_len = 0;
    return true;
  }
  c.esc_len = 0;  // 7Fh or an eight-bit byte: malformed, swallowed with it
  return true;
}

void plain_byte(MachineState& s, uint8_t b) {
  ConsoleState& c = s.con;
  if (c.lead) {
    uint8_t lead = c.lead;
    c.lead = 0;
    if (sjis_trail(b)) {
      put_double(s, lead, b);
      return;
    }
    put_single(s, 0x20);
  }
  switch (b) {
    case kEsc:
      c.esc_len = 1;
      c.esc_buf[0] = kEsc;
      return;
    case 0x07:
      s.bells.fetch_add(1, std::memory_order_relaxed);
      return;
    case 0x08:
      cursor_left(c, 1);
      return;
    case 0x0A:
      line_feed(s);
      return;
    case 0x0D:
      c.col = 0;
      c.wrap_pending = 0;
      return;
    case 0x00:
      put_single(s, 0x20);
      return;
    default:
      break;
  }
  if (sjis_lead(b))
    c.lead = b;
  else
    put_single(s, b);
}

void put(MachineState& s, uint8_t b) {
  if (s.con.esc_len > 0 && sequence_byte(s, b)) return;
  plain_byte(s, b);
}

void shown(MachineState& s) { mark_shown(s); }

}  // namespace

void console_put(MachineState& s, uint8_t b) {
  put(s, b);
  shown(s);
}

void console_write(MachineState& s, const void* data, size_t n) {
  const uint8_t* p = static_cast<const uint8_t*>(data);
  for (size_t i = 0; i < n; ++i) put(s, p[i]);
  if (n > 0) shown(s);
}

void con_out(uint8_t b) {
  if (Machine* m = current()) console_put(m->state(), b);
}

void con_write(const void* data, size_t n) {
  if (Machine* m = current()) console_write(m->state(), data, n);
}

void con_print_dollar(const char* text) {
  // DOS prints up to the '$'; a NUL ends the text here too, so that a text
  // without its '$' is never read past its end.
  size_t n = 0;
  while (text[n] != '$' && text[n] != '\0') ++n;
  con_write(text, n);
}

}  // namespace pc98
