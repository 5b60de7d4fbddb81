/*
 * Turns a key script into a list of actions in one pass from left to right, giving up the whole
 * script at the first error. Plain text is gathered up to a brace or line end and checked for a
 * Shift-JIS form. A brace token is tried in turn as a comment, a function key, a named key, idle,
 * and dump or shot. Each action keeps its line number for later messages.
 */
#include "host/keyscript.h"

#include "pc98/charset.h"

namespace pc98host {

namespace {

struct Named {
  const char* name;
  pc98::Key key;
};
constexpr Named kKeys[] = {
    {"ROLLUP", pc98::Key::RollUp}, {"ROLLDOWN", pc98::Key::RollDown},
    {"INS", pc98::Key::Ins},       {"DEL", pc98::Key::Del},
    {"UP", pc98::Key::Up},         {"DOWN", pc98::Key::Down},
    {"LEFT", pc98::Key::Left},     {"RIGHT", pc98::Key::Right},
    {"HOME", pc98::Key::HomeClr},  {"S-HOME", pc98::Key::ShiftHomeClr},
    {"HELP", pc98::Key::Help},     {"RET", pc98::Key::Return},
    {"TAB", pc98::Key::Tab},       {"BS", pc98::Key::Bs},
    {"ESC", pc98::Key::Esc},
};

// Accepts F1 to F10, with S- in front for the shifted keys, and leaves *k alone otherwise. S-F3
// gives n = 3 and so SF1 + 2, which needs the ten key values of each set to be consecutive.
bool function_key(std::string_view t, pc98::Key* k) {
  bool shift = t.substr(0, 2) == "S-";
  if (shift) t.remove_prefix(2);
  if (t.size() < 2 || t.size() > 3 || t[0] != 'F') return false;
  int n = 0;
  for (char c : t.substr(1)) {
    if (c < '0' || c > '9') return false;
    n = n * 10 + (c - '0');
  }
  // The last test refuses a leading zero, as in F01, while F10 passes.
  if (n < 1 || n > 10 || (t.size() == 3 && t[1] == '0')) return false;
  *k = pc98::Key(int(shift ? pc98::Key::SF1 : pc98::Key::F1) + n - 1);
  return true;
}

std::string trim(std::string_view s) {
  while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
  while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
  return std::string(s);
}

}  // namespace

bool parse_key_script(std::string_view script, std::vector<ScriptAction>* out, std::string* error) {
  out->clear();
  int line = 1;
  // Pieces of one line are joined while no other action comes between: a{{b arrives as three
  // pieces and becomes the single text a{b.
  auto add_text = [&](std::string_view piece) {
    if (!out->empty() && out->back().kind == ScriptAction::Text && out->back().line == line)
      out->back().arg += piece;
    else
      out->push_back({ScriptAction::Text, std::string(piece), pc98::Key::Return, line});
  };
  // The list is emptied on failure so that a caller cannot play half a script.
  auto fail = [&](int at, const std::string& what) {
    *error = "key script line " + std::to_string(at) + ": " + what;
    out->clear();
    return false;
  };
  size_t i = 0;
  while (i < script.size()) {
    char c = script[i];
    if (c == '\n') {
      ++line;
      ++i;
      continue;
    }
    if (c == '\r') {
      ++i;
      continue;
    }
    if (c != '{') {
      // Text up to the next brace or line end, checked now so that a bad
      // character stops the script before anything is typed.
      size_t j = i;
      while (j < script.size() && script[j] != '{' && script[j] != '\n' && script[j] != '\r') ++j;
      std::string sjis;
      size_t bad = 0;
      // The converted string serves only as a check; the action keeps the UTF-8 text.
      if (!pc98::utf8_to_sjis(script.substr(i, j - i), &sjis, &bad))
      {
        // Widens the quoted character over its continuation bytes, up to 4 bytes in all, so the
        // message does not cut it: E2 82 AC gives len = 3.
        size_t at = i + bad, len = 1;
        while (at + len < j && (uint8_t(script[at + len]) & 0xC0) == 0x80 && len < 4) ++len;
        return fail(line, "\"" + std::string(script.substr(at, len)) +
                              "\" cannot be typed (no Shift-JIS form, or not UTF-8)");
      }
      add_text(script.substr(i, j - i));
      i = j;
      continue;
    }
    // A doubled brace has to be caught before the search for a closing one, or it would be read as
    // the start of a token.
    if (i + 1 < script.size() && script[i + 1] == '{') {
      add_text("{");
      i += 2;
      continue;
    }
    const int start_line = line;
    // The first } closes the token, so a comment cannot contain one.
    size_t close = script.find('}', i + 1);
    if (close == std::string_view::npos)
      return fail(start_line, "token \"" + std::string(script.substr(i, 20)) + "\" is not closed by }");
    std::string_view tok = script.substr(i + 1, close - i - 1);
    // Line ends inside the token are counted here, before any way out, to keep later line numbers
    // right; start_line still names the opening line.
    for (char ch : tok)
      if (ch == '\n') ++line;
    i = close + 1;
    // Comments leave before the line-end test below, which is why they alone may run over several
    // lines.
    if (!tok.empty() && tok[0] == '#') continue;
    if (tok.find('\n') != std::string_view::npos)
      return fail(start_line, "token \"{" + std::string(tok.substr(0, tok.find('\n'))) +
                                  "\" runs over the line end");
    pc98::Key k;
    if (function_key(tok, &k)) {
      out->push_back({ScriptAction::Key, "", k, start_line});
      continue;
    }
    bool named = false;
    for (const auto& n : kKeys) {
      if (tok == n.name) {
        out->push_back({ScriptAction::Key, "", n.key, start_line});
        named = true;
        break;
      }
    }
    if (named) continue;
    if (tok == "idle") {
      out->push_back({ScriptAction::Idle, "", pc98::Key::Return, start_line});
      continue;
    }
    for (auto [word, kind] : {std::pair{"dump", ScriptAction::Dump}, std::pair{"shot", ScriptAction::Shot}}) {
      std::string_view w(word);
      // The word must be followed by a space or the end of the token, so {dumpx} is unknown while
      // {dump a.txt} names a.txt.
      if (tok.substr(0, w.size()) == w && (tok.size() == w.size() || tok[w.size()] == ' ')) {
        std::string file = trim(tok.substr(w.size()));
        if (file.empty()) return fail(start_line, "token {" + std::string(tok) + "} names no file");
        out->push_back({kind, file, pc98::Key::Return, start_line});
        named = true;
        break;
      }
    }
    if (named) continue;
    return fail(start_line, "unknown token {" + std::string(tok) + "}");
  }
  return true;
}

}  // namespace pc98host
