/*
 * Reads and sets key definitions through interrupt 0xDC, both ways through one shared buffer, and
 * packs a definition into a fixed slot.
 */
#include "shell/keytable.h"

#include <cstring>

#include "pc98/bios.h"
#include "pc98/dos.h"
#include "pc98/machine.h"

namespace shell {

namespace {

constexpr uint16_t kServiceBufOff = 0x0000;

uint8_t* service_buf(uint16_t* seg) {
  *seg = pc98::dos::data_segment();
  return pc98::mem().span(*seg, kServiceBufOff, kServiceBufBytes);
}

void call_service(uint8_t function, int k, uint16_t seg) {
  pc98::Regs r;
  r.ax = uint16_t(k);
  r.cx = function;
  r.ds = seg;
  r.dx = kServiceBufOff;
  pc98::int86(0xDC, r);
}

}  // namespace

void read_key(int k, uint8_t* out) {
  uint16_t seg = 0;
  uint8_t* buf = service_buf(&seg);
  // Clears what an earlier call left in the shared buffer.
  std::memset(buf, 0, kServiceBufBytes);
  call_service(0x0C, k, seg);
  std::memcpy(out, buf, kServiceBufBytes);
}

void set_key(int k, const uint8_t* def) {
  uint16_t seg = 0;
  uint8_t* buf = service_buf(&seg);
  std::memset(buf, 0, kServiceBufBytes);
  // At most kServiceBufBytes - 1 bytes are copied, so the cleared last byte still ends the text.
  std::memcpy(buf, def, strnlen(reinterpret_cast<const char*>(def), kServiceBufBytes - 1));
  call_service(0x0D, k, seg);
}

void to_slot(const uint8_t* def, size_t def_bytes, uint8_t* slot) {
  std::memset(slot, 0, kSlotBytes);
  // Stops one byte short of the slot, which keeps a closing NUL.
  size_t n = 0;
  while (n < def_bytes && n < kSlotBytes - 1 && def[n] != 0) ++n;
  std::memcpy(slot, def, n);
}

}  // namespace shell
