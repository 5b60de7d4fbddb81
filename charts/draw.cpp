#include "charts/draw.h"

#include <cmath>

namespace charts {

int coord(double v) {
  if (std::isnan(v)) return 0;
  if (v > 1e6) v = 1e6;
  if (v < -1e6) v = -1e6;
  return int(v);  // truncation toward zero
}

}  // namespace charts
