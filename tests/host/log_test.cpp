// The run's log: where it goes during the tests, and the form of its lines.
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "host/session.h"

namespace {

using pc98host::Session;
using pc98host::TempDataDir;

std::string slurp(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

// The size of a file, -1 when there is none.
long long size_of(const std::string& path) {
  struct stat sb {};
  return stat(path.c_str(), &sb) == 0 ? (long long)sb.st_size : -1;
}

// A test's runs log into a state folder of that test, never into the
// operator's log in the home folder, however the test was started.
TEST(Log, ATestsRunLogsIntoTheTestsOwnFolder) {
  const char* home = std::getenv("HOME");
  const std::string operators = std::string(home ? home : "") + "/.local/state/vesko/pc98.log";
  const long long before = size_of(operators);
  const char* state = std::getenv("XDG_STATE_HOME");
  ASSERT_NE(state, nullptr);
  const std::string mine = std::string(state) + "/vesko/pc98.log";
  ASSERT_EQ(pc98host::default_log_path(), mine);
  EXPECT_NE(mine, operators);

  TempDataDir dir;
  std::string err;
  auto run = Session::start("pc98demo", {}, dir.path(), pc98host::Options{}, &err);
  ASSERT_TRUE(run) << err;
  EXPECT_EQ(std::string(run->state().paths.log_path), mine);
  ASSERT_TRUE(run->key(pc98::Key::Esc));
  EXPECT_EQ(run->wait_end(), 0);
  run.reset();
  EXPECT_NE(slurp(mine).find("--- pc98: pc98demo in " + dir.path()), std::string::npos);
  EXPECT_EQ(size_of(operators), before);
  // The private folder is the test's own as well.
  std::string priv;
  ASSERT_TRUE(pc98host::private_dir(&priv, &err)) << err;
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  ASSERT_NE(runtime, nullptr);
  EXPECT_EQ(priv, std::string(runtime) + "/pc98");
}

}  // namespace
