/*
 * Boots the machine, then exits with whatever ka::run returns.
 */
#include "masters/ka.h"
#include "pc98/runtime.h"

int main(int argc, char** argv) {
  pc98::boot(argc, argv, ka::kBuild.program);
  return ka::run();
}
