/*
 * Checks how a program starts on a machine that another process owns. The parent creates the state
 * file or plants a bad one, then a forked child sets the environment variable naming that file,
 * calls boot and ends with a telling exit status. Whatever the child leaves on the screen or in
 * the run fields is read afterwards through the parent's own Machine, so each test gets its own
 * file.
 */
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "pc98/dos.h"
#include "pc98/keyboard.h"
#include "pc98/machine.h"
#include "pc98/runtime.h"

namespace {

std::string state_path(const char* name) {
  // The process id keeps parallel runs apart; a leftover file is removed so that the test starts
  // without one.
  auto p = std::filesystem::temp_directory_path() / ("pc98-rt-" + std::to_string(getpid()) + name);
  std::filesystem::remove(p);
  return p.string();
}

// Runs fn in a child process and returns its exit status (-1 if it did not
// exit normally).
template <class Fn>
int in_child(Fn fn) {
  // Output still buffered at the fork would be held by both processes and could be written twice.
  std::fflush(nullptr);
  pid_t pid = fork();
  if (pid == 0) {
    int null_fd = ::open("/dev/null", O_WRONLY);
    dup2(null_fd, STDERR_FILENO);
    fn();
    // fn is expected to end the process itself; 99 shows that it returned instead.
    _exit(99);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

uint16_t cell(pc98::Machine& m, int c, int r) {
  // Two bytes per cell, 80 cells per row: column 1 of row 1 is at offset 162.
  return m.mem().rw(pc98::kTextCharSeg, uint16_t((r * 80 + c) * 2));
}

TEST(Runtime, ProgramOnTheMachineOfItsRun) {
  std::string path = state_path("a");
  std::string err;
  auto host = pc98::Machine::create(path, &err);
  ASSERT_TRUE(host) << err;
  // Queued before the fork, so the line is already waiting when the child calls fgets.
  ASSERT_TRUE(pc98::kbd_put_bytes(host->state(), reinterpret_cast<const uint8_t*>("hello\r"), 6));
  int status = in_child([&] {
    setenv(pc98::kStateEnv, path.c_str(), 1);
    char a0[] = "/some/where/vesko005", a1[] = "vesko060.scr", a2[] = "x";
    char* argv[] = {a0, a1, a2, nullptr};
    pc98::boot(3, argv, "RUNTEST");
    std::printf("A\nB\a");
    std::putchar('C');
    std::printf("[%s]\n", pc98::command_tail());
    char line[32] = {};
    // Distinct statuses tell a failed read (50) from a wrong line (51).
    if (!std::fgets(line, sizeof line, stdin)) pc98::dos::exit(50);
    std::printf("<%s", line);
    pc98::dos::exit(std::strcmp(line, "hello\n") == 0 ? 3 : 51);
  });
  EXPECT_EQ(status, 3);
  auto& s = host->state();
  EXPECT_STREQ(s.run.program, "vesko005");  // as it was started
  EXPECT_EQ(s.bells.load(), 1u);
  EXPECT_EQ(cell(*host, 0, 0), 'A');
  EXPECT_EQ(cell(*host, 0, 1), 'B');  // "\n" went out as CR LF
  EXPECT_EQ(cell(*host, 1, 1), 'C');
  std::string row1, row2, row3;
  // Columns 2 to 18 hold the 17 characters after "BC"; the blank behind the bracket belongs to the
  // command tail.
  for (int c = 2; c < 19; ++c) row1 += char(cell(*host, c, 1));
  for (int c = 0; c < 5; ++c) row2 += char(cell(*host, c, 2));
  for (int c = 0; c < 6; ++c) row3 += char(cell(*host, c, 3));
  EXPECT_EQ(row1, "[ vesko060.scr x]");
  EXPECT_EQ(row2, "hello");  // the typed line, echoed
  EXPECT_EQ(row3, "<hello");
  EXPECT_EQ(s.run.waiting.load(), 0u);
  std::filesystem::remove(path);
}

TEST(Runtime, ForeignStateRefused) {
  std::string path = state_path("b");
  {
    FILE* f = std::fopen(path.c_str(), "w");
    ASSERT_TRUE(f);
    std::fputs("something else entirely, and long enough to hold a header", f);
    std::fclose(f);
  }
  int status = in_child([&] {
    setenv(pc98::kStateEnv, path.c_str(), 1);
    char a0[] = "runtest";
    char* argv[] = {a0, nullptr};
    pc98::boot(1, argv, "RUNTEST");
    // Reached only if boot accepts the file; the refusal must end the process with 2.
    _exit(0);
  });
  EXPECT_EQ(status, 2);
  std::filesystem::remove(path);
}

TEST(Runtime, CommandTailCutAt127) {
  std::string path = state_path("c");
  std::string err;
  auto host = pc98::Machine::create(path, &err);
  ASSERT_TRUE(host) << err;
  int status = in_child([&] {
    setenv(pc98::kStateEnv, path.c_str(), 1);
    // With its leading blank the tail would be 201 characters; the cut leaves the blank and 126 z.
    std::string long_arg(200, 'z');
    char a0[] = "runtest";
    char* argv[] = {a0, long_arg.data(), nullptr};
    pc98::boot(2, argv, "RUNTEST");
    const char* t = pc98::command_tail();
    _exit(std::strlen(t) == 127 && t[0] == ' ' && t[1] == 'z' ? 0 : 1);
  });
  EXPECT_EQ(status, 0);
  std::filesystem::remove(path);
}

}  // namespace
