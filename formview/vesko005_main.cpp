// VESKO005 name.scr: draws the screen form file name.scr and ends.
#include "formview/vesko005.h"
#include "pc98/dos.h"
#include "pc98/runtime.h"

int main(int argc, char** argv) {
  pc98::boot(argc, argv, "VESKO005");
  formview::vesko005::form_start(pc98::command_tail());
  pc98::dos::exit(0);
}
