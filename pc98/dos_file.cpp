// DOS files: the stream and handle services over the file-access boundary,
// with the MS-DOS name rules, the APPEND path, the printer device, and
// changes that never leave half a file behind: a whole-file rewrite, and the
// changes of a file opened for update, are written beside the file and put
// in its place at a clean close.
#include <fcntl.h>
#include <signal.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <vector>

#include "pc98/dos.h"
#include "pc98/dos_internal.h"
#include "pc98/file_access.h"
#include "pc98/leftovers.h"
#include "pc98/machine.h"

namespace pc98::dos {

using detail::error_from_errno;
using detail::fault_hit;
using detail::Op;
using detail::set_last_error;

// One open file or printer, shared by the stream and the handle services.
struct File {
  std::string name;  // as the program gave it: the fault rules name it so
  bool printer = false;
  bool text = false;  // printer only: "\n" goes out as CR LF
  bool can_read = false, can_write = false;
  bool append = false;  // every write goes to the end
  int fd = -1;
  // staged: fd is the temporary temp, renamed over target on a clean close
  // (a whole-file rewrite from its open, an update from its first change).
  // update: a disk file opened for update whose fd is still the file
  // itself; its first change makes the temporary, a copy of the file.
  bool staged = false, update = false;
  std::string target, temp;
  int fail_code = kOk;  // a disk file opened to write: its first failure
  bool holds_signals = false;  // a change of it is on its way
  // Read-ahead: buf[pos, len) is what the file holds at the logical position.
  std::vector<uint8_t> buf;
  size_t pos = 0, len = 0;
  // A successful seek clears eof. Once set, err stays set until the file is closed.
  bool eof = false, err = false;
};

namespace {

constexpr size_t kReadAhead = 4096;
constexpr uint16_t kFirstHandle = 5;  // 0-4 are DOS's own devices

// Owns the File objects; programs and the handle table hold plain pointers into it. The pointers
// stay valid when the vector grows, since each File is allocated separately.
std::vector<std::unique_ptr<File>>& open_files() {
  static std::vector<std::unique_ptr<File>> files;
  return files;
}
// Owns nothing. close_file must remove a file's entries before the File goes, or a handle would
// point at freed memory.
std::map<uint16_t, File*>& handles() {
  static std::map<uint16_t, File*> table;
  return table;
}
PrinterDevice& printer_device() {
  static PrinterDevice device{};
  return device;
}

// Compares addresses only, so a null or already closed pointer is turned down without being
// dereferenced. The stream functions call this before they use f.
bool is_open(File* f) {
  for (auto& p : open_files())
    if (p.get() == f) return true;
  return false;
}

int fail(int code) {
  set_last_error(code);
  return code;
}

struct Mode {
  bool read = false, write = false;
  bool rewrite = false;     // "w": the whole file anew
  bool append = false;
  bool binary = false;
};

bool parse_mode(const char* s, Mode* m) {
  if (!s) return false;
  switch (s[0]) {
    case 'r':
      m->read = true;
      break;
    case 'w':
      m->write = m->rewrite = true;
      break;
    case 'a':
      m->write = m->append = true;
      break;
    default:
      return false;
  }
  for (const char* p = s + 1; *p; ++p) {
    if (*p == '+') {
      m->read = m->write = true;
    } else if (*p == 'b') {
      m->binary = true;
    } else if (*p != 't') {
      return false;
    }
  }
  return true;
}

// The unique temporary beside target for a change (flags: O_APPEND or 0).
int create_temp(const std::string& target, int flags, std::string* temp) {
  static unsigned serial = 0;
  int r = -EEXIST;
  for (int tries = 0; tries < 100 && r == -EEXIST; ++tries) {
    *temp = rewrite_temp_name(target, long(getpid()), serial++);
    r = file_access().open(*temp, O_RDWR | O_CREAT | O_EXCL | flags, 0600);
  }
  return r;
}

// SIGTERM, SIGHUP and SIGINT wait while a change is on its way to the disk,
// from its first write until the close has put it in place or given it up:
// the host that is told to stop ends its run with SIGTERM and gives the
// programs time, so a save that has begun lands whole. Held once for all
// the files that change at the same time.
int g_holding = 0;
sigset_t g_released;  // the signals the hold blocked, to unblock after it

void hold_signals(File* f) {
  if (f->holds_signals) return;
  f->holds_signals = true;
  if (g_holding++ > 0) return;
  sigset_t stop, before;
  sigemptyset(&stop);
  for (int sig : {SIGTERM, SIGHUP, SIGINT}) sigaddset(&stop, sig);
  sigprocmask(SIG_BLOCK, &stop, &before);
  sigemptyset(&g_released);
  for (int sig : {SIGTERM, SIGHUP, SIGINT})
    if (!sigismember(&before, sig)) sigaddset(&g_released, sig);
}

void release_signals(File* f) {
  if (!f->holds_signals) return;
  f->holds_signals = false;
  if (--g_holding == 0) sigprocmask(SIG_UNBLOCK, &g_released, nullptr);
}

// The flag keeps the handler from being registered again at each open.
void register_cleanup() {
  static bool done = false;
  if (!done) {
    done = true;
    // A C program's open streams were closed at its end: so are ours.
    std::atexit(detail::close_all_files);
  }
}

int open_printer(const std::string& name, const Mode& m, File** out) {
  if (fault_hit("open", name)) return fail(kAccessDenied);
  const PrinterDevice& dev = printer_device();
  // The printer is write only, so "w+" or handle access 2 fails here. Its open and write functions
  // must both be registered.
  if (m.read || !m.write || !dev.open || !dev.write) return fail(kAccessDenied);
  if (!dev.open()) return fail(kAccessDenied);
  register_cleanup();
  auto f = std::make_unique<File>();
  f->name = name;
  f->printer = true;
  f->text = !m.binary;
  f->can_write = true;
  *out = f.get();
  open_files().push_back(std::move(f));
  return kOk;
}

// The file the host lent the run under this name, or nullptr.
const LentFile* lent_file(const std::string& name) {
  Machine* m = current();
  if (!m) return nullptr;
  const LentFile& lent = m->state().lent;
  const std::string lent_name(lent.name, strnlen(lent.name, sizeof lent.name));
  return !lent_name.empty() && fold_name(lent_name) == fold_name(name) ? &lent : nullptr;
}

// The lent bytes as a file in memory, which the stream and handle services
// then read like any other; -errno when it cannot be made. Not a file of the
// host's, so it is made without the file-access boundary.
int open_lent(const LentFile& lent) {
  const int fd = memfd_create("lent", MFD_CLOEXEC);
  if (fd < 0) return -errno;
  const size_t size = std::min<size_t>(lent.size, sizeof lent.data);
  size_t done = 0;
  while (done < size) {
    const ssize_t r = ::write(fd, lent.data + done, size - done);
    if (r <= 0) break;
    done += size_t(r);
  }
  if (done < size || ::lseek(fd, 0, SEEK_SET) != 0) {
    ::close(fd);
    return -EIO;
  }
  return fd;
}

int open_file(const char* cname, const Mode& m, File** out) {
  *out = nullptr;
  if (!cname) return fail(kPathNotFound);
  const std::string name = cname;
  if (open_files().size() >= size_t(kMaxOpenFiles)) return fail(kTooManyOpenFiles);
  if (fold_name(name) == "PRN") return open_printer(name, m, out);
  if (!is_plain_name(name)) return fail(kPathNotFound);
  if (fault_hit("open", name)) return fail(kAccessDenied);

  FileAccess& fa = file_access();
  const LentFile* lent = m.write ? nullptr : lent_file(name);
  std::string found;
  const Lookup look = lent ? Lookup::Absent : find_in_dir(".", name, &found);
  // Any stored file may be under the name: nothing is opened, let alone
  // created over it.
  if (look == Lookup::Unlisted) return fail(kAccessDenied);
  const bool exists = look == Lookup::Found;
  // A directory, a pipe or a device under the name is no data file (and
  // opening a pipe would hang the program); nor is a symbolic link: a name
  // of the data directory never leads out of it.
  if (exists && fa.regular_file(found, FileAccess::Kind::kOwn) != 0) return fail(kAccessDenied);
  // A link put in its place after that look is refused by the open itself.
  auto open_own = [&fa](const std::string& path, int flags, unsigned mode) {
    const int r = fa.open(path, flags | O_NOFOLLOW, mode);
    return r == -ELOOP ? -EACCES : r;
  };
  auto f = std::make_unique<File>();
  f->name = name;
  f->can_read = m.read;
  f->can_write = m.write;
  int fd;
  if (lent) {
    fd = open_lent(*lent);
  } else if (m.rewrite || (m.append && !exists)) {
    // Made whole beside its place; an append to a new file likewise, so that
    // nothing half-made appears under the name.
    f->target = exists ? found : fold_name(name);
    if (exists) {
      // A file that could not be written in place is not replaced either.
      fd = open_own(f->target, O_WRONLY, 0);
      if (fd < 0) return fail(error_from_errno(fd, Op::kOpen));
      fa.close(fd);
    }
    fd = create_temp(f->target, m.append ? O_APPEND : 0, &f->temp);
    f->staged = fd >= 0;
  } else if (exists && m.write) {
    // Read from here until the first change; the copy needs it readable.
    f->target = found;
    fd = open_own(found, O_RDWR, 0);
    f->update = true;
  } else if (exists) {
    fd = open_own(found, O_RDONLY, 0);
  } else {  // only a file to append to is made when it is missing
    fd = -ENOENT;
    std::string share;
    if (!m.write && current()) {
      const Paths& p = current()->state().paths;
      share.assign(p.share_dir, strnlen(p.share_dir, sizeof p.share_dir));
    }
    const Lookup in_share = share.empty() ? Lookup::Absent : find_in_dir(share, name, &found);
    if (in_share == Lookup::Unlisted)
      fd = -EACCES;
    else if (in_share == Lookup::Found &&
             fa.regular_file(share + "/" + found, FileAccess::Kind::kInstalled) == 0)
      fd = fa.open(share + "/" + found, O_RDONLY, 0);
  }
  if (fd < 0) return fail(error_from_errno(fd, Op::kOpen));
  f->fd = fd;
  f->append = m.append;
  register_cleanup();
  *out = f.get();
  open_files().push_back(std::move(f));
  return kOk;
}

// Gives back what was read ahead, so that the host's file position is the
// logical one again (before a write or a seek).
bool drop_read_ahead(File* f) {
  // If 4096 bytes were read ahead and 10 taken, the host goes back by 4086 to byte 10. When the
  // seek fails the buffer is kept, so the logical position still holds.
  if (f->pos < f->len) {
    const int64_t back = int64_t(f->len - f->pos);
    if (file_access().seek(f->fd, -back, SEEK_CUR) < 0) return false;
  }
  f->pos = f->len = 0;
  return true;
}

// A disk file opened to write that failed once gives up all its changes.
void note_failure(File* f, int code) {
  if (f->can_write && !f->printer && f->fail_code == kOk) f->fail_code = code;
}

void mark_failed(File* f, int code) {
  f->err = true;
  note_failure(f, code);
  set_last_error(code);
}

// Reads up to n bytes, as one read operation of the program.
int read_bytes(File* f, uint8_t* dst, size_t n, size_t* got) {
  *got = 0;
  // A refusal for the wrong mode comes before fault_hit, so it is not counted as a read.
  if (!f->can_read || f->fd < 0) return fail(kAccessDenied);
  if (fault_hit("read", f->name)) {
    f->err = true;
    return fail(kAccessDenied);
  }
  // Loops until n bytes are there or the host returns 0, so a short host read does not end the
  // request. Bytes copied before an error remain counted in *got.
  while (*got < n) {
    if (f->pos == f->len) {
      const size_t want = n - *got;
      // Reached only with an empty buffer, so the order of bytes is kept. A request for 5000 with
      // 100 buffered takes those 100 first, then asks the host for 4900 directly.
      if (want >= kReadAhead) {  // large reads go straight to the caller
        long r = file_access().read(f->fd, dst + *got, want);
        if (r < 0) {
          f->err = true;
          return fail(error_from_errno(int(r), Op::kRead));
        }
        if (r == 0) {
          f->eof = true;
          break;
        }
        *got += size_t(r);
        continue;
      }
      f->buf.resize(kReadAhead);
      long r = file_access().read(f->fd, f->buf.data(), kReadAhead);
      if (r < 0) {
        f->err = true;
        return fail(error_from_errno(int(r), Op::kRead));
      }
      if (r == 0) {
        f->eof = true;
        break;
      }
      f->pos = 0;
      f->len = size_t(r);
    }
    const size_t take = std::min(n - *got, f->len - f->pos);
    std::copy_n(f->buf.data() + f->pos, take, dst + *got);
    f->pos += take;
    *got += take;
  }
  return kOk;
}

// The next byte without taking it (for fscanf_int), or -1.
int peek_byte(File* f) {
  // Refills only when the buffer is used up, so pos stays below len after a successful return and
  // the caller may take the byte with pos++. It does not call fault_hit: callers count their whole
  // operation once.
  if (f->pos == f->len) {
    f->buf.resize(kReadAhead);
    long r = file_access().read(f->fd, f->buf.data(), kReadAhead);
    if (r < 0) {
      f->err = true;
      set_last_error(error_from_errno(int(r), Op::kRead));
      return -1;
    }
    if (r == 0) {
      f->eof = true;
      return -1;
    }
    f->pos = 0;
    f->len = size_t(r);
  }
  return f->buf[f->pos];
}

int write_all(int fd, const uint8_t* p, size_t n) {
  while (n > 0) {
    long r = file_access().write(fd, p, n);
    if (r <= 0) return error_from_errno(r < 0 ? int(r) : -ENOSPC, Op::kWrite);
    p += r;
    n -= size_t(r);
  }
  return kOk;
}

// The first change of a file opened for update: from here on the File works
// on a copy beside the file, at the same position, which the close puts in
// the file's place. On failure the File stays on the file, where it was.
int stage_update(File* f) {
  FileAccess& fa = file_access();
  const int64_t at = fa.seek(f->fd, 0, SEEK_CUR) - int64_t(f->len - f->pos);
  if (at < 0) return kSeekError;
  f->pos = f->len = 0;
  std::string temp;
  const int fd = create_temp(f->target, f->append ? O_APPEND : 0, &temp);
  if (fd < 0) return error_from_errno(fd, Op::kWrite);
  int e = fa.seek(f->fd, 0, SEEK_SET) == 0 ? kOk : kSeekError;
  std::vector<uint8_t> chunk(64 * 1024);
  while (e == kOk) {
    const long r = fa.read(f->fd, chunk.data(), chunk.size());
    if (r <= 0) {
      if (r < 0) e = error_from_errno(int(r), Op::kWrite);
      break;
    }
    e = write_all(fd, chunk.data(), size_t(r));
  }
  if (e == kOk && fa.seek(fd, at, SEEK_SET) != at) e = kSeekError;
  if (e != kOk) {
    fa.close(fd);
    fa.remove(temp);
    fa.seek(f->fd, at, SEEK_SET);
    return e;
  }
  fa.close(f->fd);
  f->fd = fd;
  f->temp = temp;
  f->update = false;
  f->staged = true;
  return kOk;
}

// Writes n bytes, as one write operation of the program.
int write_bytes(File* f, const uint8_t* p, size_t n) {
  if (!f->can_write) return fail(kAccessDenied);
  if (fault_hit("write", f->name)) {
    // On the printer the injected failure is a device error like any other.
    if (f->printer && printer_device().fail) printer_device().fail();
    mark_failed(f, kAccessDenied);
    return kAccessDenied;
  }
  if (n == 0) return kOk;
  if (f->printer) {
    // The printer layer reports a device error itself; the stream only
    // remembers it.
    const PrinterDevice& dev = printer_device();
    bool ok;
    if (!dev.write) {
      ok = false;
    } else if (!f->text) {
      ok = dev.write(p, n);
    } else {
      std::vector<uint8_t> out;
      out.reserve(n + n / 8);
      for (size_t i = 0; i < n; ++i) {
        if (p[i] == '\n') out.push_back('\r');
        out.push_back(p[i]);
      }
      ok = dev.write(out.data(), out.size());
    }
    if (!ok) {
      mark_failed(f, kWriteFault);
      return kWriteFault;
    }
    return kOk;
  }
  hold_signals(f);
  if (f->update) {
    if (int e = stage_update(f); e != kOk) {
      mark_failed(f, e);
      return e;
    }
  } else if (!drop_read_ahead(f)) {
    mark_failed(f, kSeekError);
    return kSeekError;
  }
  if (int e = write_all(f->fd, p, n); e != kOk) {
    mark_failed(f, e);
    return e;
  }
  return kOk;
}

int seek_to(File* f, int64_t offset, int whence, int64_t* where) {
  if (fault_hit("seek", f->name)) {
    note_failure(f, kSeekError);
    return fail(kSeekError);
  }
  if (f->printer || (whence != SEEK_SET && whence != SEEK_CUR && whence != SEEK_END))
    return fail(kSeekError);
  if (whence == SEEK_CUR) offset -= int64_t(f->len - f->pos);
  int64_t r = file_access().seek(f->fd, offset, whence);
  if (r < 0) {
    // The read-ahead is still in place: the position has not moved.
    note_failure(f, kSeekError);
    return fail(kSeekError);
  }
  f->pos = f->len = 0;
  f->eof = false;
  *where = r;
  return kOk;
}

// Closes f and forgets it; changes that went well replace its file.
int close_file(File* f) {
  FileAccess& fa = file_access();
  int e = kOk;
  if (fault_hit("close", f->name)) e = kInvalidHandle;
  if (f->printer) {
    if (const PrinterDevice& dev = printer_device(); dev.close) dev.close();
  } else {
    if (e == kOk) e = f->fail_code;
    if (f->staged && e == kOk) {
      if (int r = fa.sync(f->fd); r < 0) e = error_from_errno(r, Op::kClose);
    }
    if (int r = fa.close(f->fd); r < 0 && e == kOk) e = error_from_errno(r, Op::kClose);
    if (f->staged) {
      if (e == kOk) {
        if (int r = fa.rename(f->temp, f->target); r < 0) e = error_from_errno(r, Op::kClose);
      }
      if (e != kOk) fa.remove(f->temp);
    }
    release_signals(f);
  }
  for (auto it = handles().begin(); it != handles().end();) {
    it = it->second == f ? handles().erase(it) : std::next(it);
  }
  auto& files = open_files();
  files.erase(std::remove_if(files.begin(), files.end(), [f](auto& p) { return p.get() == f; }),
              files.end());
  if (e != kOk) set_last_error(e);
  return e;
}

File* handle_file(uint16_t h) {
  auto it = handles().find(h);
  return it == handles().end() ? nullptr : it->second;
}

int new_handle(File* f, uint16_t* h) {
  uint16_t n = kFirstHandle;
  // The map is in number order, so the first gap gives the lowest free handle: with 5, 6 and 8 in
  // use the result is 7.
  for (auto& [k, v] : handles()) {
    if (k != n) break;
    ++n;
  }
  handles()[n] = f;
  *h = n;
  return kOk;
}

}  // namespace

void register_printer(const PrinterDevice& dev) { printer_device() = dev; }

bool lend_file(MachineState& state, const char* name, const void* data, size_t size) {
  LentFile& lent = state.lent;
  if (!name || !is_plain_name(name) || std::strlen(name) >= sizeof lent.name ||
      size > sizeof lent.data)
    return false;
  std::memset(&lent, 0, sizeof lent);
  std::memcpy(lent.name, name, std::strlen(name));
  if (size > 0) std::memcpy(lent.data, data, size);
  lent.size = uint32_t(size);
  return true;
}

namespace detail {
void close_all_files() {
  while (!open_files().empty()) close_file(open_files().back().get());
}
}  // namespace detail

// --- Streams.

File* fopen(const char* name, const char* mode) {
  Mode m;
  if (!parse_mode(mode, &m)) {
    fail(kAccessDenied);
    return nullptr;
  }
  File* f = nullptr;
  return open_file(name, m, &f) == kOk ? f : nullptr;
}

size_t fread(void* buf, size_t size, size_t count, File* f) {
  if (!is_open(f)) return fail(kInvalidHandle), 0;
  if (size == 0 || count == 0) return 0;
  // Tested by division because size * count itself could wrap to a small number.
  if (count > SIZE_MAX / size) {
    f->err = true;
    return fail(kAccessDenied), 0;
  }
  size_t got = 0;
  read_bytes(f, static_cast<uint8_t*>(buf), size * count, &got);
  // Whole items only: 10 bytes read with size 4 return 2, and the 2 spare bytes are in buf and
  // count as read.
  return got / size;
}

size_t fwrite(const void* buf, size_t size, size_t count, File* f) {
  if (!is_open(f)) return fail(kInvalidHandle), 0;
  if (size == 0 || count == 0) return 0;
  if (count > SIZE_MAX / size) {
    mark_failed(f, kAccessDenied);
    return 0;
  }
  // All or nothing for the caller: a write that fails part way returns 0, though some bytes may
  // have reached the file.
  return write_bytes(f, static_cast<const uint8_t*>(buf), size * count) == kOk ? count : 0;
}

int fseek(File* f, long offset, int whence) {
  if (!is_open(f)) return fail(kInvalidHandle), -1;
  int64_t where = 0;
  return seek_to(f, offset, whence, &where) == kOk ? 0 : -1;
}

long ftell(File* f) {
  if (!is_open(f)) return fail(kInvalidHandle), -1;
  if (f->printer) return fail(kSeekError), -1;
  int64_t r = file_access().seek(f->fd, 0, SEEK_CUR);
  if (r < 0) return fail(kSeekError), -1;
  // Takes off the unread bytes: host position 4096 with 4086 still buffered gives 10.
  return long(r - int64_t(f->len - f->pos));
}

int fclose(File* f) {
  if (!is_open(f)) return fail(kInvalidHandle), EOF;
  return close_file(f) == kOk ? 0 : EOF;
}

int fflush(File* f) {
  if (f && !is_open(f)) return fail(kInvalidHandle), EOF;
  return 0;  // nothing is held back on the way out
}

int fgetc(File* f) {
  if (!is_open(f)) return fail(kInvalidHandle), EOF;
  uint8_t c = 0;
  size_t got = 0;
  if (read_bytes(f, &c, 1, &got) != kOk || got == 0) return EOF;
  // The byte is unsigned, so FFh comes back as 255 and cannot be mistaken for EOF.
  return c;
}

char* fgets(char* buf, int n, File* f) {
  if (!is_open(f)) return fail(kInvalidHandle), nullptr;
  if (!buf || n <= 0) return nullptr;
  if (!f->can_read || f->fd < 0) return fail(kAccessDenied), nullptr;
  // The whole line counts as one read operation, however many bytes it has.
  if (fault_hit("read", f->name)) {
    f->err = true;
    return fail(kAccessDenied), nullptr;
  }
  int i = 0;
  // Leaves room for the closing zero: with n 10, at most 9 bytes are taken. A newline is stored
  // and ends the line; without one, the rest waits for the next call.
  while (i < n - 1) {
    int c = peek_byte(f);
    if (c < 0) break;
    f->pos++;
    buf[i++] = char(c);
    if (c == '\n') break;
  }
  buf[i] = '\0';
  return (i == 0 || f->err) ? nullptr : buf;
}

int fputc(int c, File* f) {
  if (!is_open(f)) return fail(kInvalidHandle), EOF;
  const uint8_t b = uint8_t(c);
  return write_bytes(f, &b, 1) == kOk ? b : EOF;
}

int fputs(const char* s, File* f) {
  if (!is_open(f)) return fail(kInvalidHandle), EOF;
  if (!s) return EOF;
  return write_bytes(f, reinterpret_cast<const uint8_t*>(s), std::strlen(s)) == kOk ? 0 : EOF;
}

int vfprintf(File* f, const char* fmt, va_list ap) {
  if (!is_open(f)) return fail(kInvalidHandle), -1;
  va_list copy;
  // The first pass, which only measures, uses up its argument list, so it gets a copy and ap is
  // kept for the second.
  va_copy(copy, ap);
  const int n = std::vsnprintf(nullptr, 0, fmt, copy);
  va_end(copy);
  if (n < 0) return -1;
  std::vector<char> text(size_t(n) + 1);
  std::vsnprintf(text.data(), text.size(), fmt, ap);
  // The extra byte for the closing zero is not written. The formatted text goes out as a single
  // write operation.
  return write_bytes(f, reinterpret_cast<const uint8_t*>(text.data()), size_t(n)) == kOk ? n : -1;
}

int fprintf(File* f, const char* fmt, ...) {
  va_list ap;
  va_start(ap, fmt);
  const int n = vfprintf(f, fmt, ap);
  va_end(ap);
  return n;
}

int fscanf_int(File* f, int* out) {
  if (!is_open(f)) return fail(kInvalidHandle), EOF;
  if (!f->can_read || f->fd < 0) return fail(kAccessDenied), EOF;
  if (fault_hit("read", f->name)) {
    f->err = true;
    return fail(kAccessDenied), EOF;
  }
  int c;
  while ((c = peek_byte(f)) == ' ' || (c >= '\t' && c <= '\r')) f->pos++;
  if (c < 0) return EOF;
  bool neg = false;
  if (c == '+' || c == '-') {
    neg = c == '-';
    // The sign is taken for good: "-x" returns 0 with the x still to be read.
    f->pos++;
    c = peek_byte(f);
  }
  if (c < '0' || c > '9') return f->err ? EOF : 0;
  int64_t v = 0;
  for (; c >= '0' && c <= '9'; c = peek_byte(f)) {
    f->pos++;
    // Stopping at 2147483648 keeps v from overflowing on long digit strings, yet leaves
    // -2147483648 exact. The clamp below brings a positive value down to 2147483647.
    v = std::min<int64_t>(v * 10 + (c - '0'), int64_t(INT_MAX) + 1);  // saturates as strtol
  }
  if (neg) v = -v;
  *out = int(std::clamp<int64_t>(v, INT_MIN, INT_MAX));
  return 1;
}

// A closed or null stream answers 0 here and in ferror, and the last error is left alone.
int feof(File* f) { return is_open(f) && f->eof ? 1 : 0; }
int ferror(File* f) { return is_open(f) && f->err ? 1 : 0; }

// --- Handles.

int open_handle(const char* name, int access, uint16_t* handle) {
  Mode m;
  m.binary = true;
  if (access == 0) {
    m.read = true;
  } else if (access == 1) {
    m.write = true;
  } else if (access == 2) {
    m.read = m.write = true;
  } else {
    return fail(kAccessDenied);
  }
  File* f = nullptr;
  if (int e = open_file(name, m, &f); e != kOk) return e;
  return new_handle(f, handle);
}

int create_handle(const char* name, uint16_t* handle) {
  Mode m;
  // Being a rewrite, the new content appears under its name only when the handle is closed without
  // error.
  m.read = m.write = m.rewrite = m.binary = true;
  File* f = nullptr;
  if (int e = open_file(name, m, &f); e != kOk) return e;
  return new_handle(f, handle);
}

int read_handle(uint16_t handle, void* buf, uint16_t n, uint16_t* got) {
  *got = 0;
  File* f = handle_file(handle);
  if (!f) return fail(kInvalidHandle);
  size_t g = 0;
  int e = read_bytes(f, static_cast<uint8_t*>(buf), n, &g);
  *got = uint16_t(g);
  return e;
}

int write_handle(uint16_t handle, const void* buf, uint16_t n, uint16_t* put) {
  *put = 0;
  File* f = handle_file(handle);
  if (!f) return fail(kInvalidHandle);
  int e = write_bytes(f, static_cast<const uint8_t*>(buf), n);
  // Stays 0 on failure, even if part of the data was written.
  if (e == kOk) *put = n;
  return e;
}

int seek_handle(uint16_t handle, int32_t offset, int whence, uint32_t* pos) {
  File* f = handle_file(handle);
  if (!f) return fail(kInvalidHandle);
  int64_t where = 0;
  int e = seek_to(f, offset, whence, &where);
  // *pos is written only on success, unlike the byte counts of read_handle and write_handle.
  if (e == kOk) *pos = uint32_t(where);
  return e;
}

int close_handle(uint16_t handle) {
  File* f = handle_file(handle);
  if (!f) return fail(kInvalidHandle);
  // The number is free again even when an error is returned, and the next open may get it.
  return close_file(f);
}

}  // namespace pc98::dos
