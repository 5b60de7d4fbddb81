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

// Opens `name` as text ("r") and reads at most `max_chars` characters as a
// decimal number (mjinl::leading_number: blanks skipped, a sign, digits; 0
// when there are none).
// False when the file cannot be opened; `not_found` tells then whether it
// does not exist at all (rather than refusing the open).
bool read_decimal_file(const char* name, int max_chars, int32_t* value, bool* not_found = nullptr);

// Writes n as decimal digits without a line end ("w"): false when the file
// cannot be opened or the write or the close fails.
bool write_decimal_file(const char* name, int32_t n);

}  // namespace records
