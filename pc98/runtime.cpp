// Start-up and end of a program of the suite: the machine of the run, the
// program's name, its command tail, and standard input and output made the
// console as they were under DOS.
#include "pc98/runtime.h"

#include "pc98/firmware.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "pc98/console.h"
#include "pc98/dos.h"
#include "pc98/keyboard.h"
#include "pc98/machine.h"
#include "pc98/state.h"

namespace pc98 {

namespace {

constexpr size_t kTailMax = 127;
std::string g_tail;

// Standard output: unbuffered, so that what printf writes and what goes to
// the console directly arrive in the order sent; "\n" leaves as CR LF as in
// DOS's text mode.
ssize_t console_out(void*, const char* buf, size_t n) {
  size_t start = 0;
  for (size_t i = 0; i < n; ++i) {
    if (buf[i] == '\n') {
      con_write(buf + start, i - start);
      con_write("\r\n", 2);
      start = i + 1;
    }
  }
  con_write(buf + start, n - start);
  return ssize_t(n);
}

// Standard input: a line read from the keyboard with echo (as DOS read the
// console), handed out with its "\n".
std::string g_line;
size_t g_line_pos = 0;

ssize_t console_in(void*, char* buf, size_t n) {
  if (g_line_pos >= g_line.size()) {
    char line[256];
    size_t len = kbd_read_line(line, sizeof line - 1);
    con_out('\n');
    g_line.assign(line, len);
    g_line += '\n';
    g_line_pos = 0;
  }
  size_t k = std::min(n, g_line.size() - g_line_pos);
  std::memcpy(buf, g_line.data() + g_line_pos, k);
  g_line_pos += k;
  return ssize_t(k);
}

[[noreturn]] void start_host(int argc, char** argv, const char* program_name) {
  char exe[PATH_MAX];
  ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
  if (n <= 0) {
    std::fprintf(stderr, "%s: cannot find its own program file: %s\n", program_name,
                 std::strerror(errno));
    std::exit(2);
  }
  std::string self(exe, size_t(n));
  size_t slash = self.rfind('/');
  std::string dir = self.substr(0, slash);
  std::string host = dir + "/pc98";
  std::string name = self.substr(slash + 1);
  std::vector<char*> args;
  std::string host_arg0 = "pc98", dashes = "--";
  args.push_back(host_arg0.data());
  args.push_back(dashes.data());
  args.push_back(name.data());
  for (int i = 1; i < argc; ++i) args.push_back(argv[i]);
  args.push_back(nullptr);
  execv(host.c_str(), args.data());
  std::fprintf(stderr, "%s: cannot start the machine %s: %s\n", program_name, host.c_str(),
               std::strerror(errno));
  std::exit(2);
}

}  // namespace

void boot(int argc, char** argv, const char* program_name) {
  const char* path = std::getenv(kStateEnv);
  if (!path || !*path) start_host(argc, argv, program_name);
  std::string err;
  // The machine stays mapped until the process ends: nothing unmaps it while
  // exit handlers may still write to the console.
  Machine* m = Machine::open(path, &err).release();
  if (!m) {
    std::fprintf(stderr, "%s: %s\n", program_name, err.c_str());
    std::exit(2);
  }
  set_current(m);
  install_firmware();
  MachineState& s = m->state();
  kbd_clear_waiting(s);
  // The name the program was started by (its caller's spelling, as the
  // frontends report it), else its own.
  std::string started = argc > 0 && argv[0] && *argv[0] ? argv[0] : program_name;
  started = started.substr(started.rfind('/') + 1);
  if (started.empty()) started = program_name;
  std::memset(s.run.program, 0, sizeof s.run.program);
  std::strncpy(s.run.program, started.c_str(), sizeof s.run.program - 1);
  s.run.foreground_pid.store(int32_t(getpid()), std::memory_order_release);

  g_tail.clear();
  for (int i = 1; i < argc; ++i) {
    g_tail += ' ';
    g_tail += argv[i];
  }
  if (g_tail.size() > kTailMax) g_tail.resize(kTailMax);

  // Nothing the program writes reaches the real terminal directly: stray
  // writes to descriptor 1 go where standard error goes (the run's log), and
  // descriptor 0 no longer reads the terminal.
  std::fflush(stdout);
  dup2(STDERR_FILENO, STDOUT_FILENO);
  int null_fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
  if (null_fd >= 0) {
    dup2(null_fd, STDIN_FILENO);
    close(null_fd);
  }
  if (FILE* out = fopencookie(nullptr, "w", cookie_io_functions_t{nullptr, console_out, nullptr, nullptr})) {
    setvbuf(out, nullptr, _IONBF, 0);
    stdout = out;
  }
  if (FILE* in = fopencookie(nullptr, "r", cookie_io_functions_t{console_in, nullptr, nullptr, nullptr}))
    stdin = in;
}

const char* command_tail() { return g_tail.c_str(); }

namespace dos {

void exit(int code) {
  std::fflush(nullptr);
  if (Machine* m = current()) kbd_clear_waiting(m->state());
  std::exit(code & 0xFF);
}

}  // namespace dos

}  // namespace pc98
