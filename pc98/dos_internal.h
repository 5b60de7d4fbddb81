// What the DOS layer's files share among themselves (not for programs).
#pragma once

#include <string>

namespace pc98::dos::detail {

void set_last_error(int code);

// The kind of operation a host error happened in, for its DOS error code.
enum class Op { kOpen, kRead, kWrite, kSeek, kClose, kExec };
// The DOS error code of a host error (a negative errno as the file access
// returns it, or a plain errno).
int error_from_errno(int err, Op op);

// Counts the operation op ("open", "read", ... "exec") on name against the
// fault rules of the machine; true when this one is to fail.
bool fault_hit(const char* op, const std::string& name);

// Closes every open file of this process as fclose would (a rewrite that
// went well replaces its file); before a program is replaced.
void close_all_files();

}  // namespace pc98::dos::detail
