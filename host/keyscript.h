// The key script of the headless frontend: UTF-8 text typed as it stands
// (line ends ignored) with tokens in braces for the special keys and the
// script's own actions.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "pc98/keyboard.h"

namespace pc98host {

class Session;

struct ScriptAction {
  enum Kind { Text, Key, Idle, Dump, Shot } kind;
  std::string arg;            // Text: UTF-8 to type; Dump, Shot: the file
  pc98::Key key = pc98::Key::Return;
  int line = 1;               // where it stands in the script
};

// Parses a script. On an error returns false with *error naming the token
// (or character) and its line.
bool parse_key_script(std::string_view script, std::vector<ScriptAction>* out, std::string* error);

}  // namespace pc98host
