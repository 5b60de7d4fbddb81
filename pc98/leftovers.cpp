#include "pc98/leftovers.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <string_view>
#include <vector>

#include "pc98/file_access.h"

namespace pc98 {

namespace {

constexpr std::string_view kStatePrefix = "state-";
constexpr std::string_view kLockPrefix = "lock-";
constexpr std::string_view kTempSuffix = ".tmp";

// The data files that the programs of the suite rewrite whole, in the form
// in which DOS compared names: the only rewrite temporaries that a start
// removes. A temporary of any other name is none of the suite's.
constexpr std::string_view kRewrittenFiles[] = {
    "VESKO001.DAT", "VESKO010.DAT", "VESKOKAN.DAT", "VESKO020.DAT", "VESKO030.DAT", "VESKO040.DAT",
    "VESKO050.DAT", "VESKO060.DAT", "VESKO061.DAT", "VESKO080.DAT", "VESKO081.DAT",
};

bool decimal(std::string_view d, long* value) {
  if (d.empty() || d.size() > 10) return false;
  long v = 0;
  for (char c : d) {
    if (c < '0' || c > '9') return false;
    v = v * 10 + (c - '0');
  }
  *value = v;
  return true;
}

// The pid of "PID-N", or 0 when the text is not one.
long owner_of(std::string_view s) {
  const size_t dash = s.find('-');
  long pid = 0, serial = 0;
  if (dash == std::string_view::npos || !decimal(s.substr(0, dash), &pid) ||
      !decimal(s.substr(dash + 1), &serial) || pid <= 0 || pid > INT_MAX)
    return 0;
  return pid;
}

bool rewritten_by_suite(const std::string& target) {
  const std::string folded = fold_name(target);
  for (std::string_view name : kRewrittenFiles)
    if (folded == name) return true;
  return false;
}

// The writer of a rewrite temporary ".TARGET.PID-N.tmp" of one of the
// suite's files, or 0.
long rewrite_owner(std::string_view name) {
  if (name.size() <= 1 + kTempSuffix.size() || name[0] != '.' ||
      name.substr(name.size() - kTempSuffix.size()) != kTempSuffix)
    return 0;
  const std::string_view core = name.substr(1, name.size() - 1 - kTempSuffix.size());
  const size_t dot = core.rfind('.');
  if (dot == std::string_view::npos || !rewritten_by_suite(std::string(core.substr(0, dot)))) return 0;
  return owner_of(core.substr(dot + 1));
}

std::vector<std::string> entries(const std::string& dir) {
  std::vector<std::string> names;
  if (DIR* d = ::opendir(dir.c_str())) {
    while (struct dirent* e = ::readdir(d)) names.emplace_back(e->d_name);
    ::closedir(d);
  }
  return names;
}

bool same_file(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// "HEX-HEX" in lower case, as earlier builds named their lock files.
bool hex_pair(std::string_view s) {
  const size_t dash = s.find('-');
  if (dash == std::string_view::npos) return false;
  auto hex = [](std::string_view d) {
    if (d.empty() || d.size() > 16) return false;
    for (char c : d)
      if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
    return true;
  };
  return hex(s.substr(0, dash)) && hex(s.substr(dash + 1));
}

// Removes the regular file at path when nobody holds a lock on it and
// still_dead() says so once the lock is ours. The name must still lead to
// the file that was locked: a run that opened it before takes the next one.
template <typename Check>
void unlink_if_unheld(const std::string& path, Check still_dead) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return;
  struct stat held {}, named {};
  if (::fstat(fd, &held) == 0 && S_ISREG(held.st_mode) && ::flock(fd, LOCK_EX | LOCK_NB) == 0 &&
      ::lstat(path.c_str(), &named) == 0 && same_file(held, named) && still_dead())
    ::unlink(path.c_str());
  ::close(fd);
}

}  // namespace

bool process_gone(long pid) { return ::kill(pid_t(pid), 0) != 0 && errno == ESRCH; }

std::string rewrite_temp_name(const std::string& target, long pid, unsigned serial) {
  return "." + target + "." + std::to_string(pid) + "-" + std::to_string(serial) +
         std::string(kTempSuffix);
}

void remove_dead_rewrites(const std::string& dir) {
  for (const std::string& name : entries(dir)) {
    const long pid = rewrite_owner(name);
    const std::string path = dir + "/" + name;
    struct stat sb {};
    if (pid && process_gone(pid) && ::lstat(path.c_str(), &sb) == 0 && S_ISREG(sb.st_mode))
      ::unlink(path.c_str());
  }
}

std::string state_file_name(long pid, unsigned serial) {
  return std::string(kStatePrefix) + std::to_string(pid) + "-" + std::to_string(serial);
}

void remove_dead_states(const std::string& dir) {
  for (const std::string& name : entries(dir)) {
    if (name.compare(0, kStatePrefix.size(), kStatePrefix) != 0) continue;
    const long pid = owner_of(std::string_view(name).substr(kStatePrefix.size()));
    if (!pid || !process_gone(pid)) continue;
    // Its pid still gone once the lock is ours: a host that got the pid
    // since makes a file of another name.
    unlink_if_unheld(dir + "/" + name, [pid] { return process_gone(pid); });
  }
}

void remove_unheld_locks(const std::string& dir) {
  for (const std::string& name : entries(dir)) {
    if (name.compare(0, kLockPrefix.size(), kLockPrefix) != 0 ||
        !hex_pair(std::string_view(name).substr(kLockPrefix.size())))
      continue;
    unlink_if_unheld(dir + "/" + name, [] { return true; });
  }
}

}  // namespace pc98
