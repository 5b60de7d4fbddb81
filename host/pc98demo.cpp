// A small program of the machine's own: shows a line and waits at a field,
// echoing what is typed, until ESC or f-5 (FFh 66h as the suite defines it,
// or whatever f-5's definition holds at the moment).
#include <cstring>

#include "pc98/charset.h"
#include "pc98/console.h"
#include "pc98/keyboard.h"
#include "pc98/machine.h"
#include "pc98/runtime.h"

int main(int argc, char** argv) {
  pc98::boot(argc, argv, "pc98demo");
  pc98::con_write("\x1b*", 2);
  const char* title = pc98::sj("PC-98 デモ: 文字を打つと表示します。ESC か f・5 で終わります。");
  pc98::con_write(title, std::strlen(title));
  pc98::con_write("\x1b=\x22\x20> ", 6);  // the field on row 2
  // The bytes typed so far that may still become f-5's definition.
  unsigned char held[pc98::kKeyDefBytes];
  size_t nheld = 0;
  for (;;) {
    int c = pc98::kbd_poll();
    if (c < 0) continue;
    if (c == 0x1B) break;
    const uint8_t* f5 = pc98::st().keydefs[5];
    const size_t f5len = strnlen(reinterpret_cast<const char*>(f5), pc98::kKeyDefBytes - 1);
    held[nheld++] = uint8_t(c);
    const bool suite_f5 = nheld == 2 && held[0] == 0xFF && held[1] == 0x66;
    const bool own_f5 = f5len > 0 && nheld == f5len && std::memcmp(held, f5, f5len) == 0;
    if (suite_f5 || own_f5) break;
    const bool prefix = (nheld < 2 && held[0] == 0xFF) ||
                        (f5len > 0 && nheld < f5len && std::memcmp(held, f5, nheld) == 0);
    if (prefix) continue;
    for (size_t i = 0; i < nheld; ++i) pc98::con_out(held[i]);
    nheld = 0;
  }
  pc98::con_write("\r\n", 2);
  return 0;
}
