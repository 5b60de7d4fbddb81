// The one boundary through which DOS reaches the host's files. Every open,
// read, write, seek, close, rename and directory listing of the file and
// process services goes through file_access(); tests put in an access of
// their own (usually a PosixFileAccess with one operation overridden) to make
// the host fail where no fault rule can.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace pc98 {

class FileAccess {
 public:
  virtual ~FileAccess() = default;
  // Each returns a result >= 0, or -errno.
  virtual int open(const std::string& path, int flags, unsigned mode) = 0;
  virtual long read(int fd, void* buf, size_t n) = 0;
  virtual long write(int fd, const void* buf, size_t n) = 0;
  virtual int64_t seek(int fd, int64_t offset, int whence) = 0;
  virtual int sync(int fd) = 0;
  virtual int close(int fd) = 0;
  virtual int rename(const std::string& from, const std::string& to) = 0;
  virtual int remove(const std::string& path) = 0;
  // 0 when path is a regular file of the kind asked for.
  enum class Kind {
    kOwn,        // a file of the data directory itself: a symbolic link is none
    kInstalled,  // a file of the installation, through links
    kProgram,    // an executable file, through links
  };
  virtual int regular_file(const std::string& path, Kind kind) = 0;
  // The entries of a directory, "." and ".." left out.
  virtual int list(const std::string& dir, std::vector<std::string>* names) = 0;
};

// The host's own file system, through POSIX calls.
class PosixFileAccess : public FileAccess {
 public:
  int open(const std::string& path, int flags, unsigned mode) override;
  long read(int fd, void* buf, size_t n) override;
  long write(int fd, const void* buf, size_t n) override;
  int64_t seek(int fd, int64_t offset, int whence) override;
  int sync(int fd) override;
  int close(int fd) override;
  int rename(const std::string& from, const std::string& to) override;
  int remove(const std::string& path) override;
  int regular_file(const std::string& path, Kind kind) override;
  int list(const std::string& dir, std::vector<std::string>* names) override;
};

FileAccess& file_access();
// Puts in another access (nullptr: the POSIX one again); returns the one
// that was in use.
FileAccess* set_file_access(FileAccess* access);

// A name as a DOS program may give it for a file or a program: one plain
// name of the current directory, no drive, no path, no wildcard, no blank
// or control byte, not "." or ".." and not beginning with '.'. Shift-JIS
// double-byte characters are allowed (their second byte may be any trail
// byte).
bool is_plain_name(const std::string& name);
// The name with its ASCII letters in upper case, Shift-JIS pairs unchanged:
// the form in which DOS compared and stored names.
std::string fold_name(const std::string& name);
// Looks name up in dir with letter case ignored: the entry spelt exactly so
// first, else the first (in byte order) of the entries that differ from it
// only in letter case. Sets *found to the entry's own spelling. A folder
// that is there but cannot be listed is no answer: any name may be in it
// (Unlisted); one that is not there holds nothing.
enum class Lookup { Found, Absent, Unlisted };
Lookup find_in_dir(const std::string& dir, const std::string& name, std::string* found);

// open(2) with O_CLOEXEC, retried on EINTR; a file that this call creates
// gets exactly mode, whatever the umask (the suite's files hold patients'
// data: they are its user's alone). The descriptor, or -errno.
int open_exact_mode(const std::string& path, int flags, unsigned mode);
// mkdir(2) likewise: 0, or -errno (-EEXIST when the name is taken; what is
// there keeps its mode).
int mkdir_exact_mode(const std::string& path, unsigned mode);

}  // namespace pc98
