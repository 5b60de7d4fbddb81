#include "pc98/printer.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "pc98/file_access.h"
#include "pc98/keyboard.h"
#include "pc98/machine.h"

namespace pc98::printer {

namespace {
// The print of this process: PRN and the port feed the same one, so that a
// failure through either drops the rest of both (a hard copy's image goes
// through the port, its feed through PRN) until PRN is closed.
struct Channel {
  int fd = -1;
  bool dropping = false;  // a write of this print failed
  uint8_t latch = 0;
  bool strobe_low = false;
};
Channel g;

bool ensure_open() {
  if (g.fd >= 0) return true;
  MachineState& s = st();
  char path[sizeof s.printer.path + 1] = {};
  std::memcpy(path, s.printer.path, sizeof s.printer.path);
  if (!path[0]) return false;
  if (!s.printer.in_data_dir) {
    g.fd = open_exact_mode(path, O_WRONLY | O_APPEND | O_CREAT, 0600);
    return g.fd >= 0;
  }
  // The data directory's file is one of its data files: a link or anything
  // else than a regular file is refused (without waiting for a pipe's reader).
  const int fd = open_exact_mode(path, O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_NONBLOCK, 0600);
  struct stat sb {};
  if (fd < 0 || fstat(fd, &sb) != 0 || !S_ISREG(sb.st_mode)) {
    if (fd >= 0) ::close(fd);
    return false;
  }
  fcntl(fd, F_SETFL, O_APPEND);
  g.fd = fd;
  return true;
}

// The device error, as MS-DOS's critical-error handler met it: the message
// on the bottom text row in use, in reverse red, without moving the cursor;
// then the operator's key, and the row as it was before.
void device_error(const char* text) {
  MachineState& s = st();
  Memory& m = mem();
  const int row = (s.con.lines == 20 ? 19 : kRows - 1) - (s.con.fkey_line_shown ? 1 : 0);
  const size_t len = std::strlen(text);
  uint16_t chars[kCols], attrs[kCols];
  for (int c = 0; c < kCols; ++c) {
    const uint16_t cell = uint16_t((row * kCols + c) * 2);
    chars[c] = m.rw(kTextCharSeg, cell);
    attrs[c] = m.rw(kTextAttrSeg, cell);
    m.ww(kTextCharSeg, cell, size_t(c) < len ? uint8_t(text[c]) : ' ');
    m.ww(kTextAttrSeg, cell, 0x45);  // red, reverse, shown
  }
  s.printer.error += 1;
  touch();
  kbd_wait_key();
  for (int c = 0; c < kCols; ++c) {
    const uint16_t cell = uint16_t((row * kCols + c) * 2);
    m.ww(kTextCharSeg, cell, chars[c]);
    m.ww(kTextAttrSeg, cell, attrs[c]);
  }
  touch();
}

// The first failure of a print is the device error; the rest of the print
// is dropped without another.
void failed(const char* text) {
  if (g.dropping) return;
  g.dropping = true;
  device_error(text);
}

bool send(const void* data, size_t n, const char* fault_text) {
  if (g.dropping) return false;
  if (!ensure_open()) {
    failed(fault_text);
    return false;
  }
  const uint8_t* p = static_cast<const uint8_t*>(data);
  while (n > 0) {
    const ssize_t k = ::write(g.fd, p, n);
    if (k < 0 && errno == EINTR) continue;
    if (k <= 0) {
      failed(fault_text);
      return false;
    }
    p += k;
    n -= size_t(k);
  }
  return true;
}
}  // namespace

bool open() { return ensure_open(); }

bool write(const void* data, size_t n) { return send(data, n, kWriteFault); }

void fail() { failed(kWriteFault); }

void close() {
  if (g.fd >= 0) ::close(g.fd);
  g.fd = -1;
  g.dropping = false;
  g.strobe_low = false;
}

uint8_t port_in(uint16_t port) {
  // Ready (bit 2) from power-on; a test takes the printer off line by
  // clearing the status in the machine state.
  if (port == 0x42) return uint8_t(st().printer.status);
  return 0xFF;
}

void port_out(uint16_t port, uint8_t value) {
  if (port == 0x40) {
    g.latch = value;
  } else if (port == 0x46) {
    if (value == 0x0E) {
      g.strobe_low = true;
    } else if (value == 0x0F && g.strobe_low) {
      g.strobe_low = false;
      send(&g.latch, 1, kPortWriteFault);
    }
  }
}

}  // namespace pc98::printer
