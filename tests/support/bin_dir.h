// The folder of the running test program, where the build puts the suite's
// programs and the pc98 command too.
#pragma once

#include <unistd.h>

#include <string>

namespace test_support {

inline std::string bin_dir() {
  char buf[4096];
  ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
  std::string p(buf, size_t(n > 0 ? n : 0));
  return p.substr(0, p.rfind('/'));
}

}  // namespace test_support
