// The form compiler: what it makes of a source, and the sources it refuses.
#include "forms/formsrc.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using forms::FormSource;

// Compiles small form sources held in strings and checks either the resulting form or the exact
// error. This helper expects a refusal and returns its message, while compiled expects success and
// returns the form with its fields. Both pass the name t.form, which is why the expected messages
// begin with it, followed by line and column counted from 1. Several tests set a refused source
// beside one that just fits, to pin the limit from both sides.
std::string error_of(const std::string& text) {
  FormSource src;
  std::string error;
  EXPECT_FALSE(forms::compile_form(text, "t.form", &src, &error)) << text;
  return error;
}

// EXPECT is used because GoogleTest's ASSERT macros work only in functions returning void. After a
// failure the caller still gets src in whatever state the compiler left it. Callers that only need
// acceptance drop the result.
FormSource compiled(const std::string& text) {
  FormSource src;
  std::string error;
  EXPECT_TRUE(forms::compile_form(text, "t.form", &src, &error)) << error;
  return src;
}

TEST(FormCompiler, TextRowsBecomeCellsAsThePlaneHoldsThem) {
  const auto src = compiled(
      "# comment\n"
      "lines 25\n"
      "text\n"
      "|A漢ｱ\n"
      "|\n"
      "| x\n"
      "end\n");
  const auto& f = src.form;
  EXPECT_EQ(f.line_mode, 0x0016);
  EXPECT_EQ(f.code(0, 0), 'A');
  // The low byte is the first JIS byte less 20h and the high byte is the second one: 34h - 20h =
  // 14h and 41h give 4114h. The right half adds 80h, giving 4194h.
  EXPECT_EQ(f.code(1, 0), 0x4114);  // 漢, JIS 3441h, over two cells
  EXPECT_EQ(f.code(2, 0), 0x4194);
  EXPECT_EQ(f.code(3, 0), 0xB1);  // half-width katakana: one cell
  EXPECT_EQ(f.code(4, 0), 0x20);
  EXPECT_EQ(f.code(1, 2), 'x');
  EXPECT_EQ(f.code(79, 22), 0x20);
  EXPECT_EQ(f.attr(0, 0), 0xE1);
  EXPECT_EQ(f.attr(79, 22), 0xE1);
  EXPECT_EQ(f.box_count, 0);
  // Without boxes the size is 80 * 23 cells * 3 bytes + 3 = 5523.
  EXPECT_EQ(f.write().size(), 5523u);
}

TEST(FormCompiler, AttributesBoxesAndFields) {
  const auto src = compiled(
      "lines 20\n"
      "text\n"
      "|ab\n"
      "end\n"
      "attr 1-2 3-4 red reverse\n"
      "attr 0 0 cyan blink\n"
      "box 0 0 79 17 white 1 solid\n"
      "box 2 3 4 5 7 yellow outline\n"
      "box 0 0 0 0 green black checker\n"
      "box 1 1 1 1 0 0 dots\n"
      "field 10 4 3x2 the code field\n"
      "field 1 1 1 x 1\n");
  const auto& f = src.form;
  EXPECT_EQ(f.line_mode, 0x0014);
  // attr lines name rows before columns, unlike box and field lines, and the ranges include both
  // ends. These two cells are opposite corners of rows 1-2, columns 3-4, and column 5 keeps the
  // default E1h. Reverse adds 04h to red's 41h.
  EXPECT_EQ(f.attr(3, 1), 0x45);
  EXPECT_EQ(f.attr(4, 2), 0x45);
  EXPECT_EQ(f.attr(5, 2), 0xE1);
  EXPECT_EQ(f.attr(0, 0), 0xA3);
  ASSERT_EQ(f.box_count, 4);
  // Colours may be given as names or numbers, even mixed in one line: "7 yellow outline" becomes
  // 7, 6, 3.
  const formview::FormBox want[4] = {{0, 0, 79, 17, 7, 1, 0}, {2, 3, 4, 5, 7, 6, 3},
                                     {0, 0, 0, 0, 4, 0, 1}, {1, 1, 1, 1, 0, 0, 2}};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(f.form_box[i].col2, want[i].col2);
    EXPECT_EQ(f.form_box[i].row2, want[i].row2);
    EXPECT_EQ(f.form_box[i].line_color, want[i].line_color);
    EXPECT_EQ(f.form_box[i].fill_color, want[i].fill_color);
    EXPECT_EQ(f.form_box[i].fill_kind, want[i].fill_kind);
  }
  ASSERT_EQ(src.fields.size(), 2u);
  EXPECT_EQ(src.fields[0].width, 3);
  EXPECT_EQ(src.fields[0].height, 2);
  EXPECT_EQ(src.fields[0].what, "the code field");
  // A height counts only when joined to the width, as in 3x2. Here the x stands apart, so it
  // begins the description.
  EXPECT_EQ(src.fields[1].what, "x 1");
}

TEST(FormCompiler, RefusesTextThatDoesNotFitNamingLineAndColumn) {
  // The leading '|' is source column 1, so the 81st x stands in column 82, the one reported.
  const std::string wide(81, 'x');
  EXPECT_EQ(error_of("lines 25\ntext\n|" + wide + "\nend\n"),
            "t.form:3:82: the text does not fit 80 columns");
  // 79 columns and a full-width character need 81.
  EXPECT_EQ(error_of("lines 25\ntext\n|\n|" + std::string(79, ' ') + "あ\nend\n"),
            "t.form:4:81: the text does not fit 80 columns");
  // 78 blanks and one full-width character fill exactly 80 columns.
  compiled("lines 25\ntext\n|" + std::string(78, ' ') + "あ\nend\n");
}

