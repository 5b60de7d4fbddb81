// Software interrupts and I/O ports. The machine's own services (CRT,
// key definitions, the console side of DOS, the front ends) are served here
// directly; every other interrupt goes where its vector points, as on the
// real machine: into a registered firmware routine, or nowhere.
#include "pc98/bios.h"

#include <cstring>

#include "pc98/console.h"
#include "pc98/dos.h"
#include "pc98/keyboard.h"
#include "pc98/machine.h"
#include "pc98/state.h"

namespace pc98 {

namespace {

constexpr int kFirmwareEntries = 17;  // A0h-AFh, then CEh
constexpr uint16_t kFirmwareTableOff = 0x0006;
constexpr uint16_t kFirmwareCodeOff = 0x0100;  // entry points, 10h apart
constexpr uint8_t kIret = 0xCF;
constexpr uint8_t kNop = 0x90;
constexpr uint16_t kZeroFlag = 0x0040;
constexpr uint16_t kCarryFlag = 0x0001;

FirmwareRoutine g_firmware[kFirmwareEntries] = {};
CgReader g_cg_reader = nullptr;
PortIn g_port_in = nullptr;
PortOut g_port_out = nullptr;

uint32_t lin(uint16_t seg, uint16_t off) { return Memory::linear(seg, off); }

void put_word(MachineState& s, uint32_t a, uint16_t v) {
  s.mem[a & (kMemSize - 1)] = uint8_t(v);
  s.mem[(a + 1) & (kMemSize - 1)] = uint8_t(v >> 8);
}

void set_vector_in(MachineState& s, uint8_t n, uint16_t seg, uint16_t off) {
  put_word(s, 4u * n, off);
  put_word(s, 4u * n + 2, seg);
}

void shown() { touch(); }

// Interrupt 18h: the CRT service, as far as the suite uses it.
void crt(MachineState& s, Regs& r) {
  switch (r.ah()) {
    case 0x10:  // cursor blink: AL = 0 blinking, 1 steady
      s.con.cursor_blink = r.al() == 0 ? 1 : 0;
      shown();
      break;
    case 0x11:
      s.con.cursor_visible = 1;
      shown();
      break;
    case 0x12:
      s.con.cursor_visible = 0;
      shown();
      break;
    case 0x14:  // character-generator read
      if (g_cg_reader) g_cg_reader(r);
      break;
    default:
      break;
  }
}

// Interrupt DCh: read (CL = 0Ch) or set (CL = 0Dh) the definition of special
// key AX (1-31) through the buffer at DS:DX. A read fills 16 bytes: the
// definition, its NUL and zeros. A set takes at most 15 bytes up to the NUL
// and cuts a longer string there.
void key_definition(MachineState& s, Regs& r) {
  if (r.ax < 1 || r.ax > kKeyCount) return;
  uint8_t* def = s.keydefs[r.ax];
  Memory& m = mem();
  if (r.cl() == 0x0C) {
    for (int i = 0; i < kKeyDefBytes; ++i) m.wb(r.ds, uint16_t(r.dx + i), def[i]);
  } else if (r.cl() == 0x0D) {
    uint8_t next[kKeyDefBytes] = {};
    for (int i = 0; i < kKeyDefBytes - 1; ++i) {
      uint8_t b = m.rb(r.ds, uint16_t(r.dx + i));
      if (b == 0) break;
      next[i] = b;
    }
    std::memcpy(def, next, sizeof next);
  }
}

// Interrupts 6Fh (ATOK: AH = 01h on, 0Bh off) and 70h (VJE: AX = 0102h on,
// 0100h off): every call is counted and the first 256 are logged.
void front_end(MachineState& s, uint8_t n, Regs& r) {
  FrontEndState& f = s.fep;
  if (f.call_count < sizeof f.calls / sizeof f.calls[0]) f.calls[f.call_count] = {n, 0, r.ax};
  if (f.call_count < UINT32_MAX) ++f.call_count;
  if (n == 0x6F) {
    if (r.ah() == 0x01) f.on = 1;
    if (r.ah() == 0x0B) f.on = 0;
  } else {
    if (r.ax == 0x0102) f.on = 1;
    if (r.ax == 0x0100) f.on = 0;
  }
  shown();
}

// Interrupt 21h: the console and vector services of DOS and its end.
void dos_call(Regs& r) {
  Memory& m = mem();
  switch (r.ah()) {
    case 0x02:
      con_out(uint8_t(r.dx));
      break;
    case 0x06:
      if (uint8_t(r.dx) == 0xFF) {
        int b = kbd_poll();
        r.set_al(b < 0 ? 0 : uint8_t(b));
        r.flags = uint16_t(b < 0 ? (r.flags | kZeroFlag) : (r.flags & ~kZeroFlag));
      } else {
        con_out(uint8_t(r.dx));
      }
      break;
    case 0x07:
    case 0x08:
      r.set_al(kbd_wait());
      break;
    case 0x09: {  // up to the '$', within the segment
      for (uint32_t i = 0; i < 0x10000; ++i) {
        uint8_t b = m.rb(r.ds, uint16_t(r.dx + i));
        if (b == '$') break;
        con_out(b);
      }
      break;
    }
    case 0x0A: {  // buffer: maximum, count, then the line and its CR
      uint8_t max = m.rb(r.ds, r.dx);
      if (max == 0) break;
      char line[256];
      size_t n = kbd_read_line(line, size_t(max - 1));
      m.wb(r.ds, uint16_t(r.dx + 1), uint8_t(n));
      for (size_t i = 0; i < n; ++i) m.wb(r.ds, uint16_t(r.dx + 2 + i), uint8_t(line[i]));
      m.wb(r.ds, uint16_t(r.dx + 2 + n), 0x0D);
      break;
    }
    case 0x25:
      dos::set_vector(r.al(), r.ds, r.dx);
      break;
    case 0x35: {
      uint16_t seg = 0, off = 0;
      dos::get_vector(r.al(), &seg, &off);
      r.es = seg;
      r.bx = off;
      break;
    }
    case 0x4C:
      dos::exit(r.al());
    default:
      r.ax = 1;  // invalid function
      r.flags |= kCarryFlag;
      break;
  }
}

}  // namespace

uint16_t firmware_entry_offset(int k) { return uint16_t(kFirmwareCodeOff + 0x10 * k); }

void register_firmware(int entry, FirmwareRoutine fn) {
  if (entry >= 0 && entry < kFirmwareEntries) g_firmware[entry] = fn;
}

void register_cg_reader(CgReader fn) { g_cg_reader = fn; }

void int86(uint8_t n, Regs& r) {
  Machine* m = current();
  if (!m) return;
  MachineState& s = m->state();
  switch (n) {
    case 0x18: crt(s, r); return;
    case 0x21: dos_call(r); return;
    case 0x29: con_out(r.al()); return;
    case 0x6F:
    case 0x70: front_end(s, n, r); return;
    case 0xDC: key_definition(s, r); return;
    default: break;
  }
  uint16_t off = m->mem().rw(0, uint16_t(4 * n));
  uint16_t seg = m->mem().rw(0, uint16_t(4 * n + 2));
  if (seg != kFirmwareSeg) return;  // the interrupt return, or nothing of the machine's
  for (int k = 0; k < kFirmwareEntries; ++k) {
    if (off == firmware_entry_offset(k)) {
      if (g_firmware[k]) g_firmware[k](r);
      return;
    }
  }
}

void install_frontend(MachineState& s, FrontEnd kind) {
  static const char* const signature[] = {"\0\0\0\0\0", "ATOK5", "ATOK7"};
  int i = int(kind) <= 2 ? int(kind) : 0;
  std::memcpy(&s.mem[lin(kFepHandlerSeg, kFepHandlerOff + 3)], signature[i], 5);
  s.fep.signature = uint8_t(i);
}

void bios_init_state(MachineState& s) {
  s.mem[lin(kIretSeg, kIretOff)] = kIret;
  // The front-end handler: an interrupt return, two fillers, then the five
  // bytes a probe compares (none by default).
  uint32_t h = lin(kFepHandlerSeg, kFepHandlerOff);
  s.mem[h] = kIret;
  s.mem[h + 1] = kNop;
  s.mem[h + 2] = kNop;
  install_frontend(s, FrontEnd::None);
  // The firmware's entry table: entry k at F990h:0006h + 4k, the offset of
  // its routine first, then the segment; an interrupt return at each entry
  // point stands for the routine in memory.
  for (int k = 0; k < kFirmwareEntries; ++k) {
    uint16_t off = firmware_entry_offset(k);
    put_word(s, lin(kFirmwareSeg, uint16_t(kFirmwareTableOff + 4 * k)), off);
    put_word(s, lin(kFirmwareSeg, uint16_t(kFirmwareTableOff + 4 * k + 2)), kFirmwareSeg);
    s.mem[lin(kFirmwareSeg, off)] = kIret;
  }
  for (int n = 0; n < 256; ++n) set_vector_in(s, uint8_t(n), kIretSeg, kIretOff);
  set_vector_in(s, 0x6F, kFepHandlerSeg, kFepHandlerOff);
}

uint8_t inp(uint16_t port) {
  if (g_port_in) return g_port_in(port);
  return port == 0x42 ? 0x04 : 0x00;  // status: bit 2 set, the printer is ready
}

void outp(uint16_t port, uint8_t value) {
  if (g_port_out) g_port_out(port, value);
}

void register_ports(PortIn in, PortOut out) {
  g_port_in = in;
  g_port_out = out;
}

}  // namespace pc98
