#include "formview/vesko005.h"

#include <cstddef>
#include <cstring>

#include "pc98/bios.h"
#include "pc98/charset.h"
#include "pc98/console.h"
#include "pc98/dos.h"
#include "pc98/keyboard.h"
#include "pc98/machine.h"
#include "pc98/state.h"

namespace formview::vesko005 {

namespace {

constexpr uint8_t ESC = 0x1B;

// Program globals, set afresh by form_start as a program load would.
char name_buf[kNameBufBytes];
size_t name_len = 0;
bool name_too_long = false;
ScreenForm form_buf;
uint16_t attr_words[kFormCells];
int shown_cell_count = kFormCells;
uint16_t data_seg = 0;

// Form buffers as the four reads fill them (offsets into the file image).
constexpr uint16_t kReadLineMode = 2, kReadCells = 3680, kReadAttrs = 1840, kReadBoxes = 2702;
static_assert(kReadLineMode + kReadCells + kReadAttrs + kReadBoxes == kMaxReadBytes);

const char* error_message() {
  return pc98::sj("\x1b[41m\x1b[9;25H  ファイル関係のエラーです。何かキーを押して下さい\x1b[0m$");
}

void wait_key() {
  pc98::kbd_wait();
  pc98::kbd_poll();  // the second byte of a special key
}

void report(bool with_name) {
  if (with_name) pc98::con_print_dollar(name_buf);
  pc98::con_print_dollar(error_message());
  wait_key();
}

void put_block_byte(uint16_t off, uint8_t v) { pc98::mem().wb(data_seg, off, v); }
void put_block_word(uint16_t off, uint16_t v) { pc98::mem().ww(data_seg, off, v); }

// The firmware routine of vector n with the data area as its work area and
// the parameter block at offset block of it.
void call_firmware(uint8_t n, uint16_t block) {
  pc98::Regs r;
  r.ds = data_seg;
  r.bx = block;
  pc98::int86(n, r);
}

void store_initial_data() {
  const uint8_t setup[4] = {0x03, 0x00, 0xFF, 0xFF};
  for (uint16_t i = 0; i < 4; ++i) put_block_byte(kSetupBlock + i, setup[i]);
  for (uint16_t i = 0; i < 18; ++i) put_block_byte(kBoxBlock + i, 0);
  put_block_byte(kBoxBlock + kBoxDrawCode, kDrawFilled);
  put_block_byte(kBoxBlock + kBoxStyle, kStyleTile);
  put_block_byte(kBoxBlock + 11, 0x07);
  put_block_byte(kBoxBlock + 12, 0xFF);
  put_block_byte(kBoxBlock + kBoxTileLen, kTileBytes);
  put_block_word(kBoxBlock + kBoxTileSeg, data_seg);
  for (int k = 0; k < kTileCount; ++k)
    for (int j = 0; j < kTileBytes; ++j)
      put_block_byte(uint16_t(kTileTable + k * kTileBytes + j), tile_byte(k, j));
}

void set_vectors() {
  auto& m = pc98::mem();
  auto set = [&m](uint8_t vec, uint16_t seg, uint16_t off) {
    m.ww(0, uint16_t(vec * 4), off);
    m.ww(0, uint16_t(vec * 4 + 2), seg);
  };
  // The firmware's entry table at F990h:0006h, 4 bytes an entry, the offset
  // of the routine in its first word; entry 16 serves CEh.
  for (int k = 0; k < 16; ++k)
    set(uint8_t(0xA0 + k), pc98::kFirmwareSeg, m.rw(pc98::kFirmwareSeg, uint16_t(0x0006 + 4 * k)));
  set(0xCE, pc98::kFirmwareSeg, m.rw(pc98::kFirmwareSeg, 0x0006 + 4 * 16));
  const FarAddr stub = iret_stub();
  set(0xC5, stub.seg, stub.off);
}

// The name is the command tail after its first character, taken unchanged,
// then a blank, a NUL and "$" for printing.
void copy_name(const char* tail) {
  std::memset(name_buf, 0, sizeof name_buf);
  const char* name = tail && tail[0] ? tail + 1 : "";
  name_len = std::strlen(name);
  // A name that does not fit is refused rather than cut: a cut name could
  // open another file. Its first characters are still printed.
  name_too_long = name_len > size_t(kMaxNameChars);
  if (name_too_long) name_len = kMaxNameChars;
  std::memcpy(name_buf, name, name_len);
  name_buf[name_len] = ' ';
  name_buf[name_len + 1] = '\0';
  name_buf[name_len + 2] = '$';
}

// Reads n bytes of the file into the form buffers at offset at. A short read
// is no error: what it does not reach keeps its value.
int read_part(uint16_t handle, size_t at, uint16_t n) {
  uint16_t got = 0;
  return pc98::dos::read_handle(handle, form_buf.bytes() + at, n, &got);
}

void display() {
  if (form_buf.line_mode == kLineMode25) {
    pc98::con_print_dollar("\x1b[>3l$");
    shown_cell_count = kFormCells;
  } else {
    pc98::con_print_dollar("\x1b[>3h$");
    shown_cell_count = kRows20Shown * kFormCols;
  }
  for (int i = 0; i < kFormCells; ++i) attr_words[i] = form_buf.cell_attributes[i];
  draw_form_boxes();
  put_form_text();
  const uint8_t home[] = {ESC, '[', 'u', ESC, '=', ' ', ' '};
  for (uint8_t b : home) pc98::con_out(b);
}

}  // namespace

uint8_t tile_byte(int k, int j) {
  static constexpr uint8_t kPattern[3][2] = {{0xFF, 0xFF}, {0xAA, 0x55}, {0x11, 0x44}};
  const int kind = k / 8, color = k % 8, row = j / 3, plane = j % 3;  // planes blue, red, green
  return (color >> plane) & 1 ? kPattern[kind][row] : 0x00;
}

FarAddr iret_stub() {
  // The program's own code is gone once it ends, while the vector stays; the
  // machine's ROM interrupt return lives for the whole run.
  return {pc98::kIretSeg, pc98::kIretOff};
}

const ScreenForm& form() { return form_buf; }
const char* name_buffer() { return name_buf; }

void form_start(const char* command_tail) {
  copy_name(command_tail);
  form_buf = ScreenForm::initial();
  std::memset(attr_words, 0, sizeof attr_words);
  shown_cell_count = kFormCells;
  data_seg = pc98::dos::data_segment();
  store_initial_data();

  set_vectors();
  call_firmware(0xA0, kSetupBlock);
  call_firmware(0xA1, kSetupBlock);
  call_firmware(0xA5, kSetupBlock);
  for (uint8_t b : {ESC, uint8_t('['), uint8_t('2'), uint8_t('J')}) pc98::con_out(b);
  for (int k = 0; k < kTileCount; ++k)
    put_block_word(uint16_t(kTilePointers + 2 * k), uint16_t(kTileTable + kTileBytes * k));

  load_screen_form();
}

void draw_form_boxes() {
  // box_count is at most 255 and the box area holds 385 entries.
  for (int i = 0; i < form_buf.box_count; ++i) draw_form_box(form_buf.form_box[i]);
}

void draw_form_box(const FormBox& box) {
  const uint16_t h = form_buf.line_mode == kLineMode25 ? 16 : 20;
  put_block_word(kBoxBlock + kBoxX1, uint16_t(box.col1 * 8));
  put_block_word(kBoxBlock + kBoxY1, uint16_t(box.row1 * h));
  put_block_word(kBoxBlock + kBoxX2, uint16_t((box.col2 + 1) * 8));
  put_block_word(kBoxBlock + kBoxY2, uint16_t((box.row2 + 1) * h));
  // No form holds colours above 7 or kinds above 3; they are taken as their
  // colour bits and as an outline, so that no tile outside the table is used.
  put_block_byte(kBoxBlock + kBoxColor, uint8_t(box.line_color & 7));
  if (box.fill_kind >= kOutline) {
    put_block_byte(kBoxBlock + kBoxDrawCode, kDrawOutline);
    put_block_byte(kBoxBlock + kBoxStyle, kStylePlain);
  } else {
    const int tile = box.fill_kind * 8 + (box.fill_color & 7);
    put_block_word(kBoxBlock + kBoxTileOff,
                   pc98::mem().rw(data_seg, uint16_t(kTilePointers + 2 * tile)));
    put_block_byte(kBoxBlock + kBoxDrawCode, kDrawFilled);
    put_block_byte(kBoxBlock + kBoxStyle, kStyleTile);
  }
  call_firmware(0xA7, kBoxBlock);
  put_block_byte(kBoxBlock + kBoxDrawCode, kDrawFilled);
  put_block_byte(kBoxBlock + kBoxStyle, kStyleTile);
}

void put_form_text() {
  auto& m = pc98::mem();
  for (int i = 0; i < shown_cell_count; ++i) {
    m.ww(pc98::kTextCharSeg, uint16_t(2 * i), form_buf.cell_codes[i]);
    m.ww(pc98::kTextAttrSeg, uint16_t(2 * i), attr_words[i]);
  }
  pc98::touch();
}

void load_screen_form() {
  if (name_len == 0) {
    display();
    return;
  }
  // The file opened is the name alone, without the blank appended for printing.
  char file_name[kNameBufBytes];
  std::memcpy(file_name, name_buf, name_len);
  file_name[name_len] = '\0';
  uint16_t handle = 0;
  if (name_too_long || pc98::dos::open_handle(file_name, 0, &handle) != pc98::dos::kOk) {
    report(true);
    display();
    return;
  }
  read_part(handle, 0, kReadLineMode);  // its result is not looked at
  const struct {
    size_t at;
    uint16_t n;
  } parts[] = {{offsetof(ScreenForm, cell_codes), kReadCells},
                 {offsetof(ScreenForm, cell_attributes), kReadAttrs},
                 {offsetof(ScreenForm, box_count), kReadBoxes}};
  for (const auto& part : parts) {
    const int err = read_part(handle, part.at, part.n);
    if (err != pc98::dos::kOk) {
      pc98::con_out(uint8_t('0' + err));
      report(true);
      pc98::dos::close_handle(handle);
      display();
      return;
    }
  }
  if (pc98::dos::close_handle(handle) != pc98::dos::kOk) report(false);
  display();
}

}  // namespace formview::vesko005
