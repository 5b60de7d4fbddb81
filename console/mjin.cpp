// The one-field editor. Special keys arrive as FFh + key code (the start
// program redefines them so); the field is Shift-JIS and a double-byte
// character is moved over, deleted and pushed out as one unit.
#include <cstring>

#include "console/build.h"
#include "console/mjinl.h"
#include "pc98/bios.h"
#include "pc98/console.h"
#include "pc98/dos.h"
#include "pc98/keyboard.h"
#include "pc98/machine.h"

namespace mjinl {

namespace {

constexpr int kBufSize = 260;
enum Kind : uint8_t { kSingle = 0, kLead = 1, kTrail = 2 };

// Key codes after FFh.
constexpr uint8_t kKeyReturn = 0x1C;
constexpr uint8_t kKeyTab = 0x0F;
constexpr uint8_t kKeyBs = 0x0E;
constexpr uint8_t kKeyHelp = 0x3F;
constexpr uint8_t kKeyUp = 0x3A;
constexpr uint8_t kKeyDown = 0x3D;
constexpr uint8_t kKeyRight = 0x3C;
constexpr uint8_t kKeyLeft = 0x3B;
constexpr uint8_t kKeyRollUp = 0x36;
constexpr uint8_t kKeyRollDown = 0x37;
constexpr uint8_t kKeyHomeClr = 0x3E;
constexpr uint8_t kKeyIns = 0x38;
constexpr uint8_t kKeyDel = 0x39;
constexpr uint8_t kKeyF1 = 0x62;
constexpr uint8_t kKeyF10 = 0x6B;
constexpr int kKeyEsc = 0x100;  // the plain byte 1Bh, outside the code range

// The editor's state: one instance, set up again by each call except
// insert_mode, which lives for the whole program.
struct Editor {
  uint8_t text_buf[kBufSize];
  uint8_t kind_buf[kBufSize];
  int cursor = 0;
  int len = 1;
  int column = 0, row = 0;
  int front_end = 0;
  uint16_t mask = 0;
  bool lead_pending = false;
  int lead_pos = 0;        // where the pending lead byte was stored
  bool drop_trail = false; // a lead byte was dropped: its trail goes too
  bool at_end = false;
  int exit_code = 0;
};

Editor ed;
bool g_insert = false;

bool is_lead_byte(uint8_t b) { return (b >= 0x80 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFE); }
// 01h-1Fh and 7Fh: no text. NUL is not among them: SHIFT+f-1 types it, and
// it is given back as a blank.
bool is_control_byte(uint8_t b) { return (b >= 0x01 && b <= 0x1F) || b == 0x7F; }

void out(uint8_t b) { pc98::con_out(b); }

// The no-wait console input, polled until a byte is there.
uint8_t read_byte() {
  for (;;) {
    int b = pc98::kbd_poll();
    if (b >= 0) return uint8_t(b);
  }
}

void cursor_to(int column, int row) {
  while (column >= 80) {
    column -= 80;
    ++row;
  }
  out(0x1B);
  out('=');
  out(uint8_t(row + 0x20));
  out(uint8_t(column + 0x20));
}

// One byte of the field, at cell i of the field. A control byte stored in
// the text (a damaged or foreign file) would make the console ring, move or
// start an escape sequence: a blank takes its cell through the console, in
// the field's colour, and the cell then gets the byte's own code, as print
// shows it.
void show_byte(int i) {
  const uint8_t b = ed.text_buf[i];
  if (!is_control_byte(b)) {
    out(b);
    return;
  }
  out(' ');
  const uint32_t cell = uint32_t(ed.row) * 80 + uint32_t(ed.column + i);
  if (cell < 25 * 80) {
    pc98::mem().ww(pc98::kTextCharSeg, uint16_t(cell * 2), b);
    pc98::touch();
  }
}

void redraw() {
  cursor_to(ed.column, ed.row);
  con_send("\x1b[33m");
  for (int i = 0; i < ed.len; ++i) show_byte(i);
  cursor_to(ed.column + ed.cursor, ed.row);
}

// The start program's editor shows the mode as the cursor shape.
void cursor_shape() {
  if constexpr (kStartBuild) {
    pc98::Regs r;
    r.ax = g_insert ? 0x1000 : 0x1001;
    pc98::int86(0x18, r);
    pc98::Regs show;
    show.set_ah(0x11);
    pc98::int86(0x18, show);
  }
}

// Interrupt 6Fh handler that carries "ATOK5" at offsets 3-7 is ATOK; "ATOK"
// with another fifth byte is reached through 70h instead; anything else is
// no front end at all.
int probe_front_end() {
  uint16_t seg = 0, off = 0;
  pc98::dos::get_vector(0x6F, &seg, &off);
  const auto& m = pc98::mem();
  static constexpr char kSig[] = "ATOK5";
  for (int i = 0; i < 4; ++i)
    if (m.rb(seg, uint16_t(off + 3 + i)) != uint8_t(kSig[i])) return kFrontEndNone;
  return m.rb(seg, uint16_t(off + 7)) == '5' ? kFrontEndAtok : kFrontEndVje;
}

void front_end_on() {
  if (ed.front_end == kFrontEndAtok) {
    ed.front_end = probe_front_end();
    if (ed.front_end == kFrontEndAtok) {
      pc98::Regs r;
      r.set_ah(0x01);
      pc98::int86(0x6F, r);
    }
  }
  if (ed.front_end == kFrontEndVje) {
    pc98::Regs r;
    r.ax = 0x0102;
    pc98::int86(0x70, r);
  }
}

void front_end_off() {
  pc98::Regs r;
  if (ed.front_end == kFrontEndAtok) {
    r.set_ah(0x0B);
    pc98::int86(0x6F, r);
  } else if (ed.front_end == kFrontEndVje) {
    r.ax = 0x0100;
    pc98::int86(0x70, r);
  }
}

void classify_all() {
  bool lead = false;
  for (int i = 0; i < kBufSize; ++i) {
    if (lead) {
      ed.kind_buf[i] = kTrail;
      lead = false;
    } else if (is_lead_byte(ed.text_buf[i])) {
      ed.kind_buf[i] = kLead;
      lead = true;
    } else {
      ed.kind_buf[i] = kSingle;
    }
  }
}

void blank(int i) {
  ed.text_buf[i] = ' ';
  ed.kind_buf[i] = kSingle;
}

// The cells right of the cursor move one cell left; a blank comes in last.
void shift_left_at_cursor() {
  for (int i = ed.cursor; i < ed.len - 1; ++i) {
    ed.text_buf[i] = ed.text_buf[i + 1];
    ed.kind_buf[i] = ed.kind_buf[i + 1];
  }
  blank(ed.len - 1);
}

// Deletes the character that starts at the cursor, both bytes of a
// double-byte one.
void delete_char_at_cursor() {
  bool wide = ed.kind_buf[ed.cursor] != kSingle;
  shift_left_at_cursor();
  if (wide) shift_left_at_cursor();
}

// The cursor rests on a trail byte only in insert mode, after a double-byte
// character has filled the last two cells. Whatever is typed or deleted
// there takes that character whole: its lead byte becomes a blank too.
void take_char_under_cursor() {
  if (ed.cursor < ed.len && ed.kind_buf[ed.cursor] == kTrail && ed.cursor > 0) blank(ed.cursor - 1);
}

void type_byte(uint8_t b) {
  ed.at_end = false;
  if (ed.drop_trail) {
    ed.drop_trail = false;
    return;
  }
  const bool trail = ed.lead_pending;
  const bool lead = !trail && is_lead_byte(b);
  if (ed.cursor >= ed.len) {
    // No room after the field: a lead byte goes with its trail.
    if (lead) ed.drop_trail = true;
    ed.lead_pending = false;
    return;
  }
  bool full_redraw = g_insert;
  if (ed.kind_buf[ed.cursor] == kTrail) {
    take_char_under_cursor();
    full_redraw = true;
  }
  if (g_insert) {
    for (int i = ed.len - 1; i > ed.cursor; --i) {
      ed.text_buf[i] = ed.text_buf[i - 1];
      ed.kind_buf[i] = ed.kind_buf[i - 1];
    }
  }
  const int at = ed.cursor;
  ed.text_buf[at] = b;
  ed.kind_buf[at] = trail ? kTrail : lead ? kLead : kSingle;
  ed.lead_pending = lead;
  if (lead) ed.lead_pos = at;
  // The remains of a character that has just been overwritten.
  if (at + 1 < ed.len && ed.kind_buf[at + 1] == kTrail) blank(at + 1);
  ++ed.cursor;
  if (ed.cursor >= ed.len) {
    ed.cursor = ed.len - 1;
    ed.at_end = true;
  }
  uint8_t echo = b;
  const int last = ed.len - 1;
  if (ed.kind_buf[last] == kLead) {
    // A character that cannot fit in the last cell.
    blank(last);
    if (lead && at == last) {
      ed.lead_pending = false;
      ed.drop_trail = true;
      echo = ' ';
    }
  } else if (last >= 1 && ed.kind_buf[last] == kTrail && ed.kind_buf[last - 1] == kTrail) {
    blank(last);
    full_redraw = true;
  }
  if (full_redraw) {
    redraw();
    return;
  }
  out(echo);
  if (ed.at_end) con_send("\x1b[D");
  // Overwrite mode: a double-byte character that has just filled the last
  // two cells puts the cursor after the field.
  if (ed.cursor == last && ed.kind_buf[last] == kTrail) {
    ed.cursor = ed.len;
    redraw();
  }
}

// A lead byte that a special key (not its trail) follows has no character:
// its cell becomes a blank, so the field never holds a lone lead byte.
void drop_lone_lead() {
  ed.drop_trail = false;
  if (!ed.lead_pending) return;
  ed.lead_pending = false;
  if (ed.kind_buf[ed.lead_pos] == kLead) {
    blank(ed.lead_pos);
    redraw();
  }
}

void key_right() {
  const int last = ed.len - 1;
  if (ed.cursor >= ed.len) return;
  if (ed.cursor == last) {
    if (ed.mask & kMaskArrows) ed.exit_code = kExitRight;
    return;
  }
  if (ed.kind_buf[ed.cursor] == kLead && ed.len - ed.cursor <= 2) return;
  int steps = ed.kind_buf[ed.cursor] == kLead ? 2 : 1;
  for (int i = 0; i < steps && ed.cursor < last; ++i) {
    ++ed.cursor;
    redraw();
  }
}

void key_left() {
  if (ed.cursor == 0) {
    if (ed.mask & kMaskArrows) ed.exit_code = kExitLeft;
    return;
  }
  ed.cursor -= (ed.cursor >= 2 && ed.kind_buf[ed.cursor - 1] == kTrail) ? 2 : 1;
  redraw();
}

void key_bs() {
  if (ed.cursor == 0) return;
  int start = ed.cursor - 1;
  if (ed.kind_buf[start] == kTrail) --start;
  if (start < 0) return;
  ed.cursor = start;
  delete_char_at_cursor();
  redraw();
}

void key_del() {
  if (ed.cursor >= ed.len) return;
  if (ed.kind_buf[ed.cursor] == kTrail) {
    take_char_under_cursor();
    blank(ed.cursor);
  } else {
    delete_char_at_cursor();
  }
  redraw();
}

void key_home_clr() {
  for (int i = 0; i < kBufSize; ++i) blank(i);
  ed.cursor = 0;
  redraw();
}

// Acts on one special key (its code after FFh, or kKeyEsc); sets
// ed.exit_code when the key ends the edit.
void special_key(int code) {
  drop_lone_lead();
  auto end_if = [](uint16_t bit, int exit_code) {
    if (ed.mask & bit) ed.exit_code = exit_code;
  };
  switch (code) {
    case kKeyReturn: ed.exit_code = kExitReturn; break;
    case kKeyEsc: end_if(kMaskEsc, kExitEsc); break;
    case kKeyTab: end_if(kMaskTab, kExitTab); break;
    case kKeyHelp: end_if(kMaskHelp, kExitHelp); break;
    case kKeyUp: end_if(kMaskArrows, kExitUp); break;
    case kKeyDown: end_if(kMaskArrows, kExitDown); break;
    case kKeyRollUp: end_if(kMaskRoll, kExitRollUp); break;
    case kKeyRollDown: end_if(kMaskRoll, kExitRollDown); break;
    case kKeyRight: key_right(); break;
    case kKeyLeft: key_left(); break;
    case kKeyHomeClr:
      if (ed.mask & kMaskHomeClr) key_home_clr();
      break;
    case kKeyIns:
      g_insert = !g_insert;
      cursor_shape();
      break;
    case kKeyDel: key_del(); break;
    case kKeyBs: key_bs(); break;
    default:
      if (code >= kKeyF1 && code <= kKeyF10) {
        int n = code - kKeyF1 + 1;
        end_if(mask_fkey(n), exit_fkey(n));
      } else {
        // SHIFT+f-1 .. f-10, SHIFT+HOME/CLR and unknown codes type a 00h.
        type_byte(0x00);
      }
      break;
  }
}

}  // namespace

bool insert_mode() { return g_insert; }
void set_insert_mode(bool on) { g_insert = on; }

int mjin(int column, int row, char* text, int len, int front_end, uint16_t key_mask) {
  if (len < 1) len = 1;
  if (len > 255) len = 255;
  ed.column = column;
  ed.row = row;
  ed.len = len;
  ed.front_end = front_end;
  ed.mask = key_mask;
  ed.lead_pending = false;
  ed.drop_trail = false;
  ed.at_end = false;

  front_end_on();
  cursor_shape();
  std::memset(ed.text_buf, ' ', sizeof ed.text_buf);
  ed.cursor = 0;
  ed.exit_code = -1;
  size_t n = strnlen(text, kBufSize);
  std::memcpy(ed.text_buf, text, n);
  classify_all();
  // A caller's text cut inside a double-byte character: its lead byte has
  // no place in the field.
  if (ed.kind_buf[len - 1] == kLead) blank(len - 1);
  redraw();

  while (ed.exit_code < 0) {
    uint8_t b = read_byte();
    switch (b) {
      case 0xFF: special_key(read_byte()); break;
      case 0x08: special_key(kKeyBs); break;
      case 0x0D: special_key(kKeyReturn); break;
      case 0x09: special_key(kKeyTab); break;
      case 0x1B: special_key(kKeyEsc); break;
      default:
        // CTRL with a letter types no character.
        if (!is_control_byte(b)) type_byte(b);
        break;
    }
  }

  if (ed.exit_code != kExitEsc) {
    for (int i = 0; i < len; ++i) text[i] = ed.text_buf[i] == 0 ? ' ' : char(ed.text_buf[i]);
    text[len] = 0;
  }
  con_send("\x1b[m");
  front_end_off();
  return ed.exit_code;
}

}  // namespace mjinl
