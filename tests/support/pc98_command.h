// The build's `pc98` command started as a shell starts it, for the tests
// that run it whole (its frontends, its signals).
#pragma once

#include <fcntl.h>
#include <spawn.h>
#include <sys/types.h>

#include <string>
#include <vector>

#include "support/bin_dir.h"

extern char** environ;

namespace test_support {

// Starts `pc98 ARGS` in dir with the environment of the test; standard input
// from in_file, standard output to /dev/null, standard error to err_file
// (made anew, mode 0600). The host's pid, or -1.
inline pid_t spawn_pc98(const std::string& dir, std::vector<std::string> args,
                        const std::string& in_file = "/dev/null", const std::string& err_file = "/dev/null") {
  const std::string cmd = bin_dir() + "/pc98";
  args.insert(args.begin(), cmd);
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_addopen(&fa, 0, in_file.c_str(), O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&fa, 2, err_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_addchdir_np(&fa, dir.c_str());
  pid_t pid = -1;
  if (posix_spawn(&pid, cmd.c_str(), &fa, nullptr, argv.data(), environ) != 0) pid = -1;
  posix_spawn_file_actions_destroy(&fa);
  return pid;
}

}  // namespace test_support
