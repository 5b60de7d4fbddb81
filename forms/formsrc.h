// The source format of the screen forms: readable UTF-8 text from which the
// form compiler makes the .scr files.
//
//   # a comment
//   lines 25                      25 or 20 text lines
//   text                          the text rows as they appear, each after a
//   |  患者登録                   '|'; a full-width character takes two columns
//   end
//   attr ROWS COLS COLOUR [reverse] [blink]     ROWS, COLS: n or n-m
//   box COL1 ROW1 COL2 ROW2 LINE FILL KIND      KIND: solid checker dots outline
//   field COL ROW WIDTH[xHEIGHT] what the program writes there
//
// Colours are black blue red magenta green cyan yellow white (or 0-7 in a
// box). Every cell starts white; a field's cells must stay blank.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "formview/screen_form.h"

namespace forms {

struct FieldDecl {
  int col = 0, row = 0, width = 0, height = 1;
  std::string what;
  int line = 0;  // source line
};

struct FormSource {
  formview::ScreenForm form = formview::ScreenForm::initial();
  std::vector<FieldDecl> fields;
};

// Parses and checks one form source. On failure returns false and sets
// *error to "name:line:column: what is wrong".
bool compile_form(std::string_view text, const std::string& name, FormSource* out,
                  std::string* error);

}  // namespace forms
