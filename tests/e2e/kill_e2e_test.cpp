// Kills timed at the writes of the measurement file: a run ended while a
// record is being saved, whether its programs are killed or its host is told
// to stop, leaves VESKO080.DAT with the bytes it had or the bytes the save
// gives, never a mix of both and never a record cut short. The tries count
// both outcomes and assert only that.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cctype>
#include <chrono>
#include <climits>
#include <cstring>
#include <filesystem>
#include <functional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "host/session.h"
#include "registry_fixture.h"
#include "support/pc98_command.h"

namespace {

using Clock = std::chrono::steady_clock;
using pc98host::Session;
using pc98host::TempDataDir;
using registry_test::Patient;

// A004's first left and first right value changed and saved with f-1.
constexpr char kEntryScript[] =
    "{idle}8{RET}{idle}A004{RET}{idle}{HOME}{idle}130{idle}{F7}{idle}{HOME}{idle}120{idle}{F1}"
    "{idle}{F5}{idle}";
// A sixth patient, whose fresh record extends the file.
constexpr char kRegistrationScript[] =
    "{idle}6{RET}{idle}A006{RET}{idle}{ESC}{idle}K2{idle}{F1}{idle}{F5}{idle}";
constexpr int kTries = 30;

std::string upper(std::string s) {
  for (auto& c : s) c = char(std::toupper(uint8_t(c)));
  return s;
}

// The file's pages out of the cache once they are on the disk.
void drop_pages(int fd) {
  fdatasync(fd);
  posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
}

// Watches the data directory: counts the opens of VESKO080.DAT, notes at
// which of them the file (or a file beside it that bears its name) first
// changed, and calls `act` `delay` after the open numbered `nth`. Each time
// a program has read the file, its pages are dropped from the cache (through
// `file`, opened before the watch): the save then has to read them from the
// disk again, which makes its write last long enough for a kill to fall into
// it, as it does on a busy machine.
class AtTheWrite {
 public:
  AtTheWrite(const std::string& dir, int file, int nth, std::chrono::microseconds delay,
             std::function<void()> act)
      : file_(file), nth_(nth), delay_(delay), act_(std::move(act)) {
    fd_ = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    stop_ = eventfd(0, EFD_CLOEXEC);
    const bool watching =
        fd_ >= 0 && stop_ >= 0 &&
        inotify_add_watch(fd_, dir.c_str(), IN_OPEN | IN_MODIFY | IN_CREATE | IN_CLOSE_NOWRITE) >= 0;
    EXPECT_TRUE(watching) << std::strerror(errno);
    if (watching) thread_ = std::thread([this] { watch(); });
  }
  ~AtTheWrite() { stop(); }
  // Stops once every event so far is counted.
  void stop() {
    if (thread_.joinable()) {
      const uint64_t one = 1;
      EXPECT_EQ(write(stop_, &one, sizeof one), ssize_t(sizeof one));
      thread_.join();
    }
    for (int* fd : {&fd_, &stop_})
      if (*fd >= 0) close(std::exchange(*fd, -1));
  }
  int opens() const { return opens_; }
  int first_change() const { return first_change_; }
  bool acted() const { return acted_; }

 private:
  void watch() {
    for (bool stopping = false;;) {
      struct pollfd p[2] = {{fd_, POLLIN, 0}, {stop_, POLLIN, 0}};
      if (!stopping) poll(p, 2, -1);
      stopping = stopping || (p[1].revents & POLLIN);
      alignas(struct inotify_event) char buf[8192];
      const ssize_t n = read(fd_, buf, sizeof buf);
      if (n <= 0) {
        if (stopping) return;
        continue;
      }
      for (ssize_t at = 0; at < n;) {
        const auto* e = reinterpret_cast<const struct inotify_event*>(buf + at);
        at += ssize_t(sizeof *e + e->len);
        const std::string name = e->len ? upper(e->name) : "";
        if (name.find("VESKO080.DAT") == std::string::npos) continue;
        if ((e->mask & IN_OPEN) && name == "VESKO080.DAT" && ++opens_ == nth_ && !stopping) {
          std::this_thread::sleep_for(delay_);
          act_();
          acted_ = true;
        }
        if ((e->mask & (IN_MODIFY | IN_CREATE)) && first_change_ == 0) first_change_ = opens_.load();
        if ((e->mask & IN_CLOSE_NOWRITE) && name == "VESKO080.DAT") drop_pages(file_);
      }
    }
  }

