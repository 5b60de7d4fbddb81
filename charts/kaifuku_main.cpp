// VESKO110: the recovery-over-time graph (menu number 11).
#include "charts/frame.h"
#include "charts/kaifuku.h"
#include "pc98/runtime.h"

int main(int argc, char** argv) {
  pc98::boot(argc, argv, "VESKO110");
  return charts::run_chart(charts::kaifuku::program());
}
