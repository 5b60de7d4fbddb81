// The key-definition save file VESKO001.dat and the codes the 31 special
// keys send after FFh during a run; shared by the start and closing programs
// and by the host, which gives a run that starts without loader the same.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "pc98/state.h"

namespace shell {

inline constexpr int kSlots = 33;       // slot 0 and slot 32 stay zero
inline constexpr int kSlotBytes = 16;

struct FunctionKeyTable {
  uint8_t key_slot[kSlots][kSlotBytes];
};
static_assert(sizeof(FunctionKeyTable) == 528, "VESKO001.dat is 33 slots of 16 bytes");
static_assert(pc98::kKeyCount == 31);

inline constexpr const char* kSaveFile = "vesko001.dat";

// key_codes[k]: the code key number k sends after FFh during the run.
inline constexpr uint8_t key_codes[pc98::kKeyCount + 1] = {
    0x00,
    0x62, 0x63, 0x64, 0x65, 0x66, 0x67, 0x68, 0x69, 0x6A, 0x6B,  // f-1 .. f-10
    0x6C, 0x6D, 0x6E, 0x6F, 0x70, 0x71, 0x72, 0x73, 0x74, 0x75,  // SHIFT+f-1 .. f-10
    0x36, 0x37, 0x38, 0x39, 0x3A, 0x3B, 0x3C, 0x3D, 0x3E, 0x3F,  // ROLL UP .. HELP
    0x40,                                                        // SHIFT+HOME/CLR
};

// The definition key k has during the run: FFh, its code, NUL.
inline constexpr std::array<uint8_t, 3> run_definition(int k) { return {0xFF, key_codes[k], 0x00}; }

// The key-definition service (interrupt DCh) works on a buffer in the
// program's data segment.
inline constexpr int kServiceBufBytes = 20;

// Reads the definition of key k into out (kServiceBufBytes bytes).
void read_key(int k, uint8_t* out);
// Sets the definition of key k from a NUL-terminated string of at most
// kServiceBufBytes bytes.
void set_key(int k, const uint8_t* def);
// Copies a definition into a slot: up to and including its NUL, cut to 15
// bytes and a NUL when it has none in time; the rest of the slot is zero.
void to_slot(const uint8_t* def, size_t def_bytes, uint8_t* slot);

}  // namespace shell
