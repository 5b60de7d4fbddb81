// The keyboard buffer of the machine: a ring in the shared state that the
// frontend fills and the running program empties, with futex wake-ups across
// the processes of a run.
#include "pc98/keyboard.h"

#include <chrono>
#include <cstring>
#include <mutex>
#include <string>

#include "pc98/charset.h"
#include "pc98/console.h"
#include "pc98/futex.h"
#include "pc98/machine.h"
#include "pc98/state.h"

namespace pc98 {

namespace {

using Clock = std::chrono::steady_clock;
static_assert((uint64_t(1) << 32) % kKeyboardBytes == 0,
              "head and tail run freely and wrap with the ring");

// An empty no-wait poll returns at once this many times in a row; after
// that each empty poll naps on the keyboard's futex, so a program polling in
// a tight loop costs next to nothing, while a key wakes it at once.
constexpr int kSpinPolls = 8;
// Empty polls for this long count as waiting for a key (idle); the naps are
// short until then, so that the idle signal follows a handled key quickly.
constexpr auto kIdleAfter = std::chrono::milliseconds(1);
// A program that waits for a key naps this long at a time: a key wakes the
// futex at once and a signal (the end of the run) interrupts it, so the
// bound only limits what a lost wake-up could cost.
constexpr auto kKeyNap = std::chrono::seconds(1);
// A gap this long between two polls means the program did something else in
// between: the count of empty polls starts again.
constexpr auto kPollGap = std::chrono::milliseconds(5);

// Sleeps until a key is put into the buffer, at most `timeout`; at once
// when one is there already.
void nap_for_key(MachineState& s, std::chrono::nanoseconds timeout) {
  const uint32_t seen = s.kbd.wake.load(std::memory_order_acquire);
  if (kbd_empty(s)) futex_wait(s.kbd.wake, seen, timeout);
}

void set_waiting(MachineState& s, bool on) {
  RunInfo& r = s.run;
  if ((r.waiting.load(std::memory_order_acquire) != 0) == on) return;
  if (on) {
    std::memcpy(r.waiting_program, r.program, sizeof r.waiting_program);
    r.waiting_program[sizeof r.waiting_program - 1] = '\0';
    r.waiting.store(1, std::memory_order_release);
  } else {
    r.waiting.store(0, std::memory_order_release);
    std::memset(r.waiting_program, 0, sizeof r.waiting_program);
  }
  r.idle_wake.fetch_add(1, std::memory_order_release);
  futex_wake_all(r.idle_wake);
  // A program that goes to wait for a key has drawn what it had to draw,
  // also what it wrote straight into the planes without marking it.
  mark_shown(s);
}

// Takes one byte, or -1 when the buffer is empty. `waiting` is cleared before
// the byte leaves the buffer, so that an observer never sees an empty buffer
// with the program still marked waiting while it is about to act on a key.
int take(MachineState& s) {
  KeyboardBuffer& k = s.kbd;
  uint32_t head = k.head.load(std::memory_order_relaxed);
  if (head == k.tail.load(std::memory_order_acquire)) return -1;
  uint8_t b = k.data[head % kKeyboardBytes];
  set_waiting(s, false);
  k.head.store(head + 1, std::memory_order_release);
  // The frontend that waits for its keys to be taken learns it here.
  if (head + 1 == k.tail.load(std::memory_order_acquire)) mark_shown(s);
  return b;
}

struct PollState {
  int empty = 0;
  Clock::time_point first, last;
};
PollState g_poll;

std::mutex g_put_mutex;  // producers of one process (frontend threads, tests)


}  // namespace

bool kbd_put_bytes(MachineState& s, const uint8_t* bytes, size_t n) {
  std::lock_guard<std::mutex> lock(g_put_mutex);
  KeyboardBuffer& k = s.kbd;
  uint32_t tail = k.tail.load(std::memory_order_relaxed);
  uint32_t used = tail - k.head.load(std::memory_order_acquire);
  if (n > kKeyboardBytes - used) return false;  // all or nothing: a key is never cut
  for (size_t i = 0; i < n; ++i) {
    k.data[(tail + i) % kKeyboardBytes] = bytes[i];
    k.joined[(tail + i) % kKeyboardBytes] = i > 0;
  }
  k.tail.store(tail + uint32_t(n), std::memory_order_release);
  k.wake.fetch_add(1, std::memory_order_release);
  futex_wake_all(k.wake);
  return true;
}

bool kbd_put_key(MachineState& s, Key key) {
  int k = int(key);
  if (k >= 1 && k <= kKeyCount) {
    const uint8_t* def = s.keydefs[k];
    size_t n = 0;
    while (n < kKeyDefBytes - 1 && def[n] != 0) ++n;
    return kbd_put_bytes(s, def, n);
  }
  uint8_t b;
  switch (key) {
    case Key::Return: b = 0x0D; break;
    case Key::Tab: b = 0x09; break;
    case Key::Bs: b = 0x08; break;
    case Key::Esc: b = 0x1B; break;
    default: return false;
  }
  return kbd_put_bytes(s, &b, 1);
}

bool kbd_put_utf8(MachineState& s, std::string_view utf8) {
  // CP932 with the NEC rows ("～" and "〜" both 81h 60h), and the PC-98's
  // own characters; a character without a form types nothing at all.
  std::string sjis;
  if (!utf8_to_sjis(utf8, &sjis)) return false;
  return kbd_put_bytes(s, reinterpret_cast<const uint8_t*>(sjis.data()), sjis.size());
}

void kbd_clear_waiting(MachineState& s) { set_waiting(s, false); }

bool kbd_empty(const MachineState& s) {
  return s.kbd.head.load(std::memory_order_acquire) == s.kbd.tail.load(std::memory_order_acquire);
}

int kbd_poll() {
  Machine* m = current();
  if (!m) return -1;
  MachineState& s = m->state();
  int b = take(s);
  if (b >= 0) {
    g_poll.empty = 0;
    return b;
  }
  Clock::time_point now = Clock::now();
  if (g_poll.empty == 0 || now - g_poll.last > kPollGap) {
    g_poll.empty = 0;
    g_poll.first = now;
  }
  ++g_poll.empty;
  g_poll.last = now;
  if (g_poll.empty <= kSpinPolls) return -1;
  auto elapsed = now - g_poll.first;
  std::chrono::nanoseconds nap = kKeyNap;
  if (elapsed >= kIdleAfter)
    set_waiting(s, true);
  else
    nap = kIdleAfter - elapsed;
  nap_for_key(s, nap);
  g_poll.last = Clock::now();
  b = take(s);
  if (b >= 0) g_poll.empty = 0;
  return b;
}

uint8_t kbd_wait() {
  g_poll.empty = 0;
  Machine* m = current();
  if (!m) return 0x0D;  // no machine, no keyboard: an empty line rather than a hang
  MachineState& s = m->state();
  for (;;) {
    int b = take(s);
    if (b >= 0) return uint8_t(b);
    set_waiting(s, true);
    nap_for_key(s, kKeyNap);
  }
}

uint8_t kbd_wait_key() {
  const uint8_t b = kbd_wait();
  if (b == 0xFF || sjis_lead(b)) {
    kbd_wait();  // a key's bytes enter the buffer together: it is there
  } else if (b == 0x1B) {
    // The letter of a definition came with its ESC; a key typed after the
    // Esc key did not, and is left for the program.
    if (Machine* m = current()) {
      KeyboardBuffer& k = m->state().kbd;
      const uint32_t head = k.head.load(std::memory_order_relaxed);
      if (head != k.tail.load(std::memory_order_acquire) && k.joined[head % kKeyboardBytes])
        take(m->state());
    }
  }
  return b;
}

// The line editor of DOS 0Ah: typed characters are kept and echoed while
// there is room (the rest is dropped, silently); BS takes back the last
// character, a double-byte one whole; RETURN ends the line and is echoed as
// CR. Control bytes do not enter the line, and a special key of the run
// (FFh and its code) is passed over.
size_t kbd_read_line(char* buf, size_t max) {
  size_t len = 0;
  int next = -1;
  for (;;) {
    uint8_t b = next >= 0 ? uint8_t(next) : kbd_wait();
    next = -1;
    if (b == 0x0D) {
      con_out(0x0D);
      break;
    }
    if (b == 0x08) {
      if (len == 0) continue;
      size_t start = 0, i = 0;
      while (i < len) {
        start = i;
        i += (sjis_lead(uint8_t(buf[i])) && i + 1 < len) ? 2 : 1;
      }
      for (size_t j = start; j < len; ++j) con_write("\b \b", 3);
      len = start;
      continue;
    }
    if (b == 0xFF) {
      kbd_wait();
      continue;
    }
    if (b < 0x20 || b == 0x7F) continue;
    if (sjis_lead(b)) {
      uint8_t t = kbd_wait();
      if (!sjis_trail(t)) {
        next = t;
        continue;
      }
      if (len + 2 <= max) {
        buf[len++] = char(b);
        buf[len++] = char(t);
        con_out(b);
        con_out(t);
      }
      continue;
    }
    if (len < max) {
      buf[len++] = char(b);
      con_out(b);
    }
  }
  buf[len] = '\0';
  return len;
}

// The machine's own definitions of the 31 special keys, in the spirit of
// MS-DOS on the PC-98: the function keys send ESC and a letter, the cursor
// keys the console's cursor-control bytes. They hold until a program sets
// others through the key-definition service (interrupt DCh).
//
//   key  name              definition      key  name              definition
//    1   f.1               ESC S            21  ROLL UP           ESC N
//    2   f.2               ESC T            22  ROLL DOWN         ESC O
//    3   f.3               ESC U            23  INS               ESC I
//    4   f.4               ESC V            24  DEL               7Fh
//    5   f.5               ESC W            25  up                0Bh
//    6   f.6               ESC E            26  left              08h
//    7   f.7               ESC J            27  right             0Ch
//    8   f.8               ESC P            28  down              0Ah
//    9   f.9               ESC Q            29  HOME/CLR          1Ah
//   10   f.10              ESC Z            30  HELP              ESC H
//   11-20 SHIFT+f.1-f.10   ESC s t u v w e j p q z (lower case)
//                                           31  SHIFT+HOME/CLR    1Eh
void keyboard_init_defaults(MachineState& s) {
  static const char* const defs[kKeyCount + 1] = {
      "",         "\x1bS",    "\x1bT",    "\x1bU", "\x1bV", "\x1bW", "\x1b" "E", "\x1bJ",
      "\x1bP",    "\x1bQ",    "\x1bZ",    "\x1bs", "\x1bt", "\x1bu", "\x1bv",    "\x1bw",
      "\x1b" "e", "\x1bj",    "\x1bp",    "\x1bq", "\x1bz", "\x1bN", "\x1bO",    "\x1bI",
      "\x7f",     "\x0b",     "\x08",     "\x0c",  "\x0a",  "\x1a",  "\x1bH",    "\x1e",
  };
  std::memset(s.keydefs, 0, sizeof s.keydefs);
  for (int k = 1; k <= kKeyCount; ++k) std::strncpy(reinterpret_cast<char*>(s.keydefs[k]), defs[k], kKeyDefBytes - 1);
}

}  // namespace pc98
