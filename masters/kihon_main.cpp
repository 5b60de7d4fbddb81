/*
 * Boots the machine, then edits the basic master, returning 1 if owari comes back.
 */
#include "masters/kihon.h"
#include "pc98/runtime.h"

int main(int argc, char** argv) {
  pc98::boot(argc, argv, "VESKO010");
  return kihon::run();
}
