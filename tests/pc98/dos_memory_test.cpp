/*
 * Checks the DOS arena by exact segment numbers, counted in 16-byte paragraphs, so the first test
 * needs an empty arena. Blocks come from take() or farmalloc. Their segments go into held_, which
 * TearDown frees.
 */
#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "pc98/dos.h"
#include "pc98/machine.h"
#include "support/machine_fixture.h"

namespace {

namespace dos = pc98::dos;

class DosMemory : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(test_support::start_machine(m_));
  }
  void TearDown() override {
    for (uint16_t seg : held_) dos::free(seg);
  }
  uint16_t take(uint16_t paragraphs) {
    int err = -1;
    uint16_t seg = dos::alloc(paragraphs, &err);
    if (seg) {
      EXPECT_EQ(err, dos::kOk);
      held_.push_back(seg);
    } else {
      EXPECT_EQ(err, dos::kNotEnoughMemory);
    }
    return seg;
  }
  std::unique_ptr<pc98::Machine> m_;
  std::vector<uint16_t> held_;
};

// With 250 = 0xFA the blocks start at 0x2000, 0x20FA and 0x21F4; freeing the middle one leaves a
// hole that 100 and 150 fill exactly, so the next 10 go after c.
TEST_F(DosMemory, FirstFitReuseAndExhaustion) {
  uint16_t a = take(250), b = take(250), c = take(100);
  EXPECT_EQ(a, 0x2000);
  EXPECT_EQ(b, a + 250);
  EXPECT_EQ(c, b + 250);
  EXPECT_GE(a, dos::data_segment() + 0x1000);  // clear of the data segment
  dos::free(b);
  EXPECT_EQ(take(100), b);        // the first hole that fits
  EXPECT_EQ(take(150), b + 100);  // exactly the rest of it
  EXPECT_EQ(take(10), c + 100);
  // The arena ends below the video memory at A000h.
  uint16_t rest = uint16_t(0xA000 - (c + 110));
  // One paragraph too many must fail and leave the arena unchanged, as the next request takes all
  // the rest.
  EXPECT_EQ(take(uint16_t(rest + 1)), 0);
  EXPECT_EQ(take(rest), c + 110);
  EXPECT_EQ(take(1), 0);
}

TEST_F(DosMemory, FarBuffersAreZeroedAndPrivate) {
  uint16_t seg = 0;
  uint8_t* p = dos::farmalloc(4000, &seg);
  ASSERT_NE(p, nullptr);
  held_.push_back(seg);
  EXPECT_EQ(p, m_->mem().base() + uint32_t(seg) * 16);
  // Dirties the block, so the zero read after reuse shows that farmalloc clears it.
  p[0] = 0x55;
  EXPECT_EQ(m_->mem().rb(seg, 0), 0x55);
  EXPECT_EQ(m_->state().mem[uint32_t(seg) * 16], 0);  // conventional memory is the process's own
  dos::free(seg);
  // The second block gets the same segment, which TearDown would otherwise free twice.
  held_.clear();
  uint16_t again = 0;
  uint8_t* q = dos::farmalloc(16, &again);
  ASSERT_NE(q, nullptr);
  held_.push_back(again);
  EXPECT_EQ(again, seg);
  EXPECT_EQ(q[0], 0);
}

TEST_F(DosMemory, HostSwitchMakesEveryAllocationFail) {
  m_->state().faults.fail_alloc = 1;
  EXPECT_EQ(take(1), 0);
  EXPECT_EQ(dos::farmalloc(4000), nullptr);
  m_->state().faults.fail_alloc = 0;
  // The segment is written straight into a new held_ slot for TearDown.
  EXPECT_NE(dos::farmalloc(4000, &held_.emplace_back()), nullptr);
}

}  // namespace
