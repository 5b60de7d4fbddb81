// The start program's build of the library: the direct clear and the
// cursor shape set by the field editor.
#include "fixture.h"

namespace console_test {
namespace {

class StartBuild : public MachineTest {};

TEST_F(StartBuild, ClsClearsRows0To23Directly) {
  for (int r = 0; r < 25; ++r)
    for (int c = 0; c < 80; ++c) set_cell(c, r, 'x', 0x41);
  pc98::st().con.col = 7;
  pc98::st().con.row = 9;
  mjinl::cls();
  for (int r = 0; r < 25; ++r)
    for (int c = 0; c < 80; ++c) {
      uint16_t off = uint16_t((r * 80 + c) * 2);
      ASSERT_EQ(cell(c, r), r < 24 ? 0x0000 : 'x');
      ASSERT_EQ(pc98::mem().rw(pc98::kTextAttrSeg, off), r < 24 ? 0xFFE1 : 0x0041);
    }
  EXPECT_EQ(pc98::st().con.col, 7);
  EXPECT_EQ(pc98::st().con.row, 9);
}

TEST_F(StartBuild, EditorShowsModeAsCursorShape) {
  auto& con = pc98::st().con;
  con.cursor_visible = 0;
  con.cursor_blink = 1;
  keys(RET);
  char buf[4] = "";
  mjinl::mjin(0, 0, buf, 2, 0, 0);
  EXPECT_EQ(con.cursor_blink, 0);  // overwrite: steady
  EXPECT_EQ(con.cursor_visible, 1);
  keys(INS + "a" + RET);
  mjinl::mjin(0, 0, buf, 2, 0, 0);
  EXPECT_EQ(con.cursor_blink, 1);  // insert: blinking
  con.cursor_visible = 0;
  keys(RET);
  mjinl::mjin(0, 0, buf, 2, 0, 0);  // set again at the start of every edit
  EXPECT_EQ(con.cursor_blink, 1);
  EXPECT_EQ(con.cursor_visible, 1);
}

}  // namespace
}  // namespace console_test
