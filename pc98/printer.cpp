#include "pc98/printer.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>

#include "pc98/file_access.h"
#include "pc98/keyboard.h"
#include "pc98/machine.h"

namespace pc98::printer {

namespace {

using Clock = std::chrono::steady_clock;

// The print of this process: PRN and the port feed the same one, so that a
// failure through either drops the rest of both (a hard copy's image goes
// through the port, its feed through PRN) until PRN is closed.
struct Channel {
  int fd = -1;  // non-blocking: a write never waits in the kernel
  bool not_ready = false;  // the last open found a pipe that nobody reads
  bool may_break = false;  // a pipe or socket: a write may meet SIGPIPE
  bool dropping = false;  // a write of this print failed
  uint8_t latch = 0;
  bool strobe_low = false;
  int held = -1;  // a byte strobed that the printer has not taken yet
};
Channel g;

bool ensure_open() {
  if (g.fd >= 0) return true;
  g.not_ready = false;
  MachineState& s = st();
  char path[sizeof s.printer.path + 1] = {};
  std::memcpy(path, s.printer.path, sizeof s.printer.path);
  if (!path[0]) return false;
  if (!s.printer.in_data_dir) {
    const int fd = open_exact_mode(path, O_WRONLY | O_APPEND | O_CREAT | O_NONBLOCK, 0600);
    // A pipe without its reader (a spooler that is not there): a printer
    // that is not ready, rather than an open that waits for ever.
    g.not_ready = fd == -ENXIO;
    g.fd = fd >= 0 ? fd : -1;
    struct stat sb {};
    g.may_break = g.fd >= 0 && (fstat(g.fd, &sb) != 0 || S_ISFIFO(sb.st_mode) || S_ISSOCK(sb.st_mode));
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
  g.may_break = false;
  return true;
}

// The device error, as MS-DOS's critical-error handler met it: the message
// on the bottom text row in use, in reverse red, with the cursor after it
// while the operator's key is awaited; then the row and the cursor as they
// were before.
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
  const ConsoleState cursor = s.con;
  s.con.col = uint8_t(std::min<size_t>(len, kCols - 1));
  s.con.row = uint8_t(row);
  s.con.cursor_visible = 1;
  s.printer.error += 1;
  touch();
  kbd_wait_key();
  for (int c = 0; c < kCols; ++c) {
    const uint16_t cell = uint16_t((row * kCols + c) * 2);
    m.ww(kTextCharSeg, cell, chars[c]);
    m.ww(kTextAttrSeg, cell, attrs[c]);
  }
  s.con.col = cursor.col;
  s.con.row = cursor.row;
  s.con.cursor_visible = cursor.cursor_visible;
  touch();
}

// The first failure of a print is the device error; the rest of the print
// is dropped without another.
void failed(const char* text) {
  if (g.dropping) return;
  g.dropping = true;
  device_error(text);
}

// One write(2). A pipe whose reader has gone fails it with EPIPE; the
// SIGPIPE that comes with it is taken here, so that the program meets a
// device error instead of being killed.
ssize_t write_once(const uint8_t* p, size_t n) {
  ssize_t k;
  if (!g.may_break) {  // a file or a device: one system call a byte, as a port is fast
    do {
      k = ::write(g.fd, p, n);
    } while (k < 0 && errno == EINTR);
    return k;
  }
  sigset_t pipe_signal, old, pending;
  sigemptyset(&pipe_signal);
  sigaddset(&pipe_signal, SIGPIPE);
  pthread_sigmask(SIG_BLOCK, &pipe_signal, &old);
  sigpending(&pending);
  const bool was_pending = sigismember(&pending, SIGPIPE) == 1;
  do {
    k = ::write(g.fd, p, n);
  } while (k < 0 && errno == EINTR);
  const int err = errno;
  if (k < 0 && err == EPIPE && !was_pending) {
    const timespec now{};
    while (sigtimedwait(&pipe_signal, nullptr, &now) < 0 && errno == EINTR) {
    }
  }
  pthread_sigmask(SIG_SETMASK, &old, nullptr);
  errno = err;
  return k;
}

// Waits until the printer may take bytes again (or the file opens), at most
// until `until`: false once that has passed.
bool await_ready(Clock::time_point until) {
  const auto now = Clock::now();
  if (now >= until) return false;
  const auto left = std::chrono::ceil<std::chrono::milliseconds>(until - now);
  if (g.fd < 0) {
    // No poll tells when a pipe gets its reader: the open is tried again.
    std::this_thread::sleep_for(std::min<Clock::duration>(left, std::chrono::milliseconds(10)));
    return true;
  }
  pollfd p{g.fd, POLLOUT, 0};
  // A device that polls ready and then refuses its bytes is asked again
  // after a nap, not in a spin.
  if (::poll(&p, 1, int(left.count())) > 0)
    std::this_thread::sleep_for(std::min<Clock::duration>(left, std::chrono::milliseconds(1)));
  return true;
}

// Writes n bytes; a printer that takes none of them for kNotReadyLimit
// (a pipe whose reader does not read, a device off line) fails the write.
bool put(const uint8_t* p, size_t n) {
  auto until = Clock::now() + kNotReadyLimit;
  while (n > 0) {
    const ssize_t k = write_once(p, n);
    if (k > 0) {
      p += k;
      n -= size_t(k);
      until = Clock::now() + kNotReadyLimit;
    } else if (k == 0 || errno != EAGAIN || !await_ready(until)) {
      return false;
    }
  }
  return true;
}

enum class Port { kReady, kBusy, kFailed };

// The printer as the port's status sees it, without waiting: the file
// opened and a byte held handed on where they can be. A file that cannot
// be opened or written counts as ready: the next strobe meets the error.
Port port_state() {
  if (g.dropping) return Port::kReady;
  if (!ensure_open()) return g.not_ready ? Port::kBusy : Port::kFailed;
  if (g.held < 0) return Port::kReady;
  const uint8_t b = uint8_t(g.held);
  const ssize_t k = write_once(&b, 1);
  if (k == 1) {
    g.held = -1;
    return Port::kReady;
  }
  return k < 0 && errno == EAGAIN ? Port::kBusy : Port::kFailed;
}

// A strobe: the latched byte goes to the printer. One that cannot take it
// at once holds it and shows busy until it does; a program that strobes
// while the port is busy waits here, for kNotReadyLimit at the most.
void strobe() {
  const auto until = Clock::now() + kNotReadyLimit;
  Port p;
  while ((p = port_state()) == Port::kBusy) {
    if (!await_ready(until)) {
      p = Port::kFailed;
      break;
    }
  }
  if (g.dropping) return;
  if (p == Port::kReady) {
    const ssize_t k = write_once(&g.latch, 1);
    if (k == 1) return;
    if (k < 0 && errno == EAGAIN) {
      g.held = g.latch;
      return;
    }
  }
  failed(kPortWriteFault);
}

bool send(const void* data, size_t n, const char* fault_text) {
  if (g.dropping) return false;
  if (!ensure_open()) {
    failed(fault_text);
    return false;
  }
  // A byte the port still holds goes first.
  if (g.held >= 0) {
    const uint8_t b = uint8_t(g.held);
    g.held = -1;
    if (!put(&b, 1)) {
      failed(fault_text);
      return false;
    }
  }
  if (!put(static_cast<const uint8_t*>(data), n)) {
    failed(fault_text);
    return false;
  }
  return true;
}
}  // namespace

bool open() { return ensure_open(); }

bool write(const void* data, size_t n) { return send(data, n, kWriteFault); }

void fail() { failed(kWriteFault); }

void close() {
  // The print ends: a byte the port still holds goes now, or it is a device
  // error like any other write.
  if (g.held >= 0 && !g.dropping && g.fd >= 0) {
    const uint8_t b = uint8_t(g.held);
    if (!put(&b, 1)) failed(kPortWriteFault);
  }
  if (g.fd >= 0) ::close(g.fd);
  g.fd = -1;
  g.dropping = false;
  g.strobe_low = false;
  g.held = -1;
}

uint8_t port_in(uint16_t port) {
  if (port != 0x42) return 0xFF;
  // Ready (bit 2) from power-on while the printer takes the bytes; a test
  // takes the printer off line by clearing the status in the machine state.
  const uint8_t status = uint8_t(st().printer.status);
  if (!(status & 0x04) || port_state() != Port::kBusy) return status;
  return uint8_t(status & ~0x04);
}

void port_out(uint16_t port, uint8_t value) {
  if (port == 0x40) {
    g.latch = value;
  } else if (port == 0x46) {
    if (value == 0x0E) {
      g.strobe_low = true;
    } else if (value == 0x0F && g.strobe_low) {
      g.strobe_low = false;
      strobe();
    }
  }
}

}  // namespace pc98::printer
