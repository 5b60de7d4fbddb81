// The twelve installed forms as VESKO005 draws them: each is read through the
// installation folder and shown without a message.
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "formview/vesko005.h"
#include "pc98/firmware.h"
#include "pc98/machine.h"
#include "support/machine_fixture.h"

namespace {

namespace fs = std::filesystem;

TEST(InstalledFormScreens, EachIsDrawnWithoutAMessage) {
  const fs::path data = fs::temp_directory_path() / ("vesko005-forms-" + std::to_string(getpid()));
  fs::create_directories(data);
  const fs::path old_cwd = fs::current_path();
  fs::current_path(data);
  for (const char* name : {"VESKO000", "VESKO010", "VESKO020", "VESKO030", "VESKO040",
                           "VESKO050", "VESKO060", "VESKO070", "VESKO080", "VESKO090",
                           "VESKO100", "VESKO110"}) {
    SCOPED_TRACE(name);
    std::unique_ptr<pc98::Machine> m;
    ASSERT_NO_FATAL_FAILURE(test_support::start_machine(m));
    pc98::install_firmware();
    std::strncpy(m->state().paths.share_dir, VESKO_SHARE_DIR, sizeof m->state().paths.share_dir - 1);
    std::string lower = name;
    for (auto& c : lower) c = char(std::tolower(c));
    // No key is typed: a message would wait for one, which would fail the test
    // by timeout; the check below says why.
    formview::vesko005::form_start((" " + lower + ".scr").c_str());
    const auto& f = formview::vesko005::form();
    EXPECT_GT(f.box_count, 0);
    EXPECT_EQ(m->state().con.lines, f.is_25_line() ? 25 : 20);
    EXPECT_EQ(m->mem().rw(pc98::kTextCharSeg, 2 * 1), f.code(1, 0)) << "the form was not drawn";
    pc98::set_current(nullptr);
  }
  fs::current_path(old_cwd);
  fs::remove_all(data);
}

}  // namespace
