// The keyboard: keys as the operator presses them become bytes in the
// machine's keyboard buffer (special keys send their current definitions);
// programs take them out through the DOS console input services.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace pc98 {
struct MachineState;

// The 31 redefinable special keys by their key numbers, then the keys that
// send fixed bytes.
enum class Key : uint8_t {
  F1 = 1, F2, F3, F4, F5, F6, F7, F8, F9, F10,
  SF1, SF2, SF3, SF4, SF5, SF6, SF7, SF8, SF9, SF10,
  RollUp, RollDown, Ins, Del, Up, Left, Right, Down, HomeClr, Help, ShiftHomeClr,
  Return = 100, Tab, Bs, Esc,
};

// Producer side (frontends, tests). False when the buffer is full.
bool kbd_put_bytes(MachineState& s, const uint8_t* bytes, size_t n);
bool kbd_put_key(MachineState& s, Key k);
// Typed text arrives as UTF-8 and enters the buffer as Shift-JIS (CP932).
bool kbd_put_utf8(MachineState& s, std::string_view utf8);
bool kbd_empty(const MachineState& s);

// Consumer side, on the current machine.
int kbd_poll();       // DOS 06h with DL = FFh: a byte, or -1 when none waits
uint8_t kbd_wait();   // DOS 07h/08h: wait for a byte, no echo
// Waits for one key and takes every byte it sent: a special key of the run
// (FFh and its code), a double-byte character, ESC with the letter of a
// definition that sent both (the machine's own send ESC and a letter; the
// Esc key alone sends ESC alone), or one byte. Returns the first byte.
uint8_t kbd_wait_key();
// DOS 0Ah: read a line ended by RETURN with echo, at most max bytes kept
// (whatever is typed); returns the length, the buffer NUL-terminated.
size_t kbd_read_line(char* buf, size_t max);

// The program no longer waits for a key (a program of the run starts or
// ends): clears RunInfo's `waiting` and wakes whoever watches it.
void kbd_clear_waiting(MachineState& s);

// Default definitions of the machine's special keys.
void keyboard_init_defaults(MachineState& s);

}  // namespace pc98
