/*
 * Reads record fields as numbers through leading_number, which also reads the menu's typed number.
 */
#include "reports/report_text.h"

#include "console/mjinl.h"

namespace reports {

int decimal_value(const char* field, size_t width) { return mjinl::leading_number(field, width); }

}  // namespace reports
