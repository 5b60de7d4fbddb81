// The console state a run of the suite begins with, for a run whose first
// program is not the start program `loader`: the host gives it what loader
// would, so that the suite's programs find their keys.
#pragma once

#include <string>

#include "pc98/state.h"

namespace pc98host {

// For any first program but loader (letter case ignored): saves the 31 key
// definitions as loader saves them in VESKO001.dat and lends that table to
// the run under the file's name, so that the closing program puts them back
// from it and the data directory's file is neither read nor written; then
// redefines the keys as loader does and hides the function-key line. A run
// of loader is left as it is.
void prepare_first_program(pc98::MachineState& s, const std::string& program);

}  // namespace pc98host
