// End-to-end runs of the machine's own demo program through the Session API
// and through the `pc98` command, and the command's refusals.
#include "host/session.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>

#include "host/frontends.h"

#include "support/bin_dir.h"
#include "support/machine_fixture.h"
#include "support/pc98_command.h"

namespace {

using test_support::bin_dir;
using pc98host::Session;
using pc98host::TempDataDir;
using pc98host::Wait;

// status stays -1 when the command could not be spawned, a value no exit status can have.
struct Result {
  int status = -1;
  std::string err;
};

// Runs the pc98 command in dir with the given arguments.
Result run_pc98(const std::string& dir, std::vector<std::string> args, const std::string& stdin_file = "/dev/null") {
  std::string errfile = dir + "/../" + std::filesystem::path(dir).filename().string() + ".err";
  Result r;
  const pid_t pid = test_support::spawn_pc98(dir, std::move(args), stdin_file, errfile);
  if (pid < 0) return r;
  int ws = 0;
  waitpid(pid, &ws, 0);
  r.status = WIFEXITED(ws) ? WEXITSTATUS(ws) : 128 + WTERMSIG(ws);
  if (FILE* f = fopen(errfile.c_str(), "r")) {
    char buf[4096];
    size_t n = fread(buf, 1, sizeof buf, f);
    r.err.assign(buf, n);
    fclose(f);
  }
  unlink(errfile.c_str());
  return r;
}

// Directory iteration has no fixed order, hence the sort. Names inside subfolders are not listed,
// but a subfolder's own name is.
std::vector<std::string> names_in(const std::string& dir) {
  std::vector<std::string> v;
  for (auto& e : std::filesystem::directory_iterator(dir)) v.push_back(e.path().filename().string());
  std::sort(v.begin(), v.end());
  return v;
}

// An environment variable set for the time of a test, then as it was.
struct ScopedEnv {
  ScopedEnv(const char* name, const std::string& value) : name_(name) {
    const char* old = std::getenv(name);
    had_ = old != nullptr;
    if (old) old_ = old;
    setenv(name, value.c_str(), 1);
  }
  ~ScopedEnv() {
    if (had_) setenv(name_, old_.c_str(), 1);
    else unsetenv(name_);
  }
  const char* name_;
  bool had_ = false;
  std::string old_;
};

// Base options for runs started inside the test process; a test changes its own copy, as
// OptionsReachTheMachine does.
pc98host::Options quiet() {
  pc98host::Options o;
  o.log_path = "/dev/null";
  return o;
}

TEST(Session, DemoEchoesTypedTextAndEndsOnEsc) {
  TempDataDir dir;
  std::string err;
  auto run = Session::start("PC98DEMO", {}, dir.path(), quiet(), &err);  // letter case ignored
  ASSERT_TRUE(run) << err;
  ASSERT_EQ(run->wait_idle(), Wait::Idle);
  EXPECT_EQ(run->waiting_program(), "PC98DEMO");  // as it was started
  EXPECT_EQ(run->row(0).substr(0, 12), "PC-98 デモ");
  ASSERT_TRUE(run->type("ab患者"));
  ASSERT_EQ(run->wait_idle(), Wait::Idle);
  EXPECT_EQ(run->row(2), "> ab患者");
  EXPECT_EQ(run->cell(4, 2), 0x3514);  // 患 is JIS 3435h: j1 - 20h low, j2 high
  // The right half of a kanji repeats the code with bit 7 of the low byte set: 14h + 80h = 94h.
  EXPECT_EQ(run->cell(5, 2), 0x3594);
  // The prompt takes columns 0-1, "ab" 2-3 and the two kanji two cells each, 4-7, which leaves the
  // cursor at 8.
  EXPECT_EQ(run->cursor_col(), 8);
  EXPECT_EQ(run->cursor_row(), 2);
  ASSERT_TRUE(run->key(pc98::Key::Esc));
  EXPECT_EQ(run->wait_end(), 0);
  // Asking again after the end must answer Ended, not Idle.
  EXPECT_EQ(run->wait_idle(), Wait::Ended);
  EXPECT_TRUE(names_in(dir.path()).empty());  // nothing of the data directory touched
}

TEST(Session, PlaysKeyScripts) {
  TempDataDir dir;
  std::string err;
  auto run = Session::start("pc98demo", {}, dir.path(), quiet(), &err);
  ASSERT_TRUE(run) << err;
  // The backspace removes the 2, and of the three braces in a row the first two make one typed "{"
  // while the third opens {idle}. That leaves "13{" after the prompt, and the {idle} lets the echo
  // settle before the dump.
  ASSERT_TRUE(run->play("{idle}12{BS}3{{{idle}{dump " + dir.file("d.txt") + "}", 10, &err)) << err;
  EXPECT_EQ(run->row(2), "> 13{");
  EXPECT_NE(dir.read("d.txt").value_or("").find("> 13{\n"), std::string::npos);
  // A dump shows what the screen shows, patients' names too: it is private.
  EXPECT_EQ(std::filesystem::status(dir.file("d.txt")).permissions() & std::filesystem::perms::all,
            std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
  EXPECT_FALSE(run->play("{idle}{F11}", 10, &err));
  EXPECT_NE(err.find("unknown token {F11}"), std::string::npos) << err;
  EXPECT_EQ(run->row(2), "> 13{");  // nothing of a bad script is typed
  // The {idle} after {ESC} may find the program already gone; play has to succeed all the same.
  ASSERT_TRUE(run->play("{ESC}{idle}", 10, &err)) << err;
  EXPECT_EQ(run->wait_end(), 0);
}

TEST(Session, SecondRunInTheSameDataDirectoryIsRefused) {
  TempDataDir dir;
  std::string err;
  auto first = Session::start("pc98demo", {}, dir.path(), quiet(), &err);
  ASSERT_TRUE(first) << err;
  pc98host::StartFailure why;
  // The added "/." spells the same directory differently, so a lock that went by the path's text
  // would let this run through.
  auto second = Session::start("pc98demo", {}, dir.path() + "/.", quiet(), &err, &why);
  EXPECT_FALSE(second);
  EXPECT_EQ(why, pc98host::StartFailure::Locked);
  EXPECT_NE(err.find("another run"), std::string::npos) << err;
  // The same refusal from a separate process, while first still holds the lock; the command turns
  // it into an exit status of its own.
  Result r = run_pc98(dir.path(), {"--headless", "--keys", "/dev/null", "--", "pc98demo"});
  EXPECT_EQ(r.status, pc98host::kExitLocked) << r.err;
  first.reset();  // the run ends, the lock goes with it
  auto third = Session::start("pc98demo", {}, dir.path(), quiet(), &err);
  EXPECT_TRUE(third) << err;
}

TEST(Session, SecondRunIsRefusedWhateverPrivateFolderItUses) {
  // Two shells of one user need not agree on XDG_RUNTIME_DIR (a login
  // session and a cron job, su, ssh): the data directory is still one.
  TempDataDir dir, rt1, rt2;
  std::string err;
  std::unique_ptr<Session> first, second;
  {
    ScopedEnv env("XDG_RUNTIME_DIR", rt1.path());
    first = Session::start("pc98demo", {}, dir.path(), quiet(), &err);
  }
  ASSERT_TRUE(first) << err;
  pc98host::StartFailure why{};
  {
    ScopedEnv env("XDG_RUNTIME_DIR", rt2.path());
    second = Session::start("pc98demo", {}, dir.path(), quiet(), &err, &why);
  }
  EXPECT_FALSE(second);
  EXPECT_EQ(why, pc98host::StartFailure::Locked) << err;
  EXPECT_TRUE(names_in(dir.path()).empty());
}

// A host killed with SIGKILL cleans up nothing: the next run does, and a
// run that ends leaves nothing in the private folder (the data directory's
// lock is the folder itself).
TEST(Session, WhatAKilledRunLeftIsRemovedByTheNextOne) {
  TempDataDir rt, first_dir, dir;
  ScopedEnv env("XDG_RUNTIME_DIR", rt.path());
  ScopedEnv log("XDG_STATE_HOME", rt.path() + "/state");
  const std::string priv = rt.path() + "/pc98";
  // A run that never comes to rest (sleep never waits for a key).
  const pid_t host = test_support::spawn_pc98(
      first_dir.path(), {"--headless", "--keys", "/dev/null", "--timeout", "60", "sleep", "30"});
  ASSERT_GT(host, 0);
  for (int i = 0; i < 500 && (!std::filesystem::exists(priv) || names_in(priv).empty()); ++i)
    usleep(10000);
  kill(host, SIGKILL);
  waitpid(host, nullptr, 0);
  const std::vector<std::string> left = names_in(priv);
  ASSERT_EQ(left.size(), 1u);
  EXPECT_EQ(left[0].rfind("state-" + std::to_string(host) + "-", 0), 0u) << left[0];

  // A save that a kill cut short, and one of a program that still runs.
  pid_t gone = fork();
  if (gone == 0) _exit(0);
  waitpid(gone, nullptr, 0);
  const std::string cut = ".VESKO060.DAT." + std::to_string(gone) + "-0.tmp";
  const std::string going = ".VESKO080.DAT." + std::to_string(getpid()) + "-0.tmp";
  // A file of that form whose name the suite never writes is not its own.
  const std::string notes = ".notes." + std::to_string(gone) + "-1.tmp";
  ASSERT_TRUE(dir.write(cut, "half"));
  ASSERT_TRUE(dir.write(going, "half"));
  ASSERT_TRUE(dir.write(notes, "mine"));

  std::string err;
  auto run = Session::start("pc98demo", {}, dir.path(), quiet(), &err);
  ASSERT_TRUE(run) << err;
  EXPECT_EQ(names_in(priv), std::vector<std::string>{std::filesystem::path(run->state_path()).filename()});
  EXPECT_EQ(names_in(dir.path()), (std::vector<std::string>{going, notes}));
  run.reset();
  EXPECT_TRUE(names_in(priv).empty());
}

// The first child of a process (0: none yet).
pid_t child_of(pid_t pid) {
  std::ifstream f("/proc/" + std::to_string(pid) + "/task/" + std::to_string(pid) + "/children");
  pid_t child = 0;
  f >> child;
  return child;
}

// A process that is gone or only waits to be reaped.
bool dead(pid_t pid) {
  std::ifstream f("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  if (!std::getline(f, line)) return true;
  const size_t paren = line.rfind(')');
  return paren != std::string::npos && line.compare(paren, 3, ") Z") == 0;
}

// A host told to stop ends its run with SIGTERM and waits for it (a program
// that saves holds the signal off until the save is in place), and no
// longer than its bound: a run that never ends is killed, and only then
// does the host end, by the signal it was sent.
TEST(Session, AHostToldToStopWaitsForItsRunWithinABound) {
  TempDataDir dir, state;
  ScopedEnv log("XDG_STATE_HOME", state.path());
  const pid_t host = test_support::spawn_pc98(
      dir.path(), {"--headless", "--keys", "/dev/null", "--timeout", "60", "--", "sh", "-c", "trap '' TERM; sleep 30"});
  ASSERT_GT(host, 0);
  pid_t run = 0;
  for (int i = 0; i < 1000 && (run == 0 || child_of(run) == 0); ++i) {
    usleep(10000);
    if (run == 0) run = child_of(host);
  }
  ASSERT_GT(run, 0);
  ASSERT_GT(child_of(run), 0);  // sleep runs: the trap is set
  const auto sent = std::chrono::steady_clock::now();
  kill(host, SIGTERM);
  int ws = 0;
  ASSERT_EQ(waitpid(host, &ws, 0), host);
  const double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - sent).count();
  EXPECT_TRUE(WIFSIGNALED(ws) && WTERMSIG(ws) == SIGTERM) << ws;
  EXPECT_GE(took, pc98host::kEndGrace - 0.5);
  EXPECT_LT(took, 30);
  EXPECT_TRUE(dead(run));
}

// Where a data directory cannot be locked itself, a lock file stands in for
// it; the file goes with the lock.
TEST(Session, ALockFileGoesWithItsLock) {
  TempDataDir dir;
  const std::string path = dir.file("lock-1-2");
  std::string err;
  pc98host::LockFile a, b;
  ASSERT_EQ(a.take(path, &err), pc98host::LockFile::Taken) << err;
  struct stat sb {};
  ASSERT_EQ(lstat(path.c_str(), &sb), 0);
  EXPECT_EQ(sb.st_mode & 0777, 0600u);
  EXPECT_EQ(b.take(path, &err), pc98host::LockFile::Busy);
  a.release();
  EXPECT_FALSE(std::filesystem::exists(path));
  EXPECT_EQ(b.take(path, &err), pc98host::LockFile::Taken) << err;
  EXPECT_EQ(a.take(path, &err), pc98host::LockFile::Busy);
  b.release();
  EXPECT_TRUE(names_in(dir.path()).empty());
}

// A lock that another process holds only for an instant (the start of
// another run cleaning up, say) does not refuse a start: it is tried again
// for a while.
TEST(Session, ALockBusyForAnInstantDoesNotRefuseAStart) {
  TempDataDir dir, rt;
  ScopedEnv env("XDG_RUNTIME_DIR", rt.path());
  const std::string lock_path = rt.file("lock");
  for (bool folder : {true, false}) {
    SCOPED_TRACE(folder ? "the data directory" : "a lock file");
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    const pid_t holder = fork();
    if (holder == 0) {
      const int fd = folder ? ::open(dir.path().c_str(), O_RDONLY | O_DIRECTORY)
                            : ::open(lock_path.c_str(), O_RDWR | O_CREAT, 0600);
      const char c = fd >= 0 && flock(fd, LOCK_EX) == 0 ? 'y' : 'n';
      if (::write(ready[1], &c, 1) != 1) _exit(1);
      usleep(200000);
      _exit(0);
    }
    ::close(ready[1]);
    char c = 0;
    ASSERT_EQ(::read(ready[0], &c, 1), 1);
    ::close(ready[0]);
    ASSERT_EQ(c, 'y');
    std::string err;
    if (folder) {
      pc98host::StartFailure why{};
      auto run = Session::start("pc98demo", {}, dir.path(), quiet(), &err, &why);
      EXPECT_TRUE(run) << err;
    } else {
      pc98host::LockFile lock;
      EXPECT_EQ(lock.take(lock_path, &err), pc98host::LockFile::Taken) << err;
    }
    waitpid(holder, nullptr, 0);
  }
}

// The private folder of the user's own with a mode that a umask gave it is
// put right; one of another user, or a link, is refused.
TEST(Session, ThePrivateFolderIsPutRightOrRefused) {
  TempDataDir dir, rt, elsewhere;
  ScopedEnv env("XDG_RUNTIME_DIR", rt.path());
  const std::string priv = rt.path() + "/pc98";
  for (mode_t mode : {0755, 0500, 0300}) {
    ASSERT_EQ(mkdir(priv.c_str(), 0700), 0);
    ASSERT_EQ(chmod(priv.c_str(), mode), 0);
    std::string err;
    auto run = Session::start("pc98demo", {}, dir.path(), quiet(), &err);
    EXPECT_TRUE(run) << std::oct << mode << ": " << err;
    struct stat sb {};
    ASSERT_EQ(lstat(priv.c_str(), &sb), 0);
    EXPECT_EQ(sb.st_mode & 07777, 0700u) << std::oct << mode;
    run.reset();
    ASSERT_EQ(rmdir(priv.c_str()), 0);
  }
  auto refused = [&](const char* what) {
    std::string err;
    EXPECT_FALSE(Session::start("pc98demo", {}, dir.path(), quiet(), &err)) << what;
    EXPECT_NE(err.find("is not a private folder"), std::string::npos) << what << ": " << err;
  };
  ASSERT_EQ(chmod(elsewhere.path().c_str(), 0755), 0);
  ASSERT_EQ(symlink(elsewhere.path().c_str(), priv.c_str()), 0);
  refused("a link");
  EXPECT_EQ(std::filesystem::status(elsewhere.path()).permissions() & std::filesystem::perms::all,
            std::filesystem::perms(0755));
  ASSERT_EQ(unlink(priv.c_str()), 0);
  if (geteuid() == 0) {
    ASSERT_EQ(mkdir(priv.c_str(), 0755), 0);
    ASSERT_EQ(chown(priv.c_str(), 65534, 65534), 0);
    refused("a folder of another user");
    struct stat sb {};
    ASSERT_EQ(lstat(priv.c_str(), &sb), 0);
    EXPECT_EQ(sb.st_mode & 07777, 0755u);
  }
}

// The log's folders are private whatever the umask, and a link in the log's
// place is not followed (the log goes to the private folder instead).
TEST(Session, TheLogFoldersArePrivateAndTheLogIsNoLink) {
  TempDataDir base, rt, dir;
  ScopedEnv state_home("XDG_STATE_HOME", base.path() + "/state");
  ScopedEnv runtime("XDG_RUNTIME_DIR", rt.path());
  const std::string log = base.path() + "/state/vesko/pc98.log";
  std::string err;
  pc98host::Options o;  // the default log
  const mode_t old_mask = umask(0);
  auto run = Session::start("pc98demo", {}, dir.path(), o, &err);
  umask(old_mask);
  ASSERT_TRUE(run) << err;
  EXPECT_EQ(std::string(run->state().paths.log_path), log);
  run.reset();
  for (const std::string& p : {base.path() + "/state", base.path() + "/state/vesko"}) {
    struct stat sb {};
    ASSERT_EQ(lstat(p.c_str(), &sb), 0) << p;
    EXPECT_EQ(sb.st_mode & 0777, 0700u) << p;
  }
  struct stat lb {};
  ASSERT_EQ(lstat(log.c_str(), &lb), 0);
  EXPECT_EQ(lb.st_mode & 0777, 0600u);

  ASSERT_TRUE(pc98host::write_file(base.file("elsewhere"), "keep", nullptr));
  ASSERT_EQ(unlink(log.c_str()), 0);
  ASSERT_EQ(symlink(base.file("elsewhere").c_str(), log.c_str()), 0);
  run = Session::start("pc98demo", {}, dir.path(), o, &err);
  ASSERT_TRUE(run) << err;
  EXPECT_EQ(std::string(run->state().paths.log_path), rt.path() + "/pc98/pc98.log");
  run.reset();
  EXPECT_EQ(base.read("elsewhere"), "keep");
}

TEST(Session, ReportHoldsExactlyTheListedKeys) {
  TempDataDir dir;
  std::string err;
  auto run = Session::start("pc98demo", {}, dir.path(), quiet(), &err);
  ASSERT_TRUE(run) << err;
  ASSERT_EQ(run->wait_idle(), Wait::Idle);
  std::string j = run->report_json();
  std::vector<std::string> keys;
  // Picks out the top-level keys by their indent of two spaces; deeper strings have four and do
  // not match. The pattern is four characters long, so the name starts at p + 4 and runs to the
  // next quote.
  for (size_t p = 0; (p = j.find("\n  \"", p)) != std::string::npos; ++p)
    keys.push_back(j.substr(p + 4, j.find('"', p + 4) - p - 4));
  // The vectors are compared element by element, so a new key, a missing one or a changed order
  // fails.
  EXPECT_EQ(keys, (std::vector<std::string>{"ended", "exit_status", "bells", "waiting_program",
                                            "line_mode", "function_key_line", "cursor",
                                            "key_definitions", "frontend_calls", "attributes"}));
  EXPECT_NE(j.find("\"ended\": false"), std::string::npos);
  EXPECT_NE(j.find("\"exit_status\": null"), std::string::npos);
  EXPECT_NE(j.find("\"waiting_program\": \"pc98demo\""), std::string::npos);
  // The prompt "> " on row 2 fills columns 0 and 1, so the cursor waits at column 2.
  EXPECT_NE(j.find("\"cursor\": [2, 2]"), std::string::npos) << j;
  // 31 key definitions, 25 attribute rows of 160 hex digits.
  size_t kd = j.find("\"key_definitions\": [");
  std::string defs = j.substr(kd, j.find(']', kd) - kd);
  // The cut-out text starts at the quote of the key name itself, which gives 2 quotes, and 31
  // strings add 62: 64 in all. A quote or "]" inside a definition would upset the count.
  EXPECT_EQ(std::count(defs.begin(), defs.end(), '"'), 2 + 31 * 2);
  size_t at = j.find("\"attributes\": [");
  EXPECT_EQ(j.find(std::string(160, 'x'), at), std::string::npos);
  size_t rows = 0;
  // Rows are told by their indent of four spaces, with the first digit six characters after the
  // line end. The search runs to the end of the report, which works because "attributes" is the
  // last key.
  for (size_t p = j.find("\n    \"", at); p != std::string::npos; p = j.find("\n    \"", p + 1)) {
    EXPECT_EQ(j.find('"', p + 6) - (p + 6), 160u);
    ++rows;
  }
  EXPECT_EQ(rows, 25u);
}

TEST(Session, OptionsReachTheMachine) {
  TempDataDir dir;
  std::string err;
  pc98host::Options o = quiet();
  o.faults = {"write:VESKO060.dat:2+", "exec:VESKO080"};
  o.fail_alloc = true;
  o.fep = pc98host::Fep::Atok5;
  auto run = Session::start("pc98demo", {}, dir.path(), o, &err);
  ASSERT_TRUE(run) << err;
  const pc98::MachineState& s = run->state();
  EXPECT_EQ(s.faults.count, 2u);
  EXPECT_EQ(s.faults.fail_alloc, 1u);
  EXPECT_EQ(s.fep.signature, 1);
  EXPECT_EQ(std::string(s.printer.path), run->data_dir() + "/printer.out");
  EXPECT_EQ(s.printer.in_data_dir, 1);  // held to the rules of the data files
  EXPECT_EQ(std::string(s.paths.bin_dir), bin_dir());
  EXPECT_TRUE(std::filesystem::equivalent(s.paths.share_dir, bin_dir() + "/../share/vesko"));
  EXPECT_EQ(std::string(s.paths.log_path), "/dev/null");
  // The state file is private and outside the data directory; it goes with the run.
  const std::string state = run->state_path();
  EXPECT_EQ(state.rfind(run->data_dir(), 0), std::string::npos);
  EXPECT_EQ(std::filesystem::status(state).permissions() & std::filesystem::perms::all,
            std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
  run.reset();
  EXPECT_FALSE(std::filesystem::exists(state));
  // A printer file named on the command line is the operator's choice.
  o.printer_path = dir.file("lp");
  run = Session::start("pc98demo", {}, dir.path(), o, &err);
  ASSERT_TRUE(run) << err;
  EXPECT_EQ(std::string(run->state().printer.path), run->data_dir() + "/lp");
  EXPECT_EQ(run->state().printer.in_data_dir, 0);
}

TEST(Command, HeadlessRunWritesDumpAndReport) {
  TempDataDir dir;
  // Script, dumps and report go to a sibling folder, because the data directory must still be
  // empty at the end.
  std::string work = dir.path() + "/../" + std::filesystem::path(dir.path()).filename().string() + "-out";
  std::filesystem::create_directory(work);
  std::string script = work + "/keys.txt";
  // The middle dump is taken while just the x has been typed. The line end in the script types
  // nothing; it splits the text from {F5}. The picture is asked for where this build can make one.
  ASSERT_TRUE(pc98host::write_file(script, "{idle}x{idle}{dump " + work + "/mid.txt}" +
                                                 (pc98host::pictures_available() ? "{shot " + work + "/mid.png}" : "") +
                                                 "yz{BS}\n{F5}", nullptr));
  // f-5 sends its default definition: the demo ends on it.
  Result r = run_pc98(dir.path(), {"--headless", "--keys", script, "--text-dump", work + "/dump.txt",
                                   "--report", work + "/report.json", "--", "pc98demo"});
  EXPECT_EQ(r.status, 0) << r.err;
  // A file that is missing reads as an empty string, so the searches below fail instead of the
  // test crashing. At most 16384 bytes are taken.
  auto slurp = [](const std::string& path) {
    std::string s;
    if (FILE* f = fopen(path.c_str(), "r")) {
      char buf[16384];
      s.assign(buf, fread(buf, 1, sizeof buf, f));
      fclose(f);
    }
    return s;
  };
  std::string mid = slurp(work + "/mid.txt");
  // One line end for each of the 25 screen rows, blank ones included.
  EXPECT_EQ(std::count(mid.begin(), mid.end(), '\n'), 25);
  // The first line end closes row 0 and the second the empty row 1, which puts the prompt on row
  // 2.
  EXPECT_NE(mid.find("\n\n> x\n"), std::string::npos) << mid;
  if (pc98host::pictures_available()) {
    // A PNG file opens with the byte 89h, followed by these three letters.
    EXPECT_EQ(slurp(work + "/mid.png").substr(1, 3), "PNG");
  }
  std::string report = slurp(work + "/report.json");
  EXPECT_NE(report.find("\"ended\": true"), std::string::npos) << report;
  EXPECT_NE(report.find("\"exit_status\": 0"), std::string::npos);
  EXPECT_NE(report.find("\"waiting_program\": null"), std::string::npos);
  // The script from standard input; the run is ended at its end.
  ASSERT_TRUE(pc98host::write_file(script, "{idle}日本{idle}", nullptr));
  // "-" takes the keys from standard input, for which run_pc98 opens the script file. This time
  // the program name follows without "--".
  r = run_pc98(dir.path(), {"--headless", "--keys", "-", "--text-dump", work + "/dump.txt", "--report",
                            work + "/report.json", "pc98demo"}, script);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_NE(slurp(work + "/dump.txt").find("\n\n> 日本\n"), std::string::npos);
  report = slurp(work + "/report.json");
  // Nothing told the demo to end, so the report shows it as still running and without an exit
  // status, although the command itself returned 0.
  EXPECT_NE(report.find("\"ended\": false"), std::string::npos) << report;
  EXPECT_NE(report.find("\"exit_status\": null"), std::string::npos);
  EXPECT_TRUE(names_in(dir.path()).empty());
  std::filesystem::remove_all(work);
}

TEST(Command, BadInputGetsAClearMessageAndItsStatus) {
  TempDataDir dir;
  std::string bad = dir.path() + "/../" + std::filesystem::path(dir.path()).filename().string() + ".keys";
  ASSERT_TRUE(pc98host::write_file(bad, "abc\n{NOPE}", nullptr));
  struct Case {
    std::vector<std::string> args;
    int status;
    const char* message;
  } cases[] = {
      {{"--frobnicate", "pc98demo"}, pc98host::kExitUsage, "unknown option --frobnicate"},
      {{"--headless"}, pc98host::kExitUsage, "no program"},
      {{"--fep", "vje", "pc98demo"}, pc98host::kExitUsage, "--fep takes"},
      {{"--headless", "--keys", "/dev/null", "--fault", "bogus", "pc98demo"}, pc98host::kExitUsage, "--fault bogus"},
      {{"--timeout", "soon", "--headless", "--keys", "/dev/null", "pc98demo"}, pc98host::kExitUsage, "--timeout"},
      {{"--keys", "/dev/null", "pc98demo"}, pc98host::kExitUsage, "--keys needs --headless"},
      {{"--headless", "--keys", bad, "pc98demo"}, pc98host::kExitBadScript, "line 2: unknown token {NOPE}"},
      {{"--headless", "--keys", "/nonexistent/keys", "pc98demo"}, pc98host::kExitBadScript, "cannot read"},
      {{"--headless", "--keys", "/dev/null", "nosuchprogram"}, pc98host::kExitNoProgram, "no program named nosuchprogram"},
      {{"pc98demo"}, pc98host::kExitTerminal, "terminal"},  // standard input is /dev/null
  };
  // The message is looked for as a part of the error output, so its other wording may change; the
  // status has to match exactly.
  for (const auto& c : cases) {
    Result r = run_pc98(dir.path(), c.args);
    EXPECT_EQ(r.status, c.status) << c.args[0] << ": " << r.err;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
  }
  // Checked once after the whole table: none of the refused commands may leave a file in the data
  // directory.
  EXPECT_TRUE(names_in(dir.path()).empty());
  std::filesystem::remove(bad);
}

// print-view tells its errors as the command's others: each line of them
// begins with "pc98:".
TEST(Command, PrintViewErrorsBeginWithPc98) {
  if (!pc98host::pictures_available()) GTEST_SKIP() << "no printer viewer in this build";
  TempDataDir dir;
  ASSERT_TRUE(dir.write("printer.out", "page\r\n\f"));
  ASSERT_TRUE(dir.write("plain", "a file"));
  struct Case {
    std::vector<std::string> args;
    const char* message;
  } cases[] = {
      {{"print-view", dir.file("missing.out"), dir.file("out")}, "missing.out"},
      {{"print-view", dir.file("printer.out"), dir.file("plain") + "/out"}, "plain/out"},
  };
  for (const auto& c : cases) {
    Result r = run_pc98(dir.path(), c.args);
    EXPECT_EQ(r.status, pc98host::kExitMachine) << r.err;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    ASSERT_FALSE(r.err.empty());
    for (size_t at = 0; at < r.err.size(); at = r.err.find('\n', at) + 1) {
      EXPECT_EQ(r.err.compare(at, 6, "pc98: "), 0) << r.err;
      if (r.err.find('\n', at) == std::string::npos) break;
    }
  }
}

TEST(Command, TimeoutHasItsOwnStatus) {
  TempDataDir dir;
  std::string script = dir.path() + "/../" + std::filesystem::path(dir.path()).filename().string() + ".keys";
  // Both runs use this one script, so the difference in status comes from the program and the time
  // limit: the demo comes to rest at its prompt, while sleep outlasts the 0.3.
  ASSERT_TRUE(pc98host::write_file(script, "{idle}", nullptr));
  Result ok = run_pc98(dir.path(), {"--headless", "--keys", script, "--timeout", "20", "pc98demo"});
  EXPECT_EQ(ok.status, 0) << ok.err;  // idle at the end of the script: the run is ended
  // A program of PATH that never waits for a key: the run never comes to rest.
  Result late = run_pc98(dir.path(), {"--headless", "--keys", script, "--timeout", "0.3", "sleep", "30"});
  EXPECT_EQ(late.status, pc98host::kExitTimeout) << late.err;
  std::filesystem::remove(script);
}

// The dump holds what the screen shows: a cell whose attribute hides it
// (bit 0 clear) is a blank, a hidden double-byte character two of them.
class TextDump : public test_support::MachineTest {};

TEST_F(TextDump, HiddenCellsAreBlanks) {
  for (int c = 0; c < 80; ++c) set_cell(c, 3, 0x0020, 0xE1);
  set_cell(0, 3, 'A', 0xE1);
  set_cell(1, 3, 'B', 0xE0);  // white, hidden
  set_cell(2, 3, 0x2204, 0x40);  // あ, red and hidden
  set_cell(3, 3, 0x2284, 0x40);
  set_cell(4, 3, 'C', 0x01);  // black is shown
  set_cell(5, 3, 'D', 0x00);
  const std::string dump = pc98host::text_dump(machine_->state());
  size_t at = 0;
  for (int r = 0; r < 3; ++r) at = dump.find('\n', at) + 1;
  EXPECT_EQ(dump.substr(at, dump.find('\n', at) - at), "A   C");
}

}  // namespace
