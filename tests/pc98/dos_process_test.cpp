#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <sstream>
#include <vector>

#include "dos_fixture.h"
#include "pc98/file_access.h"

namespace dos = pc98::dos;

namespace {

// A run with a machine state file that the started programs map, and a
// program folder holding the test program as "Vesko999".
class DosProcessTest : public DosTest {
 protected:
  void SetUp() override {
    DosTest::SetUp();
    std::string err;
    state_path_ = (root_ / "state").string();
    machine_ = pc98::Machine::create(state_path_, &err);
    ASSERT_TRUE(machine_) << err;
    pc98::set_current(machine_.get());
    bin_ = root_ / "bin";
    fs::create_directories(bin_);
    fs::copy_file(DOS_TEST_CHILD, bin_ / "Vesko999");
    copy_path(state().paths.bin_dir, bin_.string());
    setenv(pc98::kStateEnv, state_path_.c_str(), 1);
    const char* path = std::getenv("PATH");
    old_path_ = path ? path : "";
    std::strncpy(state().run.program, "CALLER", sizeof state().run.program);
    state().run.foreground_pid = getpid();
  }
  void TearDown() override {
    unsetenv(pc98::kStateEnv);
    setenv("PATH", old_path_.c_str(), 1);
    DosTest::TearDown();
  }
  // What the test program wrote: its pid, its argv[0] and arguments.
  std::vector<std::string> report(const char* name = "out.txt") {
    std::istringstream in(get(data_ / name));
    std::vector<std::string> lines;
    for (std::string l; std::getline(in, l);) lines.push_back(l);
    return lines;
  }
  static void make_program(const fs::path& p, const std::string& content, fs::perms perms) {
    put(p, content);
    fs::permissions(p, perms);
  }

