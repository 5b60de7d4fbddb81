// Runs of the `pc98` command as an ordinary user, for the tests whose point
// is a permission or the umask. Root passes every permission check: a test
// that runs as root starts the command as nobody (65534) instead, in folders
// of that user; a test that runs unprivileged starts it as itself.
//
//   test_support::UserFolders u;                  // base/{data,runtime,state,home}
//   u.put(u.data + "/VESKO060.DAT", "...");       // a file of the user's
//   u.put(u.home + "/keys", "{idle}{F5}");
//   auto r = u.pc98({"--headless", "--keys", u.home + "/keys", "--", "loader"}, 0277);
//   EXPECT_EQ(r.status, 0) << r.err;
#pragma once

#include <fcntl.h>
#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/bin_dir.h"

extern char** environ;

namespace test_support {

class UserFolders {
 public:
  struct Result {
    int status = -1;
    std::string err;  // the command's standard error
  };

  UserFolders() {
    if (geteuid() == 0) {
      uid_ = 65534;
      gid_ = 65534;
    } else {
      uid_ = getuid();
      gid_ = getgid();
    }
    std::string tmpl = (std::filesystem::temp_directory_path() / "vesko-user-XXXXXX").string();
    if (!mkdtemp(tmpl.data())) return;
    base = tmpl;
    chmod(base.c_str(), 0755);  // the user reaches what is inside
    data = base + "/data";
    runtime = base + "/runtime";
    state = base + "/state";
    home = base + "/home";
    for (const std::string* d : {&data, &runtime, &state, &home}) {
      mkdir(d->c_str(), 0700);
      chmod(d->c_str(), 0700);
      give(*d);
    }
    bin_ = reachable_bin();
  }
  ~UserFolders() {
    if (base.empty()) return;
    // Folders the test took the permissions from are given them back first.
    std::error_code ec;
    for (auto it = std::filesystem::recursive_directory_iterator(
             base, std::filesystem::directory_options::skip_permission_denied, ec);
         !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
      if (it->is_directory(ec) && !it->is_symlink(ec)) chmod(it->path().c_str(), 0700);
    }
    chmod(data.c_str(), 0700);
    std::filesystem::remove_all(base, ec);
  }
  UserFolders(const UserFolders&) = delete;
  UserFolders& operator=(const UserFolders&) = delete;

  uid_t uid() const { return uid_; }
  bool as_root() const { return geteuid() == 0; }

  // Makes path the user's.
  void give(const std::string& path) const {
    if (as_root()) {
      EXPECT_EQ(lchown(path.c_str(), uid_, gid_), 0) << path;
    }
  }
  // A file of the user's, mode 0600.
  void put(const std::string& path, const std::string& bytes) const {
    std::ofstream(path, std::ios::binary) << bytes;
    chmod(path.c_str(), 0600);
    give(path);
  }
  static std::string get(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    std::stringstream ss;
    ss << f.rdbuf();
    return ss.str();
  }
  static unsigned mode(const std::string& path) {
    struct stat sb {};
    return lstat(path.c_str(), &sb) == 0 ? unsigned(sb.st_mode & 07777) : 0xFFFFu;
  }

  // `pc98 ARGS` in the data folder as the user, under umask mask, with the
  // user's folders as its environment (XDG_RUNTIME_DIR, XDG_STATE_HOME,
  // HOME) and nothing on standard input.
  Result pc98(const std::vector<std::string>& args, mode_t mask = 022) const {
    Result r;
    const std::string cmd = bin_ + "/pc98";
    std::vector<std::string> argl = {cmd};
    argl.insert(argl.end(), args.begin(), args.end());
    std::vector<std::string> envl = {"PATH=/usr/bin:/bin", "XDG_RUNTIME_DIR=" + runtime,
                                     "XDG_STATE_HOME=" + state, "HOME=" + home};
    for (char** e = environ; *e; ++e)  // the sanitizers' settings of the test run
      if (!std::strncmp(*e, "ASAN_", 5) || !std::strncmp(*e, "UBSAN_", 6) || !std::strncmp(*e, "LSAN_", 5))
        envl.emplace_back(*e);
    std::vector<char*> argv, envp;
    for (auto& a : argl) argv.push_back(a.data());
    argv.push_back(nullptr);
    for (auto& e : envl) envp.push_back(e.data());
    envp.push_back(nullptr);
    const std::string errfile = base + "/stderr";
    const int err_fd = ::open(errfile.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    const int null_fd = ::open("/dev/null", O_RDWR | O_CLOEXEC);
    if (err_fd < 0 || null_fd < 0) return r;
    const pid_t pid = fork();
    if (pid == 0) {
      if (dup2(null_fd, 0) < 0 || dup2(null_fd, 1) < 0 || dup2(err_fd, 2) < 0) _exit(126);
      if (!become_user()) _exit(126);
      umask(mask);
      if (chdir(data.c_str()) != 0) _exit(126);
      execve(cmd.c_str(), argv.data(), envp.data());
      _exit(126);
    }
    ::close(err_fd);
    ::close(null_fd);
    int ws = 0;
    while (pid > 0 && waitpid(pid, &ws, 0) < 0 && errno == EINTR) {
    }
    r.status = pid < 0 ? -1 : WIFEXITED(ws) ? WEXITSTATUS(ws) : 128 + WTERMSIG(ws);
    r.err = get(errfile);
    return r;
  }

  std::string base, data, runtime, state, home;

 private:
  // In a child: the user's ids, no supplementary group of root's.
  bool become_user() const {
    if (!as_root()) return true;
    return setgroups(0, nullptr) == 0 && setgid(gid_) == 0 && setuid(uid_) == 0;
  }

  // The folder of pc98 and the suite's programs, as the user can reach it:
  // the build's own, or (a checkout in a folder private to root) links or
  // copies of them under base, with the screen forms beside them.
  std::string reachable_bin() const {
    const std::string bin = bin_dir();
    const pid_t pid = fork();
    if (pid == 0) {
      const bool ok = become_user() && access((bin + "/pc98").c_str(), X_OK) == 0 &&
                      access((bin + "/loader").c_str(), X_OK) == 0 &&
                      access((bin + "/../share/vesko").c_str(), R_OK | X_OK) == 0;
      _exit(ok ? 0 : 1);
    }
    int ws = 0;
    waitpid(pid, &ws, 0);
    if (WIFEXITED(ws) && WEXITSTATUS(ws) == 0) return bin;
    namespace fs = std::filesystem;
    const fs::path own = fs::path(base) / "bin", forms = fs::path(base) / "share" / "vesko";
    std::error_code ec;
    fs::create_directories(own, ec);
    fs::create_directories(forms, ec);
    auto bring = [&ec](const fs::path& from, const fs::path& to) {
      fs::create_hard_link(from, to, ec);
      if (ec) fs::copy_file(from, to, fs::copy_options::overwrite_existing, ec);
    };
    for (const auto& e : fs::directory_iterator(bin, ec)) {
      const std::string name = e.path().filename().string();
      if (name == "pc98" || name == "pc98demo" || name == "loader" || name.rfind("VESKO", 0) == 0)
        bring(e.path(), own / name);
    }
    for (const auto& e : fs::directory_iterator(bin + "/../share/vesko", ec)) bring(e.path(), forms / e.path().filename());
    for (const fs::path& d : {fs::path(base) / "share", forms, own}) chmod(d.c_str(), 0755);
    return own.string();
  }

  uid_t uid_ = 0;
  gid_t gid_ = 0;
  std::string bin_;
};

}  // namespace test_support
