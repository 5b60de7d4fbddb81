#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>

#include "host/frontends.h"
#ifdef VESKO_HAVE_PICTURE
#include "pc98/picture.h"
#endif

namespace pc98host {

bool pictures_available() {
#ifdef VESKO_HAVE_PICTURE
  return true;
#else
  return false;
#endif
}

bool write_screenshot(const Session& s, const std::string& path, std::string* error) {
#ifdef VESKO_HAVE_PICTURE
  return pc98::write_screenshot(s.state(), path, error);
#else
  (void)s;
  (void)path;
  *error = "screenshots are not available in this build";
  return false;
#endif
}

namespace {

// Stays 0 until guard runs; on_signal tests for that because kill with a group of 0 would hit the
// host's own process group.
pid_t g_group = 0;
char g_state_path[512];

constexpr int kQuitSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};
constexpr int kCrashSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};

// Waits up to `seconds` for the run's first program to end and reaps it
// (only async-signal-safe calls).
void wait_for_run(double seconds) {
  struct timespec start {}, now {};
  clock_gettime(CLOCK_MONOTONIC, &start);
  const struct timespec nap = {0, 5'000'000};
  do {
    const pid_t r = waitpid(g_group, nullptr, WNOHANG);
    if (r == g_group || (r < 0 && errno != EINTR)) return;
    nanosleep(&nap, nullptr);
    clock_gettime(CLOCK_MONOTONIC, &now);
  } while (double(now.tv_sec - start.tv_sec) + double(now.tv_nsec - start.tv_nsec) * 1e-9 < seconds);
}

void on_signal(int sig) {
  // The host is told to stop: its run goes with it, and so does the state.
  // The run is told first, so that a save that has begun lands whole; the
  // host stays until then, since its programs die with it.
  if (g_group > 0) {
    bool quit = false;
    for (int q : kQuitSignals) quit = quit || q == sig;
    if (quit) {
      kill(-g_group, SIGTERM);
      wait_for_run(kEndGrace);
    }
    kill(-g_group, SIGKILL);
    wait_for_run(1);
  }
  if (g_state_path[0]) unlink(g_state_path);
  signal(sig, SIG_DFL);
  raise(sig);
}

}  // namespace

void hold_quit_signals(bool hold) {
  sigset_t quit;
  sigemptyset(&quit);
  for (int sig : kQuitSignals) sigaddset(&quit, sig);
  sigprocmask(hold ? SIG_BLOCK : SIG_UNBLOCK, &quit, nullptr);
}

namespace {

void guard(const Session& s) {
  g_group = s.pid();
  std::snprintf(g_state_path, sizeof g_state_path, "%s", s.state_path().c_str());
  struct sigaction sa {};
  sa.sa_handler = on_signal;
  sigemptyset(&sa.sa_mask);
  for (int sig : kQuitSignals) sigaddset(&sa.sa_mask, sig);  // one ending at a time
  for (int sig : kQuitSignals) sigaction(sig, &sa, nullptr);
  for (int sig : kCrashSignals) sigaction(sig, &sa, nullptr);
  hold_quit_signals(false);
}

// A failed output does not keep the later ones from being tried.
bool write_outputs(Session& s, const OutputOptions& out) {
  bool ok = true;
  std::string err;
  if (!out.text_dump.empty() && !write_file(out.text_dump, s.text_dump(), &err)) ok = false;
  if (!out.report.empty() && !write_file(out.report, s.report_json(), &err)) ok = false;
  if (!out.screenshot.empty() && !write_screenshot(s, out.screenshot, &err)) ok = false;
  if (!ok) std::fprintf(stderr, "pc98: %s\n", err.c_str());
  return ok;
}

}  // namespace

PlayResult play_actions(Session& s, const std::vector<ScriptAction>& script, double timeout,
                        std::string* error) {
  using Clock = std::chrono::steady_clock;
  // One deadline covers the whole script, not each action: a timeout of 1.5 becomes 1500000
  // microseconds from now.
  const auto until = timeout > 0 ? Clock::now() + std::chrono::microseconds(int64_t(timeout * 1e6))
                                 : Clock::time_point::max();
  auto left = [&] {
    if (until == Clock::time_point::max()) return 1e9;
    return std::chrono::duration<double>(until - Clock::now()).count();
  };
  PlayResult result = PlayResult::Done;
  for (const ScriptAction& a : script) {
    if (left() <= 0) return PlayResult::Timeout;
    std::string err;
    switch (a.kind) {
      // A false return counts as a timeout only while the run still goes; if the program ended
      // during the typing, the script carries on.
      case ScriptAction::Text:
        // Keys after the end of the run go nowhere.
        if (s.running() && !s.type(a.arg, left()) && s.running()) return PlayResult::Timeout;
        break;
      case ScriptAction::Key:
        if (s.running() && !s.key(a.key, left()) && s.running()) return PlayResult::Timeout;
        break;
      case ScriptAction::Idle:
        if (s.wait_idle(left()) == Wait::Timeout) return PlayResult::Timeout;
        break;
      case ScriptAction::Dump:
      case ScriptAction::Shot:
        if (!(a.kind == ScriptAction::Dump ? s.write_text_dump(a.arg, &err)
                                           : write_screenshot(s, a.arg, &err))) {
          if (error) *error = err;
          // Playing goes on after a failed file, so a later failure replaces the message and a
          // later timeout replaces this result.
          result = PlayResult::OutputFailed;
        }
        break;
    }
  }
  return result;
}

// The script is parsed in full before the first action, so a syntax error types nothing.
bool Session::play(std::string_view script, double timeout, std::string* error) {
  std::vector<ScriptAction> actions;
  std::string err;
  if (!parse_key_script(script, &actions, &err)) {
    if (error) *error = err;
    return false;
  }
  PlayResult r = play_actions(*this, actions, timeout, &err);
  if (r == PlayResult::Timeout) err = "the run did not come to rest in time";
  if (error) *error = err;
  return r == PlayResult::Done;
}

int run_headless(Session& s, const std::vector<ScriptAction>& script, const OutputOptions& out) {
  guard(s);
  const auto start = std::chrono::steady_clock::now();
  std::string err;
  PlayResult r = play_actions(s, script, out.timeout, &err);
  if (r == PlayResult::OutputFailed) std::fprintf(stderr, "pc98: %s\n", err.c_str());
  bool timed_out = r == PlayResult::Timeout;
  if (!timed_out) {
    double left = 1e9;
    // The final wait gets only what the script left over: with a timeout of 60 and 45 seconds
    // spent, 15 remain.
    if (out.timeout > 0)
      left = out.timeout - std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    timed_out = left <= 0 || s.wait_idle(left) == Wait::Timeout;
  }
  // write_outputs stands first in the condition so that an earlier failed dump does not skip it.
  // It also runs after a timeout, before end(), to show where the run stood.
  bool ok = write_outputs(s, out) && r != PlayResult::OutputFailed;
  s.end();
  if (timed_out) {
    std::fprintf(stderr, "pc98: the run did not come to rest within %g seconds\n", out.timeout);
    return kExitTimeout;
  }
  return ok ? 0 : kExitMachine;
}

}  // namespace pc98host
