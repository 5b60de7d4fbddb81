/*
 * Boots the machine before kansetu::run, which needs its console and files.
 */
#include "masters/kansetu.h"
#include "pc98/runtime.h"

int main(int argc, char** argv) {
  pc98::boot(argc, argv, "VESKO020");
  return kansetu::run();
}
