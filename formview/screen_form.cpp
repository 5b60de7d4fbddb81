/*
 * Sets a form's starting values and copies file images in and out byte for byte, the struct's own
 * memory being the image.
 */
#include "formview/screen_form.h"

#include <algorithm>
#include <cstring>

namespace formview {

ScreenForm ScreenForm::initial() {
  ScreenForm f{};
  f.line_mode = kLineMode25;
  std::fill(std::begin(f.cell_codes), std::end(f.cell_codes), kBlankCell);
  std::fill(std::begin(f.cell_attributes), std::end(f.cell_attributes), kHiddenAttr);
  f.box_count = 0;
  return f;
}

size_t ScreenForm::read(std::span<const uint8_t> in) {
  const size_t n = std::min(in.size(), kMaxReadBytes);
  if (n) std::memcpy(bytes(), in.data(), n);
  return n;
}

std::vector<uint8_t> ScreenForm::write() const {
  // Unused box entries are left out: two boxes give 5523 + 14 = 5537 bytes.
  const size_t n = kFixedBytes + sizeof(FormBox) * box_count;
  return std::vector<uint8_t>(bytes(), bytes() + n);
}

}  // namespace formview
