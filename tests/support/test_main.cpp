// The main of every test program. Each test gets a state folder and a
// private folder of its own (XDG_STATE_HOME and XDG_RUNTIME_DIR, under the
// temporary folder, removed when the test ends): no run of a test writes
// into the operator's log or meets the operator's runs, whether the tests
// run through ctest or the test program is started by hand.
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

namespace {

class OwnFolders : public ::testing::EmptyTestEventListener {
  void OnTestStart(const ::testing::TestInfo&) override {
    std::string tmpl = (std::filesystem::temp_directory_path() / "vesko-test-XXXXXX").string();
    if (!mkdtemp(tmpl.data())) {
      // Never the operator's folders instead.
      std::fprintf(stderr, "cannot make a folder for the test in %s\n", tmpl.c_str());
      std::exit(1);
    }
    base_ = tmpl;
    const std::string runtime = base_ + "/runtime";
    mkdir(runtime.c_str(), 0700);
    setenv("XDG_STATE_HOME", (base_ + "/state").c_str(), 1);
    setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
  }
  void OnTestEnd(const ::testing::TestInfo&) override {
    std::error_code ec;
    if (!base_.empty()) std::filesystem::remove_all(base_, ec);
    base_.clear();
  }
  std::string base_;
};

}  // namespace

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  ::testing::UnitTest::GetInstance()->listeners().Append(new OwnFolders);
  return RUN_ALL_TESTS();
}
