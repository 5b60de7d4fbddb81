// Fault rules of the run and the DOS error codes of host errors.
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "pc98/dos.h"
#include "pc98/dos_internal.h"
#include "pc98/file_access.h"
#include "pc98/machine.h"

namespace pc98::dos {

namespace {
int g_last_error = kOk;

// add_fault compares a rule's operation with these exactly, so "Open" is refused. The spelling
// must also match the strings passed to fault_hit, or an accepted rule would never count anything.
const char* const kOps[] = {"open", "read", "seek", "write", "close", "exec"};

// A field without a zero among its n bytes simply ends at n, so nothing past the array is read.
std::string bounded(const char* s, size_t n) { return std::string(s, strnlen(s, n)); }
}  // namespace

int last_error() { return g_last_error; }

namespace detail {

void set_last_error(int code) { g_last_error = code; }

int error_from_errno(int err, Op op) {
  // Both signs give the same result: -ENOENT from the file access and ENOENT from errno each
  // become kFileNotFound.
  if (err < 0) err = -err;
  switch (err) {
    case ENOENT:
      return kFileNotFound;
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP:
      return kPathNotFound;
    case EMFILE:
    case ENFILE:
      return kTooManyOpenFiles;
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR:
    case EEXIST:
    case ETXTBSY:
      return op == Op::kExec ? kBadFormat : kAccessDenied;
    case EBADF:
      return kInvalidHandle;
    case ENOMEM:
    case E2BIG:
      return kNotEnoughMemory;
    case ENOEXEC:
      return kBadFormat;
    default:
      break;
  }
  // Errors without a case above take their code from the operation. A full disk, ENOSPC, becomes
  // kWriteFault on a write or a close.
  switch (op) {
    case Op::kRead:
      return kReadFault;
    case Op::kWrite:
    case Op::kClose:
      return kWriteFault;
    case Op::kSeek:
      return kSeekError;
    case Op::kExec:
      return kBadFormat;
    case Op::kOpen:
      break;
  }
  return kAccessDenied;  // DOS refused an open it could not do with 5
}

bool fault_hit(const char* op, const std::string& name) {
  Machine* m = current();
  if (!m) return false;
  FaultState& f = m->state().faults;
  // The cap keeps the loop inside rules whatever value count holds.
  const uint32_t n = std::min<uint32_t>(std::atomic_ref<uint32_t>(f.count).load(), kMaxFaults);
  const std::string want = fold_name(name);
  bool hit = false;
  for (uint32_t i = 0; i < n; ++i) {
    FaultRule& r = f.rules[i];
    if (bounded(r.op, sizeof r.op) != op || fold_name(bounded(r.name, sizeof r.name)) != want)
      continue;
    // A matching rule is counted even when an earlier one has already hit, so several rules on the
    // same operation and name stay in step. With nth 3, only the third operation hits; with repeat
    // set, the third and those after it do.
    const uint32_t seen = std::atomic_ref<uint32_t>(r.seen).fetch_add(1) + 1;
    if (seen == r.nth || (r.repeat && seen >= r.nth)) hit = true;
  }
  return hit;
}

}  // namespace detail

// Splits the rule at its first two colons: "read:DATA:3+" gives op "read", name "DATA" and count
// "3+", hence nth 3 with repeat set. Without a second colon the count is "1". A refused rule
// leaves state unchanged and puts the reason in *error, which must not be null.
bool add_fault(MachineState& state, const std::string& rule, std::string* error) {
  auto bad = [&](const std::string& why) {
    *error = "bad fault rule \"" + rule + "\": " + why +
             " (expected OP:NAME[:N[+]], OP one of open, read, seek, write, close, exec)";
    return false;
  };
  const size_t c1 = rule.find(':');
  if (c1 == std::string::npos) return bad("no file or program name");
  const std::string op = rule.substr(0, c1);
  const size_t c2 = rule.find(':', c1 + 1);
  const std::string name = rule.substr(c1 + 1, c2 == std::string::npos ? std::string::npos : c2 - c1 - 1);
  std::string count = c2 == std::string::npos ? "1" : rule.substr(c2 + 1);

  bool known = false;
  for (const char* k : kOps) known = known || op == k;
  if (!known) return bad("unknown operation \"" + op + "\"");
  if (!is_plain_name(name)) return bad("\"" + name + "\" is not a plain file or program name");
  if (name.size() >= sizeof(FaultRule::name)) return bad("the name is longer than 31 bytes");
  uint32_t repeat = 0;
  if (!count.empty() && count.back() == '+') {
    repeat = 1;
    count.pop_back();
  }
  // Nine digits at most keep the value, up to 999999999, within uint32_t.
  if (count.empty() || count.size() > 9 || count.find_first_not_of("0123456789") != std::string::npos)
    return bad("the count must be a number from 1, optionally followed by +");
  const uint32_t nth = uint32_t(std::strtoul(count.c_str(), nullptr, 10));
  if (nth == 0) return bad("the count must be a number from 1, optionally followed by +");

  FaultState& f = state.faults;
  std::atomic_ref<uint32_t> used(f.count);
  if (used.load() >= uint32_t(kMaxFaults))
    return bad("at most " + std::to_string(kMaxFaults) + " rules can be given");
  // The slot is filled completely before count is raised, because fault_hit looks only at slots
  // below count.
  FaultRule& r = f.rules[used.load()];
  r = FaultRule{};
  std::memcpy(r.op, op.data(), op.size());
  std::memcpy(r.name, name.data(), name.size());
  r.nth = nth;
  r.repeat = repeat;
  used.fetch_add(1);
  return true;
}

}  // namespace pc98::dos
