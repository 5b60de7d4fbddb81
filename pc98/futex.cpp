#include "pc98/futex.h"

#include <linux/futex.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <climits>
#include <ctime>

namespace pc98 {

static_assert(sizeof(std::atomic<uint32_t>) == sizeof(uint32_t));

namespace {
uint32_t* word_of(const std::atomic<uint32_t>& a) {
  return const_cast<uint32_t*>(reinterpret_cast<const uint32_t*>(&a));
}
}  // namespace

void futex_wait(const std::atomic<uint32_t>& word, uint32_t seen, std::chrono::nanoseconds timeout) {
  if (timeout.count() < 0) timeout = std::chrono::nanoseconds(0);
  timespec ts{};
  ts.tv_sec = time_t(timeout.count() / 1000000000);
  ts.tv_nsec = long(timeout.count() % 1000000000);
  syscall(SYS_futex, word_of(word), FUTEX_WAIT, seen, &ts, nullptr, 0);
}

void futex_wait(const std::atomic<uint32_t>& word, uint32_t seen) {
  syscall(SYS_futex, word_of(word), FUTEX_WAIT, seen, nullptr, nullptr, 0);
}

void futex_wake_all(std::atomic<uint32_t>& word) {
  syscall(SYS_futex, word_of(word), FUTEX_WAKE, INT_MAX, nullptr, nullptr, 0);
}

}  // namespace pc98
