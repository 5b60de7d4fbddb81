// Pictures of the machine: the composite screen as the PC-98 showed it, and
// what came out of its printer.
#pragma once

#include <cstdint>
#include <string>

namespace pc98 {
struct MachineState;

// The composite screen as 640 x 400 RGB triplets (what the screenshot holds).
void render_screen(const MachineState& s, uint8_t* rgb);

// The graphics beneath each text cell (80 x 25, row-major; rows of 16 dots
// in the 25-line mode, 20 in the 20-line mode, rows past the last line of the
// mode empty), as a terminal can show them: a colour that fills at least half
// of the cell's dots becomes its background; the cell's other lit dots are a
// braille pattern (each of its 2 x 4 dots stands for a quarter of the cell's
// width and height) in the commonest of their colours. Colours are after the
// palette; black is no colour. Nothing when the graphics screen is hidden.
struct CellGraphics {
  int8_t background;  // 1-7, or -1
  int8_t foreground;  // 1-7, or -1 when the pattern is empty
  char32_t pattern;   // U+2801-U+28FF, or 0
};
void graphics_cells(const MachineState& s, CellGraphics* cells);

// 640 x 400 PNG of the text screen over the graphics planes.
bool write_screenshot(const MachineState& s, const std::string& png_path, std::string* error);

// Turns a printer file into text pages and PNG pages in outdir (split at form
// feeds) and bit images into PNG; *summary tells what was made and skipped,
// *error what went wrong, one line each (into *summary when error is null).
// The page files of an earlier view in outdir go first, so that it holds
// this print alone; nothing else there is touched.
bool print_view(const std::string& printer_file, const std::string& outdir, std::string* summary,
                std::string* error = nullptr);

}  // namespace pc98
