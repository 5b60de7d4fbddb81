// VESKO101, the screen hard copy: draws text rows 0-19 into the graphics
// planes through the firmware graphics, then prints the whole 640 x 400
// graphics screen as a 16-dot bit image straight through the printer port,
// feeds the paper out through "PRN" and clears the caption band.
#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <span>

#include "pc98/printer.h"

namespace hardcopy {

// Printer interface ports.
inline constexpr uint16_t kPrinterData = 0x40;
inline constexpr uint16_t kPrinterStatus = 0x42;  // bit 2: ready for a byte
inline constexpr uint16_t kPrinterControl = 0x46;  // 0Eh then 0Fh: one strobe
inline constexpr uint8_t kPrinterReady = 0x04;
// How long one byte may wait for the printer to become ready before the
// hard copy gives up with its printer error: the machine's not-ready limit.
inline constexpr std::chrono::seconds kPrinterWait = pc98::printer::kNotReadyLimit;

// Text rows 0-19 of the character plane.
inline constexpr int kTextCells = 1600;
// Text row 19 of the 20-line screen: scan lines 380-399.
inline constexpr int kCaptionFirstLine = 380;
inline constexpr int kBands = 25;
inline constexpr int kBlocks = 40;

// One 16 x 16 dot block: scan-line words before d_henkan, column words after.
extern std::array<uint16_t, 16> band_columns;

void g_henkan();
void d_lputc(uint8_t b);
void d_lputs(const char* s);
// ESC "I", the count text, then the first count words (low byte first).
void dot16(std::span<const uint16_t> words, const char* count);
void d_henkan();

// The program (its main routine after start-up).
void vesko101();

}  // namespace hardcopy
