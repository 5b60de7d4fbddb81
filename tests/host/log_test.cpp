// The run's log: where it goes during the tests, and the form of its lines.
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <regex>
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

std::string now_text() {
  const std::time_t t = std::time(nullptr);
  std::tm tm {};
  localtime_r(&t, &tm);
  char buf[32];
  std::strftime(buf, sizeof buf, "%Y-%m-%dT%H:%M:%S", &tm);
  return buf;
}

// A test's runs log into a state folder of that test, never into the
// operator's log in the home folder, however the test was started.
TEST(Log, ATestsRunLogsIntoTheTestsOwnFolder) {
  const char* home = std::getenv("HOME");
  const std::string operators = std::string(home ? home : "") + "/.local/state/vesko/pc98.log";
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
  const std::string head = "--- pc98: pc98demo in " + dir.path();
  EXPECT_NE(slurp(mine).find(head), std::string::npos);
  // Other runs of the user may write there meanwhile; this one did not.
  EXPECT_EQ(slurp(operators).find(head), std::string::npos);
  // The private folder is the test's own as well.
  std::string priv;
  ASSERT_TRUE(pc98host::private_dir(&priv, &err)) << err;
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  ASSERT_NE(runtime, nullptr);
  EXPECT_EQ(priv, std::string(runtime) + "/pc98");
}

// Every line says when and which run: the local time to the second and the
// host's pid, the programs' own lines as the host's; a last line without
// its line end is kept whole when its program ends.
TEST(Log, EveryLineBeginsWithTheTimeAndTheHostsPid) {
  TempDataDir dir, logs;
  pc98host::Options o;
  o.log_path = logs.file("run.log");
  const std::string from = now_text();
  std::string err;
  auto run = Session::start("sh", {"-c", "echo one >&2; echo two >&2; printf three >&2"}, dir.path(), o, &err);
  ASSERT_TRUE(run) << err;
  EXPECT_EQ(run->wait_end(), 0);
  run->append_log("pc98: a line of the host\n");
  run.reset();
  const std::string to = now_text();

  const std::string log = slurp(logs.file("run.log"));
  std::vector<std::string> texts;
  const std::regex form(R"((\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d) \[(\d+)\] (.*))");
  std::istringstream lines(log);
  for (std::string line; std::getline(lines, line);) {
    std::smatch m;
    ASSERT_TRUE(std::regex_match(line, m, form)) << line;
    EXPECT_GE(m[1].str(), from) << line;
    EXPECT_LE(m[1].str(), to) << line;
    EXPECT_EQ(m[2].str(), std::to_string(getpid())) << line;
    texts.push_back(m[3].str());
  }
  EXPECT_EQ(texts, (std::vector<std::string>{"--- pc98: sh in " + dir.path(), "one", "two", "three",
                                             "pc98: a line of the host"}))
      << log;
  EXPECT_EQ(log.back(), '\n');
}

// A line of the host's own goes to the log the run has: a link put in the
// log's place meanwhile is not followed.
TEST(Log, TheHostsLineFollowsNoLinkInTheLogsPlace) {
  TempDataDir dir, logs;
  pc98host::Options o;
  o.log_path = logs.file("run.log");
  std::string err;
  auto run = Session::start("pc98demo", {}, dir.path(), o, &err);
  ASSERT_TRUE(run) << err;
  ASSERT_TRUE(logs.write("elsewhere", "keep"));
  ASSERT_EQ(unlink(o.log_path.c_str()), 0);
  ASSERT_EQ(symlink(logs.file("elsewhere").c_str(), o.log_path.c_str()), 0);
  run->append_log("pc98: a line of the host\n");
  run.reset();
  EXPECT_EQ(logs.read("elsewhere"), "keep");
}

}  // namespace
