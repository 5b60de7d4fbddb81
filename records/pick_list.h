// The six-row pick list in the upper right of the screen (columns 51-78,
// rows 1-8: two header rows, six entry rows), opened at the nearest code
// when a typed code is not found. The registry's patient and code-table
// lookups, the measurement entry, the chart programs and the table printer
// all open it; what differs between them is told by PickListStyle and by
// what the caller does with the result.
#pragma once

#include <cstddef>
#include <cstdint>

namespace records {

inline constexpr int kListColumn = 51;
inline constexpr int kListRows = 6;

// The records listed: count records of rec_size bytes from base, each with
// its 4-character code at offset 0 and a name of at most 16 bytes at
// name_offset.
struct PickTable {
  const void* base;
  size_t rec_size;
  size_t name_offset;
  int32_t count;
};

struct PickListStyle {
  int column, row;     // the code field: marker and key read
  const char* marker;  // shown over the field while the list is open
  int marker_len;
  const char* header1;  // the two header rows, 24 bytes each
  const char* header2;
  bool esc_selects;  // ESC takes the highlighted record like RETURN
};

// Header texts: the patient list, whose second row names ESC, and the
// code-table lists (also the second row of the lists that cannot be left
// without a choice).
const char* patient_header1();
const char* patient_header2();
const char* code_header1();
const char* code_header2();

// The marker of the patient lists and of the code-table lists.
const char* patient_marker();  // " 選択中", 8 bytes
inline constexpr const char* kCodeMarker = "    ";

// The text of entry row `index`: " [" code "] " name (at most 28 bytes and
// a NUL into out).
void list_row_text(const PickTable& t, int32_t index, char* out);

struct PickState {
  int32_t top;  // table index on the first entry row
  int row;      // highlighted entry row, 0-5
};
// Moves the list by one key of the list (an exit code of mjin); false for a
// key that closes it (RETURN, ESC).
bool list_key(PickState& s, int key, int32_t n);

struct PickResult {
  int32_t index;  // the highlighted record when the list was closed
  bool escaped;   // closed by ESC in a list where ESC does not select
};

// Opens the list at table index `start` (0 <= start < count) and runs it
// until RETURN or ESC. The window and the marker stay on the screen: the
// caller closes them (restoring the saved screen, or win_cls2).
PickResult pick_list(const PickTable& t, const PickListStyle& style, int32_t start);

}  // namespace records
