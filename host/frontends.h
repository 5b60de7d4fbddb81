// The two frontends of the `pc98` command and its exit statuses.
#pragma once

#include <string>
#include <vector>

#include "host/keyscript.h"
#include "host/session.h"

namespace pc98host {

// Exit statuses of the command itself; any other status is the program's.
inline constexpr int kExitBadScript = 120;     // the key script has an error
inline constexpr int kExitLocked = 121;        // another run goes on in the data directory
inline constexpr int kExitTerminal = 122;      // no terminal, or one smaller than 80 x 25
inline constexpr int kExitMachine = 123;       // the machine could not be set up, or an output file not written
inline constexpr int kExitTimeout = 124;       // --timeout passed before the run was done
inline constexpr int kExitUsage = 125;         // bad command line
inline constexpr int kExitEmergency = 126;     // the emergency key ended the run
inline constexpr int kExitNoProgram = 127;     // the program cannot be found or started

struct OutputOptions {
  std::string text_dump;   // written at the end ("" = none)
  std::string report;
  std::string screenshot;
  double timeout = 0;      // seconds for the whole run, 0 = none
};

// Whether this build can write screenshots and view printer files.
bool pictures_available();
bool write_screenshot(const Session& s, const std::string& path, std::string* error);

// Plays the actions of a key script on a run within timeout seconds (0: no
// limit). Dump and shot failures are told in *error; the script goes on.
enum class PlayResult { Done, Timeout, OutputFailed };
PlayResult play_actions(Session& s, const std::vector<ScriptAction>& script, double timeout,
                        std::string* error);

// The signals that tell the host to stop (SIGINT, SIGTERM, SIGHUP,
// SIGQUIT) wait while a run starts, until the frontend's handlers can end
// the run with them: hold before Session::start, let go once the handlers
// are in place (or the start failed).
void hold_quit_signals(bool hold);

// Types the script into the run, then waits for idle, writes the outputs and
// ends the run if it still goes. Returns the command's exit status.
int run_headless(Session& s, const std::vector<ScriptAction>& script, const OutputOptions& out);

// Owns the real terminal (standard input and output) until the run ends.
// Returns the command's exit status. check_terminal() tells before the run
// starts whether the terminal will do.
bool check_terminal(std::string* error);
int run_terminal(Session& s, const OutputOptions& out);

}  // namespace pc98host
