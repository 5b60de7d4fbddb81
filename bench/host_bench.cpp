// Figures of the machine itself, on its own demo program waiting at a field:
// the CPU it takes while it waits, the time from a key to the program waiting
// again, and the bytes the terminal frontend sends for one typed character.
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "bench/figures.h"
#include "host/session.h"

namespace {

using Clock = std::chrono::steady_clock;
using pc98host::Session;

pc98host::Options quiet() {
  pc98host::Options o;
  o.log_path = "/dev/null";
  return o;
}

bool idle_cpu() {
  pc98host::TempDataDir dir;
  std::string err;
  auto run = Session::start("pc98demo", {}, dir.path(), quiet(), &err);
  if (!run || run->wait_idle() != pc98host::Wait::Idle) {
    std::fprintf(stderr, "host_bench: pc98demo did not start: %s\n", err.c_str());
    return false;
  }
  const double before = bench::cpu_ns(run->pid());
  const auto t0 = Clock::now();
  std::this_thread::sleep_for(std::chrono::seconds(5));
  const double used = bench::cpu_ns(run->pid()) - before;
  const double wall = std::chrono::duration<double, std::nano>(Clock::now() - t0).count();
  std::printf("pc98demo_waiting_cpu: %.3f %%\n", 100.0 * used / wall);
  return true;
}

bool key_latency() {
  pc98host::TempDataDir dir;
  std::string err;
  auto run = Session::start("pc98demo", {}, dir.path(), quiet(), &err);
  if (!run || run->wait_idle() != pc98host::Wait::Idle) return false;
  std::vector<double> ms;
  for (int i = 0; i < 200; ++i) {
    if (i % 60 == 0) {  // keep the echo on the row
      for (int k = 0; k < 60 && i; ++k) run->key(pc98::Key::Bs);
      run->wait_idle();
    }
    const int col = run->cursor_col();
    const uint8_t ch = uint8_t('a' + i % 26);
    const auto t0 = Clock::now();
    if (!run->put_bytes(std::string(1, char(ch)))) return false;
    // Waiting again: the program has echoed the key and tells the machine
    // that it waits for the next one.
    if (run->wait_idle() != pc98host::Wait::Idle || run->cursor_col() == col) return false;
    ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
  }
  std::printf("pc98demo_key_to_waiting_median: %.3f ms\n", bench::median(ms));
  return true;
}

// Reads what the terminal frontend sends until it is quiet for a while.
size_t drain(int fd, int quiet_ms) {
  size_t total = 0;
  char buf[65536];
  for (;;) {
    struct pollfd p = {fd, POLLIN, 0};
    if (poll(&p, 1, quiet_ms) <= 0) return total;
    ssize_t n = read(fd, buf, sizeof buf);
    if (n <= 0) return total;
    total += size_t(n);
  }
}

bool terminal_bytes() {
  pc98host::TempDataDir dir;
  char exe[4096];
  ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
  if (n <= 0) return false;
  std::string bin(exe, size_t(n));
  bin = bin.substr(0, bin.rfind('/'));
  const std::string pc98 = bin + "/pc98";
  struct winsize ws {};
  ws.ws_col = 80;
  ws.ws_row = 25;
  int master = -1;
  pid_t pid = forkpty(&master, nullptr, nullptr, &ws);
  if (pid < 0) return false;
  if (pid == 0) {
    if (chdir(dir.path().c_str()) != 0) _exit(127);
    setenv("XDG_STATE_HOME", dir.path().c_str(), 1);  // the log beside, not in the data
    execl(pc98.c_str(), "pc98", "--", "pc98demo", static_cast<char*>(nullptr));
    _exit(127);
  }
  drain(master, 500);  // the first frame
  const char a = 'a';
  if (write(master, &a, 1) != 1) return false;
  const size_t bytes = drain(master, 300);
  const char end = 0x1D;  // the emergency key ends the run
  if (write(master, &end, 1) != 1) kill(pid, SIGTERM);
  drain(master, 200);
  int st = 0;
  waitpid(pid, &st, 0);
  close(master);
  std::printf("terminal_bytes_per_typed_char: %zu bytes\n", bytes);
  return true;
}

}  // namespace

int main() {
  bool ok = idle_cpu();
  ok = key_latency() && ok;
  ok = terminal_bytes() && ok;
  return ok ? 0 : 1;
}
