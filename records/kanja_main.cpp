/*
 * Boots the PC-98 runtime, then runs the registry, whose result becomes the exit status.
 */
#include "pc98/runtime.h"
#include "records/kanja.h"

int main(int argc, char** argv) {
  pc98::boot(argc, argv, "VESKO060");
  return kanja::run();
}
