// The twelve installed forms: their line modes, and every cell that their
// programs write left blank, from the programs' own field tables and screen
// places (not from the form sources).
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "forms/formsrc.h"
#include "formview/screen_form.h"

namespace {

using formview::ScreenForm;

// Columns and rows count from 0. An entry with three numbers relies on the default height: {46,
// 14, 2} is cells 46 and 47 of row 14 alone.
struct Area {
  int col, row, width, height = 1;
};

// The checks are EXPECT because a gtest ASSERT cannot stand in a function that returns a value.
// With a missing file the caller still gets the initial form, next to the reported failures.
ScreenForm installed(const std::string& name) {
  std::ifstream in(std::string(VESKO_SHARE_DIR) + "/" + name + ".scr", std::ios::binary);
  EXPECT_TRUE(in) << name;
  const std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(in),
                                   std::istreambuf_iterator<char>()};
  EXPECT_GE(bytes.size(), formview::kFixedBytes) << name;
  ScreenForm f = ScreenForm::initial();
  f.read(bytes);
  // The box count is itself read from the file, so the exact size is known only after the read:
  // two boxes need 14 bytes beyond kFixedBytes. A cut-off box and leftover bytes both fail here.
  EXPECT_EQ(bytes.size(), formview::kFixedBytes + 7u * f.box_count) << name;
  return f;
}

// The ASSERT leaves only this helper, so a bad area reports its first non-blank cell and the
// calling test goes on. Bounds are not checked: an area must lie within 80 columns and 23 rows.
void expect_blank(const ScreenForm& f, const std::string& name, const Area& a) {
  for (int r = a.row; r < a.row + a.height; ++r)
    for (int c = a.col; c < a.col + a.width; ++c)
      ASSERT_EQ(f.code(c, r), formview::kBlankCell) << name << " column " << c << " row " << r;
}

const Area kPickList{51, 1, 28, 8};

struct FormCase {
  const char* name;
  bool twenty_lines;
  std::vector<Area> written;
};

std::vector<FormCase> cases() {
  std::vector<FormCase> v;
  v.push_back({"VESKO000", false, {{46, 14, 2}}});
  v.push_back({"VESKO010", false, {{27, 5, 40}, {27, 7, 24}, {27, 9, 1}}});
  // Page line, then per row: name, group code and label, kind code and label, normal value.
  v.push_back({"VESKO020", false,
               {{47, 1, 11}, {6, 3, 16, 13}, {26, 3, 1, 13}, {28, 3, 6, 13}, {36, 3, 1, 13},
                {38, 3, 6, 13}, {51, 3, 3, 13}}});
  // One layout serves all three: the right half repeats the left 38 columns further on, so 5, 15
  // and 35 become 43, 53 and 73.
  for (const char* n : {"VESKO030", "VESKO040", "VESKO050"})
    v.push_back({n, false,
                 {{5, 5, 8, 10}, {15, 5, 16, 10}, {35, 5, 1, 10}, {43, 5, 8, 10},
                  {53, 5, 16, 10}, {73, 5, 1, 10}}});
  v.push_back({"VESKO060", false,
               {{15, 2, 20}, {15, 3, 8}, {15, 4, 11}, {15, 5, 16}, {15, 6, 1}, {17, 6, 8},
                {15, 7, 8}, {15, 8, 20, 3}, {24, 8, 16, 3}, {15, 11, 16}, {15, 12, 8},
                {15, 13, 1}, {17, 13, 8}, {15, 14, 8}, {15, 15, 60}, kPickList}});
  v.push_back({"VESKO070", false,
               {{33, 3, 1}, {33, 5, 1}, {33, 7, 1}, {33, 9, 1}, {33, 11, 1}, {33, 13, 1}}});
  {
    FormCase c{"VESKO080", false, {{7, 1, 20}, {17, 1, 16}, {32, 4, 16, 12}, kPickList}};
    // x is where the values start; the header begins three columns earlier, so x = 5 has its
    // header in columns 2-9 and its values in 5-8.
    for (int x : {5, 15, 25, 53, 63, 73}) {
      c.written.push_back({x - 3, 3, 8});  // date header
      c.written.push_back({x, 4, 4, 12});  // value cells
    }
    v.push_back(c);
  }
  v.push_back({"VESKO090", false,
               {{20, 2, 20}, {30, 2, 16}, {33, 6, 1}, {33, 8, 1}, {33, 10, 1}, {33, 12, 1},
                {33, 14, 1}, kPickList}});
  {
    FormCase c{"VESKO100", true,
               {{16, 4, 20}, {24, 4, 16}, {16, 6, 1}, {18, 6, 6}, {16, 8, 6}, {18, 8, 6},
                {16, 10, 8}, {18, 10, 8}, kPickList}};
    for (int x : {17, 29, 41, 53, 65}) c.written.push_back({x, 12, 8, 2});
    v.push_back(c);
  }
  {
    FormCase c{"VESKO110", true,
               {{16, 4, 20}, {24, 4, 16}, {16, 6, 1}, {18, 6, 6}, {16, 8, 1}, {18, 8, 6},
                {15, 10, 2}, {18, 10, 12}, kPickList}};
    // Column 18 is left out on rows 10 and 11: its row 10 cells are already listed above, and its
    // row 11 is not claimed to be blank. That adds 2 * 3 + 4 * 4 = 22 areas.
    for (int row = 10; row <= 15; ++row)
      for (int x : {18, 34, 49, 64})
        if (row >= 12 || x != 18) c.written.push_back({x, row, 12});
    v.push_back(c);
  }
  return v;
}

TEST(InstalledForms, LineModeAndWhatTheProgramsWriteStaysBlank) {
  for (const auto& c : cases()) {
    SCOPED_TRACE(c.name);
    const ScreenForm f = installed(c.name);
    EXPECT_EQ(f.is_25_line(), !c.twenty_lines);
    for (const auto& a : c.written) expect_blank(f, c.name, a);
    // A 20-line form shows rows 0-17, so the area here runs from row 18 to row 22, the last one
    // stored. A 25-line form shows rows 19-22 too and may have text there.
    if (c.twenty_lines) {
      expect_blank(f, c.name, {0, 18, 80, 5});  // never shown
    } else {
      expect_blank(f, c.name, {0, 18, 80});  // the message row
    }
    for (int i = 0; i < f.box_count; ++i) {
      const auto& b = f.form_box[i];
      EXPECT_LT(b.row2, f.shown_rows());
      EXPECT_LE(b.col2, 79);
      EXPECT_LE(b.fill_kind, 3);
    }
  }
}

// Each source names where its program writes; the compiled form keeps those
// cells blank.
TEST(InstalledForms, DeclaredFieldsAreBlank) {
  for (const auto& c : cases()) {
    SCOPED_TRACE(c.name);
    const std::string path = std::string(VESKO_FORM_SOURCE_DIR) + "/" + c.name + ".form";
    std::ifstream in(path, std::ios::binary);
    ASSERT_TRUE(in) << path;
    const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    forms::FormSource src;
    std::string error;
    ASSERT_TRUE(forms::compile_form(text, path, &src, &error)) << error;
    // Without a declared field the loop at the end would check nothing and still pass.
    EXPECT_FALSE(src.fields.empty());
    const ScreenForm f = installed(c.name);
    EXPECT_EQ(f.write(), src.form.write()) << "the installed form is not its source's";
    for (const auto& d : src.fields) expect_blank(f, c.name, {d.col, d.row, d.width, d.height});
  }
}

}  // namespace
