// The pc98 command and the demo program as the tests start them: from the
// folder of the test program, where the build puts them too.
#pragma once

#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <string>

namespace host_test {

inline std::string bin_dir() {
  char buf[4096];
  ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
  std::string p(buf, size_t(n > 0 ? n : 0));
  return p.substr(0, p.rfind('/'));
}

// pc98 -- pc98demo on a fresh pty of cols x rows, in dir and with its log
// in dir's parent: the child's pid (negative when the fork failed), the
// pty's master end in *master.
inline pid_t start_demo(const std::string& dir, int cols, int rows, int* master) {
  struct winsize ws {};
  ws.ws_col = uint16_t(cols);
  ws.ws_row = uint16_t(rows);
  const std::string pc98 = bin_dir() + "/pc98";
  const pid_t pid = forkpty(master, nullptr, nullptr, &ws);
  if (pid == 0) {
    if (chdir(dir.c_str()) != 0) _exit(99);
    setenv("XDG_STATE_HOME", (dir + "/..").c_str(), 1);
    execl(pc98.c_str(), "pc98", "--", "pc98demo", static_cast<char*>(nullptr));
    _exit(98);
  }
  return pid;
}

// What is left of a run when a test ends: the child killed, the pty closed.
inline void stop_demo(pid_t pid, int master) {
  if (pid > 0) {
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
  }
  if (master >= 0) close(master);
}

}  // namespace host_test
