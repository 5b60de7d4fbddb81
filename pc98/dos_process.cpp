// DOS process control: replace the running program, start one and wait, and
// the machine's own command interpreter. A program is started directly with
// execv, never through a shell, and only from the suite's program folder or
// the absolute folders of PATH.
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "pc98/dos.h"
#include "pc98/dos_internal.h"
#include "pc98/file_access.h"
#include "pc98/keyboard.h"
#include "pc98/machine.h"

namespace pc98::dos {

using detail::error_from_errno;
using detail::Op;
using detail::set_last_error;

namespace {

// The program in dir, or "". *unlisted: dir cannot be listed, so the
// program may be there under another spelling.
std::string program_in(const std::string& dir, const std::string& name, bool* unlisted) {
  *unlisted = false;
  if (dir.empty() || dir[0] != '/') return "";  // a relative folder would be the data directory's
  FileAccess& fa = file_access();
  const std::string exact = dir + "/" + name;
  if (fa.regular_file(exact, FileAccess::Kind::kProgram) == 0) return exact;
  std::string found;
  const Lookup look = find_in_dir(dir, name, &found);
  if (look == Lookup::Found && fa.regular_file(dir + "/" + found, FileAccess::Kind::kProgram) == 0)
    return dir + "/" + found;
  *unlisted = look == Lookup::Unlisted;
  return "";
}

// The program's path and its argv, or a DOS error code.
int prepare(const char* program, const std::vector<std::string>& args, std::string* path,
            std::vector<std::string>* argv) {
  if (!program || !*program) return kFileNotFound;
  if (!is_plain_name(program)) return kPathNotFound;
  if (detail::fault_hit("exec", program)) return kBadFormat;
  int e = kOk;
  *path = find_program(program, nullptr, &e);
  if (path->empty()) return e;
  argv->clear();
  argv->push_back(program);
  argv->insert(argv->end(), args.begin(), args.end());
  return kOk;
}

std::vector<char*> c_argv(std::vector<std::string>& argv) {
  std::vector<char*> out;
  for (std::string& a : argv) out.push_back(a.data());
  out.push_back(nullptr);
  return out;
}

}  // namespace

std::string find_program(const char* name, const char* bin_dir, int* error) {
  int dummy = kOk;
  if (!error) error = &dummy;
  *error = kFileNotFound;
  if (!name || !is_plain_name(name)) return "";
  std::string first;
  if (bin_dir) {
    first = bin_dir;
  } else if (Machine* m = current()) {
    const Paths& p = m->state().paths;
    first.assign(p.bin_dir, strnlen(p.bin_dir, sizeof p.bin_dir));
  }
  std::vector<std::string> dirs = {first};
  const char* path = std::getenv("PATH");
  for (const char* p = path ? path : ""; *p;) {
    const char* end = std::strchr(p, ':');
    dirs.emplace_back(end ? std::string(p, end) : std::string(p));
    if (!end) break;
    p = end + 1;
  }
  // The search stops at a folder that cannot be listed: the program may be
  // there, and one of that name further on would be another.
  for (const std::string& dir : dirs) {
    bool unlisted = false;
    if (std::string found = program_in(dir, name, &unlisted); !found.empty()) {
      *error = kOk;
      return found;
    }
    if (unlisted) {
      *error = kAccessDenied;
      return "";
    }
  }
  return "";
}

int exec(const char* program, const std::vector<std::string>& args) {
  std::string path;
  std::vector<std::string> argv;
  if (int e = prepare(program, args, &path, &argv); e != kOk) {
    set_last_error(e);
    return e;
  }
  detail::close_all_files();
  std::fflush(nullptr);
  std::vector<char*> cargv = c_argv(argv);
  ::execv(path.c_str(), cargv.data());
  const int e = error_from_errno(errno, Op::kExec);
  set_last_error(e);
  return e;
}

int spawn(const char* program, const std::vector<std::string>& args, int* error) {
  int dummy = kOk;
  if (!error) error = &dummy;
  *error = kOk;
  std::string path;
  std::vector<std::string> argv;
  if (int e = prepare(program, args, &path, &argv); e != kOk) {
    set_last_error(*error = e);
    return -1;
  }
  std::vector<char*> cargv = c_argv(argv);
  std::fflush(nullptr);

  // The child reports a failed execv through this pipe, which a successful
  // one closes.
  int pipefd[2];
  if (::pipe2(pipefd, O_CLOEXEC) != 0) {
    set_last_error(*error = kTooManyOpenFiles);
    return -1;
  }
  RunInfo* run = current() ? &current()->state().run : nullptr;
  char caller[sizeof(RunInfo::program)] = {};
  if (run) std::memcpy(caller, run->program, sizeof caller);

  const pid_t pid = ::fork();
  if (pid < 0) {
    ::close(pipefd[0]);
    ::close(pipefd[1]);
    set_last_error(*error = kNotEnoughMemory);
    return -1;
  }
  if (pid == 0) {
    ::close(pipefd[0]);
    ::execv(path.c_str(), cargv.data());
    const int err = errno;
    ssize_t ignored = ::write(pipefd[1], &err, sizeof err);
    (void)ignored;
    ::_exit(127);
  }
  ::close(pipefd[1]);
  int child_errno = 0;
  ssize_t n;
  do {
    n = ::read(pipefd[0], &child_errno, sizeof child_errno);
  } while (n < 0 && errno == EINTR);
  ::close(pipefd[0]);

  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  if (run) {
    std::memcpy(run->program, caller, sizeof caller);
    run->foreground_pid.store(int32_t(::getpid()));
    // A child that died while it waited for a key left its mark; the caller
    // goes on working and waits for nothing.
    kbd_clear_waiting(current()->state());
  }
  if (n == ssize_t(sizeof child_errno)) {
    set_last_error(*error = error_from_errno(child_errno, Op::kExec));
    return -1;
  }
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return 255;
}

int system(const char* command_line, int* error) {
  if (error) *error = kOk;
  if (!command_line) return 1;  // as C's system(NULL): there is an interpreter
  std::vector<std::string> words;
  for (const char* p = command_line; *p;) {
    while (*p == ' ' || *p == '\t' || *p == '\r' || *p == '\n') ++p;
    const char* start = p;
    while (*p && *p != ' ' && *p != '\t' && *p != '\r' && *p != '\n') ++p;
    if (p > start) words.emplace_back(start, p);
  }
  if (words.empty()) return 0;
  const std::vector<std::string> args(words.begin() + 1, words.end());
  return spawn(words[0].c_str(), args, error);
}

}  // namespace pc98::dos
