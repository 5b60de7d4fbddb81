// Creating, opening and mapping the machine state, and the per-process view
// of the real-mode address space.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "pc98/state.h"

namespace pc98 {

// One process's view of the 1 MiB real-mode address space: the shared parts
// of the state file mapped over private conventional memory, so that a
// segment:offset address means the same byte in every program of the run.
class Memory {
 public:
  explicit Memory(uint8_t* base) : base_(base) {}
  static uint32_t linear(uint16_t seg, uint16_t off) {
    return ((uint32_t(seg) << 4) + off) & (kMemSize - 1);
  }
  uint8_t rb(uint16_t seg, uint16_t off) const { return base_[linear(seg, off)]; }
  uint16_t rw(uint16_t seg, uint16_t off) const {
    return uint16_t(rb(seg, off) | rb(seg, uint16_t(off + 1)) << 8);
  }
  void wb(uint16_t seg, uint16_t off, uint8_t v) { base_[linear(seg, off)] = v; }
  void ww(uint16_t seg, uint16_t off, uint16_t v) {
    wb(seg, off, uint8_t(v));
    wb(seg, uint16_t(off + 1), uint8_t(v >> 8));
  }
  // A contiguous run of len bytes, or nullptr when it would pass the end of
  // the address space.
  uint8_t* span(uint16_t seg, uint16_t off, uint32_t len) {
    uint32_t a = linear(seg, off);
    return (a + uint64_t(len) <= kMemSize) ? base_ + a : nullptr;
  }
  uint8_t* base() { return base_; }

 private:
  uint8_t* base_;
};

// A mapped machine state. The host creates it; every program of the run
// opens it through the environment variable kStateEnv.
class Machine {
 public:
  ~Machine();
  Machine(const Machine&) = delete;
  Machine& operator=(const Machine&) = delete;

  // Creates a fresh state file (mode 0600) at path and locks it (flock) for
  // as long as this object lives. On failure returns nullptr and sets *error.
  static std::unique_ptr<Machine> create(const std::string& path, std::string* error);
  // A machine that lives only in this process (tests).
  static std::unique_ptr<Machine> create_anonymous(std::string* error);
  // Opens an existing state file; a file of another layout or version is
  // refused with a message in *error.
  static std::unique_ptr<Machine> open(const std::string& path, std::string* error);

  MachineState& state() { return *state_; }
  Memory& mem() { return mem_; }
  const std::string& path() const { return path_; }
  int fd() const { return fd_; }

 private:
  Machine() : mem_(nullptr) {}
  bool map(std::string* error);
  static void init_state(MachineState& s);

  int fd_ = -1;
  std::string path_;
  MachineState* state_ = nullptr;
  uint8_t* view_ = nullptr;  // private 1 MiB view with the shared parts mapped over it
  Memory mem_;
};

inline constexpr const char* kStateEnv = "PC98_STATE";

// The machine this process runs on (set by boot() or by a test).
Machine* current();
void set_current(Machine* m);
inline MachineState& st() { return current()->state(); }
inline Memory& mem() { return current()->mem(); }

// Marks a change the frontends may show: `generation` moves on, and a
// frontend asleep on it is woken (only then does it cost a system call).
void mark_shown(MachineState& s);
// The same on the machine of this process.
void touch();

}  // namespace pc98
