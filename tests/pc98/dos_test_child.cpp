// Started by the process tests: writes what it was given to the file named
// by its first argument and ends with the status given as its second.
//   dos_test_child OUT STATUS [ARGS...]
// OUT gets its pid on the first line, then argv[0], then every argument on a
// line of its own. With a machine in the environment it records itself as the
// foreground program, as a program's start-up does. STATUS "killed" makes it
// wait for a key, as far as the machine can tell, and then die by a signal.
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "pc98/machine.h"

int main(int argc, char** argv) {
  if (argc < 3) return 100;
  if (const char* state = std::getenv(pc98::kStateEnv)) {
    std::string err;
    auto m = pc98::Machine::open(state, &err);
    if (!m) return 101;
    pc98::RunInfo& run = m->state().run;
    std::memset(run.program, 0, sizeof run.program);
    std::strncpy(run.program, "CHILD", sizeof run.program - 1);
    run.foreground_pid.store(getpid());
    if (std::strcmp(argv[2], "killed") == 0) {
      std::memcpy(run.waiting_program, run.program, sizeof run.waiting_program);
      run.waiting.store(1);
      raise(SIGKILL);
    }
  }
  std::FILE* out = std::fopen(argv[1], "w");
  if (!out) return 102;
  std::fprintf(out, "%d\n", int(getpid()));
  for (int i = 0; i < argc; ++i) std::fprintf(out, "%s\n", argv[i]);
  std::fclose(out);
  return std::atoi(argv[2]);
}
