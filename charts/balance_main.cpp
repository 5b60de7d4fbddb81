// VESKO100: the left/right balance chart (menu number 10).
#include "charts/balance.h"
#include "charts/frame.h"
#include "pc98/runtime.h"

int main(int argc, char** argv) {
  const charts::ChartProgram& p = charts::balance::program();
  pc98::boot(argc, argv, p.name);
  return charts::run_chart(p);
}
