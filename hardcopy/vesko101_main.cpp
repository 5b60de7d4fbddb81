// VESKO101: prints the graphics screen, with text rows 0-19 drawn into it,
// as a dot image. Started by the chart programs, which wait for it.
#include "hardcopy/gcopy.h"
#include "pc98/dos.h"
#include "pc98/runtime.h"

int main(int argc, char** argv) {
  pc98::boot(argc, argv, "VESKO101");
  hardcopy::vesko101();
  pc98::dos::exit(0);
}
