// Software interrupts and I/O ports of the machine: the one way the suite's
// programs reach the firmware (graphics, CRT, key definitions), the DOS
// vector services and the kana-kanji front ends.
#pragma once

#include <cstdint>

namespace pc98 {
struct MachineState;

struct Regs {
  uint16_t ax = 0, bx = 0, cx = 0, dx = 0, si = 0, di = 0, bp = 0, ds = 0, es = 0;
  uint16_t flags = 0;  // bit 0 carry: set by a service that failed
  uint8_t al() const { return uint8_t(ax); }
  uint8_t ah() const { return uint8_t(ax >> 8); }
  uint8_t cl() const { return uint8_t(cx); }
  void set_ah(uint8_t v) { ax = uint16_t((ax & 0x00FF) | v << 8); }
  void set_al(uint8_t v) { ax = uint16_t((ax & 0xFF00) | v); }
};

// Calls interrupt n. What runs is decided as on the real machine by the
// vector in the interrupt table (segment 0, 4 x n): a vector that points at a
// firmware routine's entry runs that routine, a vector that points at an
// interrupt return (CFh) does nothing, anything else does nothing either.
// Interrupts the machine serves itself (18h CRT, DCh key definitions, 21h
// where a caller uses it, 6Fh/70h front-end calls) are handled here too.
void int86(uint8_t n, Regs& r);

// Handler table for firmware routines: the graphics layer registers the
// routines behind the firmware entry table at F990h:0006h (entries 0-15 for
// interrupts A0h-AFh, entry 16 for CEh).
using FirmwareRoutine = void (*)(Regs& r);
void register_firmware(int entry, FirmwareRoutine fn);
// Offset (in segment F990h) at which the entry of firmware routine k begins.
uint16_t firmware_entry_offset(int k);
// A documented interrupt return in the machine's ROM that stays valid for the
// whole run (for do-nothing vectors such as C5h).
inline constexpr uint16_t kIretSeg = 0xFD80;
inline constexpr uint16_t kIretOff = 0x0000;

// The CRT service's character-generator read (interrupt 18h, AH = 14h): the
// graphics layer registers it; the dispatch of interrupt 18h calls it.
using CgReader = void (*)(Regs& r);
void register_cg_reader(CgReader fn);

// Kana-kanji front end as a program's probe finds it: the first bytes
// (offsets 3-7) of the handler that vector 6Fh points at. None is the
// default; the host installs another one for a run (tests, --fep).
enum class FrontEnd : uint8_t { None = 0, Atok5 = 1, AtokOther = 2 };
void install_frontend(MachineState& s, FrontEnd kind);
// Where the front-end handler lies in the machine's ROM.
inline constexpr uint16_t kFepHandlerSeg = 0xFD80;
inline constexpr uint16_t kFepHandlerOff = 0x0010;

// The ROM part of a fresh machine: the interrupt return, the firmware's
// entry table, the front-end handler and the default interrupt vectors
// (every vector at the interrupt return, 6Fh at the front-end handler).
void bios_init_state(MachineState& s);

// I/O ports (printer data 40h, status 42h, strobe 46h).
uint8_t inp(uint16_t port);
void outp(uint16_t port, uint8_t value);
using PortIn = uint8_t (*)(uint16_t port);
using PortOut = void (*)(uint16_t port, uint8_t value);
void register_ports(PortIn in, PortOut out);

}  // namespace pc98
