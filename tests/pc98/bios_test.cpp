/*
 * Raises the emulated PC-98 interrupts as a program would, with a Regs loaded and passed to
 * pc98::int86, and checks the registers, machine state or memory afterwards. Buffers that a
 * service takes by DS:DX lie in the DOS data segment, where poke fills them and peek reads them.
 * Some tests register their own routines for firmware entries, glyph reads and ports, which the
 * fixture drops again.
 */
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "pc98/bios.h"
#include "pc98/dos.h"
#include "pc98/keyboard.h"
#include "pc98/machine.h"
#include "support/machine_fixture.h"

namespace {

using pc98::Regs;

class Bios : public test_support::MachineTest {
 protected:
  // The register calls name no machine, so a routine left in place could reach a later test.
  // Numbers 0 to 16 cover vectors A0h-AFh and CEh.
  void TearDown() override {
    for (int k = 0; k < 17; ++k) pc98::register_firmware(k, nullptr);
    pc98::register_cg_reader(nullptr);
    pc98::register_ports(nullptr, nullptr);
    MachineTest::TearDown();
  }
  pc98::MachineState& s() { return machine_->state(); }
  pc98::Memory& mem() { return machine_->mem(); }
  const uint16_t ds = pc98::dos::data_segment();
  void poke(uint16_t off, const void* data, size_t n) {
    for (size_t i = 0; i < n; ++i) mem().wb(ds, uint16_t(off + i), static_cast<const uint8_t*>(data)[i]);
  }
  std::string peek(uint16_t off, size_t n) {
    std::string out;
    for (size_t i = 0; i < n; ++i) out += char(mem().rb(ds, uint16_t(off + i)));
    return out;
  }
  // Interrupt DCh takes its function in CL, the key number in AX and a buffer at DS:DX; 0Ch copies
  // a definition out and 0Dh stores one.
  void key_service(uint8_t cl, uint16_t key, uint16_t dx) {
    Regs r;
    r.cx = cl;
    r.ax = key;
    r.ds = ds;
    r.dx = dx;
    pc98::int86(0xDC, r);
  }
};

TEST_F(Bios, KeyDefinitionReadAndSet) {
  // The '#' filling shows how much the read writes: 16 bytes, ESC S padded with NULs, while the
  // last four of the 20 stay '#'.
  poke(0x100, std::string(20, '#').data(), 20);
  key_service(0x0C, 1, 0x100);
  EXPECT_EQ(peek(0x100, 20), std::string("\x1bS", 2) + std::string(14, '\0') + "####");

  poke(0x200, "\xff\x66\0", 3);
  key_service(0x0D, 5, 0x200);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(s().keydefs[5]), 16), std::string("\xff\x66", 2) + std::string(14, '\0'));

  // Longer than 15 bytes: cut to 15 and a NUL.
  poke(0x300, "ABCDEFGHIJKLMNOPQRST", 20);
  key_service(0x0D, 31, 0x300);
  key_service(0x0C, 31, 0x400);
  EXPECT_EQ(peek(0x400, 16), std::string("ABCDEFGHIJKLMNO") + '\0');
  // Key 31 is Shift+HOME CLR, so pressing it must send the 15 bytes kept above; kbd_poll gives one
  // byte a call, then a negative number.
  ASSERT_TRUE(pc98::kbd_put_key(s(), pc98::Key::ShiftHomeClr));
  std::string sent;
  for (int b; (b = pc98::kbd_poll()) >= 0;) sent += char(b);
  EXPECT_EQ(sent, "ABCDEFGHIJKLMNO");

  // Key numbers outside 1-31 change nothing.
  auto before = std::string(reinterpret_cast<char*>(s().keydefs), sizeof s().keydefs);
  key_service(0x0D, 0, 0x200);
  key_service(0x0D, 32, 0x200);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(s().keydefs), sizeof s().keydefs), before);
}

TEST_F(Bios, SaveRedefineRestoreRoundTrip) {
  std::vector<std::string> saved;
  for (int k = 1; k <= 31; ++k) {
    key_service(0x0C, uint16_t(k), 0x100);
    saved.push_back(peek(0x100, 16));
  }
  for (int k = 1; k <= 31; ++k) {
    // Key k gets FFh, 60h + k and a NUL, so key 1, which is F1, sends FFh 61h below.
    uint8_t def[3] = {0xFF, uint8_t(0x60 + k), 0};
    poke(0x100, def, 3);
    key_service(0x0D, uint16_t(k), 0x100);
  }
  ASSERT_TRUE(pc98::kbd_put_key(s(), pc98::Key::F1));
  EXPECT_EQ(pc98::kbd_poll(), 0xFF);
  EXPECT_EQ(pc98::kbd_poll(), 0x61);
  for (int k = 1; k <= 31; ++k) {
    poke(0x100, saved[size_t(k - 1)].data(), 16);
    key_service(0x0D, uint16_t(k), 0x100);
  }
  for (int k = 1; k <= 31; ++k) {
    key_service(0x0C, uint16_t(k), 0x100);
    EXPECT_EQ(peek(0x100, 16), saved[size_t(k - 1)]) << k;
  }
}

