// Start-up of a program of the suite on the machine of its run.
#pragma once

namespace pc98 {

// Called first by every program's main(). Maps the machine named in the
// environment (a program started from a shell without one starts the host
// around itself instead and does not return), records the program's name,
// and makes its standard output and input the console. The command tail of
// the program (what DOS gave it after its name) is rebuilt from argv.
void boot(int argc, char** argv, const char* program_name);

// The command tail as DOS passes it: " arg1 arg2" (a leading blank when
// there are arguments), at most 127 bytes.
const char* command_tail();

}  // namespace pc98
