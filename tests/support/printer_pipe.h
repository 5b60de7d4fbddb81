// A named pipe as the printer of a run (`--printer FIFO`), as a clinic feeds
// a print spooler: with no reader at all, or with a reader that holds it
// open and never reads, the pipe full to the brim.
#pragma once

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

namespace test_support {

class PrinterPipe {
 public:
  PrinterPipe() {
    std::string tmpl = (std::filesystem::temp_directory_path() / "vesko-pipe-XXXXXX").string();
    if (mkdtemp(tmpl.data())) dir_ = tmpl;
    path_ = dir_ + "/lp";
    EXPECT_EQ(mkfifo(path_.c_str(), 0600), 0) << path_;
  }
  ~PrinterPipe() {
    if (fd_ >= 0) close(fd_);
    unlink(path_.c_str());
    rmdir(dir_.c_str());
  }
  PrinterPipe(const PrinterPipe&) = delete;
  PrinterPipe& operator=(const PrinterPipe&) = delete;

  const std::string& path() const { return path_; }

  // A reader that never reads: the pipe held open for reading and filled
  // until it takes no more bytes, then room bytes (whole pages) read back.
  void stall(size_t room = 0) {
    fd_ = open(path_.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(fd_, 0) << path_;
    const std::string chunk(4096, 'F');
    for (ssize_t n; (n = write(fd_, chunk.data(), chunk.size())) > 0;) filled_ += size_t(n);
    ASSERT_EQ(errno, EAGAIN);
    std::string back(room, '\0');
    ASSERT_EQ(read(fd_, back.data(), room), ssize_t(room));
    filled_ -= room;
  }
  // What has arrived since the pipe was filled: all it holds read out, the
  // filler passed over.
  std::string drain() {
    std::string got;
    char buf[4096];
    ssize_t n;
    while (fd_ >= 0 && (n = read(fd_, buf, sizeof buf)) > 0) got.append(buf, size_t(n));
    const size_t filler = std::min(got.size(), filled_);
    filled_ -= filler;
    return got.substr(filler);
  }

 private:
  std::string dir_, path_;
  int fd_ = -1;
  size_t filled_ = 0;  // bytes stall() put in
};

}  // namespace test_support
