// Stands in for a chart program around the hard copy: draws the screen form
// named by its argument (if any) through VESKO005, waits for a key while the
// test sets the rest of the screen up, then starts VESKO101 and waits for it,
// ending with its status.
//   hardcopy_stage [FORM]
#include <string>

#include "pc98/dos.h"
#include "pc98/keyboard.h"
#include "pc98/runtime.h"

int main(int argc, char** argv) {
  pc98::boot(argc, argv, "HCSTAGE");
  if (argc > 1) pc98::dos::system((std::string("VESKO005 ") + argv[1]).c_str());
  pc98::kbd_wait();
  int err = 0;
  const int status = pc98::dos::spawn("VESKO101", {}, &err);
  pc98::dos::exit(status < 0 ? 100 : status);
}
