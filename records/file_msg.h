// File errors on the message row, and the small file readers the patient
// programs share.
#pragma once

#include <cstdint>

namespace records {

// Three bells and the text at (1, 18), at most 40 bytes, in the current
// colour. The text is kept until clear_file_error(), so that a program that
// restores its saved screen right after an action can show it again.
void file_error(const char* text);
const char* last_file_error();  // nullptr when none since the last clear
void clear_file_error();

// What a file holding one decimal number gave.
struct DecimalFile {
  bool opened = false;
  bool not_found = false;  // not opened because it does not exist at all
  bool number = false;     // its text begins with a number: blanks, a sign, digits
  int32_t value = 0;       // that number (mjinl::leading_number); 0 when none
};

// Opens `name` as text ("r") and reads at most `max_chars` characters as a
// decimal number.
DecimalFile read_decimal_file(const char* name, int max_chars);

// Writes n as decimal digits without a line end ("w"): false when the file
// cannot be opened or the write or the close fails.
bool write_decimal_file(const char* name, int32_t n);

}  // namespace records