  int file_, nth_;
  std::chrono::microseconds delay_;
  std::function<void()> act_;
  int fd_ = -1, stop_ = -1;
  std::atomic<int> opens_{0}, first_change_{0};
  std::atomic<bool> acted_{false};
  std::thread thread_;
};

std::string fresh_record(const char* code) {
  records::MeasurementRecord r;
  std::memset(&r, 0, sizeof r);
  std::memcpy(r.patient_code, code, 4);
  for (auto* side : {&r.left, &r.right})
    for (auto& date : *side)
      for (auto& v : date) v = records::MISSING_VALUE;
  return std::string(reinterpret_cast<const char*>(&r), sizeof r);
}

class KillAtTheWrite : public ::testing::Test {
 protected:
  // Five patients A001-A005, one fresh measurement record each, and the
  // masters the registry and the measurement entry read.
  void lay_out() {
    std::vector<Patient> patients;
    std::string records;
    for (int i = 0; i < 5; ++i) {
      const std::string code = "A00" + std::to_string(i + 1);
      patients.push_back({.code = code, .name = "KANJA" + std::to_string(i + 1), .record_no = i});
      records += fresh_record(code.c_str());
    }
    std::vector<records::PatientRecord> v;
    for (const Patient& p : patients) v.push_back(registry_test::record_of(p));
    std::string joints;
    for (int j = 0; j < masters::kJointRows; ++j) {
      masters::JointMotionRecord m{};
      std::string name = "M" + std::to_string(1000 + j).substr(1) + std::string(12, ' ');
      std::memcpy(m.name, name.data(), 16);
      m.group_code = char('1' + std::min(j / 30, 4));
      m.kind_code = '1';
      std::memcpy(m.normal_value, "180", 3);
      joints.append(reinterpret_cast<const char*>(&m), sizeof m);
    }
    for (const auto& [name, bytes] : std::vector<std::pair<std::string, std::string>>{
             {"VESKOkan.dat", "0"},
             {"VESKO010.dat", std::string(70, '\0')},
             {"VESKO020.dat", joints},
             {"VESKO030.dat", registry_test::code_table({{"S1", "会社員"}})},
             {"VESKO040.dat", registry_test::code_table({{"D1", "骨折"}})},
             {"VESKO050.dat", registry_test::code_table({{"K1", "整形外科"}})},
             {"VESKO060.DAT", registry_test::bytes_of(v)},
             {"VESKO061.DAT", "5"},
             {"VESKO080.DAT", records},
             {"VESKO081.DAT", "5"}})
      ASSERT_TRUE(dir_.write(name, bytes));
    old_ = records;
    if (file_ >= 0) close(file_);
    file_ = open(dir_.file("VESKO080.DAT").c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(file_, 0);
    drop_pages(file_);
  }
  void TearDown() override {
    if (file_ >= 0) close(file_);
  }

  static pc98host::Options quiet() {
    pc98host::Options o;
    o.log_path = "/dev/null";
    return o;
  }

  // The script played to its end with nothing killed: the bytes the save
  // gives, and which open of the file is the save's.
  void reference(const char* script) {
    lay_out();
    AtTheWrite w(dir_.path(), file_, INT_MAX, {}, [] {});
    std::string err;
    auto run = Session::start("loader", {}, dir_.path(), quiet(), &err);
    ASSERT_TRUE(run) << err;
    ASSERT_TRUE(run->play(script, 60, &err)) << err;
    run.reset();
    w.stop();
    save_open_ = w.first_change();
    ASSERT_GT(save_open_, 0);
    new_ = dir_.read("VESKO080.DAT").value_or("");
    ASSERT_NE(new_, old_);
  }

  // The file is the old or the new one; counted.
  void check(int attempt) {
    const std::string now = dir_.read("VESKO080.DAT").value_or("(none)");
    if (now == old_) {
      ++olds_;
    } else if (now == new_) {
      ++news_;
    } else {
      ++torn_;
      size_t at = 0;
      while (at < now.size() && at < new_.size() && now[at] == new_[at]) ++at;
      ADD_FAILURE() << "try " << attempt << ": VESKO080.DAT is torn: " << now.size() << " bytes (old "
                    << old_.size() << ", new " << new_.size() << "), first byte unlike the new one at "
                    << at;
    }
  }

  // Each try SIGKILLs the run's process group at a random moment from the
  // open of the save to 1.5 ms after it.
  void kill_the_programs(const char* script) {
    reference(script);
    if (HasFatalFailure()) return;
    std::mt19937 rng(std::random_device{}());
    std::uniform_int_distribution<int> delay(0, 1500);
    for (int i = 0; i < kTries; ++i) {
      lay_out();
      std::atomic<pid_t> group{0};
      AtTheWrite w(dir_.path(), file_, save_open_, std::chrono::microseconds(delay(rng)), [&group] {
        if (const pid_t g = group.load(); g > 0) kill(-g, SIGKILL);
      });
      std::string err;
      auto run = Session::start("loader", {}, dir_.path(), quiet(), &err);
      ASSERT_TRUE(run) << err;
      group = run->pid();
      run->play(script, 60);  // cut short by the kill
      w.stop();
      run.reset();
      check(i);
    }
    after_the_kills();
  }

  // Each try sends sig to a `pc98 --headless` host at a random moment from
  // the open of the save to 1.5 ms after it: the host ends within its bound,
  // by that signal.
  void stop_the_host(const char* script, int sig) {
    reference(script);
    if (HasFatalFailure()) return;
    TempDataDir work;
    setenv("XDG_STATE_HOME", work.path().c_str(), 1);  // the hosts' log
    const std::string keys = work.file("keys");
    ASSERT_TRUE(work.write("keys", script));
    std::mt19937 rng(std::random_device{}());
    std::uniform_int_distribution<int> delay(0, 1500);
    for (int i = 0; i < kTries; ++i) {
      lay_out();
      std::atomic<pid_t> host{0};
      std::atomic<int64_t> sent_at{0};
      AtTheWrite w(dir_.path(), file_, save_open_, std::chrono::microseconds(delay(rng)), [&] {
        sent_at = Clock::now().time_since_epoch().count();
        if (const pid_t h = host.load(); h > 0) kill(h, sig);
      });
      const pid_t pid =
          test_support::spawn_pc98(dir_.path(), {"--headless", "--keys", keys, "--timeout", "60", "--", "loader"});
      ASSERT_GT(pid, 0);
      host = pid;
      int status = 0;
      const auto until = Clock::now() + std::chrono::seconds(90);
      pid_t r = 0;
      while ((r = waitpid(pid, &status, WNOHANG)) == 0 && Clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
      const auto ended = Clock::now();
      if (r == 0) {
        kill(pid, SIGKILL);
        waitpid(pid, &status, 0);
        FAIL() << "try " << i << ": the host did not end";
      }
      w.stop();
      if (w.acted()) {
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == sig)
            << "try " << i << ": status " << status;
        const auto took = ended - Clock::time_point(Clock::duration(sent_at.load()));
        EXPECT_LT(took, std::chrono::seconds(30)) << "try " << i;
      }
      check(i);
    }
    after_the_kills();
  }

  // What the kills left goes when the next run starts.
  void after_the_kills() {
    std::printf("[          ] VESKO080.DAT old %d, new %d, torn %d\n", olds_, news_, torn_);
    std::string err;
    auto run = Session::start("loader", {}, dir_.path(), quiet(), &err);
    ASSERT_TRUE(run) << err;
    ASSERT_EQ(run->wait_idle(), pc98host::Wait::Idle);  // loader's own save is done
    for (auto& e : std::filesystem::directory_iterator(dir_.path()))
      EXPECT_NE(e.path().filename().string()[0], '.') << e.path();
  }

  TempDataDir dir_;
  std::string old_, new_;
  int file_ = -1;  // VESKO080.DAT as laid out
  int save_open_ = 0;
  int olds_ = 0, news_ = 0, torn_ = 0;
};

TEST_F(KillAtTheWrite, SavingAMeasurementRecord) { kill_the_programs(kEntryScript); }

TEST_F(KillAtTheWrite, RegisteringAPatient) { kill_the_programs(kRegistrationScript); }

TEST_F(KillAtTheWrite, SigtermToTheHost) { stop_the_host(kEntryScript, SIGTERM); }

TEST_F(KillAtTheWrite, SighupToTheHostDuringARegistration) { stop_the_host(kRegistrationScript, SIGHUP); }

}  // namespace
