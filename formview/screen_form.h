// The screen form file (.scr): the fixed part of one program's screen as the
// form display program copies it into the text planes, and the boxes it draws
// beneath them on the graphics planes. No header, little-endian, and a reader
// takes at most kMaxReadBytes: a short file leaves the initial values behind.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace formview {

inline constexpr int kFormCols = 80;
inline constexpr int kFormRows = 23;
inline constexpr int kFormCells = kFormCols * kFormRows;  // 1840
inline constexpr int kRows20Shown = 18;                  // rows 0-17 of a 20-line form
inline constexpr uint16_t kLineMode25 = 0x0016;         // any other value: 20 lines
inline constexpr uint16_t kLineMode20 = 0x0014;         // what the forms of 20 lines hold
inline constexpr int kBoxAreaBytes = 2701;               // room for 385 entries
inline constexpr size_t kFixedBytes = 5523;              // up to and with box_count
inline constexpr size_t kMaxReadBytes = 8224;            // 2 + 3680 + 1840 + 2702

inline constexpr uint16_t kBlankCell = 0x0020;
inline constexpr uint8_t kHiddenAttr = 0x20;  // initial attribute: a cell that is not shown
inline constexpr uint8_t kWhiteAttr = 0xE1;

enum FillKind : uint8_t { kSolid = 0, kChecker = 1, kSparseDots = 2, kOutline = 3 };

struct FormBox {
  uint8_t col1, row1, col2, row2;  // text cells, inclusive
  uint8_t line_color;              // 0-7: outline, and the drawing colour of a fill
  uint8_t fill_color;              // 0-7
  uint8_t fill_kind;               // FillKind
};
static_assert(sizeof(FormBox) == 7);

// Laid out exactly as the file, so that a file is read straight into it.
struct ScreenForm {
  uint16_t line_mode;
  uint16_t cell_codes[kFormCells];
  uint8_t cell_attributes[kFormCells];
  uint8_t box_count;
  FormBox form_box[kBoxAreaBytes / sizeof(FormBox)];
  uint8_t box_spare[kBoxAreaBytes % sizeof(FormBox)];

  // The display program's values before a file is read: a 25-line form of
  // blank cells that are not shown, and no boxes.
  static ScreenForm initial();

  // Reads a file image: at most kMaxReadBytes of it; what the bytes do not
  // reach keeps its previous value. Returns the number of bytes taken.
  size_t read(std::span<const uint8_t> bytes);
  // The file image: 5523 + 7 x box_count bytes.
  std::vector<uint8_t> write() const;

  bool is_25_line() const { return line_mode == kLineMode25; }
  int shown_rows() const { return is_25_line() ? kFormRows : kRows20Shown; }
  int shown_cells() const { return shown_rows() * kFormCols; }
  uint16_t& code(int col, int row) { return cell_codes[row * kFormCols + col]; }
  uint16_t code(int col, int row) const { return cell_codes[row * kFormCols + col]; }
  uint8_t& attr(int col, int row) { return cell_attributes[row * kFormCols + col]; }
  uint8_t attr(int col, int row) const { return cell_attributes[row * kFormCols + col]; }

  uint8_t* bytes() { return reinterpret_cast<uint8_t*>(this); }
  const uint8_t* bytes() const { return reinterpret_cast<const uint8_t*>(this); }
};
static_assert(std::endian::native == std::endian::little, "the file is read in place");
static_assert(offsetof(ScreenForm, cell_codes) == 2);
static_assert(offsetof(ScreenForm, cell_attributes) == 3682);
static_assert(offsetof(ScreenForm, box_count) == 5522);
static_assert(offsetof(ScreenForm, form_box) == 5523);
static_assert(sizeof(ScreenForm) == kMaxReadBytes);

// The two cells of a double-byte character of JIS code (j1, j2), as the
// character plane holds them.
struct CellPair {
  uint16_t left, right;
};
constexpr CellPair cells_of_jis(uint16_t jis) {
  const uint16_t j1 = uint16_t(jis >> 8), j2 = uint16_t(jis & 0xFF);
  const uint16_t lo = uint16_t((j1 - 0x20) & 0xFF);
  return {uint16_t(j2 << 8 | lo), uint16_t(j2 << 8 | ((lo + 0x80) & 0xFF))};
}

}  // namespace formview
