/*
 * Reads a fixed-width field as a number through a NUL-ended copy of at most 15 bytes.
 */
#include "reports/report_text.h"

#include "console/input_loop.h"

namespace reports {

int decimal_value(const char* field, size_t width) {
  char text[16] = {};
  for (size_t i = 0; i < width && i + 1 < sizeof text && field[i] != 0; ++i) text[i] = field[i];
  return mjinl::leading_number(text);
}

}  // namespace reports
