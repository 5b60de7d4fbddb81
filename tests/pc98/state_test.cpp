/*
 * Checks the life of a machine state file: creating it, opening it again, sharing it between two
 * machines and refusing one that does not fit. Each test takes a file name of its own from
 * temp_path and removes the file at its end. A failed ASSERT skips that removal, and the folder's
 * destructor then clears what is left.
 */
#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "pc98/machine.h"

namespace {

// A folder of this test program's, removed with what is left in it when the
// program ends.
struct ScratchDir {
  std::filesystem::path path =
      std::filesystem::temp_directory_path() / ("pc98-test-" + std::to_string(getpid()));
  ~ScratchDir() {
    // With an error code remove_all reports failure without throwing, which would end the program
    // from a destructor.
    std::error_code ec;
    std::filesystem::remove_all(path, ec);
  }
};

// The folder object is built on the first call and destroyed at program exit, so all tests share
// one folder.
std::string temp_path(const char* name) {
  static ScratchDir dir;
  std::filesystem::create_directories(dir.path);
  return (dir.path / name).string();
}

TEST(MachineState, CreatedPrivateAndReopened) {
  std::string path = temp_path("state-a");
  std::filesystem::remove(path);
  std::string err;
  auto m = pc98::Machine::create(path, &err);
  ASSERT_TRUE(m) << err;
  EXPECT_EQ(std::filesystem::status(path).permissions() & std::filesystem::perms::all,
            std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
  // The first machine is still alive here, so the file is opened a second time while in use.
  auto again = pc98::Machine::open(path, &err);
  ASSERT_TRUE(again) << err;
  EXPECT_EQ(again->state().con.attr, 0xE1);
  std::filesystem::remove(path);
}

TEST(MachineState, SharedPagesSharedConventionalMemoryPrivate) {
  std::string path = temp_path("state-b");
  std::filesystem::remove(path);
  std::string err;
  auto a = pc98::Machine::create(path, &err);
  ASSERT_TRUE(a) << err;
  auto b = pc98::Machine::open(path, &err);
  ASSERT_TRUE(b) << err;
  a->mem().ww(pc98::kTextCharSeg, 2, 0x2204);   // text plane: shared
  a->mem().ww(0x0000, 4 * 0xA0, 0x1234);        // vector table: shared
  a->mem().wb(0x2000, 0, 0x55);                 // conventional memory: private
  EXPECT_EQ(b->mem().rw(pc98::kTextCharSeg, 2), 0x2204);
  // Segment 0xA000 offset 2 is linear 0xA0002, and the low byte of 0x2204 comes first.
  EXPECT_EQ(b->state().mem[0xA0002], 0x04);
  EXPECT_EQ(b->mem().rw(0, 4 * 0xA0), 0x1234);
  EXPECT_EQ(b->mem().rb(0x2000, 0), 0);
  std::filesystem::remove(path);
}

TEST(MachineState, ForeignOrOtherVersionRefused) {
  std::string path = temp_path("state-c");
  std::string err;
  {
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(write(fd, "not a machine state at all, just some text", 42), 42);
    close(fd);
  }
  EXPECT_FALSE(pc98::Machine::open(path, &err));
  EXPECT_NE(err.find("not a machine state"), std::string::npos) << err;
  std::filesystem::remove(path);
  {
    auto m = pc98::Machine::create(path, &err);
    ASSERT_TRUE(m) << err;
    // The change must reach the file by the time m is destroyed, since open reads the version from
    // there.
    m->state().header.version = pc98::kStateVersion + 1;
  }
  EXPECT_FALSE(pc98::Machine::open(path, &err));
  EXPECT_NE(err.find("version"), std::string::npos) << err;
  std::filesystem::remove(path);
}

}  // namespace