TEST_F(Bios, FrontEndCallsCountedAndSwitch) {
  // The rows run in order on one machine and the switch keeps its state between them: 6Fh with AX
  // 0500h is expected to leave the 0 set by the row before it.
  struct Call {
    uint8_t n;
    uint16_t ax;
    uint8_t on_after;
  } calls[] = {{0x6F, 0x0100, 1}, {0x6F, 0x0B00, 0}, {0x70, 0x0102, 1},
               {0x70, 0x0100, 0}, {0x6F, 0x0500, 0}, {0x70, 0x0102, 1}};
  for (const Call& c : calls) {
    Regs r;
    r.ax = c.ax;
    pc98::int86(c.n, r);
    EXPECT_EQ(s().fep.on, c.on_after) << std::hex << int(c.n) << " " << c.ax;
  }
  ASSERT_EQ(s().fep.call_count, 6u);
  for (size_t i = 0; i < 6; ++i) {
    EXPECT_EQ(s().fep.calls[i].intno, calls[i].n);
    EXPECT_EQ(s().fep.calls[i].ax, calls[i].ax);
  }
}

TEST_F(Bios, FrontEndSignatureBehindVector6F) {
  // Looks the vector up anew on each call, then reads the five bytes from offset 3 behind its
  // target.
  auto probe = [&] {
    uint16_t seg, off;
    pc98::dos::get_vector(0x6F, &seg, &off);
    std::string bytes;
    for (int i = 3; i < 8; ++i) bytes += char(mem().rb(seg, uint16_t(off + i)));
    return bytes;
  };
  EXPECT_EQ(probe(), std::string(5, '\0'));
  EXPECT_EQ(s().fep.signature, 0);
  pc98::install_frontend(s(), pc98::FrontEnd::Atok5);
  EXPECT_EQ(probe(), "ATOK5");
  EXPECT_EQ(s().fep.signature, 1);
  pc98::install_frontend(s(), pc98::FrontEnd::AtokOther);
  EXPECT_EQ(probe().substr(0, 4), "ATOK");
  EXPECT_NE(probe()[4], '5');
  pc98::install_frontend(s(), pc98::FrontEnd::None);
  EXPECT_EQ(probe(), std::string(5, '\0'));
}

int g_called_entry = -1;
uint16_t g_called_bx = 0;
// Each K makes a separate function with its own address, so the number left in g_called_entry
// tells which registered routine ran; -1 means none did.
template <int K>
void routine(Regs& r) {
  g_called_entry = K;
  g_called_bx = r.bx;
}

TEST_F(Bios, InterruptsGoWhereTheirVectorsPoint) {
  EXPECT_EQ(mem().rb(pc98::kIretSeg, pc98::kIretOff), 0xCF);
  pc98::register_firmware(0, routine<0>);
  pc98::register_firmware(7, routine<7>);
  pc98::register_firmware(16, routine<16>);
  Regs r;
  r.bx = 0x1234;
  // Before a program binds them the vectors point at the interrupt return.
  g_called_entry = -1;
  pc98::int86(0xA7, r);
  EXPECT_EQ(g_called_entry, -1);
  uint16_t seg, off;
  pc98::dos::get_vector(0xA7, &seg, &off);
  EXPECT_EQ(seg, pc98::kIretSeg);
  EXPECT_EQ(off, pc98::kIretOff);
  // Bound from the firmware's entry table, as the graphics programs do.
  for (int k = 0; k < 16; ++k)
    pc98::dos::set_vector(uint8_t(0xA0 + k), 0xF990, mem().rw(0xF990, uint16_t(0x0006 + 4 * k)));
  // The table holds one offset every four bytes from 0006h, so entry 16 is at 0006h + 4 * 16 =
  // 0046h.
  pc98::dos::set_vector(0xCE, 0xF990, mem().rw(0xF990, 0x0046));
  pc98::int86(0xA7, r);
  EXPECT_EQ(g_called_entry, 7);
  EXPECT_EQ(g_called_bx, 0x1234);
  pc98::int86(0xCE, r);
  EXPECT_EQ(g_called_entry, 16);
  pc98::int86(0xA0, r);
  EXPECT_EQ(g_called_entry, 0);
  g_called_entry = -1;
  pc98::int86(0xA3, r);  // bound, but nothing registered
  EXPECT_EQ(g_called_entry, -1);
  pc98::dos::set_vector(0xA7, 0xF990, 0x9999);  // not an entry point
  pc98::int86(0xA7, r);
  EXPECT_EQ(g_called_entry, -1);
  pc98::dos::set_vector(0xC5, pc98::kIretSeg, pc98::kIretOff);
  pc98::int86(0xC5, r);
  EXPECT_EQ(g_called_entry, -1);
}

