// VESKO005, the form display program: clears the text and graphics screens,
// reads one screen form file named on its command line, switches to the
// form's line mode and draws its boxes, text and attributes. It always ends
// normally; a file error is shown in red and confirmed with a key.
#pragma once

#include <cstdint>

#include "formview/screen_form.h"

namespace formview::vesko005 {

struct FarAddr {
  uint16_t seg, off;
};

// The data area that the firmware graphics routines get as their work area
// (the program's own data segment), and the blocks at its start.
inline constexpr uint16_t kSetupBlock = 0;   // 03h 00h FFh FFh
inline constexpr uint16_t kBoxBlock = 4;     // 18 bytes
inline constexpr uint16_t kTilePointers = 22;  // 24 offsets
inline constexpr uint16_t kTileTable = 70;   // 24 tiles of 6 bytes
inline constexpr int kTileCount = 24;
inline constexpr int kTileBytes = 6;
inline constexpr uint32_t kWorkAreaBytes = 5120;

// Box block fields (offsets within the block).
inline constexpr uint16_t kBoxX1 = 0, kBoxY1 = 2, kBoxX2 = 4, kBoxY2 = 6;
inline constexpr uint16_t kBoxColor = 8, kBoxDrawCode = 9, kBoxStyle = 10;
inline constexpr uint16_t kBoxTileLen = 13, kBoxTileOff = 14, kBoxTileSeg = 16;
inline constexpr uint8_t kDrawOutline = 1, kDrawFilled = 2;
inline constexpr uint8_t kStylePlain = 0, kStyleTile = 2;

inline constexpr int kNameBufBytes = 94;  // name, blank, NUL, "$"
inline constexpr int kMaxNameChars = kNameBufBytes - 3;

// Byte j (0-5) of tile k of the display program's table.
uint8_t tile_byte(int k, int j);

// The routines of the program. form_start gets the command tail as DOS gave
// it (" name"); the other routines work on the program's globals.
void form_start(const char* command_tail);
void load_screen_form();
void draw_form_boxes();
void draw_form_box(const FormBox& box);
void put_form_text();
// Where interrupt C5h is pointed: a do-nothing handler that stays valid after
// the program has ended.
FarAddr iret_stub();

// The form as the program read it (tests look at it after a run).
const ScreenForm& form();
const char* name_buffer();

}  // namespace formview::vesko005
