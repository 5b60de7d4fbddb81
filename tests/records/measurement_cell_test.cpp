// The steps of the grid loop on one cell: left-aligned for the edit, then
// normalised, right-aligned and checked, and the value the save takes.
#include <cstring>
#include <string>

#include "measurement_fixture.h"
#include "records/main_entry.h"

namespace {

using namespace records;
using measurement_test::DataDirTest;

class CellTest : public DataDirTest {};

TEST_F(CellTest, EditedTextsAsTheGridShowsChecksAndSavesThem) {
  const struct {
    const char* edited;  // the cell as the editor leaves it
    const char* shown;
    bool passes;
    int16_t saved;
  } cases[] = {
      {"*   ", "   *", true, MISSING_VALUE},  // RETURN without typing
      {"45  ", "  45", true, 45},
      {"-5  ", "  -5", true, -5},
      {"+7  ", "   7", true, 7},
      {"    ", "   0", true, 0},  // emptied with HOME/CLR
      {"-0  ", "   0", true, 0},
      {"361 ", " 361", false, 361},
      {"-361", "-361", false, -361},
      {"360 ", " 360", true, 360},
      // ESC puts back a stored text longer than the field: its number whole.
      {"-32768", "-32768", false, -32768},
      {"-1000", "-1000", false, -1000},
      {"12ab", "  12", true, 12},  // the leading number replaces the text
      {"*5  ", "  *5", true, 0},   // kept as typed behind '*': saves as 0
      {"*x  ", "  *x", false, 0},
      {"*999", "*999", true, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.edited);
    char cell[kCellBytes] = {};
    std::memcpy(cell, c.edited, std::strlen(c.edited));
    entry::normalize_cell(cell);
    EXPECT_STREQ(cell, c.shown);
    EXPECT_EQ(entry::check_cell(cell), c.passes);
    EXPECT_EQ(text_value(cell), c.saved);
  }
  EXPECT_EQ(message(), "数値を入力して下さい");
}

TEST_F(CellTest, LeftAlignedForTheEdit) {
  const struct {
    const char* cell;
    const char* edited;
  } cases[] = {{"   *", "*   "}, {"  45", "45  "}, {"-360", "-360"}, {"    ", "    "}};
  for (const auto& c : cases) {
    char cell[kCellBytes] = {};
    std::memcpy(cell, c.cell, 4);
    entry::left_align(cell);
    EXPECT_STREQ(cell, c.edited) << c.cell;
  }
}

}  // namespace
