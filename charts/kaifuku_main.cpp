// VESKO110: the recovery-over-time graph (menu number 11).
#include "charts/frame.h"
#include "charts/kaifuku.h"
#include "pc98/runtime.h"

int main(int argc, char** argv) {
  const charts::ChartProgram& p = charts::kaifuku::program();
  pc98::boot(argc, argv, p.name);
  return charts::run_chart(p);
}
