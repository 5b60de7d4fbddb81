// The shared state of one emulated PC-98: everything the real hardware kept
// across programs of a run. It lives in one memory-mapped file that the host
// creates and that every process of the run maps; all fields are plain data
// of fixed layout (atomics where two processes touch a field at once).
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

namespace pc98 {

// Bumped whenever the layout below changes: a state file of another version
// or size is refused, never misread.
inline constexpr uint32_t kStateVersion = 4;
inline constexpr char kStateMagic[8] = {'P', 'C', '9', '8', 'V', 'S', 'K', 0};

// Real-mode address space (1 MiB). Page 0 (interrupt vectors, BIOS data) and
// everything from A0000h up (text and graphics video memory, firmware) are
// shared by all processes of a run; conventional memory in between is private
// to each process, as each DOS program had memory of its own.
inline constexpr uint32_t kMemSize = 0x100000;
inline constexpr uint32_t kSharedLowEnd = 0x1000;     // [0, 1000h) shared
inline constexpr uint32_t kSharedHighBase = 0xA0000;  // [A0000h, 1 MiB) shared

inline constexpr uint16_t kTextCharSeg = 0xA000;  // character plane
inline constexpr uint16_t kTextAttrSeg = 0xA200;  // attribute plane
inline constexpr uint16_t kGraphBlueSeg = 0xA800;
inline constexpr uint16_t kGraphRedSeg = 0xB000;
inline constexpr uint16_t kGraphGreenSeg = 0xB800;
inline constexpr uint16_t kFirmwareSeg = 0xF990;  // firmware graphics entry table at +6
inline constexpr int kCols = 80;
inline constexpr int kRows = 25;
inline constexpr int kCells = kCols * kRows;
inline constexpr int kGraphWidth = 640;
inline constexpr int kGraphHeight = 400;
inline constexpr int kPlaneBytes = kGraphWidth / 8 * kGraphHeight;  // 32000

inline constexpr int kKeyCount = 31;      // redefinable special keys 1..31
inline constexpr int kKeyDefBytes = 16;   // at most 15 bytes and a NUL
inline constexpr uint32_t kKeyboardBytes = 4096;

struct StateHeader {
  char magic[8];
  uint32_t version;
  uint32_t state_size;  // sizeof(MachineState)
  uint32_t mem_offset;  // offsetof(MachineState, mem)
  uint32_t reserved;
  int64_t host_pid;
};

struct ConsoleState {
  uint8_t col, row;             // cursor
  uint8_t attr;                 // the console's own colour attribute (E1h normal)
  uint8_t saved_col, saved_row; // ESC [s / ESC [u
  uint8_t lines;                // 20 or 25
  uint8_t fkey_line_shown;      // 1 when the function-key line is shown
  uint8_t cursor_visible;
  uint8_t cursor_blink;         // 1 blinking, 0 steady
  uint8_t lead;                 // a Shift-JIS lead byte waiting for its trail, or 0
  uint8_t esc_len;              // bytes of an escape sequence collected so far, 0 = none
  uint8_t esc_buf[32];
  uint8_t wrap_pending;         // the last cell of a row was just written: the next
                                // character goes to the start of the next row
};

struct KeyboardBuffer {
  std::atomic<uint32_t> head;  // next byte to read (consumer: the running program)
  std::atomic<uint32_t> tail;  // next free slot (producer: the frontend)
  std::atomic<uint32_t> wake;  // futex word, bumped on every put
  uint8_t data[kKeyboardBytes];
  // 1 where a byte came in one put with the byte before it (the bytes of
  // one key): the Esc key's ESC is told from a definition's ESC and letter.
  uint8_t joined[kKeyboardBytes];
};

// Who runs and whether it waits for a key; the frontends read this to tell
// when a scripted run is idle.
struct RunInfo {
  std::atomic<uint32_t> waiting;     // 1 while the foreground program waits for a key
  std::atomic<uint32_t> idle_wake;   // futex word, bumped when `waiting` changes
  std::atomic<int32_t> foreground_pid;
  char program[16];                  // name of the foreground program as started
  char waiting_program[16];          // name of the program that waits, "" if none
};

// Kana-kanji front end as the field editor sees it.
struct FrontEndState {
  uint8_t signature;   // 0 none, 1 "ATOK5", 2 "ATOK" with another fifth byte
  uint8_t on;          // switched on by the last call
  uint16_t reserved;
  uint32_t call_count;
  struct Call {
    uint8_t intno;
    uint8_t pad;
    uint16_t ax;
  } calls[256];        // the first 256 calls, in order
};

// Fault injection: the n-th time an operation on a named file (or the start
// of a named program) happens in this run, it fails.
struct FaultRule {
  char op[8];       // "open", "read", "seek", "write", "close", "exec"
  char name[32];    // file or program name, letter case ignored
  uint32_t nth;     // 1 = the first time
  uint32_t seen;    // how often it has happened so far (shared by all processes)
  uint32_t repeat;  // 0: only the n-th time fails; 1: the n-th and every later one
};
inline constexpr int kMaxFaults = 16;

struct FaultState {
  uint32_t count;
  uint32_t fail_alloc;  // 1: every memory allocation of the suite fails
  FaultRule rules[kMaxFaults];
};

// Graphics and printer state of the machine (filled in by the graphics layer).
struct GraphicsState {
  uint8_t palette[8];       // shown colour of each digital colour 0-7
  uint8_t shown;            // graphics screen shown beneath the text
  uint8_t reserved[7];
  int16_t view_x1, view_y1, view_x2, view_y2;  // firmware clipping viewport
  uint8_t spare[240];
};

struct PrinterState {
  char path[512];     // printer file of the run ("" = none: PRN cannot be opened)
  uint32_t status;    // port 42h as the program reads it (04h ready, 00h off line)
  uint32_t error;     // set once a write to the printer failed
  uint8_t in_data_dir;  // 1: path is the data directory's own printer.out, which
                        // must be a regular file there (no link is followed)
  uint8_t spare[247];
};

struct Paths {
  char bin_dir[512];    // the suite's own program folder
  char share_dir[512];  // read-only installation files (the APPEND path)
  char log_path[512];   // standard error of every program of the run
};

// A file the host lends the run: a program that opens `name` (letter case
// ignored) for reading reads these bytes, whatever the current directory
// holds; nothing of it is ever on disk. For a run that does not start with
// the suite's start program, the host keeps here the key definitions it
// replaced.
inline constexpr int kLentFileBytes = 1024;
struct LentFile {
  char name[16];  // "" = none
  uint32_t size;
  uint8_t data[kLentFileBytes];
};

struct alignas(4096) MachineState {
  StateHeader header;
  // Bumped on every change the frontends may show, when a program starts
  // or stops waiting for a key, and when it empties the keyboard buffer:
  // see mark_shown().
  std::atomic<uint32_t> generation;
  std::atomic<uint32_t> bells;       // BELs written to the console
  std::atomic<uint32_t> watchers;    // frontends asleep on `generation`
  ConsoleState con;
  uint8_t keydefs[kKeyCount + 1][kKeyDefBytes];  // keydefs[k], k = 1..31
  KeyboardBuffer kbd;
  RunInfo run;
  FrontEndState fep;
  FaultState faults;
  GraphicsState gfx;
  PrinterState printer;
  Paths paths;
  LentFile lent;
  alignas(4096) uint8_t mem[kMemSize];  // the real-mode address space image
};

static_assert(offsetof(MachineState, mem) % 4096 == 0, "memory image must be page aligned");
static_assert(sizeof(ConsoleState) == 44);
static_assert(std::atomic<uint32_t>::is_always_lock_free);

}  // namespace pc98
