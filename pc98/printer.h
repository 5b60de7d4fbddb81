// The one printer of a run: a file (MachineState::printer.path), appended to
// and private to the user, fed by the device "PRN" and by the printer port
// (data 40h, status 42h with bit 2 ready, strobe 0Eh then 0Fh on 46h).
//
// A print is what one process sends until it closes "PRN" (or ends). When a
// write to the file fails, the machine shows the device error on the bottom
// text row (the one above a shown function-key line), as MS-DOS reported
// one, and drops the rest of that print; the
// port stays ready, so a program that waits for it never hangs. The port's
// status is MachineState::printer.status: ready from power-on; a test clears
// it to take the printer off line.
#pragma once

#include <cstddef>
#include <cstdint>

namespace pc98::printer {

bool open();  // false: the printer file cannot be opened
bool write(const void* data, size_t n);  // false: not printed (device error)
void close();

uint8_t port_in(uint16_t port);
void port_out(uint16_t port, uint8_t value);

// The text the machine shows for a failed printer write.
inline constexpr char kWriteFault[] = "Write fault error writing device PRN - rest of print dropped";

}  // namespace pc98::printer
