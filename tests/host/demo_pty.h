// The demo program, or a program of the suite, under the pc98 command on a
// pseudo terminal of its own, as the tests of the terminal frontend start it.
#pragma once

#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "support/bin_dir.h"

namespace host_test {

namespace detail {

// In the child: pc98 with argv in dir, its log under state_home (the
// test's own state folder when empty).
[[noreturn]] inline void exec_pc98(const std::string& dir, const std::string& state_home,
                                   const std::string& pc98, char* const* argv) {
  if (chdir(dir.c_str()) != 0) _exit(99);
  if (!state_home.empty()) setenv("XDG_STATE_HOME", state_home.c_str(), 1);
  execv(pc98.c_str(), argv);
  _exit(98);
}

// In the child: pc98 -- pc98demo in dir, its log under state_home.
[[noreturn]] inline void exec_demo(const std::string& dir, const std::string& state_home) {
  const std::string pc98 = test_support::bin_dir() + "/pc98";
  char* argv[] = {const_cast<char*>("pc98"), const_cast<char*>("--"), const_cast<char*>("pc98demo"),
                  nullptr};
  exec_pc98(dir, state_home, pc98, argv);
}

inline pid_t fork_pty(int cols, int rows, int* master) {
  struct winsize ws {};
  ws.ws_col = uint16_t(cols);
  ws.ws_row = uint16_t(rows);
  return forkpty(master, nullptr, nullptr, &ws);
}

}  // namespace detail

// pc98 -- pc98demo on a fresh pty of cols x rows, in dir and with its log
// in state_home (the test's own state folder when empty): the child's pid
// (negative when the fork failed), the pty's master end in *master.
inline pid_t start_demo(const std::string& dir, int cols, int rows, int* master,
                        const std::string& state_home = "") {
  const pid_t pid = detail::fork_pty(cols, rows, master);
  if (pid == 0) detail::exec_demo(dir, state_home);
  return pid;
}

// pc98 with args (options, "--", a program of the suite) on a fresh pty of
// 80 x 25 in dir, its log in state_home: as start_demo.
inline pid_t start_pc98(const std::string& dir, const std::vector<std::string>& args, int* master,
                        const std::string& state_home) {
  const std::string pc98 = test_support::bin_dir() + "/pc98";
  std::vector<std::string> words = {"pc98"};
  words.insert(words.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);
  const pid_t pid = detail::fork_pty(80, 25, master);
  if (pid == 0) detail::exec_pc98(dir, state_home, pc98, argv.data());
  return pid;
}

// The same as a job of a shell: a process of the pty's session waits for
// pc98, which runs in a process group of its own in the foreground, so that
// a stop signal stops it as it would under a shell (a group without such a
// parent is orphaned, and the kernel drops stop signals to it). Returns the
// waiting process, which ends with pc98's status; pc98's pid in *frontend.
inline pid_t start_demo_job(const std::string& dir, int cols, int rows, int* master,
                            pid_t* frontend) {
  int report[2];
  if (pipe(report) != 0) return -1;
  const pid_t pid = detail::fork_pty(cols, rows, master);
  if (pid == 0) {
    close(report[0]);
    const pid_t job = fork();
    if (job == 0) {
      close(report[1]);
      setpgid(0, 0);
      // Taking the terminal from a background group: SIGTTOU held off.
      sigset_t ttou, old;
      sigemptyset(&ttou);
      sigaddset(&ttou, SIGTTOU);
      sigprocmask(SIG_BLOCK, &ttou, &old);
      tcsetpgrp(STDIN_FILENO, getpid());
      sigprocmask(SIG_SETMASK, &old, nullptr);
      detail::exec_demo(dir, "");
    }
    if (write(report[1], &job, sizeof job) != ssize_t(sizeof job)) _exit(97);
    close(report[1]);
    int ws = 0;
    while (waitpid(job, &ws, 0) < 0 && errno == EINTR) {
    }
    _exit(WIFEXITED(ws) ? WEXITSTATUS(ws) : 128 + WTERMSIG(ws));
  }
  close(report[1]);
  *frontend = -1;
  if (pid > 0 && read(report[0], frontend, sizeof *frontend) != ssize_t(sizeof *frontend))
    *frontend = -1;
  close(report[0]);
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
