// A run of the machine driven from C++: what the `pc98` command's frontends
// and the end-to-end tests are built on.
//
//   pc98host::TempDataDir dir;                       // fresh, removed afterwards
//   pc98host::Options opt;
//   opt.faults = {...};                              // as `pc98 --fault`
//   std::string err;
//   auto run = pc98host::Session::start("vesko060", {}, dir.path(), opt, &err);
//   ASSERT_TRUE(run) << err;
//   ASSERT_EQ(run->wait_idle(), pc98host::Wait::Idle);
//   run->type("0001");
//   run->key(pc98::Key::Return);
//   run->wait_idle();
//   EXPECT_EQ(run->row(18), " ...");
//   run->key(pc98::Key::F5);
//   EXPECT_EQ(run->wait_end(), 0);
//
// A session owns its run: the machine state file (private to the user,
// outside the data directory), the lock of the data directory, and the
// process group of the programs. Destroying it ends a run still going and
// removes the state file. Starting one first removes what killed runs left:
// state files of hosts that are gone, lock files of earlier builds that no
// run holds, and in the data directory (once it is locked) the temporary
// files of saves of the suite's files whose program is gone. A data
// directory that cannot be opened and listed is refused (NoDataDir). The
// run is tied to the thread that started it: when that thread (or the whole
// process) dies, the first program is killed, and with it, link by link,
// every program started in the run.
//
// The log: every line begins with the local time to the second and the
// host's pid ("2026-12-31T20:16:19 [1234] "). What the programs write to
// their standard error reaches it through a pipe that a thread of the
// session reads (it sleeps until they write); the end of the run waits for
// what they wrote before they were gone. A host killed outright takes its
// run along, and with it whatever was still in the pipe.
#pragma once

#include <sys/types.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "pc98/keyboard.h"
#include "pc98/machine.h"

namespace pc98host {

// The timeout of a poll() that waits until `until`: the time left, rounded up
// to whole milliseconds; 0 once it has passed.
int poll_ms(std::chrono::steady_clock::time_point until);

enum class Fep { None, Atok5, Atok };
// "none", "atok5" or "atok"; false for anything else.
bool parse_fep(std::string_view kind, Fep* out);

struct Options {
  std::vector<std::string> faults;  // fault rules, each as `pc98 --fault` takes it
  Fep fep = Fep::None;              // the kana-kanji front end the machine shows
  bool fail_alloc = false;          // every memory allocation of the programs fails
  std::string printer_path;         // "" = kDefaultPrinterName in the data directory
  std::string log_path;             // "" = default_log_path()
  std::string bin_dir;              // "" = the folder of the running executable
};

inline constexpr const char* kDefaultPrinterName = "printer.out";
// The lock file in the data directory where its folder cannot be locked
// itself (LockFile): a dot name, which no program can open.
inline constexpr const char* kDataDirLockName = ".pc98.lock";

// How long a run that is told to end (SIGTERM to its programs) has before
// it is killed: a program holds the signal off while it saves, so a save
// that has begun lands whole.
inline constexpr double kEndGrace = 5;

// Standard error of every program of a run goes here unless told otherwise:
// $XDG_STATE_HOME/vesko/pc98.log (XDG_STATE_HOME defaults to ~/.local/state).
std::string default_log_path();

// The private folder of this user's runs (mode 0700, put right when the
// user's own folder has another mode): the machine state files.
// $XDG_RUNTIME_DIR/pc98, else /tmp/pc98-UID.
bool private_dir(std::string* dir, std::string* error);

// An exclusive lock that is a file of its own, for a data directory whose
// folder cannot be locked itself (flock on a folder fails on some network
// file systems): the file (mode 0600) is made when the lock is taken and
// removed when it is given up. A run killed meanwhile leaves the file; the
// next run on the folder takes it over. A lock busy for no more than an
// instant is waited for (up to a second) before it counts as Busy.
class LockFile {
 public:
  enum Result { Taken, Busy, Failed };
  LockFile() = default;
  ~LockFile() { release(); }
  LockFile(const LockFile&) = delete;
  LockFile& operator=(const LockFile&) = delete;
  Result take(const std::string& path, std::string* error);
  void release();

 private:
  int fd_ = -1;
  std::string path_;
};

enum class Wait { Idle, Ended, Timeout };

// Why a session could not start.
enum class StartFailure { None, NoDataDir, NoProgram, Locked, BadOption, Machine, Spawn };

class Session {
 public:
  // Starts PROGRAM with ARGS in data_dir (an existing folder) as the first
  // program of a fresh machine. On failure returns nullptr with *error set
  // and leaves the data directory as it was.
  static std::unique_ptr<Session> start(const std::string& program,
                                        const std::vector<std::string>& args,
                                        const std::string& data_dir, const Options& options,
                                        std::string* error, StartFailure* why = nullptr);
  ~Session();
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  // --- Keys. Each key or character is put into the keyboard buffer and
  // taken out by the program before the next one is put, as a typist would
  // give them. False when the run ended or the timeout (seconds) passed
  // first.
  bool key(pc98::Key k, double timeout = 10);
  bool type(std::string_view utf8, double timeout = 10);  // Shift-JIS through CP932
  // put_bytes puts its bytes in one piece, as the keyboard puts a special
  // key's definition, so that a program sees e.g. FFh and its code together.
  bool put_bytes(std::string_view bytes, double timeout = 10);
  // Plays a key script as `pc98 --headless --keys` does ("0001{RET}{idle}",
  // see keyscript.h), all of it within timeout seconds. False (and *error)
  // for a bad script, a timeout, or a dump that could not be written.
  bool play(std::string_view script, double timeout = 10, std::string* error = nullptr);

