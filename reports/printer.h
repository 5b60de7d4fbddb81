// The printer channel of the two print programs: the printer stream on the
// device "PRN" (text: every "\n" goes out as CR LF, "\f" as a form feed,
// every other byte as it is), its opening and closing, and the frame of one
// print run.
#pragma once

#include "pc98/dos.h"

namespace reports {

// The printer stream: open only inside a print run.
extern pc98::dos::File* fpo;

inline constexpr const char* kPrinterDevice = "PRN";

// Opens the printer device as a text stream into fpo. When it cannot be
// opened: three bells, "プリンターの異常" at (1, 23) in the current colour, a
// line read up to RETURN, and the menu replaces the program. Returns false
// (fpo null) only when the menu could not be started: the run must then
// write nothing.
bool printer_open(const char* device = kPrinterDevice);
// Flushes and closes fpo.
void printer_close();

// What one program's print run shows and does.
struct PrintRun {
  const char* progress;     // on the message row while it prints
  const char* closing;      // on the message row afterwards
  void (*printouts)();      // the chosen printouts, in the program's order
  void (*after_close)();    // between the close and the closing message (may be null)
};

// The frame of a print run: blinking reverse white, the progress message,
// the printer opened once, the printouts, the printer closed, after_close,
// normal white, the closing message. When the printer cannot be opened and
// the menu cannot be started, the run stops there: normal white, the
// message row cleared, nothing printed.
void print_run(const PrintRun& run, const char* device = kPrinterDevice);

}  // namespace reports
