#include "host/terminal.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <clocale>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <cwchar>

#include "host/frontends.h"
#include "pc98/charset.h"
#ifdef VESKO_HAVE_PICTURE
#include "pc98/picture.h"
#endif

namespace pc98host {

namespace {

// wcwidth goes by the LC_CTYPE locale that run_terminal sets. Its -1 for unknown and 0 for
// combining characters become 1, because a cell takes up at least one column.
int char_width(char32_t c) {
  if (c < 0x80) return 1;
  int w = wcwidth(wchar_t(c));
  return w == 2 ? 2 : 1;
}

std::string utf8_of(char32_t c) {
  std::string s;
  pc98::append_utf8(s, c);
  return s;
}

// The style of a text attribute: PC-98 colour bits 5, 6, 7 are blue, red,
// green; ANSI counts red 1, green 2, blue 4.
uint8_t style_of(uint8_t a) {
  // Style layout: bits 0-2 foreground, bits 3-5 background, 40h blink, 80h reverse. Attribute E1h
  // has all three colours and gives 07h, white on black; E5h adds reverse and gives 87h.
  int colour = (a & 0x40 ? 1 : 0) | (a & 0x80 ? 2 : 0) | (a & 0x20 ? 4 : 0);
  return uint8_t(colour | (a & 0x02 ? 0x40 : 0) | (a & 0x04 ? 0x80 : 0));
}

#ifdef VESKO_HAVE_PICTURE
// A digital colour of the graphics (bit 0 blue, 1 red, 2 green) in ANSI.
int ansi_of_digital(int c) { return (c & 2 ? 1 : 0) | (c & 4 ? 2 : 0) | (c & 1 ? 4 : 0); }
#endif

// The leading 0 resets whatever was set before, so the sequence does not depend on the previous
// style. Style 87h becomes ESC[0;37;40;7m.
void sgr(std::string& out, uint8_t style) {
  out += "\x1b[0;3";
  out += char('0' + (style & 7));
  out += ";4";
  out += char('0' + (style >> 3 & 7));
  if (style & 0x40) out += ";5";
  if (style & 0x80) out += ";7";
  out += 'm';
}

// A one-column glyph that some terminals draw two columns wide: anything
// beyond ASCII but the half-width katakana, braille and control pictures,
// which every terminal draws one column wide.
bool may_be_wide(const std::string& g) {
  // A single byte is ASCII. Longer glyphs are decoded back to their code point, and four-byte ones
  // are taken as doubtful without a look.
  if (g.size() < 2) return false;
  char32_t uc = 0;
  const uint8_t b0 = uint8_t(g[0]);
  if (g.size() == 2) uc = char32_t((b0 & 0x1F) << 6 | (uint8_t(g[1]) & 0x3F));
  else if (g.size() == 3)
    uc = char32_t((b0 & 0x0F) << 12 | (uint8_t(g[1]) & 0x3F) << 6 | (uint8_t(g[2]) & 0x3F));
  else return true;
  if (uc >= 0xFF61 && uc <= 0xFF9F) return false;
  if (uc >= 0x2800 && uc <= 0x28FF) return false;
  if (uc >= 0x2400 && uc <= 0x2426) return false;
  return true;
}

void move(std::string& out, int col, int row) {
  // The terminal counts from 1 and wants the row first: column 0 of row 2 is ESC[3;1H.
  out += "\x1b[" + std::to_string(row + 1) + ";" + std::to_string(col + 1) + "H";
}

}  // namespace

// Works out what the screen should look like in layers: the text, then the function key line, then
// graphics where the build has them. It sends nothing; frame() decides what has to be drawn.
void TerminalScreen::build(const pc98::MachineState& s, std::array<Cell, pc98::kCells>* want) const {
  const int lines = s.con.lines == 20 ? 20 : 25;
  // -1 equals no row, so without a key line the text loop skips nothing.
  const int fkey_row = s.con.fkey_line_shown ? lines - 1 : -1;
  const uint8_t* attrs = s.mem + pc98::kTextAttrSeg * 16;
  // White blanks to start with. The rows below the 20th keep them in 20-line mode, and so do the
  // gaps between the key labels.
  for (auto& c : *want) c = Cell{" ", style_of(0xE1), 1};
  for (int r = 0; r < lines; ++r) {
    if (r == fkey_row) continue;
    for (int c = 0; c < pc98::kCols;) {
      const int i = r * pc98::kCols + c;
      pc98::CellChar ch = pc98::decode_cell(s, c, r);
      uint8_t a = attrs[i * 2];
      // Bit 0 of the attribute makes a cell visible. A hidden one becomes a plain white blank, so
      // that neither its character nor its reverse or colour shows.
      bool hidden = !(a & 0x01);
      if (hidden) a = 0xE1;
      Cell& cell = (*want)[size_t(i)];
      cell.style = style_of(a);
      const int w = char_width(ch.uc);
      // The character covers two cells. Unless hidden, the left one gets width 2 and the right one
      // width 0 with no glyph, which tells frame() to skip it.
      if (ch.cells == 2) {
        Cell& right = (*want)[size_t(i + 1)];
        right.style = style_of(a);
        if (hidden) {
          cell.glyph = " ";
          right.glyph = " ";
        } else if (w == 2) {
          cell.glyph = utf8_of(ch.uc);
          cell.width = 2;
          right.glyph.clear();
          right.width = 0;
        } else {
          // Two columns on the machine but one for wcwidth. The cell keeps width 2, and pad makes
          // frame() blank the right half itself.
          cell.glyph = utf8_of(ch.uc);
          cell.width = 2;
          cell.pad = true;
          right.glyph.clear();
          right.width = 0;
        }
        c += 2;
      } else {
        // A one-cell character that the terminal would draw two columns wide is shown as "?",
        // since it would run over its neighbour.
        cell.glyph = hidden ? " " : w == 2 ? "?" : utf8_of(ch.uc);
        c += 1;
      }
    }
  }
  if (fkey_row >= 0) {
    for (int k = 1; k <= 10; ++k) {
      // Labels are six columns wide and one apart, with a wider gap after the fifth: key 1 starts
      // at column 1, key 5 at 29, key 6 at 40, and key 10 at 68, ending at 73.
      const int col = 1 + (k - 1) * 7 + (k > 5 ? 4 : 0);
      std::string def;
      for (int b = 0; b < pc98::kKeyDefBytes && s.keydefs[k][b]; ++b) {
        uint8_t v = s.keydefs[k][b];
        // Control bytes and FFh become blanks, as they would upset the conversion or the terminal:
        // FFh 66h shows as a blank and an f.
        def.push_back(v < 0x20 || v == 0x7F || v == 0xFF ? ' ' : char(v));
      }
      std::string text = pc98::sjis_to_utf8(def);
      int used = 0;
      size_t p = 0;
      while (p < text.size() && used < 6) {
        size_t len = 1;
        while (p + len < text.size() && (uint8_t(text[p + len]) & 0xC0) == 0x80) ++len;
        char32_t uc = 0;
        std::string g = text.substr(p, len);
        // Width of this character: decode it back.
        uint8_t b0 = uint8_t(g[0]);
        if (len == 1) uc = b0;
        else if (len == 2) uc = char32_t((b0 & 0x1F) << 6 | (g[1] & 0x3F));
        else if (len == 3) uc = char32_t((b0 & 0x0F) << 12 | (g[1] & 0x3F) << 6 | (g[2] & 0x3F));
        else uc = char32_t((b0 & 0x07) << 18 | (g[1] & 0x3F) << 12 | (g[2] & 0x3F) << 6 | (g[3] & 0x3F));
        int w = char_width(uc);
        // A wide character that would cross the end of the label is left out: with five columns
        // used, two more would make seven.
        if (used + w > 6) break;
        Cell& cell = (*want)[size_t(fkey_row * pc98::kCols + col + used)];
        cell = Cell{g, style_of(0xE5), uint8_t(w)};
        if (w == 2) (*want)[size_t(fkey_row * pc98::kCols + col + used + 1)] = Cell{"", style_of(0xE5), 0};
        used += w;
        p += len;
      }
      // Blanks in the same reversed style fill the label up to six columns, also for a key without
      // a definition.
      for (; used < 6; ++used)
        (*want)[size_t(fkey_row * pc98::kCols + col + used)] = Cell{" ", style_of(0xE5), 1};
    }
  }
#ifdef VESKO_HAVE_PICTURE
  std::array<pc98::CellGraphics, pc98::kCells> gfx;
  // Comes after the text, so that dots can be kept to cells where no character stands.
  pc98::graphics_cells(s, gfx.data());
  for (int i = 0; i < pc98::kCells; ++i) {
    Cell& cell = (*want)[size_t(i)];
    const pc98::CellGraphics& g = gfx[size_t(i)];
    if (cell.style & 0x80) continue;  // a reverse cell shows its own colour
    // Replaces just bits 3-5: digital colour 4, green, is ANSI 2 and sets 10h. A background of 0
    // or less leaves the style alone.
    if (g.background > 0) cell.style = uint8_t((cell.style & ~0x38) | ansi_of_digital(g.background) << 3);
    // Text wins over graphics: a pattern goes only into a blank, one-column cell. A foreground of
    // 0 or less is drawn in white.
    if (g.pattern && cell.width == 1 && cell.glyph == " ") {
      cell.glyph = utf8_of(g.pattern);
      cell.style = uint8_t((cell.style & ~0x07) | ansi_of_digital(g.foreground > 0 ? g.foreground : 7));
    }
  }
#endif
}

// Returns the bytes that take the terminal from the last frame to the present state, or an empty
// string when nothing differs. shown_, the style and the cursor position are updated as if the
// bytes had arrived, so the caller has to send them in full and in order, or call invalidate().
std::string TerminalScreen::frame(const pc98::MachineState& s) {
  std::array<Cell, pc98::kCells> want;
  build(s, &want);
  std::string out;
  std::array<bool, pc98::kCells> dirty{};
  // Nothing is known of the terminal, so it is cleared, and the -1 values force the style, the
  // position and the cursor to be sent anew.
  if (!valid_) {
    out += "\x1b[0m\x1b[H\x1b[2J";
    dirty.fill(true);
    sgr_ = -1;
    cur_col_ = cur_row_ = -1;
    cursor_state_ = -1;
  } else {
    for (int i = 0; i < pc98::kCells; ++i) dirty[size_t(i)] = !(want[size_t(i)] == shown_[size_t(i)]);
    // A wide character is drawn whole: a change to either half redraws the
    // pair, before and after.
    for (int i = pc98::kCells - 1; i > 0; --i) {
      // A changed right half marks the left one, from which the pair is drawn. Both old and new
      // cells are asked, as a wide character may be coming or going.
      const size_t u = size_t(i);
      if (dirty[u] && (want[u].width == 0 || shown_[u].width == 0)) dirty[u - 1] = true;
    }
    for (int i = 0; i + 1 < pc98::kCells; ++i) {
      // The other way round: where a wide character was or will be, a changed left half marks the
      // right one, so that what is left there gets drawn over.
      const size_t u = size_t(i);
      if (dirty[u] && (want[u].width == 2 || shown_[u].width == 2)) dirty[u + 1] = true;
    }
  }
  bool cursor_hidden_for_draw = false;
  for (int i = 0; i < pc98::kCells; ++i) {
    const Cell& c = want[size_t(i)];
    // A cell of width 0 is covered by the wide character on its left.
    if (!dirty[size_t(i)] || c.width == 0) continue;
    const int col = i % pc98::kCols, row = i / pc98::kCols;
    if (!cursor_hidden_for_draw && cursor_state_ != 0 && valid_) {
      out += "\x1b[?25l";  // no cursor flicker across the drawing
      cursor_hidden_for_draw = true;
    }
    if (c.pad) {
      // The blank right half first, then the glyph from the left: one
      // column wide or two, it leaves both cells right.
      move(out, col + 1, row);
      // The style goes out before the blank, so that the right half has the character's colours
      // too.
      if (c.style != sgr_) {
        sgr(out, c.style);
        sgr_ = c.style;
      }
      out += ' ';
      move(out, col, row);
      out += c.glyph;
      // How far the glyph moved the terminal's cursor depends on the width it was drawn with, so
      // the next cell needs a move.
      cur_col_ = -1;
      continue;
    }
    // Neighbouring cells need no move, and a run of one style costs just its glyphs.
    if (col != cur_col_ || row != cur_row_) move(out, col, row);
    if (c.style != sgr_) {
      sgr(out, c.style);
      sgr_ = c.style;
    }
    out += c.glyph;
    // -1: where the terminal's cursor stands is not known.
    cur_col_ = c.width == 1 && may_be_wide(c.glyph) ? -1 : col + c.width;
    cur_row_ = row;
    if (cur_col_ >= pc98::kCols) cur_col_ = -1;  // pending wrap: position unknown
  }
  shown_ = want;
  // The cursor.
  const int ccol = s.con.col < pc98::kCols ? s.con.col : pc98::kCols - 1;
  // A position past the last column or row is shown at the edge, as the terminal has no cell
  // beyond it.
  const int crow = s.con.row < pc98::kRows ? s.con.row : pc98::kRows - 1;
  if (ccol != cur_col_ || crow != cur_row_) {
    move(out, ccol, crow);
    cur_col_ = ccol;
    cur_row_ = crow;
  }
  // 0 is hidden, 1 blinking, 2 steady; 1 and 2 are also the numbers of the terminal's block cursor
  // shapes sent below. -1 in cursor_state_ means not known.
  const int state = !s.con.cursor_visible ? 0 : s.con.cursor_blink ? 1 : 2;
  if (state != cursor_state_ || cursor_hidden_for_draw || !valid_) {
    if (state == 0) {
      out += "\x1b[?25l";
    } else {
      // The shape is sent when the state changed. If the cursor was merely hidden for the drawing,
      // showing it again is enough.
      if (state != cursor_state_) out += state == 1 ? "\x1b[1 q" : "\x1b[2 q";
      out += "\x1b[?25h";
    }
    cursor_state_ = state;
  }
  valid_ = true;
  return out;
}

// --- Keys ------------------------------------------------------------------

namespace {

// Translates the parameters and last byte of an escape sequence; false means a sequence without a
// key here, and *k is then unset. A second parameter that is absent counts as 1, no modifier.
bool csi_key(std::string_view params, char final, pc98::Key* k) {
  int p1 = 0, p2 = 1;
  size_t semi = params.find(';');
  // An empty parameter is 0; a character other than a digit, or a value over 1000, gives -1, which
  // also keeps n from overflowing.
  auto num = [](std::string_view v) {
    int n = 0;
    for (char c : v) {
      if (c < '0' || c > '9') return -1;
      n = n * 10 + (c - '0');
      if (n > 1000) return -1;
    }
    return n;
  };
  // Without a semicolon semi is npos, and substr then takes the whole string.
  p1 = num(params.substr(0, semi));
  if (semi != std::string_view::npos) p2 = num(params.substr(semi + 1));
  if (p1 < 0 || p2 < 0) return false;
  // rxvt ends an editing key with '$' for Shift, '^' for Ctrl and '@' for
  // both where others send '~' with a modifier; its shifted arrows are the
  // lower-case letters.
  bool shift = p2 == 2;
  // Of the modifiers, only plain Shift (2) has a meaning here: ESC[15;2~ is shifted F5, while
  // ESC[15;5~ is taken as F5 itself.
  if (final == '$' || final == '@') shift = true;
  if (final == '$' || final == '^' || final == '@') final = '~';
  if (final >= 'a' && final <= 'd') final = char(final - 'a' + 'A');
  using K = pc98::Key;
  // Counts on the values from F1 on, and those from SF1 on, following one another in pc98::Key.
  auto fkey = [&](int n) {
    *k = K(int(shift ? K::SF1 : K::F1) + n - 1);
    return true;
  };
  switch (final) {
    case 'A': *k = K::Up; return true;
    case 'B': *k = K::Down; return true;
    case 'C': *k = K::Right; return true;
    case 'D': *k = K::Left; return true;
    case 'H': *k = shift ? K::ShiftHomeClr : K::HomeClr; return true;
    // The End key serves as HELP, as do codes 4 and 8 below.
    case 'F': *k = K::Help; return true;
    case 'P': return fkey(1);
    case 'Q': return fkey(2);
    case 'R': return fkey(3);
    case 'S': return fkey(4);
    case '~':
      switch (p1) {
        case 1: case 7: *k = shift ? K::ShiftHomeClr : K::HomeClr; return true;
        case 2: *k = K::Ins; return true;
        case 3: *k = K::Del; return true;
        case 4: case 8: *k = K::Help; return true;
        case 5: *k = K::RollDown; return true;  // Page Up
        case 6: *k = K::RollUp; return true;    // Page Down
        case 11: case 12: case 13: case 14: case 15: return fkey(p1 - 10);
        // The codes leave out 16, hence the other offset: 15 is F5, 17 is F6, 21 is F10.
        case 17: case 18: case 19: case 20: case 21: return fkey(p1 - 11);
        // Shift+F1-F8 of the Linux console (F13-F20 of the older terminals).
        case 25: *k = K::SF1; return true;
        case 26: *k = K::SF2; return true;
        case 28: *k = K::SF3; return true;
        case 29: *k = K::SF4; return true;
        case 31: *k = K::SF5; return true;
        case 32: *k = K::SF6; return true;
        case 33: *k = K::SF7; return true;
        case 34: *k = K::SF8; return true;
        default: return false;
      }
    default:
      return false;
  }
}

// 0 stands for a byte that cannot begin a character. Callers have to move on by one byte
// themselves, or they would stay on it for ever.
size_t utf8_len(uint8_t b) {
  if (b < 0x80) return 1;
  if ((b & 0xE0) == 0xC0) return 2;
  if ((b & 0xF0) == 0xE0) return 3;
  if ((b & 0xF8) == 0xF0) return 4;
  return 0;
}

}  // namespace

// Complete keys come out at once; an unfinished sequence or character stays in buf_ for the next
// feed() or for flush().
void KeyDecoder::feed(std::string_view bytes, std::vector<KeyEvent>* out) {
  buf_.append(bytes);
  parse(out, false);
}

// Called when input has paused. An ESC at the front is then the key itself, and the rest is read
// as plain keys: ESC and "[" give Esc and the text "[".
void KeyDecoder::flush(std::vector<KeyEvent>* out) {
  // What stands after a lone ESC when the pause came is typed as it is.
  if (!buf_.empty() && buf_[0] == '\x1b') {
    out->push_back({KeyEvent::Key, pc98::Key::Esc, "", 0});
    buf_.erase(0, 1);
  }
  parse(out, true);
  // With final set, parse() waits for nothing, so a character cut short is dropped here at the
  // latest.
  buf_.clear();
}

void KeyDecoder::parse(std::vector<KeyEvent>* out, bool final) {
  size_t i = 0;
  auto key = [&](pc98::Key k) { out->push_back({KeyEvent::Key, k, "", 0}); };
  auto text = [&](std::string_view t) {
    if (!out->empty() && out->back().kind == KeyEvent::Text) out->back().text += t;
    else out->push_back({KeyEvent::Text, pc98::Key::Return, std::string(t), 0});
  };
  while (i < buf_.size()) {
    const uint8_t b = uint8_t(buf_[i]);
    if (b == 0x1B && !final) {
      if (i + 1 >= buf_.size()) break;  // wait for the pause or more
      const char n = buf_[i + 1];
      if (n == '[') {
        if (i + 2 < buf_.size() && buf_[i + 2] == '[') {  // Linux console F1-F5: ESC [ [ A-E
          if (i + 3 >= buf_.size()) break;
          char f = buf_[i + 3];
          if (f >= 'A' && f <= 'E') key(pc98::Key(int(pc98::Key::F1) + (f - 'A')));
          i += 4;
          continue;
        }
        size_t j = i + 2;
        // '$' ends a sequence of rxvt's (it sends no intermediates).
        while (j < buf_.size() && uint8_t(buf_[j]) >= 0x20 && uint8_t(buf_[j]) <= 0x3F &&
               (buf_[j] != '$' || j == i + 2))
          ++j;
        if (j >= buf_.size()) {
          if (j - i > 32) i = j;  // runaway sequence: drop it
          break;
        }
        if (uint8_t(buf_[j]) < 0x20) {  // a key typed into a broken sequence counts
          i = j;
          continue;
        }
        pc98::Key k;
        if (csi_key(std::string_view(buf_).substr(i + 2, j - i - 2), buf_[j], &k)) key(k);
        i = j + 1;  // an unknown sequence is swallowed whole
        continue;
      }
      if (n == 'O') {
        size_t j = i + 2;
        while (j < buf_.size() && buf_[j] >= '0' && buf_[j] <= '9') ++j;
        if (j >= buf_.size()) break;
        pc98::Key k;
        std::string params;
        if (j > i + 2) params = "1;" + buf_.substr(i + 2, j - i - 2);
        if (csi_key(params, buf_[j], &k)) key(k);
        i = j + 1;
        continue;
      }
      key(pc98::Key::Esc);  // ESC and then another key
      ++i;
      continue;
    }
    if (b == 0x1B) {
      key(pc98::Key::Esc);
      ++i;
    } else if (b == kEmergencyByte) {
      out->push_back({KeyEvent::Emergency, pc98::Key::Return, "", 0});
      ++i;
    } else if (b == kSuspendByte) {
      out->push_back({KeyEvent::Suspend, pc98::Key::Return, "", 0});
      ++i;
    } else if (b == 0x0D) {
      key(pc98::Key::Return);
      ++i;
    } else if (b == 0x09) {
      key(pc98::Key::Tab);
      ++i;
    } else if (b == 0x7F || b == 0x08) {
      key(pc98::Key::Bs);
      ++i;
    } else if (b < 0x20) {
      out->push_back({KeyEvent::Byte, pc98::Key::Return, "", b});
      ++i;
    } else {
      size_t len = utf8_len(b);
      if (len == 0) {
        ++i;  // not UTF-8: dropped
        continue;
      }
      if (i + len > buf_.size()) {
        if (final) i = buf_.size();
        break;
      }
      text(std::string_view(buf_).substr(i, len));
      i += len;
    }
  }
  buf_.erase(0, i);
}

// --- The frontend ----------------------------------------------------------

namespace {

struct termios g_saved;
// True while the terminal has to be put back; whoever changes it to false does the work.
std::atomic<bool> g_raw{false};
std::atomic<pid_t> g_run_group{0};
// A plain array, so that on_crash can use it without touching a std::string.
char g_state_path[512];
// Carries signal numbers from the handler to the main loop, where poll wakes up for them.
int g_signal_pipe[2] = {-1, -1};
volatile sig_atomic_t g_resized = 0;

// Undoes what was changed, in order: colours, line wrap, cursor shape, cursor visibility, and last
// the alternate screen.
const char kLeave[] = "\x1b[0m\x1b[?7h\x1b[0 q\x1b[?25h\x1b[?1049l";

void restore_terminal() {
  // The exchange lets one caller through, so the exit handler does nothing after a normal end.
  if (!g_raw.exchange(false)) return;
  ssize_t w = write(STDOUT_FILENO, kLeave, sizeof kLeave - 1);
  (void)w;
  tcsetattr(STDIN_FILENO, TCSAFLUSH, &g_saved);
}

void on_quit_signal(int sig) {
  // The handler only passes the number on, since ending the run takes calls that are not allowed
  // in a signal handler. The pipe is non-blocking, so a full one cannot hold the handler up.
  const char b = char(sig);
  ssize_t w = write(g_signal_pipe[1], &b, 1);
  (void)w;
}

void on_winch(int sig) {
  g_resized = 1;
  // Through the pipe too: the frontend sleeps in poll() until something
  // comes, and the signal may land just before it goes to sleep.
  const char b = char(sig);
  ssize_t w = write(g_signal_pipe[1], &b, 1);
  (void)w;
}

void on_crash(int sig) {
  // The host itself failed: give the terminal back and take the run along.
  restore_terminal();
  pid_t g = g_run_group.load();
  if (g > 0) kill(-g, SIGKILL);
  if (g_state_path[0]) unlink(g_state_path);
  // With the default action back in place, raising the signal again lets the process end by it,
  // and its parent sees the true cause.
  signal(sig, SIG_DFL);
  raise(sig);
}

bool terminal_size(int* cols, int* rows) {
  struct winsize ws {};
  if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &ws) != 0) return false;
  *cols = ws.ws_col;
  *rows = ws.ws_row;
  return true;
}

