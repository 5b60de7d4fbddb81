// The one printer of a run: a file (MachineState::printer.path), appended to
// and private to the user, fed by the device "PRN" and by the printer port
// (data 40h, status 42h with bit 2 ready, strobe 0Eh then 0Fh on 46h).
//
// A print is what one process sends, through PRN and the port alike, until
// it closes "PRN" (or ends). The first write of a print that fails (the
// file cannot be opened or written, or a fault was injected on PRN) is a
// device error, handled as MS-DOS's critical-error handler did: the machine
// shows its message on the bottom text row in use (the one above a shown
// function-key line), waits for one key of the operator, which the program
// never sees, puts back the cells it covered, and drops the rest of that
// print. The program only sees its writes fail. The port stays ready, so a
// program that waits for it never hangs. The port's status is
// MachineState::printer.status: ready from power-on; a test clears it to
// take the printer off line.
#pragma once

#include <cstddef>
#include <cstdint>

namespace pc98::printer {

bool open();  // false: the printer file cannot be opened
bool write(const void* data, size_t n);  // through PRN; false: not printed (device error)
// A write to PRN that failed before it reached the printer (an injected
// fault): a device error like any other.
void fail();
void close();

uint8_t port_in(uint16_t port);
void port_out(uint16_t port, uint8_t value);

// The texts the machine shows for a failed printer write, through PRN and
// through the port.
inline constexpr char kWriteFault[] = "Write fault error writing device PRN - rest of print dropped";
inline constexpr char kPortWriteFault[] = "Write fault error writing printer - rest of print dropped";

}  // namespace pc98::printer
