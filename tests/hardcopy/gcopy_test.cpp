// The hard copy's own routines: the block transpose and the bytes that go
// out through the printer port.
#include "hardcopy/gcopy.h"

#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>

#include "fixture.h"
#include "pc98/printer.h"

namespace {

using hardcopy::band_columns;

// Word x: bit r is the dot of scan line r in column x, the scan lines
// holding dots 0-7 in the low byte and 8-15 in the high byte, bit 7 of each
// byte leftmost.
std::array<uint16_t, 16> reference_transpose(const std::array<uint16_t, 16>& lines) {
  std::array<uint16_t, 16> cols{};
  for (int x = 0; x < 16; ++x)
    for (int r = 0; r < 16; ++r) {
      const int bit = x < 8 ? 7 - x : 15 - (x - 8);
      if (lines[size_t(r)] >> bit & 1) cols[size_t(x)] = uint16_t(cols[size_t(x)] | 1 << r);
    }
  return cols;
}

TEST(DHenkan, MatchesAPlainTransposeOverRandomBlocks) {
  std::mt19937 rng(101);
  std::uniform_int_distribution<int> word(0, 0xFFFF);
  for (int n = 0; n < 20000; ++n) {
    std::array<uint16_t, 16> lines{};
    if (n < 256)
      lines[size_t(n / 16)] = uint16_t(1 << (n % 16));  // each single dot first
    else
      for (auto& w : lines) w = uint16_t(word(rng));
    band_columns = lines;
    hardcopy::d_henkan();
    ASSERT_EQ(band_columns, reference_transpose(lines)) << "block " << n;
  }
}

TEST(DHenkan, TheExampleDots) {
  band_columns = {};
  band_columns[3] = 0x0040;  // x 1 of the block (17 of the screen), line 3
  hardcopy::d_henkan();
  EXPECT_EQ(band_columns[1], 0x0008);
  band_columns = {};
  band_columns[15] = 0x0080;  // x 0, line 15
  hardcopy::d_henkan();
  EXPECT_EQ(band_columns[0], 0x8000);
}

class PrinterPort : public OwnMachine {
 protected:
  void SetUp() override {
    OwnMachine::SetUp();
    path_ = std::filesystem::temp_directory_path() / ("gcopy_test." + std::to_string(getpid()));
    std::strncpy(st().printer.path, path_.c_str(), sizeof st().printer.path - 1);
  }
  void TearDown() override {
    pc98::printer::close();
    std::filesystem::remove(path_);
    OwnMachine::TearDown();
  }
  std::string printed() {
    std::ifstream in(path_, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
  }
  std::filesystem::path path_;
};

TEST_F(PrinterPort, Dot16SendsTheCountAndTheWordsLowByteFirst) {
  std::array<uint16_t, 16> w{};
  for (int i = 0; i < 16; ++i) w[size_t(i)] = uint16_t(0x0100 * (i + 0x20) + i);
  hardcopy::dot16(w, "0016");
  hardcopy::dot16(w, "0002");
  hardcopy::dot16(w, "0099");  // never more than the words there are
  hardcopy::d_lputs("\033A");
  std::string want = "\x1bI0016";
  for (int i = 0; i < 16; ++i) want += {char(i), char(i + 0x20)};
  want += "\x1bI0002";
  want += std::string{char(0), char(0x20), char(1), char(0x21)};
  want += "\x1bI0099" + want.substr(6, 32) + "\x1b" "A";
  EXPECT_EQ(printed(), want);
}

}  // namespace
