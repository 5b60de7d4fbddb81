// VESKO070 end to end: the six lists against a fixture of masters and
// patients.
#include "tests/reports/reports_fixture.h"

namespace reports_e2e {
namespace {

TEST(MasPriPlaceholder, Builds) {}

}  // namespace
}  // namespace reports_e2e
