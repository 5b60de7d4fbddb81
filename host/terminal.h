// The pieces of the terminal frontend: the screen as escape sequences for a
// UTF-8 terminal, and the terminal's key sequences as PC-98 keys.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "pc98/keyboard.h"
#include "pc98/state.h"

namespace pc98host {

// Draws the machine's 80 x 25 text screen in the top-left corner of the
// terminal. Each frame sends only the cells that changed since the last one.
//   - cells are decoded as the text dumps decode them; a one-cell character
//     that a terminal would show two columns wide (the one-byte 円 and the
//     like) is shown as '?'
//   - attributes: colour bits as SGR 30-37 on black, blink SGR 5, reverse
//     SGR 7; a hidden cell (bit 0 clear) is blank
//   - the graphics beneath (when the build has the machine's pictures): a
//     cell mostly filled with one colour takes it as its background, lines
//     and dots in a blank cell are braille patterns in their colour
//   - 20-line mode: rows 0-19 are shown, the rest stays blank
//   - the function-key line, when shown, takes the last row in use: the
//     first six columns of the definitions of f-1 to f-10 in reverse, five
//     and five as the PC-98 showed them
//   - the cursor where the console has it, shown or hidden, blinking or steady
//   - a character that a terminal may draw one column wide or two (arrows,
//     ■, Greek, box drawing: East Asian ambiguous width) is drawn so that it
//     lands in its cells either way, and the cell after it is addressed anew
class TerminalScreen {
 public:
  std::string frame(const pc98::MachineState& s);
  void invalidate() { valid_ = false; }

 private:
  struct Cell {
    std::string glyph;  // UTF-8; empty for the right half of a wide character
    uint8_t style = 7;  // ANSI foreground 0-2, background 3-5, blink 6, reverse 7
    uint8_t width = 1;
    // A narrow glyph over both cells of a double-byte character: a terminal
    // may draw it one column wide or two (East Asian ambiguous width).
    bool pad = false;
    bool operator==(const Cell& o) const {
      return glyph == o.glyph && style == o.style && width == o.width && pad == o.pad;
    }
  };
  void build(const pc98::MachineState& s, std::array<Cell, pc98::kCells>* want) const;

  std::array<Cell, pc98::kCells> shown_{};
  bool valid_ = false;
  int cur_col_ = -1, cur_row_ = -1;
  int sgr_ = -1;
  int cursor_state_ = -1;  // 0 hidden, 1 blinking, 2 steady
};

// Turns what a terminal sends into keys of the PC-98 keyboard, and the two
// keys of the frontend itself: Ctrl+] ends the run at once, Ctrl+Z
// suspends it.
struct KeyEvent {
  enum Kind { Key, Text, Byte, Emergency, Suspend } kind;
  pc98::Key key = pc98::Key::Return;
  std::string text;  // UTF-8
  uint8_t byte = 0;  // a control byte (CTRL with a letter)
};

class KeyDecoder {
 public:
  // Escape sequences are told from the ESC key by a pause: a lone ESC (or
  // the start of a sequence) waits for more until flush().
  void feed(std::string_view bytes, std::vector<KeyEvent>* out);
  bool pending() const { return !buf_.empty(); }
  void flush(std::vector<KeyEvent>* out);

 private:
  void parse(std::vector<KeyEvent>* out, bool final);
  std::string buf_;
};

// The emergency key that ends a run at once (Ctrl+]).
inline constexpr uint8_t kEmergencyByte = 0x1D;
// The key that suspends the run, as it suspends other terminal programs
// (Ctrl+Z; HOME/CLR has the Home key).
inline constexpr uint8_t kSuspendByte = 0x1A;

}  // namespace pc98host
