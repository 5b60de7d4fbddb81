// The one printer of a run: a file (MachineState::printer.path), appended to
// and private to the user, fed by the device "PRN" and by the printer port
// (data 40h, status 42h with bit 2 ready, strobe 0Eh then 0Fh on 46h). It
// may be a device or a pipe to a spooler: it is opened and written without
// blocking, and a write waits kNotReadyLimit at the most for a printer that
// takes no bytes (a pipe whose reader takes no more).
//
// A print is what one process sends, through PRN and the port alike, until
// it closes "PRN" (or ends). The first write of a print that fails (the
// file cannot be opened or written, a printer not ready past the limit, or
// a fault injected on PRN) is a device error, handled as MS-DOS's
// critical-error handler did: the machine shows its message on the bottom
// text row in use (the one above a shown function-key line) with the cursor
// after it, waits for one key of the operator, which the program never
// sees, puts back the cells and the cursor, and drops the rest of that
// print. The program only sees its writes fail. PRN cannot be opened while
// the printer file cannot (a pipe without its reader included).
//
// The port's status shows busy while the printer is not ready: while a
// pipe has no reader, and after a strobe whose byte the printer could not
// take at once, until it has taken it (the byte goes first, before any
// other). Otherwise it is MachineState::printer.status: ready from
// power-on; a test clears it to take the printer off line.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>

namespace pc98::printer {

// How long a write, or a byte strobed at the port, waits for a printer that
// takes no bytes before the machine takes it for one that has failed.
inline constexpr std::chrono::seconds kNotReadyLimit{10};

bool open();  // false: the printer file cannot be opened
bool write(const void* data, size_t n);  // through PRN; false: not printed (device error)
// A write to PRN that failed before it reached the printer (an injected
// fault): a device error like any other.
void fail();
void close();

uint8_t port_in(uint16_t port);
void port_out(uint16_t port, uint8_t value);

// The texts the machine shows for a failed printer write, through PRN and
// through the port; each says that a key goes on.
inline constexpr char kWriteFault[] =
    "Write fault error writing device PRN - rest of print dropped, press a key";
inline constexpr char kPortWriteFault[] =
    "Write fault error writing printer - rest of print dropped, press a key";
static_assert(sizeof kWriteFault - 1 <= 79 && sizeof kPortWriteFault - 1 <= 79,
              "a message and the cursor after it fit in one row");

}  // namespace pc98::printer
