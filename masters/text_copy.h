// Copies between the editors' field texts and the fixed-width fields of the
// master records. A record field need not hold a NUL; a text always does.
#pragma once

#include <cstddef>

namespace masters {

// Record field into a text: the bytes up to the field's first NUL (at most
// its width, and at most size - 1), then a NUL.
inline void text_from_field(char* text, size_t size, const char* field, size_t width) {
  size_t n = 0;
  while (n < width && n + 1 < size && field[n] != 0) {
    text[n] = field[n];
    ++n;
  }
  text[n] = 0;
}

// Text into a record field, up to and including its NUL, at most width
// bytes; the bytes behind the NUL keep what the record held.
inline void text_to_field(char* field, size_t width, const char* text) {
  for (size_t n = 0; n < width; ++n) {
    field[n] = text[n];
    if (text[n] == 0) break;
  }
}

// count bytes of src, stopping at a NUL, the rest of the count NUL-filled.
inline void copy_fill(char* dst, const char* src, size_t count) {
  size_t n = 0;
  for (; n < count && src[n] != 0; ++n) dst[n] = src[n];
  for (; n < count; ++n) dst[n] = 0;
}

}  // namespace masters