TEST(FormCompiler, RefusesCharactersWithoutAShiftJisForm) {
  for (const char* bad : {"한", "😀", "ℵ"}) {
    EXPECT_EQ(error_of(std::string("lines 25\ntext\n|ab") + bad + "c\nend\n"),
              "t.form:3:4: a character without a form in CP932 or among the PC-98 characters")
        << bad;
  }
  EXPECT_EQ(error_of("lines 25\ntext\n|a\tb\nend\n"), "t.form:3:3: a control character");
  // E3h opens a three-byte UTF-8 sequence, but the line ends after two bytes.
  EXPECT_EQ(error_of("lines 25\ntext\n|a\xE3\x81\nend\n"), "t.form:3:3: not UTF-8");
}

TEST(FormCompiler, RefusesAFieldThatIsNotBlank) {
  // Form columns and rows count from 0. The field covers columns 2 to 6 and the l of "label"
  // stands in column 6; the accepted field below ends at column 5.
  EXPECT_EQ(error_of("lines 25\ntext\n|\n|      label\nend\nfield 2 1 5 name\n"),
            "t.form:6:1: the field (name) is not blank at column 6, row 1");
  compiled("lines 25\ntext\n|\n|      label\nend\nfield 0 1 6 name\n");
  // A field over the right half of a full-width character is not blank either.
  EXPECT_NE(error_of("lines 25\ntext\n|あ\nend\nfield 1 0 1 x\n"), "");
}

// The cases also fix the ranges: colours run from 0 to 7, columns from 0 to 79, and a 20-line form
// shows rows 0 to 17. A missing "lines" or "end" is reported on the source's last line.
TEST(FormCompiler, RefusesMalformedSources) {
  const struct {
    const char* text;
    const char* error;
  } cases[] = {
      {"text\n|a\nend\n", "t.form:3:1: no \"lines 25\" or \"lines 20\""},
      {"lines 24\n", "t.form:1:1: \"lines 25\" or \"lines 20\""},
      {"lines 25\ntext\n|a\n", "t.form:3:1: the text block has no \"end\""},
      {"lines 25\ntext\nend\ntext\nend\n", "t.form:4:1: a second text block"},
      {"lines 25\ntext\nabc\nend\n",
       "t.form:3:1: a text row begins with '|'; the block ends with \"end\""},
      {"lines 25\nlabel 3\n", "t.form:2:1: unknown line \"label\""},
      {"lines 25\nattr 0 0-80 red\n", "t.form:2:1: attr ROWS COLS COLOUR [reverse] [blink]"},
      {"lines 25\nattr 5-4 0 red\n", "t.form:2:1: attr ROWS COLS COLOUR [reverse] [blink]"},
      {"lines 25\nattr 0 0 red bold\n", "t.form:2:1: unknown attribute \"bold\""},
      {"lines 25\nbox 0 0 1 1 red blue hatched\n",
       "t.form:2:1: box COL1 ROW1 COL2 ROW2 LINE FILL solid|checker|dots|outline"},
      {"lines 25\nbox 0 0 1 1 8 1 solid\n",
       "t.form:2:1: box COL1 ROW1 COL2 ROW2 LINE FILL solid|checker|dots|outline"},
      {"lines 25\nbox 0 0 80 1 1 1 solid\n", "t.form:2:1: the box lies outside the form"},
      {"lines 25\nbox 5 0 4 1 1 1 solid\n", "t.form:2:1: the box lies outside the form"},
      {"lines 20\nbox 0 0 1 18 1 1 solid\n",
       "t.form:2:1: the box reaches rows that are not shown"},
      {"lines 25\nfield 78 0 3 x\n", "t.form:2:1: the field lies outside the form"},
      {"lines 25\nfield 0 0 0 x\n", "t.form:2:1: field COL ROW WIDTH[xHEIGHT] what lies there"},
      {"lines 20\nfield 0 17 1x2 x\n", "t.form:2:1: the field lies on rows that are not shown"},
  };
  for (const auto& c : cases) EXPECT_EQ(error_of(c.text), c.error) << c.text;
}

TEST(FormCompiler, RefusesTooManyRowsAndTextOnRowsNotShown) {
  std::string rows;
  for (int i = 0; i < 23; ++i) rows += "|\n";
  compiled("lines 25\ntext\n" + rows + "end\n");
  EXPECT_EQ(error_of("lines 25\ntext\n" + rows + "|\nend\n"), "t.form:26:1: more than 23 text rows");
  EXPECT_EQ(error_of("lines 20\ntext\n" + rows + "end\n"),
            "t.form:21:1: text row 18 is not shown in a 20-line form");
}

TEST(FormCompiler, RefusesMoreThan255Boxes) {
  std::string boxes;
  for (int i = 0; i < 255; ++i) boxes += "box 0 0 0 0 1 1 solid\n";
  EXPECT_EQ(compiled("lines 25\n" + boxes).form.box_count, 255);
  EXPECT_EQ(error_of("lines 25\n" + boxes + "box 0 0 0 0 1 1 solid\n"),
            "t.form:257:1: more than 255 boxes");
}

}  // namespace
