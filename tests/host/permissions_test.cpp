// The `pc98` command as an ordinary user: a data folder that cannot be
// listed, and what any umask leaves behind.
#include <sys/stat.h>

#include <filesystem>
#include <map>
#include <random>
#include <string>

#include <gtest/gtest.h>

#include "host/frontends.h"
#include "support/as_user.h"

namespace {

using test_support::UserFolders;

std::map<std::string, std::string> files_of(const std::string& dir) {
  std::map<std::string, std::string> out;
  for (auto& e : std::filesystem::directory_iterator(dir))
    out[e.path().filename().string()] = UserFolders::get(e.path().string());
  return out;
}

// Names and sizes, for a readable failure.
std::string listing(const std::map<std::string, std::string>& files) {
  std::string s;
  for (const auto& [name, bytes] : files) s += name + " " + std::to_string(bytes.size()) + "\n";
  return s;
}

std::string noise(size_t n) {
  std::mt19937 gen(20);
  std::string s(n, '\0');
  for (auto& c : s) c = char(gen());
  return s;
}

// A folder of mode 0300 (write and search, no read) cannot be listed: the
// names of its files cannot be matched letter case ignored, so not one
// program may run there (it would take every file for absent and create it
// anew over the old one).
TEST(AsUser, AFolderThatCannotBeListedIsRefusedBeforeAnyProgramRuns) {
  UserFolders u;
  u.put(u.data + "/VESKOkan.dat", "0");
  u.put(u.data + "/VESKO020.DAT", noise(130 * 28));
  u.put(u.data + "/VESKO060.DAT", noise(6 * 178));
  u.put(u.data + "/VESKO061.DAT", "6");
  u.put(u.data + "/VESKO080.DAT", noise(26530));
  u.put(u.data + "/VESKO081.DAT", "5");
  const auto before = files_of(u.data);
  u.put(u.home + "/keys", "{idle}6{RET}{idle}{F5}{idle}7{RET}{idle}{F5}{idle}2{RET}{idle}{F1}{idle}{F5}{idle}");
  ASSERT_EQ(chmod(u.data.c_str(), 0300), 0);
  const auto r = u.pc98({"--headless", "--keys", u.home + "/keys", "--", "loader"});
  ASSERT_EQ(chmod(u.data.c_str(), 0700), 0);
  EXPECT_EQ(r.status, pc98host::kExitMachine) << r.err;
  EXPECT_NE(r.err.find("the data directory"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("Permission denied"), std::string::npos) << r.err;
  const auto after = files_of(u.data);
  EXPECT_TRUE(after == before) << listing(after);  // byte for byte, and nothing made
  // No program ran: the log has no run in it.
  EXPECT_EQ(UserFolders::get(u.state + "/vesko/pc98.log").find("--- pc98"), std::string::npos);
}

// One run under umask 0277 (its folders would come out r-x) and one under
// 0022 after it: both work, and the private folder is 0700.
TEST(AsUser, ARunUnderAnyUmaskLeavesThePrivateFolderUsable) {
  UserFolders u;
  u.put(u.home + "/keys", "{idle}x{idle}");
  for (mode_t mask : {0277, 0022}) {
    const auto r = u.pc98({"--headless", "--keys", u.home + "/keys", "--", "pc98demo"}, mask);
    EXPECT_EQ(r.status, 0) << std::oct << mask << ": " << r.err;
    EXPECT_EQ(UserFolders::mode(u.runtime + "/pc98"), 0700u) << std::oct << mask;
  }
}

// Every file the suite makes is 0600 and every folder 0700, whatever the
// umask: a saved master, the key save, the printer file, the log and its
// folder, the machine's private folder, the dump, the report, the
// screenshot, and what the printer viewer writes.
TEST(AsUser, FilesAndFoldersOfTheSuiteArePrivateWhateverTheUmask) {
  for (mode_t mask : {0777, 0277}) {
    SCOPED_TRACE(testing::Message() << "umask " << std::oct << mask);
    UserFolders u;
    const std::string out = u.home + "/";
    u.put(out + "keys", "{idle}1{RET}{idle}2{RET}{idle}ABC{RET}{idle}{F1}{idle}7{RET}{idle}1{F1}{idle}{F5}{idle}");
    std::vector<std::string> args = {"--headless", "--keys", out + "keys", "--text-dump", out + "dump.txt",
                                     "--report", out + "report.json"};
    if (pc98host::pictures_available()) {
      args.push_back("--screenshot");
      args.push_back(out + "screen.png");
    }
    args.insert(args.end(), {"--", "loader"});
    const auto r = u.pc98(args, mask);
    ASSERT_EQ(r.status, 0) << r.err;
    std::vector<std::string> files = {u.data + "/VESKO001.DAT", u.data + "/VESKOKAN.DAT",
                                      u.data + "/VESKO010.DAT", u.data + "/printer.out",
                                      u.state + "/vesko/pc98.log", out + "dump.txt", out + "report.json"};
    if (pc98host::pictures_available()) {
      files.push_back(out + "screen.png");
      const auto view = u.pc98({"print-view", u.data + "/printer.out", out + "pages"}, mask);
      ASSERT_EQ(view.status, 0) << view.err;
      EXPECT_EQ(UserFolders::mode(out + "pages"), 0700u);
      files.push_back(out + "pages/page-001.txt");
      files.push_back(out + "pages/page-001.png");
    }
    for (const auto& f : files) EXPECT_EQ(UserFolders::mode(f), 0600u) << f;
    for (const auto& d : {u.state + "/vesko", u.runtime + "/pc98"}) EXPECT_EQ(UserFolders::mode(d), 0700u) << d;
    EXPECT_NE(UserFolders::get(u.data + "/printer.out"), "");
  }
}

}  // namespace
