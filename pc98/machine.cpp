/*
 * Builds, opens and tears down the mapped state that the processes of a run share. Both ways of
 * creating a machine size a file, map it and only then fill in the defaults, while opening checks
 * the header first and keeps the contents as they are. Mapping yields two views of one file: the
 * whole state structure, and a 1 MiB address space in which just the low and high ranges are
 * shared. Code without a machine at hand reaches the process's current one through a plain pointer
 * that owns nothing.
 */
#include "pc98/machine.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <new>

#include "pc98/bios.h"
#include "pc98/file_access.h"
#include "pc98/futex.h"
#include "pc98/gfx.h"
#include "pc98/keyboard.h"

namespace pc98 {

namespace {
Machine* g_current = nullptr;

// Reads errno, so call it before any cleanup that could change the value.
std::string errno_text(const char* what, const std::string& path) {
  return std::string(what) + " " + path + ": " + std::strerror(errno);
}
}  // namespace

Machine* current() { return g_current; }
void set_current(Machine* m) { g_current = m; }

void mark_shown(MachineState& s) {
  // Sequentially consistent both here and in the watcher, which counts
  // itself in before it looks at `generation` a last time and sleeps:
  // either it sees the new value or this sees it counted in.
  s.generation.fetch_add(1);
  if (s.watchers.load() != 0) futex_wake_all(s.generation);
}

// Does nothing while no machine is set.
void touch() {
  if (g_current) mark_shown(g_current->state());
}

// Also runs on a half-built machine when a factory returns early, hence the test of each member.
// Closing the descriptor leaves the state file itself in place.
Machine::~Machine() {
  if (g_current == this) g_current = nullptr;
  if (view_) munmap(view_, kMemSize);
  if (state_) munmap(state_, sizeof(MachineState));
  if (fd_ >= 0) close(fd_);
}

void Machine::init_state(MachineState& s) {
  new (&s) MachineState();  // zero-initialised plain data, atomics at 0
  std::memcpy(s.header.magic, kStateMagic, sizeof kStateMagic);
  s.header.version = kStateVersion;
  s.header.state_size = sizeof(MachineState);
  s.header.mem_offset = offsetof(MachineState, mem);
  s.header.host_pid = getpid();
  // As render_screen reads an attribute, E1h is colour 7 (E1h >> 5), shown (bit 0 set) and not
  // reversed (bit 2 clear).
  s.con.attr = 0xE1;
  s.con.lines = 25;
  s.con.fkey_line_shown = 1;
  s.con.cursor_visible = 1;
  s.con.cursor_blink = 1;
  s.printer.status = 0x04;  // port 42h: the printer is ready
  keyboard_init_defaults(s);
  bios_init_state(s);
  gfx::init_state(s);
}

bool Machine::map(std::string* error) {
  // The file must already have its full size: touching a mapped page beyond its end raises SIGBUS.
  void* p = mmap(nullptr, sizeof(MachineState), PROT_READ | PROT_WRITE, MAP_SHARED, fd_, 0);
  if (p == MAP_FAILED) {
    *error = errno_text("cannot map the machine state", path_);
    return false;
  }
  // Stored at once, so that the destructor unmaps it if a later step fails.
  state_ = static_cast<MachineState*>(p);
  // Private conventional memory, then the shared pages laid over it.
  void* v = mmap(nullptr, kMemSize, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (v == MAP_FAILED) {
    *error = errno_text("cannot map the address space for", path_);
    return false;
  }
  view_ = static_cast<uint8_t*>(v);
  const off_t base = offsetof(MachineState, mem);
  // MAP_FIXED replaces the private pages in these ranges; what lies between kSharedLowEnd and
  // kSharedHighBase stays private to the process. File offsets must be multiples of the page size,
  // which constrains where mem sits in MachineState.
  if (mmap(view_, kSharedLowEnd, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_FIXED, fd_, base) ==
          MAP_FAILED ||
      mmap(view_ + kSharedHighBase, kMemSize - kSharedHighBase, PROT_READ | PROT_WRITE,
           MAP_SHARED | MAP_FIXED, fd_, base + kSharedHighBase) == MAP_FAILED) {
    *error = errno_text("cannot map the shared memory of", path_);
    return false;
  }
  mem_ = Memory(view_);
  return true;
}

std::unique_ptr<Machine> Machine::create(const std::string& path, std::string* error) {
  std::unique_ptr<Machine> m(new Machine());
  m->path_ = path;
  // With O_EXCL an existing file makes this fail, and that file is not unlinked, since it belongs
  // to someone else.
  m->fd_ = open_exact_mode(path, O_RDWR | O_CREAT | O_EXCL, 0600);
  if (m->fd_ < 0) {
    // The helper returns the error as a negative number, while errno_text looks at errno.
    errno = -m->fd_;
    *error = errno_text("cannot create the machine state", path);
    return nullptr;
  }
  // Held as long as the host lives: a later run tells by it that the file
  // is in use (pc98/leftovers.h).
  if (flock(m->fd_, LOCK_EX | LOCK_NB) != 0) {
    *error = errno_text("cannot lock the machine state", path);
    unlink(path.c_str());
    return nullptr;
  }
  if (ftruncate(m->fd_, sizeof(MachineState)) != 0) {
    *error = errno_text("cannot size the machine state", path);
    unlink(path.c_str());
    return nullptr;
  }
  if (!m->map(error)) {
    unlink(path.c_str());
    return nullptr;
  }
  init_state(*m->state_);
  return m;
}

std::unique_ptr<Machine> Machine::create_anonymous(std::string* error) {
  std::unique_ptr<Machine> m(new Machine());
  m->path_ = "(anonymous)";
  m->fd_ = memfd_create("pc98-state", MFD_CLOEXEC);
  if (m->fd_ < 0 || ftruncate(m->fd_, sizeof(MachineState)) != 0) {
    *error = errno_text("cannot create an in-memory machine", "");
    return nullptr;
  }
  if (!m->map(error)) return nullptr;
  init_state(*m->state_);
  return m;
}

std::unique_ptr<Machine> Machine::open(const std::string& path, std::string* error) {
  std::unique_ptr<Machine> m(new Machine());
  m->path_ = path;
  m->fd_ = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
  if (m->fd_ < 0) {
    *error = errno_text("cannot open the machine state", path);
    return nullptr;
  }
  struct stat sb {};
  StateHeader h{};
  if (fstat(m->fd_, &sb) != 0 || pread(m->fd_, &h, sizeof h, 0) != ssize_t(sizeof h)) {
    *error = "the machine state " + path + " is too short to be one";
    return nullptr;
  }
  if (std::memcmp(h.magic, kStateMagic, sizeof kStateMagic) != 0) {
    *error = "the file " + path + " is not a machine state of this suite";
    return nullptr;
  }
  // The size on disk is checked as well as the header, because map() relies on the file being
  // complete.
  if (h.version != kStateVersion || h.state_size != sizeof(MachineState) ||
      h.mem_offset != offsetof(MachineState, mem) || sb.st_size != off_t(sizeof(MachineState))) {
    *error = "the machine state " + path + " has version " + std::to_string(h.version) +
             " and size " + std::to_string(h.state_size) + "; this build needs version " +
             std::to_string(kStateVersion) + " and size " + std::to_string(sizeof(MachineState));
    return nullptr;
  }
  // No init_state here: it would wipe the state of a run in progress.
  if (!m->map(error)) return nullptr;
  return m;
}

}  // namespace pc98
