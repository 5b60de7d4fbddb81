/*
 * Checks the form buffer against its file format, without a machine or a display program. A sample
 * form with marks in its first and last cells is written to bytes, compared at fixed offsets, and
 * read back whole, cut short or oversized. Reading lays the file over the buffer from its first
 * byte, so each read starts from initial(), which supplies whatever the file does not reach. The
 * remaining tests cover the line mode and the codes of double-byte cells.
 */
#include "formview/screen_form.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using formview::FormBox;
using formview::ScreenForm;

std::vector<uint8_t> sample_file(uint8_t box_count) {
  ScreenForm f = ScreenForm::initial();
  f.line_mode = 0x0014;
  f.code(0, 0) = 0x2204;  // あ, left half
  f.code(1, 0) = 0x2284;
  f.code(79, 22) = 'Z';
  f.attr(79, 22) = 0x41;
  f.box_count = box_count;
  for (int i = 0; i < box_count; ++i)
    f.form_box[i] = {uint8_t(i), 1, uint8_t(i + 1), 2, 7, uint8_t(i % 8), uint8_t(i % 4)};
  return f.write();
}

TEST(ScreenForm, InitialValuesAreAnEmpty25LineForm) {
  const ScreenForm f = ScreenForm::initial();
  EXPECT_EQ(f.line_mode, 0x0016);
  EXPECT_TRUE(f.is_25_line());
  EXPECT_EQ(f.shown_cells(), 1840);
  for (int i = 0; i < formview::kFormCells; ++i) {
    ASSERT_EQ(f.cell_codes[i], 0x0020);
    ASSERT_EQ(f.cell_attributes[i], 0x20);
  }
  EXPECT_EQ(f.box_count, 0);
}

TEST(ScreenForm, WriteGivesTheFileLayout) {
  const auto bytes = sample_file(2);
  // The fixed part is 2 bytes of line mode, 2 * 1840 of cell codes, 1840 of attributes and 1 of
  // box count, 5523 in all; each box adds 7. Cell (79, 22) has index 22 * 80 + 79 = 1839.
  ASSERT_EQ(bytes.size(), 5523u + 14u);
  EXPECT_EQ(bytes[0], 0x14);
  EXPECT_EQ(bytes[1], 0x00);
  EXPECT_EQ(bytes[2], 0x04);  // cell (0, 0), low byte first
  EXPECT_EQ(bytes[3], 0x22);
  EXPECT_EQ(bytes[2 + 2 * 1839], 'Z');
  EXPECT_EQ(bytes[3682 + 1839], 0x41);
  EXPECT_EQ(bytes[5522], 2);
  const uint8_t second_box[7] = {1, 1, 2, 2, 7, 1, 1};
  for (int j = 0; j < 7; ++j) EXPECT_EQ(bytes[5523 + 7 + j], second_box[j]);
  EXPECT_EQ(sample_file(0).size(), 5523u);
  EXPECT_EQ(sample_file(255).size(), 7308u);
}

TEST(ScreenForm, ReadBackWhatWasWritten) {
  const auto bytes = sample_file(255);
  ScreenForm f = ScreenForm::initial();
  EXPECT_EQ(f.read(bytes), bytes.size());
  EXPECT_EQ(f.write(), bytes);
  EXPECT_FALSE(f.is_25_line());
  EXPECT_EQ(f.shown_rows(), 18);
  EXPECT_EQ(f.shown_cells(), 1440);
}

// A short file fills the buffers from the front; whatever it does not reach
// keeps its initial value, wherever the file ends.
TEST(ScreenForm, ShortFilesKeepTheInitialValuesBehindTheirEnd) {
  const auto full = sample_file(3);
  // The lengths fall on and beside the borders: 1 splits the line mode, 3 the first cell and 3681
  // the last one, 5522 stops just before the box count, and 5530 holds one box of the three.
  for (size_t len : {size_t(0), size_t(1), size_t(2), size_t(3), size_t(3681), size_t(3682),
                     size_t(5000), size_t(5522), size_t(5523), size_t(5530)}) {
    SCOPED_TRACE(len);
    ScreenForm f = ScreenForm::initial();
    EXPECT_EQ(f.read(std::span(full.data(), len)), len);
    const ScreenForm init = ScreenForm::initial();
    for (size_t i = 0; i < sizeof(ScreenForm); ++i)
      ASSERT_EQ(f.bytes()[i], i < len ? full[i] : init.bytes()[i]) << "byte " << i;
  }
}

TEST(ScreenForm, ReadTakesAtMost8224Bytes) {
  std::vector<uint8_t> big(9000, 0x33);
  ScreenForm f = ScreenForm::initial();
  EXPECT_EQ(f.read(big), 8224u);
  // The count does not limit the read: 33h is 51 boxes, which end at byte 5523 + 357 = 5880, yet
  // the spare bytes are filled as well.
  EXPECT_EQ(f.box_count, 0x33);
  EXPECT_EQ(f.box_spare[5], 0x33);
}

TEST(ScreenForm, LineModesOtherThan0016hAre20Lines) {
  for (uint16_t mode : {0x0000, 0x0014, 0x0015, 0x0017, 0x1600, 0xFFFF}) {
    ScreenForm f = ScreenForm::initial();
    f.line_mode = mode;
    EXPECT_EQ(f.shown_rows(), 18) << mode;
  }
}

// The low JIS byte goes into the high half of the cell and the high byte less 20h into the low
// half: 2422h gives 22h and 04h, so 2204h. The right half adds 80h.
TEST(ScreenForm, DoubleByteCellsAsThePlaneHoldsThem) {
  // あ is JIS 2422h, 漢 is JIS 3441h.
  EXPECT_EQ(formview::cells_of_jis(0x2422).left, 0x2204);
  EXPECT_EQ(formview::cells_of_jis(0x2422).right, 0x2284);
  EXPECT_EQ(formview::cells_of_jis(0x3441).left, 0x4114);
  EXPECT_EQ(formview::cells_of_jis(0x3441).right, 0x4194);
}

}  // namespace
