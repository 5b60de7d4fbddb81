#include "host/session.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/eventfd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <thread>

#include "pc98/charset.h"
#include "pc98/dos.h"
#include "pc98/file_access.h"
#include "pc98/futex.h"
#include "pc98/leftovers.h"
#include "pc98/lifeline.h"
#include "host/first_program.h"
#include "host/machine_setup.h"

extern char** environ;

namespace pc98host {

namespace {

using Clock = std::chrono::steady_clock;

Clock::time_point deadline_after(double seconds) {
  return Clock::now() + std::chrono::microseconds(int64_t(seconds * 1e6));
}

bool write_all(int fd, std::string_view data) {
  while (!data.empty()) {
    const ssize_t n = ::write(fd, data.data(), data.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    data.remove_prefix(size_t(n));
  }
  return true;
}

// The lines of text, each after the local time and the host's pid; the last
// one is ended when it is not.
std::string stamped(std::string_view text) {
  const std::time_t t = std::time(nullptr);
  std::tm tm {};
  localtime_r(&t, &tm);
  char when[32];
  const size_t n = std::strftime(when, sizeof when, "%Y-%m-%dT%H:%M:%S", &tm);
  const std::string stamp = std::string(when, n) + " [" + std::to_string(getpid()) + "] ";
  std::string out;
  while (!text.empty()) {
    const size_t end = text.find('\n');
    out += stamp;
    out += text.substr(0, end);
    out += '\n';
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
  }
  return out;
}

// A text this long without a line end goes to the log as a line of its own.
constexpr size_t kLongestLine = 4096;
// How long the end of a run waits for the programs' last lines: they are
// killed by then, and the pipe ends as soon as the last of them is gone.
constexpr auto kLastLines = std::chrono::seconds(2);

// Copies what the programs write into the pipe `in` to the log, line by
// line, until the pipe ends; once `stop` is readable, for kLastLines at
// most. It sleeps in poll() until there is something to read.
void relay_lines(int in, int stop, int log) {
  std::string part;  // the start of a line yet to end
  bool stopping = false;
  Clock::time_point until {};
  char buf[4096];
  for (;;) {
    struct pollfd p[2] = {{in, POLLIN, 0}, {stop, POLLIN, 0}};
    const int r = poll(p, stopping ? 1 : 2, stopping ? poll_ms(until) : -1);
    if (r < 0 && errno != EINTR) break;
    if (!stopping && (p[1].revents & POLLIN)) {
      stopping = true;
      until = Clock::now() + kLastLines;
    }
    if (r > 0 && (p[0].revents & (POLLIN | POLLHUP | POLLERR))) {
      const ssize_t n = ::read(in, buf, sizeof buf);
      if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
      if (n <= 0) break;  // no program of the run is left to write
      part.append(buf, size_t(n));
      const size_t end = part.rfind('\n');
      if (end != std::string::npos) {
        write_all(log, stamped(std::string_view(part).substr(0, end + 1)));
        part.erase(0, end + 1);
      }
      if (part.size() >= kLongestLine) {
        write_all(log, stamped(part));
        part.clear();
      }
    } else if (stopping && Clock::now() >= until) {
      break;
    }
  }
  if (!part.empty()) write_all(log, stamped(part));
  ::close(in);
}

// A thread of the session's own takes no signal: they are the frontend's.
template <typename F>
std::thread quiet_thread(F&& f) {
  sigset_t all, old;
  sigfillset(&all);
  pthread_sigmask(SIG_SETMASK, &all, &old);
  std::thread t(std::forward<F>(f));
  pthread_sigmask(SIG_SETMASK, &old, nullptr);
  return t;
}

std::string self_dir() {
  char buf[4096];
  // readlink adds no NUL, so one byte of the buffer is held back for the one set below.
  ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
  if (n <= 0) return ".";
  buf[n] = 0;
  std::string p(buf);
  size_t slash = p.rfind('/');
  return slash == std::string::npos ? "." : p.substr(0, slash);
}

// Copies a path into a fixed field of the machine state. With 512 bytes the longest path is 511,
// because the programs need the closing NUL; a longer one is refused, since a cut path would name
// some other file.
bool copy_path(char (&field)[512], const std::string& value, const char* what, std::string* error) {
  if (value.size() >= sizeof field) {
    *error = std::string("the path of the ") + what + " is too long: " + value;
    return false;
  }
  // Clearing the whole field first supplies the NUL and leaves nothing of an older, longer value
  // behind.
  std::memset(field, 0, sizeof field);
  std::memcpy(field, value.data(), value.size());
  return true;
}

// Makes the folders of dir that are missing, each mode 0700 whatever the
// umask: the log tells about the patients' files.
void make_private_dirs(const std::filesystem::path& dir) {
  struct stat sb {};
  if (dir.empty() || lstat(dir.c_str(), &sb) == 0) return;
  make_private_dirs(dir.parent_path());
  pc98::mkdir_exact_mode(dir.string(), 0700);
}

// flock(LOCK_EX) of fd without waiting for another run. A lock that is
// held only for an instant (by a start that fails after taking it, or by a
// cleanup that takes a lock file to see that nobody holds it) is tried
// again for up to a second. 0, or the errno (EWOULDBLOCK: held all along).
int lock_soon(int fd) {
  const auto until = deadline_after(1.0);
  for (;;) {
    if (flock(fd, LOCK_EX | LOCK_NB) == 0) return 0;
    const int e = errno;
    if (e != EINTR && (e != EWOULDBLOCK || Clock::now() >= until)) return e;
    if (e == EWOULDBLOCK) std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

std::string hex_byte(uint8_t b) {
  static const char* d = "0123456789abcdef";
  return {d[b >> 4], d[b & 15]};
}

// A real-mode segment times 16 is its linear address, here the offset into mem. Both planes hold
// two bytes for a cell.
const uint8_t* char_plane(const pc98::MachineState& s) { return s.mem + pc98::kTextCharSeg * 16; }
const uint8_t* attr_plane(const pc98::MachineState& s) { return s.mem + pc98::kTextAttrSeg * 16; }

}  // namespace

int poll_ms(std::chrono::steady_clock::time_point until) {
  const auto left = std::chrono::duration_cast<std::chrono::microseconds>(until - Clock::now()).count();
  if (left <= 0) return 0;
  return int(std::min<int64_t>((left + 999) / 1000, INT_MAX / 2));
}

// An unknown kind leaves *out as it was.
bool parse_fep(std::string_view kind, Fep* out) {
  if (kind == "none") *out = Fep::None;
  else if (kind == "atok5") *out = Fep::Atok5;
  else if (kind == "atok") *out = Fep::Atok;
  else return false;
  return true;
}

// A variable counts only when it holds an absolute path, so an empty or relative one passes to the
// next choice. With XDG_STATE_HOME unset and HOME at /home/u the result is
// /home/u/.local/state/vesko/pc98.log. Nothing is created here; start() makes the folders.
std::string default_log_path() {
  const char* state = getenv("XDG_STATE_HOME");
  const char* home = getenv("HOME");
  std::string base;
  if (state && state[0] == '/') base = state;
  else if (home && home[0] == '/') base = std::string(home) + "/.local/state";
  else base = "/tmp/pc98-" + std::to_string(getuid());
  return base + "/vesko/pc98.log";
}

bool private_dir(std::string* dir, std::string* error) {
  const char* rt = getenv("XDG_RUNTIME_DIR");
  struct stat sb {};
  if (rt && rt[0] == '/' && stat(rt, &sb) == 0 && S_ISDIR(sb.st_mode) && sb.st_uid == getuid())
    *dir = std::string(rt) + "/pc98";
  else
    *dir = "/tmp/pc98-" + std::to_string(getuid());
  if (const int r = pc98::mkdir_exact_mode(*dir, 0700); r != 0 && r != -EEXIST) {
    *error = "cannot create the private folder " + *dir + ": " + std::strerror(-r);
    return false;
  }
  // Someone else's folder, or a link, would let others see or replace the
  // machine of the run. A folder of the user's own with another mode (a
  // umask gave it, or a chmod) is put right: it would stop every run.
  if (lstat(dir->c_str(), &sb) != 0 || !S_ISDIR(sb.st_mode) || sb.st_uid != getuid()) {
    *error = "the folder " + *dir + " is not a private folder of this user (mode 0700)";
    return false;
  }
  if ((sb.st_mode & 07777) != 0700 && chmod(dir->c_str(), 0700) != 0) {
    *error = "cannot make the private folder " + *dir + " mode 0700: " + std::strerror(errno);
    return false;
  }
  return true;
}

std::unique_ptr<Session> Session::start(const std::string& program,
                                        const std::vector<std::string>& args,
                                        const std::string& data_dir, const Options& options,
                                        std::string* error, StartFailure* why) {
  StartFailure dummy;
  if (!why) why = &dummy;
  *why = StartFailure::Machine;
  std::unique_ptr<Session> s(new Session());
  std::error_code ec;
  auto dd = std::filesystem::canonical(data_dir, ec);
  if (ec || !std::filesystem::is_directory(dd, ec)) {
    *error = "the data directory " + data_dir + " does not exist";
    *why = StartFailure::NoDataDir;
    return nullptr;
  }
  s->data_dir_ = dd.string();
  // The programs find their files by name with letter case ignored, from
  // the folder's listing: in a folder that cannot be listed every stored
  // file would be taken for absent and made anew over the old one. No
  // program runs there. The folder stays open: it is the run's lock.
  const int dir_fd = ::open(s->data_dir_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  int unread = dir_fd < 0 ? errno : 0;
  s->dir_lock_fd_ = dir_fd;
  std::vector<std::string> names;
  if (!unread) unread = -pc98::file_access().list(s->data_dir_, &names);
  if (unread) {
    *error = "the data directory " + s->data_dir_ + " cannot be read: " + std::strerror(unread);
    *why = StartFailure::NoDataDir;
    return nullptr;
  }

  const std::string bin_dir = options.bin_dir.empty() ? self_dir() : options.bin_dir;
  const std::string exe = pc98::dos::find_program(program.c_str(), bin_dir.c_str());
  if (exe.empty()) {
    *error = "no program named " + program + " (looked in " + bin_dir + " and on PATH)";
    *why = StartFailure::NoProgram;
    return nullptr;
  }

  std::string priv;
  if (!private_dir(&priv, error)) return nullptr;

  const std::string locked = "another run of the suite is going on in " + s->data_dir_ +
                             " (one operator at a time)";
  // One run per data directory. The folder itself is locked, so that every
  // path to it and every run of every user (whatever private folder its
  // environment names) meets the same lock, and nothing is made inside it.
  const int dir_lock = lock_soon(dir_fd);
  if (dir_lock == EWOULDBLOCK) {
    *error = locked;
    *why = StartFailure::Locked;
    return nullptr;
  }
  if (dir_lock != 0) {
    // Where the file system cannot lock a folder, a lock file inside it
    // does, where every run on the folder meets it too. No program can
    // open its dot name, and no cleanup takes it.
    const LockFile::Result r = s->lock_file_.take(s->data_dir_ + "/" + kDataDirLockName, error);
    if (r == LockFile::Busy) {
      *error = locked;
      *why = StartFailure::Locked;
    }
    if (r != LockFile::Taken) return nullptr;
  }
  // What runs that were killed left: never a file of a run that may go on.
  pc98::remove_dead_rewrites(s->data_dir_);
  pc98::remove_dead_states(priv);
  pc98::remove_unheld_locks(priv);

  // A name that is taken stays with its file: it may be a host of another
  // pid namespace that has the same pid.
  static std::atomic<unsigned> counter{0};
  struct stat taken {};
  do {
    s->state_path_ = priv + "/" + pc98::state_file_name(long(getpid()), counter.fetch_add(1));
  } while (lstat(s->state_path_.c_str(), &taken) == 0);
  s->machine_ = pc98::Machine::create(s->state_path_, error);
  if (!s->machine_) {
    s->state_path_.clear();
    return nullptr;
  }
  pc98::MachineState& st = s->machine_->state();

  const std::string share = bin_dir + "/../share/vesko";
  std::string share_dir = std::filesystem::weakly_canonical(share, ec).string();
  if (ec) share_dir = share;
  // The log: the one asked for, else the default; a default that cannot be
  // made (no writable home) falls back to the private folder.
  std::string log = options.log_path.empty() ? default_log_path() : options.log_path;
  auto open_log = [](const std::string& path) {
    make_private_dirs(std::filesystem::path(path).parent_path());
    const int fd = pc98::open_exact_mode(path, O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW, 0600);
    if (fd < 0) errno = -fd;
    return fd;
  };
  int log_fd = open_log(log);
  if (log_fd < 0 && options.log_path.empty()) {
    log = priv + "/pc98.log";
    log_fd = open_log(log);
  }
  if (log_fd < 0) {
    *error = "cannot open the log file " + log + ": " + std::strerror(errno);
    return nullptr;
  }
  const std::string printer = options.printer_path.empty()
                                  ? s->data_dir_ + "/" + kDefaultPrinterName
                                  : std::filesystem::absolute(options.printer_path, ec).string();
  if (!copy_path(st.paths.bin_dir, bin_dir, "program folder", error) ||
      !copy_path(st.paths.share_dir, share_dir, "installation folder", error) ||
      !copy_path(st.paths.log_path, log, "log file", error) ||
      !copy_path(st.printer.path, printer, "printer file", error)) {
    ::close(log_fd);
    return nullptr;
  }
  st.printer.in_data_dir = options.printer_path.empty() ? 1 : 0;
  if (!setup_machine(*s->machine_, options, error)) {
    *why = StartFailure::BadOption;
    ::close(log_fd);
    return nullptr;
  }
  prepare_first_program(st, program);

  write_all(log_fd, stamped("--- pc98: " + program + " in " + s->data_dir_ + "\n"));

  // The environment of the run: ours, with the machine named in it.
  std::vector<std::string> env;
  const std::string key = std::string(pc98::kStateEnv) + "=";
  for (char** e = environ; *e; ++e)
    if (std::strncmp(*e, key.c_str(), key.size()) != 0) env.emplace_back(*e);
  env.push_back(key + s->state_path_);
  std::vector<char*> envp, argv;
  for (auto& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  std::string argv0 = program;
  std::vector<std::string> argcopy = args;
  argv.push_back(argv0.data());
  for (auto& a : argcopy) argv.push_back(a.data());
  argv.push_back(nullptr);

  // Everything the child needs is made before the fork: between fork and
  // exec it calls only async-signal-safe functions. A failed exec reports
  // its errno through the pipe, which the exec closes when it succeeds.
  const int null_in = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
  const int null_out = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
  int report[2] = {-1, -1};
  int errors[2] = {-1, -1};  // the programs' standard error, to the relay
  s->change_fd_ = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  s->relay_stop_fd_ = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  if (null_in < 0 || null_out < 0 || s->change_fd_ < 0 || s->relay_stop_fd_ < 0 ||
      pipe2(report, O_CLOEXEC) != 0 || pipe2(errors, O_CLOEXEC) != 0) {
    *error = std::string("cannot prepare the start of the program: ") + std::strerror(errno);
    for (int fd : {null_in, null_out, log_fd, report[0], report[1], errors[0], errors[1]})
      if (fd >= 0) ::close(fd);
    return nullptr;
  }
  const pid_t parent = getpid();
  const pid_t pid = fork();
  if (pid == 0) {
    setpgid(0, 0);  // the run's own process group: ended as a whole
    // A host that dies takes its run along.
    if (!pc98::tie_to_parent(parent)) _exit(127);
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE, SIGCHLD, SIGWINCH})
      signal(sig, SIG_DFL);
    // The program's boot makes the console its standard input and output;
    // nothing it writes reaches the real terminal, its errors go to the log.
    int err = 0;
    if (dup2(null_in, 0) < 0 || dup2(null_out, 1) < 0 || dup2(errors[1], 2) < 0 ||
        chdir(s->data_dir_.c_str()) != 0)
      err = errno;
    else
      execve(exe.c_str(), argv.data(), envp.data());
    if (!err) err = errno;
    ssize_t w = ::write(report[1], &err, sizeof err);
    (void)w;
    _exit(127);
  }
  if (pid > 0) setpgid(pid, pid);  // also here, so that no kill can come before it
  ::close(report[1]);
  ::close(errors[1]);
  ::close(null_in);
  ::close(null_out);
  s->log_fd_ = log_fd;
  int child_errno = 0;
  ssize_t got = -1;
  if (pid > 0) {
    do {
      got = ::read(report[0], &child_errno, sizeof child_errno);
    } while (got < 0 && errno == EINTR);
  }
  ::close(report[0]);
  if (pid < 0 || got > 0) {
    const int rc = pid < 0 ? errno : child_errno;
    if (pid > 0) waitpid(pid, nullptr, 0);
    ::close(errors[0]);
    *error = "cannot start " + exe + ": " + std::strerror(rc);
    *why = StartFailure::Spawn;
    return nullptr;
  }
  s->pid_ = pid;
  s->pidfd_ = int(syscall(SYS_pidfd_open, pid, 0));
  st.run.foreground_pid.store(pid);
  Session* self = s.get();
  s->relay_ = quiet_thread(
      [in = errors[0], stop = s->relay_stop_fd_, log = log_fd] { relay_lines(in, stop, log); });
  // The watcher starts from what the machine showed before anyone could
  // look at it: every change a frontend has not seen makes it tell.
  const uint32_t shown = st.generation.load();
  s->watcher_ = quiet_thread([self, shown] { self->watch_changes(shown); });
  *why = StartFailure::None;
  return s;
}

Session::~Session() {
  if (pid_ > 0 && !status_) end();
  stop_threads();
  for (int fd : {log_fd_, pidfd_, change_fd_, relay_stop_fd_})
    if (fd >= 0) ::close(fd);
  machine_.reset();
  if (!state_path_.empty()) unlink(state_path_.c_str());
  lock_file_.release();
  if (dir_lock_fd_ >= 0) ::close(dir_lock_fd_);
}

LockFile::Result LockFile::take(const std::string& path, std::string* error) {
  release();
  for (;;) {
    const int fd = pc98::open_exact_mode(path, O_RDWR | O_CREAT | O_NOFOLLOW, 0600);
    if (fd < 0) {
      *error = "cannot create the lock " + path + ": " + std::strerror(-fd);
      return Failed;
    }
    if (const int e = lock_soon(fd); e != 0) {
      ::close(fd);
      if (e == EWOULDBLOCK) return Busy;
      *error = "cannot lock " + path + ": " + std::strerror(e);
      return Failed;
    }
    // The lock is the file's only while the name still leads to it: the
    // last holder removes it on release, and a run that opened it before
    // that must take the new one.
    struct stat held {}, named {};
    if (fstat(fd, &held) == 0 && lstat(path.c_str(), &named) == 0 && held.st_dev == named.st_dev &&
        held.st_ino == named.st_ino) {
      fd_ = fd;
      path_ = path;
      return Taken;
    }
    ::close(fd);
  }
}

void LockFile::release() {
  if (fd_ < 0) return;
  unlink(path_.c_str());  // while it is still held
  ::close(fd_);
  fd_ = -1;
  path_.clear();
}

void Session::reap(bool block) {
  if (pid_ <= 0 || status_) return;
  // Looked at before it is reaped: a program killed by a signal is named by
  // its process, which is gone afterwards.
  siginfo_t info {};
  int r;
  do {
    r = waitid(P_PID, id_t(pid_), &info, WEXITED | WNOWAIT | (block ? 0 : WNOHANG));
  } while (r < 0 && errno == EINTR);
  if (r < 0) {
    status_ = -1;
    return;
  }
  if (info.si_pid != pid_) return;
  if ((info.si_code == CLD_KILLED || info.si_code == CLD_DUMPED) && !ended_by_us_) {
    std::string name;
    if (FILE* f = std::fopen(("/proc/" + std::to_string(pid_) + "/comm").c_str(), "r")) {
      char buf[64] = {};
      if (std::fgets(buf, sizeof buf, f)) name = buf;
      std::fclose(f);
    }
    while (!name.empty() && name.back() == '\n') name.pop_back();
    killed_ = Killed{name.empty() ? std::to_string(pid_) : name, info.si_status};
  }
  int ws = 0;
  while (waitpid(pid_, &ws, 0) < 0 && errno == EINTR) {
  }
  status_ = WIFEXITED(ws) ? WEXITSTATUS(ws) : 128 + WTERMSIG(ws);
  // Programs it started and left behind go with it; what they all wrote
  // before is in the log when the end of the run is known.
  kill(-pid_, SIGKILL);
  stop_relay();
}

void Session::stop_relay() {
  if (!relay_.joinable()) return;
  const uint64_t one = 1;
  ssize_t w = ::write(relay_stop_fd_, &one, sizeof one);
  (void)w;
  relay_.join();
}

void Session::stop_threads() {
  stop_relay();
  if (watcher_.joinable()) {
    stopping_.store(true);
    change_pending_.store(0);
    pc98::futex_wake_all(change_pending_);
    pc98::MachineState& s = state();
    s.generation.fetch_add(1);
    pc98::futex_wake_all(s.generation);
    watcher_.join();
  }
}

// The change watcher's thread: asleep on the machine's generation (the
// writers wake it only while it is counted in `watchers`), it makes
// change_fd_ readable when the generation has moved, then sleeps until
// take_changes() has taken that in: one wake-up of the frontend for any
// number of changes meanwhile, and none while nothing changes. `last` is
// never newer than what the frontend saw when it last looked (it looks
// after take_changes()), so no change goes untold.
void Session::watch_changes(uint32_t last) {
  pc98::MachineState& s = state();
  for (;;) {
    for (uint32_t p; (p = change_pending_.load()) != 0 && !stopping_.load();)
      pc98::futex_wait(change_pending_, p);
    if (stopping_.load()) return;
    s.watchers.fetch_add(1);
    while (s.generation.load() == last && !stopping_.load()) pc98::futex_wait(s.generation, last);
    s.watchers.fetch_sub(1);
    if (stopping_.load()) return;
    last = s.generation.load();
    change_pending_.store(1);
    const uint64_t one = 1;
    ssize_t w = ::write(change_fd_, &one, sizeof one);
    (void)w;
  }
}

void Session::take_changes() {
  // The count first, then the watcher let go: a change it tells after this
  // makes the descriptor readable again.
  uint64_t count = 0;
  ssize_t r = ::read(change_fd_, &count, sizeof count);
  (void)r;
  if (change_pending_.exchange(0) != 0) pc98::futex_wake_all(change_pending_);
}

void Session::append_log(std::string_view line) const {
  if (log_fd_ >= 0) write_all(log_fd_, stamped(line));
}

// More than a query: the reap may set status_ and kill what is left of the process group.
bool Session::running() {
  reap(false);
  return !status_;
}

std::optional<int> Session::wait_end(double timeout) {
  const auto until = deadline_after(timeout);
  while (running() && Clock::now() < until) {
    if (pidfd_ >= 0) {
      struct pollfd p = {pidfd_, POLLIN, 0};
      poll(&p, 1, poll_ms(until));
    } else {
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
  }
  return status_;
}

void Session::end() {
  if (pid_ <= 0 || status_) return;
  ended_by_us_ = true;
  kill(-pid_, SIGTERM);
  if (!wait_end(kEndGrace)) {
    kill(-pid_, SIGKILL);
    reap(true);
  }
}

// Right after a put the program may still show its old wait although the buffer is empty. Hence
// idle_wake must also have moved away from the value noted before the put.
bool Session::idle() const {
  const pc98::MachineState& s = state();
  if (s.run.waiting.load() != 1 || !pc98::kbd_empty(s)) return false;
  return !put_pending_ || s.run.idle_wake.load() != put_mark_;
}

Wait Session::wait_idle(double timeout) {
  const auto until = deadline_after(timeout);
  for (;;) {
    take_changes();
    // A program that died while it waited leaves its mark behind: the end
    // of the run is looked at first.
    if (!running()) return Wait::Ended;
    if (idle()) {
      put_pending_ = false;
      return Wait::Idle;
    }
    if (Clock::now() >= until) return Wait::Timeout;
    sleep_for_change(until);
  }
}

void Session::sleep_for_change(std::chrono::steady_clock::time_point until) {
  // A program that starts or stops waiting, or empties the keyboard, marks
  // a change; the end of the run makes end_fd() readable (without it, a
  // look now and then).
  struct pollfd p[2] = {{change_fd_, POLLIN, 0}, {pidfd_, POLLIN, 0}};
  poll(p, pidfd_ >= 0 ? 2 : 1, pidfd_ >= 0 ? poll_ms(until) : std::min(poll_ms(until), 20));
}

bool Session::wait_consumed(double timeout) {
  const auto until = deadline_after(timeout);
  for (;;) {
    take_changes();
    if (pc98::kbd_empty(state())) return true;
    if (!running() || Clock::now() >= until) return false;
    sleep_for_change(until);
  }
}

bool Session::key(pc98::Key k, double timeout) {
  if (!running()) return false;
  // The mark comes before the put. Read afterwards, it could already include the program's next
  // wait, and idle() would hold out for a change that does not come.
  put_mark_ = state().run.idle_wake.load();
  put_pending_ = true;
  if (!pc98::kbd_put_key(state(), k)) return false;
  return wait_consumed(timeout);
}

bool Session::put_bytes(std::string_view bytes, double timeout) {
  if (!running()) return false;
  put_mark_ = state().run.idle_wake.load();
  put_pending_ = true;
  if (!pc98::kbd_put_bytes(state(), reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()))
    return false;
  return wait_consumed(timeout);
}

bool Session::type(std::string_view utf8, double timeout) {
  // One character at a time, its length taken from the lead byte: E3h means three bytes. The
  // timeout applies to each character, so four characters may take up to four times as long.
  for (size_t i = 0; i < utf8.size();) {
    size_t len = 1;
    uint8_t c = uint8_t(utf8[i]);
    if (c >= 0xF0) len = 4;
    else if (c >= 0xE0) len = 3;
    else if (c >= 0xC0) len = 2;
    // A sequence cut off at the end of the text is handed over as the bytes that are there.
    len = std::min(len, utf8.size() - i);
    if (!running()) return false;
    put_mark_ = state().run.idle_wake.load();
    put_pending_ = true;
    if (!pc98::kbd_put_utf8(state(), utf8.substr(i, len)) || !wait_consumed(timeout))
      return false;
    i += len;
  }
  return true;
}

uint16_t Session::cell(int col, int row) const {
  if (col < 0 || col >= pc98::kCols || row < 0 || row >= pc98::kRows) return 0;
  // Two bytes for a cell, low byte first: with 80 columns, column 3 of row 2 is at offset (2 * 80
  // + 3) * 2 = 326.
  const uint8_t* p = char_plane(state()) + (row * pc98::kCols + col) * 2;
  return uint16_t(p[0] | p[1] << 8);
}

uint8_t Session::attr(int col, int row) const {
  if (col < 0 || col >= pc98::kCols || row < 0 || row >= pc98::kRows) return 0;
  return attr_plane(state())[(row * pc98::kCols + col) * 2];
}

std::string Session::row(int r) const {
  std::string s = pc98::row_to_utf8(state(), r);
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

std::string Session::text_dump() const { return pc98host::text_dump(state()); }
bool Session::write_text_dump(const std::string& path, std::string* error) const {
  return write_file(path, text_dump(), error);
}
int Session::cursor_col() const { return state().con.col; }
int Session::cursor_row() const { return state().con.row; }
int Session::line_mode() const { return state().con.lines == 20 ? 20 : 25; }
bool Session::function_key_line() const { return state().con.fkey_line_shown != 0; }
uint32_t Session::bells() const { return state().bells.load(); }

// Keys count from 1, so entry 0 is refused. A definition that fills its entry without a NUL ends
// at kKeyDefBytes.
std::string Session::key_definition(int k) const {
  if (k < 1 || k > pc98::kKeyCount) return "";
  const uint8_t* d = state().keydefs[k];
  size_t n = 0;
  while (n < pc98::kKeyDefBytes && d[n]) ++n;
  return std::string(reinterpret_cast<const char*>(d), n);
}

std::string Session::waiting_program() const {
  const pc98::MachineState& s = state();
  // The state can still say that a program waits after that program has died, so a known end of
  // the run comes first. This method does not reap; status_ is as fresh as the last running() or
  // wait.
  if (status_ || s.run.waiting.load() != 1) return "";
  return std::string(s.run.waiting_program, strnlen(s.run.waiting_program, sizeof s.run.waiting_program));
}

// A run stopped by end() is reported with ended false and exit_status null, though it is over; one
// that exited by itself with 3 gives true and 3.
std::string Session::report_json() const {
  return pc98host::report_json(state(), status_.has_value() && !ended_by_us_,
                               ended_by_us_ ? std::nullopt : status_, status_.has_value());
}

std::string text_dump(const pc98::MachineState& s) {
  std::string out;
  for (int r = 0; r < pc98::kRows; ++r) {
    std::string row = pc98::row_to_utf8(s, r, true);
    while (!row.empty() && row.back() == ' ') row.pop_back();
    out += row;
    out += '\n';
  }
  return out;
}

namespace {
std::string json_string(std::string_view v) {
  std::string o = "\"";
  for (char ch : v) {
    uint8_t c = uint8_t(ch);
    if (c == '"' || c == '\\') {
      o += '\\';
      o += ch;
    } else if (c < 0x20 || c >= 0x80) {
      char b[8];
      std::snprintf(b, sizeof b, "\\u%04x", c);  // names are plain bytes: keep them exact
      o += b;
    } else {
      o += ch;
    }
  }
  return o + "\"";
}
}  // namespace

std::string report_json(const pc98::MachineState& s, bool ended, std::optional<int> exit_status,
                        bool run_over) {
  std::string o = "{\n";
  o += "  \"ended\": " + std::string(ended ? "true" : "false") + ",\n";
  o += "  \"exit_status\": " + (exit_status ? std::to_string(*exit_status) : "null") + ",\n";
  o += "  \"bells\": " + std::to_string(s.bells.load()) + ",\n";
  std::string wp;
  if (!run_over && s.run.waiting.load() == 1)
    wp.assign(s.run.waiting_program, strnlen(s.run.waiting_program, sizeof s.run.waiting_program));
  o += "  \"waiting_program\": " + (wp.empty() ? "null" : json_string(wp)) + ",\n";
  o += "  \"line_mode\": " + std::to_string(s.con.lines == 20 ? 20 : 25) + ",\n";
  o += "  \"function_key_line\": " + std::string(s.con.fkey_line_shown ? "true" : "false") + ",\n";
  o += "  \"cursor\": [" + std::to_string(s.con.col) + ", " + std::to_string(s.con.row) + "],\n";
  o += "  \"key_definitions\": [";
  for (int k = 1; k <= pc98::kKeyCount; ++k) {
    std::string h;
    // Two digits for a byte, up to the NUL: FFh 66h becomes "ff66", and an undefined key an empty
    // string.
    for (int i = 0; i < pc98::kKeyDefBytes && s.keydefs[k][i]; ++i) h += hex_byte(s.keydefs[k][i]);
    o += (k > 1 ? ", \"" : "\"") + h + "\"";
  }
  o += "],\n  \"frontend_calls\": [";
  // At most 256 entries are read; calls counted beyond that do not appear.
  const uint32_t calls = std::min<uint32_t>(s.fep.call_count, 256);
  for (uint32_t i = 0; i < calls; ++i) {
    const auto& c = s.fep.calls[i];
    // Interrupt number, then AX with its high byte first: 60h with AX 1234h gives "60:1234".
    o += (i ? ", \"" : "\"") + hex_byte(c.intno) + ":" + hex_byte(uint8_t(c.ax >> 8)) +
         hex_byte(uint8_t(c.ax)) + "\"";
  }
  o += "],\n  \"attributes\": [\n";
  const uint8_t* a = attr_plane(s);
  for (int r = 0; r < pc98::kRows; ++r) {
    std::string h;
    for (int c = 0; c < pc98::kCols; ++c) h += hex_byte(a[(r * pc98::kCols + c) * 2]);
    o += "    \"" + h + (r + 1 < pc98::kRows ? "\",\n" : "\"\n");
  }
  o += "  ]\n}\n";
  return o;
}

bool write_file(const std::string& path, std::string_view data, std::string* error) {
  // Dumps and reports show what the screen shows, patients' names too: a new
  // one is private to the user, as the screenshots and the printer file are.
  const int fd = pc98::open_exact_mode(path, O_WRONLY | O_CREAT | O_TRUNC, 0600);
  if (fd < 0) errno = -fd;
  FILE* f = fd >= 0 ? fdopen(fd, "wb") : nullptr;
  if (!f && fd >= 0) ::close(fd);
  bool ok = f && std::fwrite(data.data(), 1, data.size(), f) == data.size();
  int err = errno;
  if (f && std::fclose(f) != 0) {
    if (ok) err = errno;
    ok = false;
  }
  if (!ok && error) *error = "cannot write " + path + ": " + std::strerror(err);
  return ok;
}

TempDataDir::TempDataDir() {
  // mkdtemp replaces the X's in place, so tmpl then holds the real name. If it fails, path_ stays
  // empty and the destructor removes nothing.
  std::string tmpl = (std::filesystem::temp_directory_path() / "vesko-data-XXXXXX").string();
  if (mkdtemp(tmpl.data())) path_ = tmpl;
}

TempDataDir::~TempDataDir() {
  std::error_code ec;
  if (!path_.empty()) std::filesystem::remove_all(path_, ec);
}

bool TempDataDir::write(const std::string& name, std::string_view bytes) const {
  return write_file(file(name), bytes, nullptr);
}

std::optional<std::string> TempDataDir::read(const std::string& name) const {
  FILE* f = std::fopen(file(name).c_str(), "rb");
  // A file that cannot be opened gives nullopt, an empty one an empty string.
  if (!f) return std::nullopt;
  std::string s;
  char buf[4096];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) s.append(buf, n);
  std::fclose(f);
  return s;
}

}  // namespace pc98host
