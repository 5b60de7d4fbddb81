#include "pc98/file_access.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "pc98/charset.h"

namespace pc98 {

namespace {

PosixFileAccess g_posix;
FileAccess* g_access = &g_posix;

// Falls back to -EIO when errno is 0, so a failure can't come back as 0 and pass for success.
int neg_errno() { return errno ? -errno : -EIO; }

int open_once(const std::string& path, int flags, unsigned mode) {
  int fd;
  do {
    fd = ::open(path.c_str(), flags | O_CLOEXEC, mode_t(mode));
  } while (fd < 0 && errno == EINTR);
  return fd >= 0 ? fd : neg_errno();
}

}  // namespace

int open_exact_mode(const std::string& path, int flags, unsigned mode) {
  if (!(flags & O_CREAT)) return open_once(path, flags, 0);
  // Only an open that creates the file may set its mode: it is made with
  // O_EXCL, and a file that is there already is opened as it is.
  for (int tries = 0; tries < 4; ++tries) {
    const int fd = open_once(path, flags | O_EXCL, mode);
    if (fd >= 0) {
      ::fchmod(fd, mode_t(mode));  // a file system without modes keeps its own
      return fd;
    }
    if (fd != -EEXIST || (flags & O_EXCL)) return fd;
    const int old = open_once(path, flags & ~O_CREAT, 0);
    if (old != -ENOENT) return old;
    // Gone again meanwhile, or a link to a file that does not exist yet.
  }
  // A link to a file not there yet (a --printer of the operator's): made
  // through the link, and new, if empty and the user's.
  const int fd = open_once(path, flags, mode);
  struct stat sb {};
  if (fd >= 0 && ::fstat(fd, &sb) == 0 && S_ISREG(sb.st_mode) && sb.st_size == 0 &&
      sb.st_uid == ::geteuid())
    ::fchmod(fd, mode_t(mode));
  return fd;
}

int mkdir_exact_mode(const std::string& path, unsigned mode) {
  if (::mkdir(path.c_str(), mode_t(mode)) != 0) return neg_errno();
  ::chmod(path.c_str(), mode_t(mode));
  return 0;
}

int PosixFileAccess::open(const std::string& path, int flags, unsigned mode) {
  return open_exact_mode(path, flags, mode);
}

long PosixFileAccess::read(int fd, void* buf, size_t n) {
  ssize_t r;
  do {
    r = ::read(fd, buf, n);
  } while (r < 0 && errno == EINTR);
  return r >= 0 ? long(r) : neg_errno();
}

// Only an interrupted call is repeated; a short write returns its smaller count, and the caller
// must deal with the rest.
long PosixFileAccess::write(int fd, const void* buf, size_t n) {
  ssize_t r;
  do {
    r = ::write(fd, buf, n);
  } while (r < 0 && errno == EINTR);
  return r >= 0 ? long(r) : neg_errno();
}

int64_t PosixFileAccess::seek(int fd, int64_t offset, int whence) {
  off_t r = ::lseek(fd, off_t(offset), whence);
  return r >= 0 ? int64_t(r) : neg_errno();
}

int PosixFileAccess::sync(int fd) { return ::fsync(fd) == 0 ? 0 : neg_errno(); }

// Not retried on EINTR: Linux has released the descriptor by then, and a second close could hit a
// newly opened file.
int PosixFileAccess::close(int fd) { return ::close(fd) == 0 ? 0 : neg_errno(); }

int PosixFileAccess::rename(const std::string& from, const std::string& to) {
  return std::rename(from.c_str(), to.c_str()) == 0 ? 0 : neg_errno();
}

int PosixFileAccess::remove(const std::string& path) {
  return ::unlink(path.c_str()) == 0 ? 0 : neg_errno();
}

int PosixFileAccess::regular_file(const std::string& path, Kind kind) {
  struct stat sb {};
  const int r = kind == Kind::kOwn ? ::lstat(path.c_str(), &sb) : ::stat(path.c_str(), &sb);
  if (r != 0) return neg_errno();
  if (!S_ISREG(sb.st_mode)) return -EACCES;
  if (kind == Kind::kProgram && ::access(path.c_str(), X_OK) != 0) return neg_errno();
  return 0;
}

int PosixFileAccess::list(const std::string& dir, std::vector<std::string>* names) {
  DIR* d = ::opendir(dir.c_str());
  if (!d) return neg_errno();
  // Cleared only after opendir succeeds, so a failure to open leaves the caller's list as it was.
  names->clear();
  while (struct dirent* e = ::readdir(d)) {
    if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0)
      names->emplace_back(e->d_name);
  }
  ::closedir(d);
  return 0;
}

FileAccess& file_access() { return *g_access; }

FileAccess* set_file_access(FileAccess* access) {
  FileAccess* old = g_access;
  // The pointer is borrowed, so the object must outlive its use here. Passing the returned pointer
  // back later restores the earlier access.
  g_access = access ? access : &g_posix;
  return old;
}

bool is_plain_name(const std::string& name) {
  if (name.empty() || name.size() > 255 || name[0] == '.') return false;
  for (size_t i = 0; i < name.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(name[i]);
    // A pair is checked and skipped whole, because a trail byte may equal a forbidden character
    // such as the backslash, 5Ch.
    if (sjis_lead(c)) {
      if (i + 1 >= name.size() || !sjis_trail(static_cast<unsigned char>(name[i + 1])))
        return false;
      ++i;
      continue;
    }
    if (c < 0x21 || c == 0x7F || std::strchr("\"*+,/:;<=>?[\\]|", c)) return false;
  }
  return true;
}

std::string fold_name(const std::string& name) {
  std::string out = name;
  for (size_t i = 0; i < out.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(out[i]);
    // Bytes 83h 61h stay as they are, though 61h alone would be the letter a.
    if (sjis_lead(c) && i + 1 < out.size()) {
      ++i;  // the trail byte of a pair is no letter
    } else if (c >= 'a' && c <= 'z') {
      out[i] = char(c - 'a' + 'A');
    }
  }
  return out;
}

Lookup find_in_dir(const std::string& dir, const std::string& name, std::string* found) {
  std::vector<std::string> names;
  // A folder that is not there holds nothing; one that is there but
  // cannot be read may hold anything.
  if (const int r = file_access().list(dir, &names); r != 0)
    return r == -ENOENT || r == -ENOTDIR ? Lookup::Absent : Lookup::Unlisted;
  if (std::find(names.begin(), names.end(), name) != names.end()) {
    *found = name;
    return Lookup::Found;
  }
  const std::string want = fold_name(name);
  bool any = false;
  for (const std::string& n : names) {
    if (fold_name(n) == want && (!any || n < *found)) {
      *found = n;
      any = true;
    }
  }
  return any ? Lookup::Found : Lookup::Absent;
}

}  // namespace pc98
