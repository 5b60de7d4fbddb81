// The demo program under the pc98 command on a pseudo terminal of its own,
// as the tests of the terminal frontend start it.
#pragma once

#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <string>

#include "support/bin_dir.h"

namespace host_test {

// pc98 -- pc98demo on a fresh pty of cols x rows, in dir and with its log
// in dir's parent: the child's pid (negative when the fork failed), the
// pty's master end in *master.
inline pid_t start_demo(const std::string& dir, int cols, int rows, int* master) {
  struct winsize ws {};
  ws.ws_col = uint16_t(cols);
  ws.ws_row = uint16_t(rows);
  const std::string pc98 = test_support::bin_dir() + "/pc98";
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
