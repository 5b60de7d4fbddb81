// Figures of a whole run on the terminal frontend, on a pseudo terminal as
// an operator has it: what the run costs while it waits (the host and every
// program of the run together: CPU and wake-ups a second, from the
// scheduler's counts of each of their threads) at the menu and at a field of
// the patient registry, and the time from a typed key to the first byte the
// frontend sends back.
#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <strings.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "bench/figures.h"
#include "host/session.h"

namespace {

using Clock = std::chrono::steady_clock;

// How long each waiting run is watched.
constexpr auto kIdleSpan = std::chrono::seconds(10);

std::string bin_dir() {
  char exe[4096];
  const ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
  std::string bin(exe, size_t(n > 0 ? n : 0));
  return bin.substr(0, bin.rfind('/'));
}

// A run of `pc98 -- PROGRAM` on a pty of its own: data and log in folders
// of the benchmark's own.
struct PtyRun {
  pc98host::TempDataDir dir, state;
  int master = -1;
  pid_t pid = -1;

  bool start(const char* program) {
    struct winsize ws {};
    ws.ws_col = 80;
    ws.ws_row = 25;
    const std::string pc98 = bin_dir() + "/pc98";
    pid = forkpty(&master, nullptr, nullptr, &ws);
    if (pid < 0) return false;
    if (pid == 0) {
      if (chdir(dir.path().c_str()) != 0) _exit(127);
      setenv("XDG_STATE_HOME", state.path().c_str(), 1);
      setenv("XDG_RUNTIME_DIR", state.path().c_str(), 1);
      execl(pc98.c_str(), "pc98", "--", program, static_cast<char*>(nullptr));
      _exit(127);
    }
    return true;
  }
  // Reads what the frontend sends until it is quiet for quiet_ms: the bytes.
  size_t drain(int quiet_ms) {
    size_t total = 0;
    char buf[65536];
    for (;;) {
      struct pollfd p = {master, POLLIN, 0};
      if (poll(&p, 1, quiet_ms) <= 0) return total;
      const ssize_t n = read(master, buf, sizeof buf);
      if (n <= 0) return total;
      total += size_t(n);
    }
  }
  bool send(const std::string& bytes) {
    return write(master, bytes.data(), bytes.size()) == ssize_t(bytes.size());
  }
  ~PtyRun() {
    if (pid > 0) {
      send("\x1d");  // the emergency key ends the run
      drain(200);
      kill(pid, SIGKILL);
      waitpid(pid, nullptr, 0);
    }
    if (master >= 0) close(master);
  }
};

// The processes of a run: the host and all it started, each with its
// threads.
void descendants(pid_t pid, std::vector<pid_t>* out) {
  out->push_back(pid);
  const std::string task = "/proc/" + std::to_string(pid) + "/task";
  DIR* d = opendir(task.c_str());
  if (!d) return;
  while (const dirent* e = readdir(d)) {
    if (e->d_name[0] == '.') continue;
    std::ifstream f(task + "/" + e->d_name + "/children");
    long child;
    while (f >> child) descendants(pid_t(child), out);
  }
  closedir(d);
}

struct Counts {
  double cpu_ns = 0;
  double switches = 0;
  std::vector<std::string> names;
};

// CPU time and context switches (voluntary and not) summed over every
// thread of the run.
Counts count(pid_t host) {
  Counts c;
  std::vector<pid_t> procs;
  descendants(host, &procs);
  for (pid_t p : procs) {
    std::ifstream comm("/proc/" + std::to_string(p) + "/comm");
    std::string name;
    comm >> name;
    c.names.push_back(name);
    const std::string task = "/proc/" + std::to_string(p) + "/task";
    DIR* d = opendir(task.c_str());
    if (!d) continue;
    while (const dirent* e = readdir(d)) {
      if (e->d_name[0] == '.') continue;
      const std::string t = task + "/" + e->d_name;
      std::ifstream sched(t + "/schedstat");
      double ns = 0;
      if (sched >> ns) c.cpu_ns += ns;
      std::ifstream status(t + "/status");
      std::string line;
      while (std::getline(status, line))
        if (line.rfind("voluntary_ctxt_switches:", 0) == 0 || line.rfind("nonvoluntary_ctxt_switches:", 0) == 0)
          c.switches += std::atof(line.c_str() + line.find(':') + 1);
    }
    closedir(d);
  }
  return c;
}

bool runs(const Counts& c, const char* program) {
  for (const auto& n : c.names)
    if (strcasecmp(n.c_str(), program) == 0) return true;
  return false;
}

// The run waiting for kIdleSpan: its share of a core and its wake-ups a
// second, printed as name_cpu and name_wakeups.
bool watch_idle(PtyRun& run, const char* program, const char* name) {
  const Counts before = count(run.pid);
  const auto t0 = Clock::now();
  std::this_thread::sleep_for(kIdleSpan);
  const Counts after = count(run.pid);
  const double wall = std::chrono::duration<double>(Clock::now() - t0).count();
  if (!runs(before, program) || !runs(after, program)) {
    std::fprintf(stderr, "terminal_bench: %s did not wait for %lld s\n", program, (long long)kIdleSpan.count());
    return false;
  }
  std::printf("%s_cpu: %.3f %%\n", name, 100.0 * (after.cpu_ns - before.cpu_ns) / (wall * 1e9));
  std::printf("%s_wakeups: %.1f /s\n", name, (after.switches - before.switches) / wall);
  return true;
}

bool idle_run() {
  PtyRun run;
  if (!run.start("loader")) return false;
  run.drain(1500);  // the banner, then the menu at its field
  if (!watch_idle(run, "VESKO000", "run_waiting_at_menu")) return false;
  if (!run.send("6\r")) return false;
  run.drain(1500);  // the patient registry at its first field
  // Whatever the screen does now, the run has settled for the watch.
  return watch_idle(run, "VESKO060", "run_waiting_at_registry_field");
}

// From a key typed on the terminal to the first byte the frontend sends
// back (the program's echo drawn), on the demo program at its field.
bool key_to_terminal_byte() {
  PtyRun run;
  if (!run.start("pc98demo")) return false;
  run.drain(1000);
  std::vector<double> ms;
  for (int i = 0; i < 60; ++i) {
    if (i % 30 == 0 && i) {  // keep the echo on the row
      if (!run.send(std::string(30, '\x7f'))) return false;
      run.drain(300);
    }
    const auto t0 = Clock::now();
    if (!run.send(std::string(1, char('a' + i % 26)))) return false;
    struct pollfd p = {run.master, POLLIN, 0};
    if (poll(&p, 1, 5000) <= 0) return false;
    ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
    run.drain(150);
  }
  std::printf("terminal_key_to_first_byte_median: %.3f ms\n", bench::median(ms));
  return true;
}

}  // namespace

int main() {
  bool ok = key_to_terminal_byte();
  ok = idle_run() && ok;
  return ok ? 0 : 1;
}
