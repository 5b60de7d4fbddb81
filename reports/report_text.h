// Texts of the fixed-width record fields as the printouts take them: every
// field copied into a text of its own that always ends with a NUL (a full
// field carries none), cut where a printout cuts it, and read as a number.
#pragma once

#include <cstddef>
#include <cstdint>

#include "pc98/charset.h"

namespace reports {

// The length of the text in field (at most width bytes, up to its first
// NUL) cut to at most n bytes without dividing a double-byte character: a
// character whose second byte would fall behind the cut is left out whole,
// and so is a lead byte right before the NUL (a damaged text), which the
// printer would pair with the next byte it gets.
inline size_t cut_length(const char* field, size_t width, size_t n) {
  size_t limit = n < width ? n : width;
  size_t i = 0;
  while (i < limit && field[i] != 0) {
    size_t len = pc98::sjis_lead(uint8_t(field[i])) ? 2 : 1;
    if (i + len > limit || (len == 2 && field[i + 1] == 0)) break;
    i += len;
  }
  return i;
}

// The field as a text of at most n bytes (cut as above) and a NUL, into out
// of N bytes (N > n).
template <size_t N>
struct FieldText {
  char s[N] = {};
  FieldText(const char* field, size_t width, size_t n = N - 1) {
    size_t len = cut_length(field, width, n < N - 1 ? n : N - 1);
    for (size_t i = 0; i < len; ++i) s[i] = field[i];
    s[len] = 0;
  }
  operator const char*() const { return s; }
};

// A record field as a text: whole, or cut to n bytes.
template <size_t W>
FieldText<W + 1> field_text(const char (&field)[W]) {
  return FieldText<W + 1>(field, W);
}
template <size_t W>
FieldText<W + 1> cut_text(const char (&field)[W], size_t n) {
  return FieldText<W + 1>(field, W, n);
}

// The decimal value of a text field: leading blanks (and nothing else)
// skipped, a sign, digits up to the first other character; a blank or empty
// field gives 0.
int decimal_value(const char* field, size_t width);

}  // namespace reports
