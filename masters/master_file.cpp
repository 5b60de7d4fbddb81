/*
 * Blocks saves after an incomplete load: the first byte of UnreadFile's message alone decides, so
 * clear lifts the block and keep_unread sets it.
 */
#include "masters/master_file.h"

#include <cstdio>

#include "console/mjinl.h"

namespace masters {

namespace dos = pc98::dos;

void file_msg(const char* text) {
  mjinl::beep(3);
  mjinl::cmt_cls();
  mjinl::print(1, mjinl::kMessageRow, text, 40);
}

bool exists_unopened() { return dos::last_error() != dos::kFileNotFound; }

RecordRead read_record(dos::File* fp, long offset, void* dest, size_t size) {
  if (dos::fseek(fp, offset, SEEK_SET) != 0) return RecordRead::kFailed;
  if (dos::fread(dest, size, 1, fp) == 1) return RecordRead::kWhole;
  // A record cut short, say 20 of 28 bytes, also ends as kEnd, and dest may hold part of it.
  return dos::ferror(fp) ? RecordRead::kFailed : RecordRead::kEnd;
}

void clear(UnreadFile& u) { u.message[0] = 0; }

void keep_unread(UnreadFile& u, const char* message) {
  // Cut to 63 bytes; an empty message would block nothing.
  std::snprintf(u.message, sizeof u.message, "%s", message);
}

bool refuse_save(const UnreadFile& u) {
  if (u.message[0] == 0) return false;
  file_msg(u.message);
  return true;
}

}  // namespace masters
