// VESKO070: the master printer (menu number 7).
#include "pc98/runtime.h"
#include "reports/maspri.h"

int main(int argc, char** argv) {
  pc98::boot(argc, argv, "VESKO070");
  return reports::maspri::run();
}
