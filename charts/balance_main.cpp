// VESKO100: the left/right balance chart (menu number 10).
#include "charts/balance.h"
#include "charts/frame.h"
#include "pc98/runtime.h"

int main(int argc, char** argv) {
  pc98::boot(argc, argv, "VESKO100");
  return charts::run_chart(charts::balance::program());
}
