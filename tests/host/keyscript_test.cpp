/*
 * Holds the key script parser to two tables, one of scripts it must accept and one of scripts it
 * must refuse. Accepted scripts come back as a list of actions, which describe flattens into one
 * string, so that kind, argument, order and line number are compared at once. Refused ones are
 * matched by a piece of their error text.
 */
#include "host/keyscript.h"

#include <gtest/gtest.h>

namespace {

using pc98::Key;
using pc98host::ScriptAction;

std::string describe(const std::vector<ScriptAction>& v) {
  std::string s;
  for (const auto& a : v) {
    if (!s.empty()) s += ' ';
    switch (a.kind) {
      case ScriptAction::Text: s += "T(" + a.arg + ")"; break;
      case ScriptAction::Key: s += "K" + std::to_string(int(a.key)); break;
      case ScriptAction::Idle: s += "I"; break;
      case ScriptAction::Dump: s += "D(" + a.arg + ")"; break;
      case ScriptAction::Shot: s += "S(" + a.arg + ")"; break;
    }
    s += "@" + std::to_string(a.line);
  }
  return s;
}

TEST(KeyScript, ParsesTextTokensAndLines) {
  struct Case {
    const char* script;
    const char* actions;
  } cases[] = {
      {"", ""},
      {"abc", "T(abc)@1"},
      {"ab\ncd\r\n", "T(ab)@1 T(cd)@2"},
      {"{F1}{F10}{S-F1}{S-F10}", "K1@1 K10@1 K11@1 K20@1"},
      {"{ROLLUP}{ROLLDOWN}{INS}{DEL}", "K21@1 K22@1 K23@1 K24@1"},
      {"{UP}{LEFT}{RIGHT}{DOWN}{HOME}{HELP}{S-HOME}", "K25@1 K26@1 K27@1 K28@1 K29@1 K30@1 K31@1"},
      {"{RET}{TAB}{BS}{ESC}", "K100@1 K101@1 K102@1 K103@1"},
      {"a{{b}", "T(a{b})@1"},
      {"x{# a comment {F1\nstill}y", "T(x)@1 T(y)@2"},
      {"1{idle}\n{dump out.txt}{shot  s.png }", "T(1)@1 I@1 D(out.txt)@2 S(s.png)@2"},
      {"患者～ｱ", "T(患者～ｱ)@1"},
  };
  for (const auto& c : cases) {
    std::vector<ScriptAction> out;
    std::string err;
    ASSERT_TRUE(pc98host::parse_key_script(c.script, &out, &err)) << c.script << ": " << err;
    EXPECT_EQ(describe(out), c.actions) << c.script;
  }
}

TEST(KeyScript, ErrorsNameTheTokenAndItsLine) {
  struct Case {
    const char* script;
    const char* error;
  } cases[] = {
      {"ok\n{F11}", "line 2: unknown token {F11}"},
      {"{F0}", "line 1: unknown token {F0}"},
      {"{f1}", "line 1: unknown token {f1}"},
      {"\n\n{RET", "line 3: token \"{RET\" is not closed"},
      {"{RET\n}", "line 1: token \"{RET\" runs over the line end"},
      {"{dump}", "line 1: token {dump} names no file"},
      {"{dumpx a}", "line 1: unknown token {dumpx a}"},
      {"a\nb😀", "line 2: \"😀\" cannot be typed"},
      {"\xff", "line 1: \"\xff\" cannot be typed"},
  };
  for (const auto& c : cases) {
    std::vector<ScriptAction> out;
    std::string err;
    EXPECT_FALSE(pc98host::parse_key_script(c.script, &out, &err)) << c.script;
    EXPECT_NE(err.find(c.error), std::string::npos) << c.script << " gave: " << err;
    // A failed parse must hand back no actions, even for "ok\n{F11}", where the text before the
    // bad token is good.
    EXPECT_TRUE(out.empty());
  }
}

}  // namespace
