// Small drawing helpers both charts share.
#pragma once

#include "pc98/glib.h"

namespace charts {

// A chart coordinate: computed in double precision and truncated toward
// zero; held within +-1000000 first, so that no value, however far off the
// screen, leaves the range of an int (the library clips at the screen edge).
int coord(double v);

// A straight line of a scale: the outline of a rectangle whose two corners
// lie on it.
inline void scale_line(int x1, int y1, int x2, int y2) { pc98::glib::rectangle(x1, y1, x2, y2, false); }

}  // namespace charts
