/*
 * Shows file errors on the message row, remembering the last for redisplay, and reads or writes
 * files holding one decimal number.
 */
#include "records/file_msg.h"

#include <cstdio>
#include <cstring>

#include "console/mjinl.h"
#include "pc98/dos.h"

namespace records {

namespace dos = pc98::dos;

namespace {
const char* g_last = nullptr;
}

void file_error(const char* text) {
  mjinl::beep(3);
  mjinl::print(1, mjinl::kMessageRow, text, 40);
  // Only the pointer is kept, so the text must stay valid until cleared or replaced.
  g_last = text;
}

const char* last_file_error() { return g_last; }
void clear_file_error() { g_last = nullptr; }

DecimalFile read_decimal_file(const char* name, int max_chars) {
  DecimalFile got;
  dos::File* fp = dos::fopen(name, "r");
  if (fp == nullptr) {
    got.not_found = dos::last_error() == dos::kFileNotFound;
    return got;
  }
  got.opened = true;
  char text[16] = {};
  // Leaves room for the NUL: a max_chars of 20 becomes 15, and fgets gets 16.
  if (max_chars > int(sizeof text) - 1) max_chars = int(sizeof text) - 1;
  if (dos::fgets(text, max_chars + 1, fp) == nullptr) text[0] = 0;
  dos::fclose(fp);
  got.value = mjinl::leading_number(text);
  const char* digits = text + std::strspn(text, " ");
  if (*digits == '+' || *digits == '-') ++digits;
  // Tells a stored 0 from text without a number, such as an empty file or a lone "-".
  got.number = *digits >= '0' && *digits <= '9';
  return got;
}

bool write_decimal_file(const char* name, int32_t n) {
  dos::File* fp = dos::fopen(name, "w");
  if (fp == nullptr) return false;
  char text[16];
  int len = std::snprintf(text, sizeof text, "%ld", long(n));
  bool ok = dos::fwrite(text, 1, size_t(len), fp) == size_t(len);
  // fclose stands before && so that the file is closed even after a short write.
  ok = dos::fclose(fp) == 0 && ok;
  return ok;
}

}  // namespace records