// Typed text goes in character by character: one without a Shift-JIS form
// is left out (the bell tells of it) without taking the characters typed
// with it in the same read along.
bool put_text(pc98::MachineState& st, std::string_view utf8) {
  bool all = true;
  for (size_t i = 0; i < utf8.size();) {
    size_t len = utf8_len(uint8_t(utf8[i]));
    // A broken or cut sequence moves on by one byte, so the loop comes to an end.
    if (len == 0 || i + len > utf8.size()) len = 1;
    // The call stands before the &&, so the later characters are still put after one has failed.
    all = pc98::kbd_put_utf8(st, utf8.substr(i, len)) && all;
    i += len;
  }
  return all;
}

// write may take part of the data, so the loop goes on with the rest. On a terminal set to
// non-blocking it waits up to 100 ms for room and tries again; other errors give up with false.
bool send(std::string_view data) {
  while (!data.empty()) {
    ssize_t n = write(STDOUT_FILENO, data.data(), data.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      if (errno == EAGAIN) {
        struct pollfd p = {STDOUT_FILENO, POLLOUT, 0};
        poll(&p, 1, 100);
        continue;
      }
      return false;
    }
    data.remove_prefix(size_t(n));
  }
  return true;
}

// Raw mode and the alternate screen. The terminal's own settings are read
// anew when it was given back before: the shell may have changed them while
// the run was stopped.
void take_terminal() {
  if (!g_raw) tcgetattr(STDIN_FILENO, &g_saved);
  struct termios raw = g_saved;
  raw.c_iflag &= ~tcflag_t(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON);
  raw.c_oflag &= ~tcflag_t(OPOST);
  raw.c_lflag &= ~tcflag_t(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
  raw.c_cflag |= CS8;
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
  tcsetattr(STDIN_FILENO, TCSAFLUSH, &raw);
  g_raw = true;
  send("\x1b[?1049h\x1b[?7l");
}

// SIGTSTP: the terminal goes back to the shell first, then the frontend
// stops as the signal would have stopped it. (In an orphaned process group
// the kernel drops the stop, and the run simply goes on.)
void stop_frontend() {
  restore_terminal();
  struct sigaction dfl {}, ours {};
  dfl.sa_handler = SIG_DFL;
  sigemptyset(&dfl.sa_mask);
  sigaction(SIGTSTP, &dfl, &ours);
  raise(SIGTSTP);
  sigaction(SIGTSTP, &ours, nullptr);
}

}  // namespace

