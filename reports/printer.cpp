/*
 * Frames a print run around the shared stream fpo: print_run opens it, the printouts callback
 * writes to it, and it is closed before after_close runs.
 */
#include "reports/printer.h"

#include "console/input_loop.h"
#include "console/mjinl.h"
#include "pc98/charset.h"
#include "pc98/keyboard.h"

namespace reports {

namespace dos = pc98::dos;

dos::File* fpo = nullptr;

namespace {
constexpr int kPrinterErrorRow = 23;
}

bool printer_open(const char* device) {
  fpo = dos::fopen(device, "w");
  if (fpo != nullptr) return true;
  mjinl::beep(3);
  mjinl::print(1, kPrinterErrorRow, pc98::sj("プリンターの異常"), 40);
  char line[256];
  // The line is read only to hold the message on screen until RETURN; its text is dropped.
  pc98::kbd_read_line(line, sizeof line - 1);
  mjinl::owari();
  return false;
}

void printer_close() {
  if (fpo == nullptr) return;
  dos::fflush(fpo);
  dos::fclose(fpo);
  // Null again, so a second close returns at once.
  fpo = nullptr;
}

void print_run(const PrintRun& run, const char* device) {
  mjinl::color("5", "47");
  mjinl::cmt(run.progress);
  if (!printer_open(device)) {
    // The menu could not be started: back to the program, nothing printed.
    mjinl::color("0", "00");
    mjinl::cmt_cls();
    return;
  }
  if (run.printouts) run.printouts();
  printer_close();
  if (run.after_close) run.after_close();
  mjinl::color("0", "00");
  mjinl::cmt(run.closing);
}

}  // namespace reports
