// Pictures of the machine: the composite screen as the PC-98 showed it, and
// what came out of its printer.
#pragma once

#include <cstdint>
#include <string>

namespace pc98 {
struct MachineState;

// The composite screen as 640 x 400 RGB triplets (what the screenshot holds).
void render_screen(const MachineState& s, uint8_t* rgb);

// 640 x 400 PNG of the text screen over the graphics planes.
bool write_screenshot(const MachineState& s, const std::string& png_path, std::string* error);

// Turns a printer file into text pages and PNG pages in outdir (split at form
// feeds) and bit images into PNG; *summary tells what was made and skipped.
bool print_view(const std::string& printer_file, const std::string& outdir, std::string* summary);

}  // namespace pc98
