// VESKO080: the measurement entry (menu number 8).
#include "console/input_loop.h"
#include "console/mjinl.h"
#include "pc98/charset.h"
#include "pc98/dos.h"
#include "pc98/keyboard.h"
#include "pc98/runtime.h"
#include "records/loaders.h"
#include "records/main_entry.h"

namespace dos = pc98::dos;

// Boots the runtime, takes two work buffers, has a child program draw the form, then loads the
// tables and hands control to the entry until it ends. Both ways out go through owari and return
// 1.
int main(int argc, char** argv) {
  pc98::boot(argc, argv, "VESKO080");
  mjinl::p = dos::farmalloc(4000);
  mjinl::p2 = dos::farmalloc(4000);
  if (mjinl::p == nullptr || mjinl::p2 == nullptr) {
    mjinl::print(1, mjinl::kMessageRow, pc98::sj("メモリーが足りません"), 40);
    while (pc98::kbd_wait() != '\r') {
    }
    mjinl::owari();
    return 1;
  }
  dos::system("vesko005 vesko080.scr");
  mjinl::taihi();

  records::setu_read_file();
  records::patient_count = records::ix_read(records::entry::field_tbl);
  // With no patients this load is skipped, yet the entry still starts.
  if (records::patient_count != 0) records::read_file();

  records::entry::nyuryoku();
  mjinl::owari();
  return 1;
}