  std::string state_path_, old_path_;
  fs::path bin_;
};

TEST_F(DosProcessTest, ProgramsAreFoundInTheProgramFolderThenOnPath) {
  EXPECT_EQ(dos::find_program("vesko999"), (bin_ / "Vesko999").string());
  EXPECT_EQ(dos::find_program("VESKO999"), (bin_ / "Vesko999").string());
  EXPECT_EQ(dos::find_program("VESKO999", "/nonexistent"), "");

  // Never from the data directory, whatever PATH says; absolute PATH
  // folders come after the program folder.
  const fs::path other = root_ / "other";
  fs::create_directories(other);
  const auto exe = fs::perms::owner_all;
  make_program(data_ / "LOCAL", "#!/bin/sh\n", exe);
  make_program(other / "Tool", "#!/bin/sh\n", exe);
  make_program(other / "vesko999", "#!/bin/sh\n", exe);
  make_program(other / "plain", "data", fs::perms::owner_read | fs::perms::owner_write);
  fs::create_directories(other / "dir");
  setenv("PATH", (".::data:" + other.string()).c_str(), 1);
  EXPECT_EQ(dos::find_program("local"), "");
  EXPECT_EQ(dos::find_program("LOCAL"), "");
  EXPECT_EQ(dos::find_program("tool"), (other / "Tool").string());
  EXPECT_EQ(dos::find_program("vesko999"), (bin_ / "Vesko999").string());
  EXPECT_EQ(dos::find_program("plain"), "");  // not executable
  EXPECT_EQ(dos::find_program("dir"), "");
  for (const char* bad : {"", "../bin/Vesko999", "/bin/sh", "sub/x", ".."})
    EXPECT_EQ(dos::find_program(bad), "") << bad;

  int err = 0;
  EXPECT_EQ(dos::spawn("local", {}, &err), -1);
  EXPECT_EQ(err, dos::kFileNotFound);
  EXPECT_EQ(dos::spawn("/bin/sh", {}, &err), -1);
  EXPECT_EQ(err, dos::kPathNotFound);
}

// A program folder that cannot be listed may hold the program under any
// letter case: the search stops there with error 5 rather than take it for
// absent (and start another program of that name from PATH). A program
// spelt exactly so is found without the listing.
TEST_F(DosProcessTest, AProgramFolderThatCannotBeListedStopsTheSearch) {
  struct Unlisted : pc98::PosixFileAccess {
    std::string dir;
    int list(const std::string& d, std::vector<std::string>* names) override {
      return d == dir ? -EACCES : PosixFileAccess::list(d, names);
    }
  } fa;
  fa.dir = bin_.string();
  const fs::path other = root_ / "other";
  fs::create_directories(other);
  make_program(other / "Tool", "#!/bin/sh\n", fs::perms::owner_all);
  setenv("PATH", other.c_str(), 1);
  pc98::set_file_access(&fa);
  int err = 0;
  EXPECT_EQ(dos::find_program("Vesko999"), (bin_ / "Vesko999").string());
  EXPECT_EQ(dos::find_program("vesko999", nullptr, &err), "");
  EXPECT_EQ(err, dos::kAccessDenied);
  EXPECT_EQ(dos::spawn("vesko999", {"out.txt"}, &err), -1);
  EXPECT_EQ(err, dos::kAccessDenied);
  EXPECT_EQ(dos::spawn("tool", {}, &err), -1);
  EXPECT_EQ(err, dos::kAccessDenied);
  // A folder that does not exist holds nothing: the search goes on.
  fa.dir.clear();
  EXPECT_EQ(dos::find_program("tool", "/nonexistent", &err), (other / "Tool").string());
  EXPECT_EQ(err, dos::kOk);
  EXPECT_EQ(dos::find_program("nothing", nullptr, &err), "");
  EXPECT_EQ(err, dos::kFileNotFound);
  pc98::set_file_access(nullptr);
}

TEST_F(DosProcessTest, SpawnWaitsAndGivesTheExitStatus) {
  int err = -1;
  EXPECT_EQ(dos::spawn("vesko999", {"out.txt", "7", "a b"}, &err), 7);
  EXPECT_EQ(err, dos::kOk);
  const auto lines = report();
  ASSERT_EQ(lines.size(), 5u);
  EXPECT_NE(lines[0], std::to_string(getpid()));
  EXPECT_EQ(lines[1], "vesko999");  // argv[0]: the name as given
  EXPECT_EQ(lines[4], "a b");
  // The caller is the foreground program again once the child is gone.
  EXPECT_STREQ(state().run.program, "CALLER");
  EXPECT_EQ(state().run.foreground_pid.load(), getpid());

  // A child that dies while it waits for a key leaves no mark: its caller
  // goes on and does not wait, so the run is not idle.
  EXPECT_EQ(dos::spawn("vesko999", {"out.txt", "killed"}, &err), 128 + SIGKILL);
  EXPECT_EQ(state().run.waiting.load(), 0u);
  EXPECT_STREQ(state().run.waiting_program, "");
}

TEST_F(DosProcessTest, ProgramsThatCannotBeStarted) {
  // Executable but no program: the start fails in the child, and the
  // caller hears of it as DOS would have told it.
  make_program(bin_ / "BROKEN", std::string("\x7f" "ELF\x01 garbage", 12), fs::perms::owner_all);
  int err = 0;
  EXPECT_EQ(dos::spawn("broken", {}, &err), -1);
  EXPECT_EQ(err, dos::kBadFormat);
  EXPECT_EQ(dos::last_error(), dos::kBadFormat);
  EXPECT_EQ(dos::system("nothing here", &err), -1);
  EXPECT_EQ(err, dos::kFileNotFound);
  EXPECT_EQ(dos::exec("nothing", {}), dos::kFileNotFound);
  EXPECT_EQ(dos::exec("broken", {}), dos::kBadFormat);
  EXPECT_STREQ(state().run.program, "CALLER");

  // An injected fault, counted over every way of starting the program.
  fault("exec:VESKO999:2");
  EXPECT_EQ(dos::spawn("vesko999", {"out.txt", "0"}, &err), 0);
  EXPECT_EQ(dos::system("Vesko999 out.txt 0", &err), -1);
  EXPECT_EQ(err, dos::kBadFormat);
  EXPECT_EQ(dos::spawn("vesko999", {"out.txt", "3"}, &err), 3);
}

TEST_F(DosProcessTest, CommandInterpreterSplitsTheLine) {
  struct Case {
    const char* line;
    std::vector<std::string> argv;
    int status;
  };
  const Case cases[] = {
      {"vesko999 out.txt 0", {"vesko999", "out.txt", "0"}, 0},
      {"  VESKO999\tout.txt  4   a\tb \r\n", {"VESKO999", "out.txt", "4", "a", "b"}, 4},
      {"vesko999 out.txt 0 $(touch x) ;rm", {"vesko999", "out.txt", "0", "$(touch", "x)", ";rm"}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    int err = -1;
    EXPECT_EQ(dos::system(c.line, &err), c.status);
    EXPECT_EQ(err, dos::kOk);
    auto lines = report();
    ASSERT_FALSE(lines.empty());
    lines.erase(lines.begin());
    EXPECT_EQ(lines, c.argv);
  }
  EXPECT_EQ(entries(), std::set<std::string>{"out.txt"});  // no shell ran
  EXPECT_EQ(dos::system(" \t "), 0);
  EXPECT_NE(dos::system(nullptr), 0);
}

TEST_F(DosProcessTest, ExecReplacesTheProgramInItsProcess) {
  const pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    // An open rewrite is finished before the program is replaced.
    dos::File* f = dos::fopen("saved.dat", "wb");
    dos::fputs("kept", f);
    const int e = dos::exec("VESKO999", {"out.txt", "9"});
    _exit(100 + e);
  }
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 9);
  const auto lines = report();
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[0], std::to_string(pid));  // the same process
  EXPECT_EQ(lines[1], "VESKO999");
  EXPECT_EQ(get(data_ / "SAVED.DAT"), "kept");
  EXPECT_EQ(entries(), (std::set<std::string>{"out.txt", "SAVED.DAT"}));
}

}  // namespace