  // Idle: a program of the run waits for a key (a no-wait read found nothing
  // for a few milliseconds, or a waiting read blocks) and the keyboard buffer
  // is empty. After keys were put, idle counts only once the program has
  // stopped waiting and waits again.
  Wait wait_idle(double timeout = 10);
  bool idle() const;

  // --- The screen and the rest of the machine, read at this moment.
  uint16_t cell(int col, int row) const;  // character plane word
  uint8_t attr(int col, int row) const;   // attribute byte
  std::string row(int r) const;           // UTF-8, trailing blanks cut
  std::string text_dump() const;          // 25 rows as shown, each ended by "\n"
  bool write_text_dump(const std::string& path, std::string* error = nullptr) const;
  int cursor_col() const;
  int cursor_row() const;
  int line_mode() const;                  // 20 or 25
  bool function_key_line() const;
  uint32_t bells() const;
  std::string key_definition(int k) const;  // bytes of key 1-31 up to the NUL
  std::string waiting_program() const;      // "" when no program waits
  std::string report_json() const;          // the headless report

  // --- The end of the run.
  bool running();                               // false once the first program's process ended
  std::optional<int> wait_end(double timeout = 10);  // its exit status, or nullopt on timeout
  std::optional<int> exit_status() const { return status_; }
  // Ends the run now: SIGTERM to its programs, SIGKILL to what is left
  // after kEndGrace seconds.
  void end();
  pid_t pid() const { return pid_; }
  // The program whose death by a signal ended the run, and the signal; none
  // when the run ended otherwise or end() ended it.
  struct Killed {
    std::string program;
    int signal = 0;
  };
  std::optional<Killed> killed() const { return killed_; }
  // Appends a line of the host's own to the run's log (the one the run
  // opened, whatever is in its place now).
  void append_log(std::string_view line) const;

  // --- Waiting without polling. change_fd() becomes readable when the
  // machine has shown a change (the screen, a bell, a program that starts
  // or stops waiting for a key or empties the keyboard buffer) since the
  // last take_changes(), which makes it quiet again; look at the machine
  // after take_changes(). end_fd() becomes readable when the first program
  // has ended (-1 where the system cannot tell: then look at running() now
  // and then).
  int change_fd() const { return change_fd_; }
  void take_changes();
  int end_fd() const { return pidfd_; }

  pc98::MachineState& state() { return machine_->state(); }
  const pc98::MachineState& state() const { return machine_->state(); }
  const std::string& data_dir() const { return data_dir_; }
  const std::string& state_path() const { return state_path_; }

 private:
  Session() = default;
  bool wait_consumed(double timeout);
  void sleep_for_change(std::chrono::steady_clock::time_point until);
  void reap(bool block);
  void watch_changes(uint32_t last);
  void stop_relay();
  void stop_threads();

  std::unique_ptr<pc98::Machine> machine_;
  std::string state_path_;
  std::string data_dir_;
  int dir_lock_fd_ = -1;  // the data directory itself, locked
  LockFile lock_file_;    // or, where it cannot be, kDataDirLockName inside it
  pid_t pid_ = -1;
  std::optional<int> status_;
  std::optional<Killed> killed_;
  bool ended_by_us_ = false;
  bool put_pending_ = false;  // keys put since the last idle
  uint32_t put_mark_ = 0;     // RunInfo::idle_wake when the last key was put
  int log_fd_ = -1;           // the run's log
  int pidfd_ = -1;            // the first program, readable once it ended
  // The change watcher: a thread asleep on the machine's generation that
  // makes change_fd_ readable, once for each take_changes().
  int change_fd_ = -1;
  std::atomic<uint32_t> change_pending_{0};
  std::atomic<bool> stopping_{false};
  std::thread watcher_;
  // The programs' standard error, relayed into the log line by line.
  int relay_stop_fd_ = -1;
  std::thread relay_;
};

// Exactly the headless report: one JSON object, see report_json(). run_over:
// no program of the run is left (none waits, whatever the state says).
std::string report_json(const pc98::MachineState& s, bool ended, std::optional<int> exit_status,
                        bool run_over);
std::string text_dump(const pc98::MachineState& s);
bool write_file(const std::string& path, std::string_view data, std::string* error);

// A fresh, empty data directory for a test, removed with everything in it
// when the object goes.
class TempDataDir {
 public:
  TempDataDir();
  ~TempDataDir();
  TempDataDir(const TempDataDir&) = delete;
  TempDataDir& operator=(const TempDataDir&) = delete;
  const std::string& path() const { return path_; }
  std::string file(const std::string& name) const { return path_ + "/" + name; }
  bool write(const std::string& name, std::string_view bytes) const;
  std::optional<std::string> read(const std::string& name) const;  // nullopt: no such file

 private:
  std::string path_;
};

}  // namespace pc98host