void cg_reader(Regs& r) { r.ax = uint16_t(0xC600 | (r.dx & 0xFF)); }

TEST_F(Bios, CrtService) {
  Regs r;
  // AH picks the service; for 10h an AL of 1 stops the blinking and 0 starts it, the reverse of
  // the cursor_blink field.
  r.ax = 0x1001;
  pc98::int86(0x18, r);
  EXPECT_EQ(s().con.cursor_blink, 0);
  r.ax = 0x1000;
  pc98::int86(0x18, r);
  EXPECT_EQ(s().con.cursor_blink, 1);
  r.ax = 0x1200;
  pc98::int86(0x18, r);
  EXPECT_EQ(s().con.cursor_visible, 0);
  r.ax = 0x1100;
  pc98::int86(0x18, r);
  EXPECT_EQ(s().con.cursor_visible, 1);
  pc98::register_cg_reader(cg_reader);
  r.ax = 0x1400;
  r.dx = 0x8041;
  pc98::int86(0x18, r);
  EXPECT_EQ(r.ax, 0xC641);
}

TEST_F(Bios, DosConsoleAndVectorServices) {
  // '$' ends the string unprinted; the BEL before it is counted but takes no cell, which leaves
  // the cursor at column 2.
  poke(0x10, "Hi\x07$ignored", 11);
  Regs r;
  r.ax = 0x0900;
  r.ds = ds;
  r.dx = 0x10;
  pc98::int86(0x21, r);
  EXPECT_EQ(mem().rw(pc98::kTextCharSeg, 0), 'H');
  EXPECT_EQ(mem().rw(pc98::kTextCharSeg, 2), 'i');
  EXPECT_EQ(s().bells.load(), 1u);
  EXPECT_EQ(s().con.col, 2);

  r = Regs();
  r.ax = 0x0600;
  r.dx = 0x00FF;
  pc98::int86(0x21, r);
  EXPECT_TRUE(r.flags & 0x0040);  // nothing waits: zero flag
  ASSERT_TRUE(pc98::kbd_put_bytes(s(), reinterpret_cast<const uint8_t*>("k"), 1));
  pc98::int86(0x21, r);
  EXPECT_FALSE(r.flags & 0x0040);
  EXPECT_EQ(r.al(), 'k');

  r = Regs();
  r.ax = 0x2560;
  r.ds = 0x1234;
  r.dx = 0x5678;
  pc98::int86(0x21, r);
  r = Regs();
  r.ax = 0x3560;
  pc98::int86(0x21, r);
  EXPECT_EQ(r.es, 0x1234);
  EXPECT_EQ(r.bx, 0x5678);
  EXPECT_EQ(mem().rw(0, 0x60 * 4), 0x5678);  // straight in the vector table

  // Buffered line input: at most the buffer's maximum less the CR.
  ASSERT_TRUE(pc98::kbd_put_bytes(s(), reinterpret_cast<const uint8_t*>("abcdef\r"), 7));
  // The size byte counts the CR too: 4 leaves room for "abc", so d, e and f are dropped and the
  // count at 41h becomes 3.
  mem().wb(ds, 0x40, 4);
  r = Regs();
  r.ax = 0x0A00;
  r.ds = ds;
  r.dx = 0x40;
  pc98::int86(0x21, r);
  // The literal is split because a, b and c are hex digits and would otherwise join the \x03
  // escape.
  EXPECT_EQ(peek(0x41, 5), std::string("\x03" "abc\r"));

  r = Regs();
  r.ax = 0x2941;  // interrupt 29h: the fast one-character output
  pc98::int86(0x29, r);
  // The CR that ended the line input brought the cursor back to column 0, so the letter lands in
  // the first cell.
  EXPECT_EQ(mem().rw(pc98::kTextCharSeg, 0), 'A');
}

// Answers with port + 1, so 43h read at port 42h proves that the handler ran and got the right
// port.
uint8_t port_in(uint16_t port) { return uint8_t(port + 1); }

TEST_F(Bios, Ports) {
  EXPECT_TRUE(pc98::inp(0x42) & 0x04);  // the printer is ready
  EXPECT_EQ(pc98::inp(0x40), 0);
  pc98::register_ports(port_in, nullptr);
  EXPECT_EQ(pc98::inp(0x42), 0x43);
  pc98::outp(0x40, 1);  // no handler for output: nothing happens
}

}  // namespace
