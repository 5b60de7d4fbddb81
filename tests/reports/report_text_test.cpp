// The field texts of the printouts: cuts that never divide a double-byte
// character, and the decimal value of a text field.
#include <gtest/gtest.h>

#include <string>

#include "reports/report_text.h"

namespace {

TEST(ReportText, CutKeepsWholeCharacters) {
  struct Case {
    std::string field;
    size_t n;
    std::string cut;
  } cases[] = {
      // 8 double-byte characters: 14 bytes are 7 of them.
      {"\x88\xea\x88\xea\x88\xea\x88\xea\x88\xea\x88\xea\x88\xea\x88\xea", 14, "\x88\xea\x88\xea\x88\xea\x88\xea\x88\xea\x88\xea\x88\xea"},
      // One half-width character first: the 7th character would be cut in
      // two and is left out.
      {"A\x88\xea\x88\xea\x88\xea\x88\xea\x88\xea\x88\xea\x88\xea" "B", 14, "A\x88\xea\x88\xea\x88\xea\x88\xea\x88\xea\x88\xea"},
      // Half-width katakana are single bytes.
      {"\xd4\xcf\xc0\xde\xca\xc5\xba\xb1\xb2\xb3\xb4", 12, "\xd4\xcf\xc0\xde\xca\xc5\xba\xb1\xb2\xb3\xb4"},
      {"ABC", 14, "ABC"},
      {"", 14, ""},
      // A lead byte right before the text's NUL has no trail: left out.
      {"AB\x83", 14, "AB"},
      {"\x83", 14, ""},
      {"\x88\xea" "A\x83", 14, "\x88\xea" "A"},
      // Within the cut, the same: a lead byte as the last byte of a full
      // field.
      {"ABCDEFGHIJKLMNO\x83", 16, "ABCDEFGHIJKLMNO"},
  };
  for (const Case& c : cases) {
    char field[16] = {};
    c.field.copy(field, 16);
    EXPECT_EQ(std::string(reports::cut_text(field, c.n).s), c.cut) << c.field;
  }
  // A full field without a terminator ends at its width.
  char full[4] = {'1', '2', '3', '4'};
  EXPECT_EQ(std::string(reports::field_text(full).s), "1234");
}

TEST(ReportText, DecimalValueOfAField) {
  EXPECT_EQ(reports::decimal_value("3", 2), 3);
  EXPECT_EQ(reports::decimal_value(" 7", 2), 7);
  EXPECT_EQ(reports::decimal_value(" ", 2), 0);
  EXPECT_EQ(reports::decimal_value("", 2), 0);
  EXPECT_EQ(reports::decimal_value("x", 2), 0);
  // Only blanks lead in: a damaged field that starts with another control
  // byte reads 0 (the blank entry of a label table).
  for (const char* damaged : {"\n1", "\t1", "\v1", "\f1", "\r1"})
    EXPECT_EQ(reports::decimal_value(damaged, 2), 0) << int(damaged[0]);
  // Only the field's own bytes are read.
  char f[2] = {'1', '2'};
  EXPECT_EQ(reports::decimal_value(f, 1), 1);
}

}  // namespace
