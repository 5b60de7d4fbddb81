// What a killed run leaves behind: which of the files a later run removes,
// and which it must keep because a run may still be using them.
#include "pc98/leftovers.h"

#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fcntl.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>

#include <gtest/gtest.h>

#include "scratch_fixture.h"

namespace {

namespace fs = std::filesystem;

// The pid of a process that has ended and been reaped.
long dead_pid() {
  const pid_t pid = fork();
  if (pid == 0) _exit(0);
  waitpid(pid, nullptr, 0);
  return long(pid);
}

std::set<std::string> names_in(const std::string& dir) {
  std::set<std::string> v;
  for (auto& e : fs::directory_iterator(dir)) v.insert(e.path().filename().string());
  return v;
}

void touch(const std::string& path) { std::ofstream(path) << "x"; }

class Leftovers : public ScratchTest {
 protected:
  std::string file(const std::string& name) const { return dir_ + "/" + name; }
};

// Only the temporaries of the files the suite writes, letter case ignored
// as the programs' names are, and only those of processes that are gone.
TEST_F(Leftovers, RewriteTemporariesOfGoneProcessesOnly) {
  const long dead = dead_pid(), live = long(getpid());
  const std::string gone = pc98::rewrite_temp_name("VESKO060.DAT", dead, 3);
  EXPECT_EQ(gone, ".VESKO060.DAT." + std::to_string(dead) + "-3.tmp");
  std::set<std::string> removed = {gone};
  for (const char* name : {"VESKO001.dat", "vesko010.dat", "VESKOKAN.DAT", "VESKO020.DAT", "VESKO030.DAT",
                           "VESKO040.DAT", "VESKO050.DAT", "VESKO061.DAT", "VESKO080.DAT", "VESKO081.DAT"})
    removed.insert(pc98::rewrite_temp_name(name, dead, 1));
  const std::set<std::string> kept = {
      pc98::rewrite_temp_name("VESKO080.DAT", live, 0),  // a rewrite going on
      pc98::rewrite_temp_name("notes", dead, 1),         // no file of the suite's
      pc98::rewrite_temp_name("a.b.c", dead, 0),
      pc98::rewrite_temp_name("VESKO070.DAT", dead, 0),
      pc98::rewrite_temp_name("VESKO060.DAT.bak", dead, 0),
      "VESKO060.DAT",
      "." + std::to_string(dead) + "-3.tmp",              // no target
      ".VESKO060.DAT." + std::to_string(dead) + ".tmp",   // no serial
      ".VESKO060.DAT.x" + std::to_string(dead) + "-3.tmp",
      ".VESKO060.DAT." + std::to_string(dead) + "-3.tmp~",
      "VESKO060.DAT." + std::to_string(dead) + "-3.tmp",  // no leading dot
      ".a b." + std::to_string(dead) + "-3.tmp",          // no plain name
      ".VESKO060.DAT.0-3.tmp",
  };
  for (const auto& n : kept) touch(file(n));
  for (const auto& n : removed) touch(file(n));
  pc98::remove_dead_rewrites(dir_);
  EXPECT_EQ(names_in(dir_), kept);
}

TEST_F(Leftovers, StateFilesOfHostsThatAreGoneForSure) {
  const long dead = dead_pid(), live = long(getpid());
  const std::string gone = pc98::state_file_name(dead, 0);
  EXPECT_EQ(gone, "state-" + std::to_string(dead) + "-0");
  touch(file(gone));
  // A host of another pid namespace: its pid means nothing here, but it
  // holds the lock on its state file.
  const std::string held = pc98::state_file_name(dead, 1);
  touch(file(held));
  const int fd = ::open(file(held).c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_EQ(flock(fd, LOCK_EX), 0);
  // A host of an earlier build holds no lock: its pid still runs.
  const std::string older = pc98::state_file_name(live, 7);
  touch(file(older));
  touch(file("state-" + std::to_string(dead)));
  touch(file("lock-1-2"));
  pc98::remove_dead_states(dir_);
  EXPECT_EQ(names_in(dir_),
            (std::set<std::string>{held, older, "state-" + std::to_string(dead), "lock-1-2"}));
  ::close(fd);
}

TEST_F(Leftovers, LockFilesThatNoRunHolds) {
  const std::string unheld = "lock-fe00-a72002", held = "lock-3-4";
  touch(file(unheld));
  touch(file(held));
  const int fd = ::open(file(held).c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_EQ(flock(fd, LOCK_EX), 0);
  const std::set<std::string> kept = {held, "lock-1", "lock-1-2x", "lock-A-2", "lock--2", "lock-1-2.tmp"};
  for (const auto& n : kept) touch(file(n));
  ::mkdir(file("lock-5-6").c_str(), 0700);
  pc98::remove_unheld_locks(dir_);
  std::set<std::string> want = kept;
  want.insert("lock-5-6");  // not a file of the machine's
  EXPECT_EQ(names_in(dir_), want);
  ::close(fd);
}

}  // namespace
