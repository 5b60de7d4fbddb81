// A process started by a program of the run, or by the host, lives no longer
// than the process that started it: so, link by link, no program outlives
// its run, however the host ends (kill -9 included).
#pragma once

#include <signal.h>
#include <sys/prctl.h>
#include <unistd.h>

namespace pc98 {

// In the child between fork and exec (async-signal-safe): SIGKILL comes
// when the process that forked it ends. False when that process, parent,
// ended before the request took hold; the child must then end at once.
inline bool tie_to_parent(pid_t parent) {
  prctl(PR_SET_PDEATHSIG, SIGKILL);
  return getppid() == parent;
}

}  // namespace pc98
