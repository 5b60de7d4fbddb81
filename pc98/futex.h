// Sleeping on a 32-bit word and waking its sleepers, across the processes
// of a run: the words live in the shared state file, so these are plain
// (shared) futexes; the private variants would never meet across processes.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>

namespace pc98 {

// Sleeps while word holds seen: until a wake-up, a signal, or timeout.
void futex_wait(const std::atomic<uint32_t>& word, uint32_t seen, std::chrono::nanoseconds timeout);
// The same without a time limit.
void futex_wait(const std::atomic<uint32_t>& word, uint32_t seen);
void futex_wake_all(std::atomic<uint32_t>& word);

}  // namespace pc98
