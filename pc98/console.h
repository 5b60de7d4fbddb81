// The console driver: every byte a program writes to the console (fast
// one-character output, the DOS "$" print, standard output) goes through
// here, in the order sent, and lands in the text planes at the console cursor.
#pragma once

#include <cstddef>
#include <cstdint>

namespace pc98 {
struct MachineState;

// Apply one byte / a run of bytes to the console of state s.
void console_put(MachineState& s, uint8_t b);
void console_write(MachineState& s, const void* data, size_t n);

// The same, on the current machine (interrupt 29h, DOS 02h, 06h output).
void con_out(uint8_t b);
void con_write(const void* data, size_t n);
// DOS 09h: print up to (not including) the first '$'.
void con_print_dollar(const char* text);

}  // namespace pc98
