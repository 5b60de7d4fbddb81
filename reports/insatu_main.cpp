// VESKO090: the range-of-motion table printer (menu number 9).
#include "pc98/runtime.h"
#include "reports/insatu.h"

int main(int argc, char** argv) {
  pc98::boot(argc, argv, "VESKO090");
  return reports::insatu::run();
}
