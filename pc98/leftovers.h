// The files of a run that only the run itself removes: the machine state
// file in the private folder and the temporary file of a whole-file
// rewrite in the data directory. A run killed with SIGKILL leaves them
// behind; the next run removes them, but only those whose owner is gone
// for sure (several runs of the user may go on at once).
#pragma once

#include <string>

namespace pc98 {

// True only when no process with this pid exists: a pid in use again, or a
// process of another user, counts as alive.
bool process_gone(long pid);

// The temporary file beside target that a whole-file rewrite of process pid
// writes: ".TARGET.PID-N.tmp".
std::string rewrite_temp_name(const std::string& target, long pid, unsigned serial);
// Removes from the folder dir the rewrite temporaries of the suite's own
// data files (VESKO060.DAT and the rest, letter case ignored) whose process
// is gone; a temporary of any other name is left alone.
// For a caller that holds the folder's lock: no run but its own can be
// rewriting there, and a program left over from a killed run still lives.
void remove_dead_rewrites(const std::string& dir);

// The machine state file of the host process pid: "state-PID-N".
std::string state_file_name(long pid, unsigned serial);
// Removes from the private folder dir the state files of hosts that are
// gone: the pid in the name is gone, and nobody holds the lock that a host
// keeps on its state file for the whole run (Machine::create), which also
// tells a host of another pid namespace.
void remove_dead_states(const std::string& dir);

// Removes from the private folder dir the lock files that no run holds:
// earlier builds made one ("lock-DEV-INO", both in hex) for every data
// directory whose folder they could not lock, and never removed it.
void remove_unheld_locks(const std::string& dir);

}  // namespace pc98
