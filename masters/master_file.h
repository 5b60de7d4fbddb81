// What the joint-motion and code-table editors share about their master
// file: its messages, the reading of one record, and the rule that a save
// never writes over stored records that the load could not read.
#pragma once

#include <cstddef>

#include "pc98/dos.h"

namespace masters {

// A file message: three bells and the text at (1, 18), at most 40 bytes;
// nothing of a longer message before it stays.
void file_msg(const char* text);

// After an open that failed: true unless the file is simply not there, so
// that a file that exists but cannot be opened counts as stored.
bool exists_unopened();

// How the read of one record ended: read whole, at the end of the file
// (a file that ends early, which a save puts right), or failed (a seek or
// read error: what the file holds there is unknown).
enum class RecordRead { kWhole, kEnd, kFailed };
RecordRead read_record(pc98::dos::File* fp, long offset, void* dest, size_t size);

// The load's message when it left stored records unread; a save then
// repeats it instead of writing. Empty while a save may write.
struct UnreadFile {
  char message[64];
};
void clear(UnreadFile& u);
void keep_unread(UnreadFile& u, const char* message);
// True, with the load's message shown again, when the save must not write.
bool refuse_save(const UnreadFile& u);

}  // namespace masters