bool check_terminal(std::string* error) {
  // Keys come from standard input while size and drawing use standard output, so both are asked.
  if (!isatty(STDIN_FILENO) || !isatty(STDOUT_FILENO)) {
    *error = "standard input and output must be a terminal (or use --headless)";
    return false;
  }
  int cols = 0, rows = 0;
  if (!terminal_size(&cols, &rows)) {
    *error = "cannot tell the size of the terminal";
    return false;
  }
  if (cols < pc98::kCols || rows < pc98::kRows) {
    *error = "the terminal has " + std::to_string(cols) + " x " + std::to_string(rows) +
             " cells; the machine needs at least 80 x 25";
    return false;
  }
  return true;
}

int run_terminal(Session& s, const OutputOptions& outputs) {
  using Clock = std::chrono::steady_clock;
  if (!std::setlocale(LC_CTYPE, "C.UTF-8")) std::setlocale(LC_CTYPE, "");
  if (pipe2(g_signal_pipe, O_CLOEXEC | O_NONBLOCK) != 0) return kExitMachine;
  g_run_group = s.pid();
  std::snprintf(g_state_path, sizeof g_state_path, "%s", s.state_path().c_str());
  struct sigaction sa {};
  sa.sa_handler = on_quit_signal;
  sigemptyset(&sa.sa_mask);
  for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGTSTP, SIGCONT}) sigaction(sig, &sa, nullptr);
  sa.sa_handler = on_winch;
  sigaction(SIGWINCH, &sa, nullptr);
  sa.sa_handler = on_crash;
  sa.sa_flags = SA_RESETHAND;
  for (int sig : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT}) sigaction(sig, &sa, nullptr);
  signal(SIGPIPE, SIG_IGN);
  hold_quit_signals(false);
  take_terminal();
  std::atexit(restore_terminal);

  // ESC alone is told from the start of a sequence by this pause; frames
  // come at most this often (the first after a quiet spell at once).
  constexpr auto kEscPause = std::chrono::milliseconds(40);
  constexpr auto kFrameGap = std::chrono::milliseconds(8);
  TerminalScreen screen;
  KeyDecoder keys;
  uint32_t generation = s.state().generation.load() - 1;
  uint32_t bells = s.state().bells.load();
  bool small = false;
  int status = 0;
  const auto until = outputs.timeout > 0
                         ? Clock::now() + std::chrono::microseconds(int64_t(outputs.timeout * 1e6))
                         : Clock::time_point::max();
  auto last_input = Clock::now();
  auto last_frame = Clock::time_point{};
  bool done = false;
  while (!done) {
    // Asleep until a key, a signal, a change of the machine or the end of
    // the run; a time limit only for what falls due: the pause after ESC, a
    // frame held back, --timeout (and, where the system cannot tell the end
    // of the run, a look now and then).
    Clock::time_point due = until;
    if (keys.pending()) due = std::min(due, last_input + kEscPause);
    if (!small && s.state().generation.load() != generation) due = std::min(due, last_frame + kFrameGap);
    if (g_resized) due = Clock::now();
    if (s.end_fd() < 0) due = std::min(due, Clock::now() + std::chrono::milliseconds(100));
    const int wait = due == Clock::time_point::max() ? -1 : poll_ms(due);
    struct pollfd p[4] = {{STDIN_FILENO, POLLIN, 0},
                          {g_signal_pipe[0], POLLIN, 0},
                          {s.change_fd(), POLLIN, 0},
                          {s.end_fd(), POLLIN, 0}};
    poll(p, s.end_fd() >= 0 ? 4 : 3, wait);
    if (p[2].revents & POLLIN) s.take_changes();  // before the machine is looked at
    if (p[1].revents & POLLIN) {
      char sig = 0;
      int quit = 0;
      bool resume = false;
      while (read(g_signal_pipe[0], &sig, 1) == 1) {
        if (sig == SIGTSTP) {
          stop_frontend();  // back here once continued
          resume = true;
        } else if (sig == SIGCONT) {
          resume = true;  // also after a stop the frontend did not see coming
        } else if (sig == SIGWINCH) {
          // g_resized tells it
        } else {
          quit = sig;
        }
      }
      if (quit) {
        s.end();
        status = 128 + quit;
        break;
      }
      if (resume) {
        take_terminal();
        g_resized = 1;  // the size anew and the whole screen drawn again
      }
    }
    std::vector<KeyEvent> events;
    if (p[0].revents & (POLLIN | POLLHUP | POLLERR)) {
      char buf[512];
      ssize_t n = read(STDIN_FILENO, buf, sizeof buf);
      if (n <= 0 && errno != EINTR && errno != EAGAIN) {  // the terminal went away
        s.end();
        status = 128 + SIGHUP;
        break;
      }
      if (n > 0) {
        keys.feed(std::string_view(buf, size_t(n)), &events);
        last_input = Clock::now();
      }
    }
    if (keys.pending() && Clock::now() - last_input >= kEscPause) keys.flush(&events);
    pc98::MachineState& st = s.state();
    if (g_resized) {
      g_resized = 0;
      int cols = 0, rows = 0;
      terminal_size(&cols, &rows);
      small = cols < pc98::kCols || rows < pc98::kRows;
      screen.invalidate();
      if (small) send("\x1b[0m\x1b[H\x1b[2Jthe terminal must have at least 80 x 25 cells");
      generation = st.generation.load() - 1;
    }
    bool refused = false;
    for (const KeyEvent& e : events) {
      bool ok = true;
      // While the notice hides the screen, keys typed blind would act
      // unseen (a menu number starts its program): only Ctrl+] and Ctrl+Z
      // count.
      if (small && e.kind != KeyEvent::Emergency && e.kind != KeyEvent::Suspend) {
        refused = true;
        continue;
      }
      switch (e.kind) {
        case KeyEvent::Emergency:
          s.end();
          status = kExitEmergency;
          done = true;
          break;
        case KeyEvent::Suspend:
          // As SIGTSTP from the shell; the keys typed after it go in when
          // the run goes on.
          stop_frontend();
          take_terminal();
          g_resized = 1;  // the whole screen drawn again
          break;
        case KeyEvent::Key: ok = pc98::kbd_put_key(st, e.key); break;
        case KeyEvent::Text: ok = put_text(st, e.text); break;
        case KeyEvent::Byte: ok = pc98::kbd_put_bytes(st, &e.byte, 1); break;
      }
      if (!ok) refused = true;
      if (done) break;
    }
    if (done) break;
    // The keyboard buffer is full, the character has no code, or the
    // terminal is too small.
    if (refused) send("\a");
    // A change shows as soon as its writer marks it (a program marks what
    // it drew at the latest when it waits for a key).
    const uint32_t g = st.generation.load();
    const auto now = Clock::now();
    if (!small && g != generation && now - last_frame >= kFrameGap) {
      generation = g;
      last_frame = now;
      const std::string f = screen.frame(st);
      if (!f.empty()) send(f);
    }
    const uint32_t b = st.bells.load();
    if (b != bells) {
      for (uint32_t k = 0; k < std::min<uint32_t>(b - bells, 3); ++k) send("\a");
      bells = b;
    }
    if (!s.running()) {
      status = s.exit_status().value_or(0);
      break;
    }
    if (Clock::now() > until) {
      s.end();
      status = kExitTimeout;
      break;
    }
  }
  if (s.running()) s.end();
  restore_terminal();
  std::string err;
  if (!outputs.text_dump.empty() && !write_file(outputs.text_dump, s.text_dump(), &err))
    std::fprintf(stderr, "pc98: %s\n", err.c_str());
  if (!outputs.report.empty() && !write_file(outputs.report, s.report_json(), &err))
    std::fprintf(stderr, "pc98: %s\n", err.c_str());
  if (!outputs.screenshot.empty() && !write_screenshot(s, outputs.screenshot, &err))
    std::fprintf(stderr, "pc98: %s\n", err.c_str());
  if (status == kExitEmergency) std::fprintf(stderr, "pc98: the run was ended with Ctrl+]\n");
  if (const auto killed = s.killed()) {
    const std::string line = "pc98: " + killed->program + " was killed by signal " +
                             std::to_string(killed->signal) + " (" + strsignal(killed->signal) +
                             ")\n";
    std::fputs(line.c_str(), stderr);
    s.append_log(line);
  }
  return status;
}

}  // namespace pc98host
