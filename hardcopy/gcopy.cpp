#include "hardcopy/gcopy.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "hardcopy/lio.h"
#include "pc98/bios.h"
#include "pc98/charset.h"
#include "pc98/console.h"
#include "pc98/dos.h"
#include "pc98/keyboard.h"
#include "pc98/machine.h"
#include "pc98/state.h"

namespace hardcopy {

std::array<uint16_t, 16> band_columns{};

namespace {

pc98::dos::File* fp = nullptr;  // "PRN", open only for the feed out

constexpr uint16_t kPlanes[3] = {pc98::kGraphBlueSeg, pc98::kGraphRedSeg, pc98::kGraphGreenSeg};
constexpr int kLineBytes = pc98::kGraphWidth / 8;
constexpr int kTextColour = 4;  // shown as black through palette entry 4

void con(const char* s) { pc98::con_write(s, std::strlen(s)); }

// The printer error: the message at the top-left corner in the attribute
// the progress text set, then a line ended by RETURN (its text unused).
void printer_error() {
  con("\x1b[0;0H");
  con(pc98::sj("プリンター異常"));
  char line[128];
  pc98::kbd_read_line(line, sizeof line - 1);
}

bool ready() { return (pc98::inp(kPrinterStatus) & kPrinterReady) != 0; }

// A printer that stays busy is given kPrinterWait for each byte; one that
// never becomes ready ends the hard copy with the printer error instead of
// holding the program for ever.
void wait_ready() {
  if (ready()) return;
  const auto give_up = std::chrono::steady_clock::now() + kPrinterWait;
  for (int polls = 1; !ready(); ++polls) {
    if (std::chrono::steady_clock::now() >= give_up) {
      printer_error();
      pc98::dos::exit(0);
    }
    // A printer busy for a moment is polled at once; a longer wait sleeps
    // between the polls instead of spinning.
    if (polls > 1000) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

}  // namespace

void g_henkan() {
  ginit();
  palete(4, 0);
  screen(3, 0, 0, 1);
  auto& m = pc98::mem();
  for (int i = 0; i < kTextCells; ++i) {
    const uint16_t cell = m.rw(pc98::kTextCharSeg, uint16_t(2 * i));
    const uint8_t lo = uint8_t(cell), hi = uint8_t(cell >> 8);
    if (hi != 0) {
      // Placed by its right-half cell j: one dot left of the left cell,
      // two dots below the top of the 20-dot row.
      const int j = i + 1;
      kanji(j % 80 * 8 - 9, j / 80 * 20 + 2, uint16_t((lo + 0x20) << 8 | hi), kTextColour, 1, 2, 0);
      i = j;
    } else if (lo > 0x20) {
      ank(i % 80 * 8 + 6, i / 80 * 20 + 2, lo, kTextColour);
    }
  }
}

void d_lputc(uint8_t b) {
  wait_ready();
  pc98::outp(kPrinterData, b);
  pc98::outp(kPrinterControl, 0x0E);
  pc98::outp(kPrinterControl, 0x0F);
}

void d_lputs(const char* s) {
  for (; *s; ++s) d_lputc(uint8_t(*s));
}

void dot16(std::span<const uint16_t> words, const char* count) {
  d_lputc(0x1B);
  d_lputc('I');
  d_lputs(count);
  const size_t n = std::min<size_t>(size_t(std::max(std::atoi(count), 0)), words.size());
  for (size_t i = 0; i < n; ++i) {
    d_lputc(uint8_t(words[i]));
    d_lputc(uint8_t(words[i] >> 8));
  }
}

void d_henkan() {
  // Each scan line as a word with its leftmost dot in bit 15, the bottom
  // line first: the bit-matrix transpose below then leaves dot column x in
  // word x with the top line in bit 0.
  std::array<uint16_t, 16> a;
  for (int r = 0; r < 16; ++r) {
    const uint16_t w = band_columns[size_t(15 - r)];
    a[size_t(r)] = uint16_t(w << 8 | w >> 8);
  }
  for (unsigned j = 8, m = 0x00FF; j != 0; j >>= 1, m ^= m << j)
    for (unsigned k = 0; k < 16; k = (k + j + 1) & ~j) {
      const uint16_t t = uint16_t((a[k] ^ (a[k + j] >> j)) & m);
      a[k] = uint16_t(a[k] ^ t);
      a[k + j] = uint16_t(a[k + j] ^ (t << j));
    }
  band_columns = a;
}

void vesko101() {
  g_henkan();
  con("\x1b[5;47m");
  con("\x1b[20;1H");
  con(pc98::sj(" 印刷中 "));
  d_lputs("\033T16");
  con("\x1b[0;0H");
  d_lputs("\033D");
  auto& m = pc98::mem();
  for (int k = 0; k < kBands; ++k) {
    for (int b = 0; b < kBlocks; ++b) {
      for (int r = 0; r < 16; ++r) {
        const uint16_t off = uint16_t((16 * k + r) * kLineBytes + 2 * b);
        band_columns[size_t(r)] =
            uint16_t(m.rw(kPlanes[0], off) | m.rw(kPlanes[1], off) | m.rw(kPlanes[2], off));
      }
      d_henkan();
      dot16(band_columns, "0016");
    }
    d_lputc(0x0D);
    d_lputc(0x0A);
  }
  d_lputs("\033A");
  d_lputs("\033M");
  fp = pc98::dos::fopen("PRN", "w");
  if (!fp) {
    printer_error();
    return;
  }
  pc98::dos::fputs("\n\n\f", fp);
  pc98::dos::fflush(fp);
  pc98::dos::fclose(fp);
  fp = nullptr;
  for (int y = kCaptionFirstLine; y < pc98::kGraphHeight; ++y)
    for (uint16_t seg : kPlanes)
      for (int w = 0; w < kLineBytes / 2; ++w) m.ww(seg, uint16_t(y * kLineBytes + 2 * w), 0);
}

}  // namespace hardcopy
